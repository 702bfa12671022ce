/**
 * What the JSON tree shows, as plain data: a parsed document handed out a few nodes at a time. The
 * view asks for the children of an opened node by its id and gets a short description of each
 * (name, kind, member count, the start of a scalar's text). The page holds a small document this
 * way; a worker holds a large one as JsonTextTree, which answers the same questions from the text
 * alone, and the document never crosses to the page.
 */
import { compactJson } from './jsonFormat';
import type { PathStep } from './jsonPath';

export type TreeKind = 'object' | 'array' | 'string' | 'number' | 'boolean' | 'null';

/** One node as the view draws it. */
export interface TreeNodeInfo {
  /** The node's handle for later questions (children, value). */
  id: number;
  /** Its name in its parent: a member name or an array index; null for the root. */
  step: PathStep | null;
  kind: TreeKind;
  /** Members or items of a container; 0 for a scalar. */
  count: number;
  /** A scalar's compact JSON text, cut to a preview length; "" for a container. */
  text: string;
  /** Whether text was cut. */
  cut: boolean;
}

/** A match of a search: the child positions from the root down to the node. */
export type TreePlace = number[];

const SCALAR_CHARS = 200;

const isContainer = (value: unknown): value is object => value !== null && typeof value === 'object';

function kindOf(value: unknown): TreeKind {
  if (value === null) return 'null';
  if (Array.isArray(value)) return 'array';
  const t = typeof value;
  if (t === 'object') return 'object';
  return t === 'number' || t === 'boolean' ? t : 'string';
}

interface Held {
  value: unknown;
  /** Member names of an object, in the order the engine lists them; null otherwise. */
  names: string[] | null;
}

export class JsonTreeModel {
  private readonly held = new Map<number, Held>();
  private nextId = 0;
  private search: { query: string; walk: Generator<TreePlace> } | null = null;

  constructor(private readonly document: unknown) {}

  root(): TreeNodeInfo {
    return this.describe(this.document, null);
  }

  /** The children from..to (end excluded) of the container with this id. */
  children(id: number, from: number, to: number): TreeNodeInfo[] {
    const node = this.held.get(id);
    if (!node || !isContainer(node.value)) return [];
    const list: TreeNodeInfo[] = [];
    if (node.names === null) {
      const items = node.value as unknown[];
      for (let i = from; i < Math.min(to, items.length); i += 1) list.push(this.describe(items[i], i));
    } else {
      const members = node.value as Record<string, unknown>;
      for (let i = from; i < Math.min(to, node.names.length); i += 1) list.push(this.describe(members[node.names[i]], node.names[i]));
    }
    return list;
  }

  /** The compact JSON of a node's value. */
  value(id: number): string {
    const node = this.held.get(id);
    return node ? compactJson(node.value) : '';
  }

  /**
   * The next match of query in document order (a member name or a scalar's text holding it, case
   * aside); null at the end, after which the next call starts again from the top.
   */
  next(query: string): TreePlace | null {
    if (this.search === null || this.search.query !== query) this.search = { query, walk: findPlaces(this.document, query) };
    const step = this.search.walk.next();
    if (step.done) {
      this.search = null;
      return null;
    }
    return step.value;
  }

  private describe(value: unknown, step: PathStep | null): TreeNodeInfo {
    const id = this.nextId;
    this.nextId += 1;
    const names = isContainer(value) && !Array.isArray(value) ? Object.keys(value) : null;
    this.held.set(id, { value, names });
    const kind = kindOf(value);
    if (isContainer(value)) {
      const count = Array.isArray(value) ? value.length : (names as string[]).length;
      return { id, step, kind, count, text: '', cut: false };
    }
    const text = compactJson(value);
    const cut = text.length > SCALAR_CHARS;
    return { id, step, kind, count: 0, text: cut ? text.slice(0, SCALAR_CHARS) : text, cut };
  }
}

/**
 * The places, in document order, of the members whose name or scalar value holds query (case
 * aside). A generator with its own stack: each call of next() walks on only to the next match.
 */
export function* findPlaces(value: unknown, query: string): Generator<TreePlace> {
  const q = query.toLowerCase();
  const stack: { value: unknown; name: PathStep | null; place: TreePlace }[] = [{ value, name: null, place: [] }];
  while (stack.length > 0) {
    const { value: v, name, place } = stack.pop() as (typeof stack)[number];
    const nameHit = typeof name === 'string' && name.toLowerCase().includes(q);
    if (isContainer(v)) {
      if (nameHit) yield place;
      if (Array.isArray(v)) {
        for (let i = v.length - 1; i >= 0; i -= 1) stack.push({ value: v[i], name: i, place: [...place, i] });
      } else {
        const names = Object.keys(v);
        const members = v as Record<string, unknown>;
        for (let i = names.length - 1; i >= 0; i -= 1) stack.push({ value: members[names[i]], name: names[i], place: [...place, i] });
      }
    } else if (nameHit || compactJson(v).toLowerCase().includes(q)) {
      yield place;
    }
  }
}
