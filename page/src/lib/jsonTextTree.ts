/**
 * The JSON tree's model for a large document, built from the text rather than from parsed values:
 * one pass checks the text and notes where each container starts and ends, and a container's
 * members are read from the text only when it is opened, skipping its nested containers by their
 * noted ends. Opening a document of a hundred megabytes then costs one scan and a few typed
 * arrays instead of its whole object graph, and it answers exactly as JsonTreeModel does over
 * JSON.parse's value: members in the engine's order (array-index names first, ascending, then the
 * rest as they first appear; a repeated name keeps its first place and its last value).
 */
import { compactJson } from './jsonFormat';
import type { PathStep } from './jsonPath';
import { isWhite, scalarEnd, stringEnd } from './jsonTokens';
import type { TreeKind, TreeNodeInfo, TreePlace } from './jsonTreeModel';

const SCALAR_CHARS = 200;
const EXPECT_VALUE = 0;
const EXPECT_AFTER = 1;
const EXPECT_NAME = 2;
/** The largest member name the engine keeps among an object's indexed elements. */
const MAX_INDEX = 4294967294;

/** Where the containers of a text are, in document order: start and end offsets, raw member counts, and the first container after each one's own. */
interface ContainerIndex {
  starts: Int32Array;
  ends: Int32Array;
  counts: Int32Array;
  after: Int32Array;
}

function grow(a: Int32Array<ArrayBuffer>): Int32Array<ArrayBuffer> {
  const bigger = new Int32Array(a.length * 2);
  bigger.set(a);
  return bigger;
}

/** The containers of a text that is one valid JSON value; null when it is not. */
export function indexContainers(text: string): ContainerIndex | null {
  const n = text.length;
  let room = 1024;
  let starts = new Int32Array(room);
  let ends = new Int32Array(room);
  let counts = new Int32Array(room);
  let after = new Int32Array(room);
  let used = 0;
  let open = new Int32Array(64); // the open containers by their index
  let depth = 0;
  let expect = EXPECT_VALUE;
  let i = 0;
  for (;;) {
    let c = text.charCodeAt(i);
    while (isWhite(c)) c = text.charCodeAt((i += 1));
    if (expect === EXPECT_AFTER) {
      if (depth === 0) return i < n ? null : { starts, ends, counts, after };
      const top = open[depth - 1];
      const object = text.charCodeAt(starts[top]) === 123;
      if (c === 44) {
        let k = i + 1;
        let next = text.charCodeAt(k);
        while (isWhite(next)) next = text.charCodeAt((k += 1));
        i = k;
        expect = object ? EXPECT_NAME : EXPECT_VALUE;
        counts[top] += 1;
        continue;
      }
      if (c !== (object ? 125 : 93)) return null;
      ends[top] = i;
      after[top] = used;
      i += 1;
      depth -= 1;
      continue;
    }
    if (expect === EXPECT_NAME) {
      const end = c === 34 ? stringEnd(text, i, n) : -1;
      if (end < 0) return null;
      let k = end;
      let next = text.charCodeAt(k);
      while (isWhite(next)) next = text.charCodeAt((k += 1));
      if (next !== 58) return null;
      i = k + 1;
      expect = EXPECT_VALUE;
      continue;
    }
    if (c === 123 || c === 91) {
      if (used === room) {
        room *= 2;
        starts = grow(starts);
        ends = grow(ends);
        counts = grow(counts);
        after = grow(after);
      }
      const p = used;
      used += 1;
      starts[p] = i;
      const object = c === 123;
      let k = i + 1;
      let next = text.charCodeAt(k);
      while (isWhite(next)) next = text.charCodeAt((k += 1));
      if (next === (object ? 125 : 93)) {
        ends[p] = k;
        counts[p] = 0;
        after[p] = used;
        i = k + 1;
        expect = EXPECT_AFTER;
        continue;
      }
      if (depth === open.length) open = grow(open);
      open[depth] = p;
      depth += 1;
      counts[p] = 1; // one more at each comma
      i = k;
      expect = object ? EXPECT_NAME : EXPECT_VALUE;
      continue;
    }
    const end = scalarEnd(text, i, n);
    if (end < 0) return null;
    i = end;
    expect = EXPECT_AFTER;
  }
}

/** A value of the text: where it starts and ends (end excluded), and its container's index or -1. */
interface Span {
  start: number;
  end: number;
  container: number;
}

/** An object's members in the engine's order: names and values. */
interface Members {
  names: string[];
  values: Span[];
}

/** A container's members as they stand in the text, one per call (name null in an array); null after the last. */
type MemberReader = () => { name: string | null; span: Span } | null;

/** What the tree holds of a node the view was given: an object's members, or an array's items read so far. */
interface HeldNode {
  span: Span;
  members: Members | null;
  items: Span[] | null;
  read: MemberReader | null;
}

function kindAt(text: string, at: number): TreeKind {
  const c = text.charCodeAt(at);
  if (c === 123) return 'object';
  if (c === 91) return 'array';
  if (c === 34) return 'string';
  if (c === 116 || c === 102) return 'boolean';
  return c === 110 ? 'null' : 'number';
}

function nameText(token: string): string {
  return token.includes('\\') ? (JSON.parse(token) as string) : token.slice(1, -1);
}

/** Whether a member name is one the engine lists first, in numeric order: an array index. */
function indexName(name: string): number {
  const first = name.charCodeAt(0);
  if (name.length === 0 || name.length > 10 || first < 48 || first > 57 || (first === 48 && name.length > 1)) return -1;
  for (let k = 1; k < name.length; k += 1) {
    const c = name.charCodeAt(k);
    if (c < 48 || c > 57) return -1;
  }
  const value = Number(name);
  return value <= MAX_INDEX ? value : -1;
}

export class JsonTextTree {
  private readonly held = new Map<number, HeldNode>();
  private nextId = 0;
  private search: { query: string; walk: Generator<TreePlace> } | null = null;
  private readonly rootSpan: Span;

  private constructor(
    private readonly text: string,
    private readonly index: ContainerIndex,
  ) {
    let start = 0;
    while (isWhite(text.charCodeAt(start))) start += 1;
    let end = text.length;
    while (isWhite(text.charCodeAt(end - 1))) end -= 1;
    const container = text.charCodeAt(start) === 123 || text.charCodeAt(start) === 91 ? 0 : -1;
    this.rootSpan = { start, end, container };
  }

  /** The tree of a text, or null when the text is no valid JSON. */
  static open(text: string): JsonTextTree | null {
    const index = indexContainers(text);
    return index === null ? null : new JsonTextTree(text, index);
  }

  root(): TreeNodeInfo {
    return this.describe(this.rootSpan, null);
  }

  /**
   * The children from..to (end excluded) of the container with this id. An array's items are
   * read only as far as asked: a long array opens as fast as a short one.
   */
  children(id: number, from: number, to: number): TreeNodeInfo[] {
    const node = this.held.get(id);
    if (!node || node.span.container < 0) return [];
    const list: TreeNodeInfo[] = [];
    if (node.members !== null) {
      const { names, values } = node.members;
      for (let i = from; i < Math.min(to, values.length); i += 1) list.push(this.describe(values[i], names[i]));
      return list;
    }
    node.items ??= [];
    node.read ??= this.reader(node.span.container);
    while (node.items.length < to) {
      const item = node.read();
      if (item === null) break;
      node.items.push(item.span);
    }
    for (let i = from; i < Math.min(to, node.items.length); i += 1) list.push(this.describe(node.items[i], i));
    return list;
  }

  /** The compact JSON of a node's value. */
  value(id: number): string {
    const node = this.held.get(id);
    return node ? compactJson(JSON.parse(this.text.slice(node.span.start, node.span.end))) : '';
  }

  /** As JsonTreeModel.next: the next match in document order, null at the end and then from the top again. */
  next(query: string): TreePlace | null {
    if (this.search === null || this.search.query !== query) this.search = { query, walk: this.places(query) };
    const step = this.search.walk.next();
    if (step.done) {
      this.search = null;
      return null;
    }
    return step.value;
  }

  private describe(span: Span, step: PathStep | null): TreeNodeInfo {
    const id = this.nextId;
    this.nextId += 1;
    const kind = kindAt(this.text, span.start);
    if (span.container >= 0) {
      // An object's count is of its distinct names, so its members are read now.
      const members = kind === 'object' ? this.membersOf(span.container) : null;
      this.held.set(id, { span, members, items: null, read: null });
      const count = members ? members.values.length : this.index.counts[span.container];
      return { id, step, kind, count, text: '', cut: false };
    }
    this.held.set(id, { span, members: null, items: null, read: null });
    const text = this.scalarText(span);
    const cut = text.length > SCALAR_CHARS;
    return { id, step, kind, count: 0, text: cut ? text.slice(0, SCALAR_CHARS) : text, cut };
  }

  private scalarText(span: Span): string {
    return compactJson(JSON.parse(this.text.slice(span.start, span.end)));
  }

  /** Reads the members of the container with this index from its text, skipping nested containers by their noted ends. */
  private reader(container: number): MemberReader {
    const text = this.text;
    const n = text.length;
    const { starts, ends, after } = this.index;
    const object = text.charCodeAt(starts[container]) === 123;
    const close = ends[container];
    let nested = container + 1; // the next container inside, in document order
    let i = starts[container] + 1;
    return () => {
      let c = text.charCodeAt(i);
      while (isWhite(c)) c = text.charCodeAt((i += 1));
      if (i >= close) return null;
      let name: string | null = null;
      if (object) {
        const nameEnd = stringEnd(text, i, n);
        name = nameText(text.slice(i, nameEnd));
        i = nameEnd;
        c = text.charCodeAt(i);
        while (c !== 58) c = text.charCodeAt((i += 1));
        c = text.charCodeAt((i += 1));
        while (isWhite(c)) c = text.charCodeAt((i += 1));
      }
      let span: Span;
      if (c === 123 || c === 91) {
        span = { start: i, end: ends[nested] + 1, container: nested };
        nested = after[nested];
      } else {
        span = { start: i, end: scalarEnd(text, i, n), container: -1 };
      }
      i = span.end;
      c = text.charCodeAt(i);
      while (isWhite(c)) c = text.charCodeAt((i += 1));
      i += 1; // the comma, or the container's end
      return { name, span };
    };
  }

  /** The members of the object with this index, in the engine's order. */
  private membersOf(container: number): Members {
    const read = this.reader(container);
    const names: string[] = [];
    const values: Span[] = [];
    for (let member = read(); member !== null; member = read()) {
      names.push(member.name as string);
      values.push(member.span);
    }
    return engineOrder(names, values);
  }

  /** The children of a container one at a time, with their names (an array's items by their index). */
  private childReader(container: number): () => { name: PathStep; span: Span } | null {
    if (this.text.charCodeAt(this.index.starts[container]) === 91) {
      const read = this.reader(container);
      let index = 0;
      return () => {
        const item = read();
        return item === null ? null : { name: index++, span: item.span };
      };
    }
    const { names, values } = this.membersOf(container);
    let k = 0;
    return () => (k < values.length ? { name: names[k], span: values[k++] } : null);
  }

  /** The places whose member name or scalar text holds query, case aside, in document order (as findPlaces). */
  private *places(query: string): Generator<TreePlace> {
    const q = query.toLowerCase();
    if (this.rootSpan.container < 0) {
      if (this.scalarText(this.rootSpan).toLowerCase().includes(q)) yield [];
      return;
    }
    const frames: { next: () => { name: PathStep; span: Span } | null; place: TreePlace; at: number }[] = [
      { next: this.childReader(this.rootSpan.container), place: [], at: 0 },
    ];
    while (frames.length > 0) {
      const top = frames[frames.length - 1];
      const child = top.next();
      if (child === null) {
        frames.pop();
        continue;
      }
      const place = [...top.place, top.at];
      top.at += 1;
      const nameHit = typeof child.name === 'string' && child.name.toLowerCase().includes(q);
      if (child.span.container >= 0) {
        if (nameHit) yield place;
        frames.push({ next: this.childReader(child.span.container), place, at: 0 });
      } else if (nameHit || this.scalarText(child.span).toLowerCase().includes(q)) {
        yield place;
      }
    }
  }
}

/** An object's members as the engine lists them: index names first in numeric order, then the rest; a repeat keeps the first place and the last value. */
function engineOrder(names: string[], values: Span[]): Members {
  const at = new Map<string, number>();
  const keptNames: string[] = [];
  const keptValues: Span[] = [];
  let indexed = false;
  for (let k = 0; k < names.length; k += 1) {
    const seen = at.get(names[k]);
    if (seen !== undefined) {
      keptValues[seen] = values[k];
      continue;
    }
    at.set(names[k], keptNames.length);
    keptNames.push(names[k]);
    keptValues.push(values[k]);
    if (!indexed && indexName(names[k]) >= 0) indexed = true;
  }
  if (!indexed) return { names: keptNames, values: keptValues };
  const order = keptNames.map((_, k) => k);
  const rank = keptNames.map(indexName);
  order.sort((p, q) => {
    if (rank[p] >= 0 && rank[q] >= 0) return rank[p] - rank[q];
    if (rank[p] >= 0) return -1;
    if (rank[q] >= 0) return 1;
    return p - q;
  });
  return { names: order.map((k) => keptNames[k]), values: order.map((k) => keptValues[k]) };
}
