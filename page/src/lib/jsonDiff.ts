/**
 * Structural comparison of two parsed JSON documents: member order is ignored, arrays are compared
 * position by position (or, on request, as multisets, or with items matched by a key member), and
 * every difference is listed with its path.
 *
 * The walk keeps its own stack instead of recursing, so documents nested far deeper than the
 * script engine's call stack compare all the same, in the same order a recursive walk would give.
 */
import { canonicalJson, compactJson } from './jsonFormat';
import { t } from '../i18n';

export type JsonKind = 'null' | 'array' | 'object' | 'number' | 'string' | 'boolean';

export type JsonDifference =
  | { path: string; kind: 'changed'; from: unknown; to: unknown; note?: string }
  | { path: string; kind: 'added' | 'removed'; val: unknown };


export function jsonKind(value: unknown): JsonKind {
  if (value === null) return 'null';
  if (Array.isArray(value)) return 'array';
  const t = typeof value;
  if (t === 'object') return 'object';
  return t === 'number' || t === 'boolean' ? t : 'string';
}

type JsonObject = Record<string, unknown>;

const hasOwn = (o: JsonObject, name: string): boolean => Object.prototype.hasOwnProperty.call(o, name);

/**
 * The items still to compare of two arrays taken position by position, from `next` on. A long
 * array's items are taken one at a time from it rather than laid out as steps all at once, so the
 * first differences of a large document are found without first writing a step per item.
 */
interface ItemWalk {
  walk: true;
  x: unknown[];
  y: unknown[];
  path: string;
  next: number;
}

/** Work still to do: compare two values, walk on through two arrays, or append a difference already found. */
type Task = { a: unknown; b: unknown; path: string } | ItemWalk | JsonDifference;

const isCompare = (task: Task): task is { a: unknown; b: unknown; path: string } => !('kind' in task) && !('walk' in task);

/** The next step of a walk through two arrays, or null at its end. */
function walkStep(walk: ItemWalk): Task | null {
  const { x, y, next: i } = walk;
  if (i >= x.length && i >= y.length) return null;
  walk.next += 1;
  const p = `${walk.path}[${i}]`;
  if (i >= x.length) return { path: p, kind: 'added', val: y[i] };
  if (i >= y.length) return { path: p, kind: 'removed', val: x[i] };
  return { a: x[i], b: y[i], path: p };
}

/** How arrays are compared; with neither option, item by item at the same position. */
export interface DiffOptions {
  /** Arrays as multisets: an item present on both sides, wherever it stands, is no difference. */
  ignoreArrayOrder?: boolean;
  /** Object items that carry this member are matched by its value across the two arrays. */
  matchKey?: string;
  /** Told the number of values compared so far, now and then during a long comparison. */
  progress?: (done: number) => void;
}

/** An array item and its place in its array. */
interface Item {
  index: number;
  value: unknown;
}

/**
 * A text that equal JSON values share, member order aside (and item order too when asked); 1 and
 * "1" differ. Built bottom-up with an explicit stack, each container once per comparison.
 */
class Identities {
  private readonly known = new WeakMap<object, string>();

  constructor(private readonly sortItems: boolean) {}

  of(value: unknown): string {
    if (value === null || typeof value !== 'object') return canonicalJson(value);
    const stack: { node: object; expanded: boolean }[] = [{ node: value, expanded: false }];
    while (stack.length > 0) {
      const top = stack[stack.length - 1];
      if (this.known.has(top.node)) {
        stack.pop();
        continue;
      }
      const children = Array.isArray(top.node) ? top.node : Object.values(top.node);
      if (!top.expanded) {
        top.expanded = true;
        for (const child of children) {
          if (child !== null && typeof child === 'object' && !this.known.has(child)) stack.push({ node: child, expanded: false });
        }
        continue;
      }
      stack.pop();
      this.known.set(top.node, this.write(top.node));
    }
    return this.known.get(value) as string;
  }

  private child(value: unknown): string {
    return value !== null && typeof value === 'object' ? (this.known.get(value) as string) : canonicalJson(value);
  }

  private write(node: object): string {
    if (Array.isArray(node)) {
      const items = node.map((item) => this.child(item));
      if (this.sortItems) items.sort();
      return `[${items.join(',')}]`;
    }
    const o = node as JsonObject;
    const names = Object.keys(o).sort();
    return `{${names.map((name) => `${JSON.stringify(name)}:${this.child(o[name])}`).join(',')}}`;
  }
}

function keyOf(value: unknown, key: string, ids: Identities): string | null {
  if (jsonKind(value) !== 'object' || !hasOwn(value as JsonObject, key)) return null;
  return ids.of((value as JsonObject)[key]);
}

/** Pairs equal items of x and y, first with first; what is left over on either side is returned. */
function pairMultiset(x: Item[], y: Item[], ids: Identities): { left: Item[]; right: Item[] } {
  const waiting = new Map<string, Item[]>();
  for (const item of y) {
    const id = ids.of(item.value);
    const list = waiting.get(id);
    if (list) list.push(item);
    else waiting.set(id, [item]);
  }
  const left: Item[] = [];
  const matched = new Set<Item>();
  for (const item of x) {
    const partner = waiting.get(ids.of(item.value))?.shift();
    if (partner) matched.add(partner);
    else left.push(item);
  }
  return { left, right: y.filter((item) => !matched.has(item)) };
}

function arraySteps(x: unknown[], y: unknown[], path: string, options: DiffOptions, ids: Identities): Task[] {
  const key = options.matchKey;
  const ordered = !options.ignoreArrayOrder && (key === undefined || key === '');
  if (ordered) return [{ walk: true, x, y, path, next: 0 }];
  const steps: Task[] = [];
  let left: Item[] = x.map((value, index) => ({ index, value }));
  let right: Item[] = y.map((value, index) => ({ index, value }));
  if (key !== undefined && key !== '') {
    // Items with the key are matched by its value, first with first; the rest go on below.
    const byKey = new Map<string, Item[]>();
    const rightRest: Item[] = [];
    for (const item of right) {
      const k = keyOf(item.value, key, ids);
      if (k === null) rightRest.push(item);
      else if (byKey.has(k)) byKey.get(k)?.push(item);
      else byKey.set(k, [item]);
    }
    const leftRest: Item[] = [];
    for (const item of left) {
      const k = keyOf(item.value, key, ids);
      const partner = k === null ? undefined : byKey.get(k)?.shift();
      if (k === null) leftRest.push(item);
      else if (partner) steps.push({ a: item.value, b: partner.value, path: `${path}[${item.index}]` });
      else steps.push({ path: `${path}[${item.index}]`, kind: 'removed', val: item.value });
    }
    const addedKeyed: Item[] = [];
    for (const list of byKey.values()) addedKeyed.push(...list);
    addedKeyed.sort((p, q) => p.index - q.index);
    for (const item of addedKeyed) steps.push({ path: `${path}[${item.index}]`, kind: 'added', val: item.value });
    left = leftRest;
    right = rightRest;
  }
  if (options.ignoreArrayOrder) {
    ({ left, right } = pairMultiset(left, right, ids));
    for (const item of left) steps.push({ path: `${path}[${item.index}]`, kind: 'removed', val: item.value });
    for (const item of right) steps.push({ path: `${path}[${item.index}]`, kind: 'added', val: item.value });
    return steps;
  }
  // Items without the key are compared in their order among themselves.
  const n = Math.max(left.length, right.length);
  for (let i = 0; i < n; i += 1) {
    if (i >= left.length) steps.push({ path: `${path}[${right[i].index}]`, kind: 'added', val: right[i].value });
    else if (i >= right.length) steps.push({ path: `${path}[${left[i].index}]`, kind: 'removed', val: left[i].value });
    else steps.push({ a: left[i].value, b: right[i].value, path: `${path}[${left[i].index}]` });
  }
  return steps;
}

/** The steps below one pair of containers, in the order they must be taken. */
function containerSteps(
  a: unknown,
  b: unknown,
  path: string,
  kind: 'array' | 'object',
  options: DiffOptions,
  ids: Identities,
): Task[] {
  if (kind === 'array') return arraySteps(a as unknown[], b as unknown[], path, options, ids);
  const steps: Task[] = [];
  const x = a as JsonObject;
  const y = b as JsonObject;
  for (const name of Object.keys(x)) {
    const p = `${path}.${name}`;
    if (hasOwn(y, name)) steps.push({ a: x[name], b: y[name], path: p });
    else steps.push({ path: p, kind: 'removed', val: x[name] });
  }
  for (const name of Object.keys(y)) {
    if (!hasOwn(x, name)) steps.push({ path: `${path}.${name}`, kind: 'added', val: y[name] });
  }
  return steps;
}

const PROGRESS_EVERY = 1 << 16;
// The first progress comes early and the gaps double up to PROGRESS_EVERY: whoever streams the
// differences hands the first ones over soon after the comparison starts.
const FIRST_PROGRESS = 1 << 10;

/** Appends the differences between a and b, found below path, to list. */
export function diffJson(a: unknown, b: unknown, path: string, list: JsonDifference[], options: DiffOptions = {}): void {
  const stack: Task[] = [{ a, b, path }];
  const ids = new Identities(options.ignoreArrayOrder === true);
  let done = 0;
  let tell = FIRST_PROGRESS;
  while (stack.length > 0) {
    const task = stack.pop() as Task;
    if ('walk' in task) {
      const step = walkStep(task);
      if (step !== null) stack.push(task, step);
      continue;
    }
    if (!isCompare(task)) {
      list.push(task);
      continue;
    }
    done += 1;
    if (done === tell) {
      options.progress?.(done);
      tell += Math.min(tell, PROGRESS_EVERY);
    }
    const ka = jsonKind(task.a);
    const kb = jsonKind(task.b);
    if (ka !== kb) {
      list.push({ path: task.path, kind: 'changed', from: task.a, to: task.b, note: t('json.typeNote') });
    } else if (ka === 'array' || ka === 'object') {
      const steps = containerSteps(task.a, task.b, task.path, ka, options, ids);
      for (let i = steps.length - 1; i >= 0; i -= 1) stack.push(steps[i]);
    } else if (task.a !== task.b) {
      list.push({ path: task.path, kind: 'changed', from: task.a, to: task.b });
    }
  }
}

/** One line of the copied difference list. */
export function differenceLine(d: JsonDifference): string {
  if (d.kind === 'changed') {
    const note = d.note ? ` (${d.note})` : '';
    return `${d.path}: ${compactJson(d.from)} → ${compactJson(d.to)}${note}`;
  }
  return `${d.path}: ${d.kind === 'added' ? '+' : '-'}${compactJson(d.val)}`;
}

/** The whole difference list as text: one line per difference, no final line feed. */
export function differenceListText(list: readonly JsonDifference[]): string {
  return list.map(differenceLine).join('\n');
}
