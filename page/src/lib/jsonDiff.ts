/**
 * Structural comparison of two parsed JSON documents: member order is ignored, arrays are compared
 * position by position, and every difference is listed with its path.
 *
 * The walk keeps its own stack instead of recursing, so documents nested far deeper than the
 * script engine's call stack compare all the same, in the same order a recursive walk would give.
 */
import { compactJson } from './jsonFormat';

export type JsonKind = 'null' | 'array' | 'object' | 'number' | 'string' | 'boolean';

export type JsonDifference =
  | { path: string; kind: 'changed'; from: unknown; to: unknown; note?: string }
  | { path: string; kind: 'added' | 'removed'; val: unknown };

export const TYPE_NOTE = '类型不同';

export function jsonKind(value: unknown): JsonKind {
  if (value === null) return 'null';
  if (Array.isArray(value)) return 'array';
  const t = typeof value;
  if (t === 'object') return 'object';
  return t === 'number' || t === 'boolean' ? t : 'string';
}

type JsonObject = Record<string, unknown>;

const hasOwn = (o: JsonObject, name: string): boolean => Object.prototype.hasOwnProperty.call(o, name);

/** Work still to do: compare two values, or append a difference already found. */
type Task = { a: unknown; b: unknown; path: string } | JsonDifference;

const isCompare = (task: Task): task is { a: unknown; b: unknown; path: string } => !('kind' in task);

/** The steps below one pair of containers, in the order they must be taken. */
function containerSteps(a: unknown, b: unknown, path: string, kind: 'array' | 'object'): Task[] {
  const steps: Task[] = [];
  if (kind === 'array') {
    const x = a as unknown[];
    const y = b as unknown[];
    const n = Math.max(x.length, y.length);
    for (let i = 0; i < n; i += 1) {
      const p = `${path}[${i}]`;
      if (i >= x.length) steps.push({ path: p, kind: 'added', val: y[i] });
      else if (i >= y.length) steps.push({ path: p, kind: 'removed', val: x[i] });
      else steps.push({ a: x[i], b: y[i], path: p });
    }
    return steps;
  }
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

/** Appends the differences between a and b, found below path, to list. */
export function diffJson(a: unknown, b: unknown, path: string, list: JsonDifference[]): void {
  const stack: Task[] = [{ a, b, path }];
  while (stack.length > 0) {
    const task = stack.pop() as Task;
    if (!isCompare(task)) {
      list.push(task);
      continue;
    }
    const ka = jsonKind(task.a);
    const kb = jsonKind(task.b);
    if (ka !== kb) {
      list.push({ path: task.path, kind: 'changed', from: task.a, to: task.b, note: TYPE_NOTE });
    } else if (ka === 'array' || ka === 'object') {
      const steps = containerSteps(task.a, task.b, task.path, ka);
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
