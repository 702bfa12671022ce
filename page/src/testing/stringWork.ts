/**
 * Counts the text a function reads and writes, so that a test can show how the work of a scan
 * grows with its input without reading a clock.
 *
 * While `fn` runs, the string methods that read or copy text and `RegExp.prototype.exec` (which
 * `test`, `match`, `replace` and `split` with an expression go through) are replaced by wrappers
 * that add to one counter:
 * - one character read (charCodeAt, codePointAt, charAt, at): 1;
 * - a search (indexOf, lastIndexOf, includes): the characters passed over, the match included;
 * - startsWith and endsWith: the length of the word compared;
 * - a copy (slice, substring, substr, trim*, pad*, case changes, normalize, concat, repeat): the
 *   length of the result;
 * - split, replace and replaceAll: the length of the text plus that of the result;
 * - an expression: the span from where it started to where its match ended, or to the end of the
 *   text when it found nothing.
 * Indexing (`text[i]`), `+` and the engine's JSON functions are not seen, nor is backtracking
 * inside one expression match: a test that needs those bounded still runs a large input under a
 * generous time-out.
 *
 * Everything is put back when `fn` returns or throws. With a budget, the first method that takes
 * the count past it throws, so a quadratic scan stops at once instead of running for minutes; the
 * overrun is reported even when `fn` catches that error.
 */

export interface StringWork<T> {
  result: T;
  /** Characters read or written, by the rules above. */
  work: number;
}

export class WorkBudgetExceeded extends Error {
  constructor(readonly budget: number) {
    super(`more than ${budget} characters of string work`);
    this.name = 'WorkBudgetExceeded';
  }
}

type Method = (this: unknown, ...args: unknown[]) => unknown;
type Cost = (self: string, args: unknown[], result: unknown) => number;

const len = (value: unknown): number => (typeof value === 'string' ? value.length : 0);

function searchCost(self: string, args: unknown[], result: unknown): number {
  const needle = String(args[0]);
  const from = Math.max(0, Math.min(self.length, Math.trunc(Number(args[1] ?? 0)) || 0));
  if (typeof result === 'number') return result < 0 ? self.length - from + 1 : result - from + needle.length;
  // includes: true or false only; count as far as indexOf would have gone.
  const at = self.indexOf(needle, from);
  return at < 0 ? self.length - from + 1 : at - from + needle.length;
}

function lastSearchCost(self: string, args: unknown[], result: unknown): number {
  const from = args[1] === undefined ? self.length : Math.trunc(Number(args[1])) || 0;
  const at = Number(result);
  return at < 0 ? Math.min(self.length, from) + 1 : Math.max(1, from - at + len(args[0]));
}

const copyCost: Cost = (_self, _args, result) => len(result) + 1;
const rebuildCost: Cost = (self, _args, result) =>
  self.length + (Array.isArray(result) ? result.reduce((sum: number, part) => sum + len(part), 0) : len(result)) + 1;

const STRING_COSTS: Record<string, Cost> = {
  charCodeAt: () => 1,
  codePointAt: () => 1,
  charAt: () => 1,
  at: () => 1,
  indexOf: searchCost,
  includes: searchCost,
  lastIndexOf: lastSearchCost,
  startsWith: (_self, args) => len(String(args[0])) + 1,
  endsWith: (_self, args) => len(String(args[0])) + 1,
  slice: copyCost,
  substring: copyCost,
  substr: copyCost,
  trim: copyCost,
  trimStart: copyCost,
  trimEnd: copyCost,
  padStart: copyCost,
  padEnd: copyCost,
  toLowerCase: copyCost,
  toUpperCase: copyCost,
  toLocaleLowerCase: copyCost,
  toLocaleUpperCase: copyCost,
  normalize: copyCost,
  concat: copyCost,
  repeat: copyCost,
  split: rebuildCost,
  replace: rebuildCost,
  replaceAll: rebuildCost,
};

function execCost(self: RegExp, input: string, start: number, match: RegExpExecArray | null): number {
  const from = self.global || self.sticky ? start : 0;
  if (match === null) return self.sticky ? 1 : Math.max(1, input.length - from + 1);
  return Math.max(1, match.index + match[0].length - from);
}

let installed = false;
/** Off while the counter itself looks at a text. */
let counting = false;

/** Runs fn with its string work counted; see the top of this file for what counts. */
export function countStringWork<T>(fn: () => T, budget = Infinity): StringWork<T> {
  if (installed) throw new Error('countStringWork does not nest');
  let work = 0;
  let exceeded = false;
  const add = (cost: number): void => {
    work += cost;
    // Once over, every later call throws too, so code that catches the first error still stops.
    if (work > budget) {
      exceeded = true;
      throw new WorkBudgetExceeded(budget);
    }
  };

  const proto = String.prototype as unknown as Record<string, Method>;
  const saved: [Record<string, Method>, string, Method][] = [];
  const replace = (target: Record<string, Method>, name: string, wrapper: Method): void => {
    saved.push([target, name, target[name]]);
    Object.defineProperty(target, name, { value: wrapper, writable: true, configurable: true, enumerable: false });
  };

  for (const [name, cost] of Object.entries(STRING_COSTS)) {
    const original = proto[name];
    replace(proto, name, function (this: unknown, ...args: unknown[]) {
      const result = original.apply(this, args);
      if (!counting) return result;
      // Pricing a call may search the text itself (includes): keep that out of the count.
      counting = false;
      try {
        add(cost(String(this), args, result));
      } finally {
        counting = true;
      }
      return result;
    });
  }
  const regexProto = RegExp.prototype as unknown as Record<string, Method>;
  const exec = regexProto.exec;
  replace(regexProto, 'exec', function (this: unknown, ...args: unknown[]) {
    const self = this as RegExp;
    const start = self.lastIndex;
    const match = exec.apply(self, args) as RegExpExecArray | null;
    if (counting) add(execCost(self, String(args[0]), start, match));
    return match;
  });

  installed = true;
  counting = true;
  let result: T | undefined;
  try {
    result = fn();
  } catch (e) {
    if (!exceeded) throw e;
  } finally {
    counting = false;
    installed = false;
    for (const [target, name, original] of saved.reverse()) {
      Object.defineProperty(target, name, { value: original, writable: true, configurable: true, enumerable: false });
    }
  }
  if (exceeded) throw new WorkBudgetExceeded(budget);
  return { result: result as T, work };
}
