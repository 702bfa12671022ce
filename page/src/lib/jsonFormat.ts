/**
 * The JSON toolbox's value model: strict parsing with a located error, and writing a value back
 * with an indent or compact.
 *
 * Values are the engine's own object model, so its rules hold: numbers are doubles written in the
 * shortest form that reads back the same, canonical array-index member names come first, a
 * repeated name keeps its first place and its last value, and lone surrogates are escaped. The
 * engine's serialiser recurses, so a document nested deeper than its stack is written by an
 * iterative writer that produces the same text.
 */
import { lineColumnAt, parseJson } from './jsonCheck';
import { t } from '../i18n';

export type JsonCheck = { ok: true } | { ok: false; msg: string; where: string };
export type JsonParsed = { ok: true; value: unknown } | { ok: false; msg: string; where: string };

export const sampleJson =
  '{"code":0,"msg":"success","data":{"quoteCode":"QT20241015001","said":"SAID20241015",' +
  '"totalPrice":128000.5,"items":[{"goodsId":1001,"goodsName":"Tarnel T88","qty":2,"price":31500.0},' +
  '{"goodsId":1002,"goodsName":"Quorva 超融合","qty":1,"price":65000.0}],' +
  '"customer":{"name":"示例云科技有限公司","province":"浙江"}}}';

/** "第 {L} 行 第 {C} 列" for a 0-based UTF-16 offset of text. */
export function locationText(text: string, offset: number): string {
  const { line, column } = lineColumnAt(text, offset);
  return t('json.location', { line, column });
}

/** Parses exactly the text passed in (no trimming); a failure carries the message and place. */
export function parseChecked(text: string): JsonParsed {
  const result = parseJson(text);
  if (result.ok) return result;
  const where = result.offset === null ? '' : locationText(text, result.offset);
  return { ok: false, msg: result.message, where };
}

/** Checks a text; the engine's parser is the fast path, so a valid document costs one parse. */
export function checkJson(text: string): JsonCheck {
  const parsed = parseChecked(text);
  return parsed.ok ? { ok: true } : parsed;
}

/** The indent unit of the format pane's three buttons. */
export function indentUnit(choice: string): string {
  if (choice === 'tab') return '\t';
  return choice === '4' ? '    ' : '  ';
}

function scalarText(value: unknown): string {
  if (typeof value === 'string') return JSON.stringify(value);
  if (typeof value === 'number') return Number.isFinite(value) ? String(value) : 'null';
  if (typeof value === 'boolean') return value ? 'true' : 'false';
  return 'null';
}

interface OpenContainer {
  keys: string[] | null; // member names of an object; null for an array
  items: unknown[] | Record<string, unknown>;
  next: number;
  prefix: string; // the indent of the container's own line
}

/** The longest string the engines we run on can hold (V8's limit; JavaScriptCore's is larger). */
export const MAX_TEXT_LENGTH = 0x1fffffe8;

/**
 * Same text as JSON.stringify(value, null, indent) for parsed JSON, at any depth. Indenting grows
 * with the square of the depth, so a deep document may not fit in a string at all: that throws the
 * engine's own RangeError before memory runs out.
 */
export function writeJsonIterative(value: unknown, indent: string, sortKeys = false): string {
  const out: string[] = [];
  let length = 0;
  const push = (...parts: string[]): void => {
    for (const part of parts) length += part.length;
    if (length > MAX_TEXT_LENGTH) throw new RangeError('Invalid string length');
    out.push(...parts);
  };
  const stack: OpenContainer[] = [];
  const sep = indent === '' ? ':' : ': ';
  let pending: unknown = value;
  let havePending = true;
  while (havePending || stack.length > 0) {
    if (havePending) {
      havePending = false;
      const prefix = stack.length === 0 ? '' : stack[stack.length - 1].prefix + indent;
      if (Array.isArray(pending)) {
        if (pending.length === 0) push('[]');
        else {
          push('[');
          stack.push({ keys: null, items: pending, next: 0, prefix });
        }
      } else if (pending !== null && typeof pending === 'object') {
        const keys = sortKeys ? Object.keys(pending).sort() : Object.keys(pending);
        if (keys.length === 0) push('{}');
        else {
          push('{');
          stack.push({ keys, items: pending as Record<string, unknown>, next: 0, prefix });
        }
      } else {
        push(scalarText(pending));
      }
      continue;
    }
    const top = stack[stack.length - 1];
    const count = top.keys === null ? (top.items as unknown[]).length : top.keys.length;
    const inner = indent === '' ? '' : `\n${top.prefix}${indent}`;
    if (top.next >= count) {
      stack.pop();
      push(indent === '' ? '' : `\n${top.prefix}`, top.keys === null ? ']' : '}');
      continue;
    }
    if (top.next > 0) push(',');
    push(inner);
    if (top.keys === null) {
      pending = (top.items as unknown[])[top.next];
    } else {
      const key = top.keys[top.next];
      push(JSON.stringify(key), sep);
      pending = (top.items as Record<string, unknown>)[key];
    }
    top.next += 1;
    havePending = true;
  }
  return out.join('');
}

function isStackOverflow(e: unknown): boolean {
  return e instanceof RangeError;
}

/** A parsed value written back: with line breaks and the indent unit, or compact when it is "". */
export function writeJson(value: unknown, indent: string): string {
  try {
    return JSON.stringify(value, null, indent);
  } catch (e) {
    if (!isStackOverflow(e)) throw e;
    return writeJsonIterative(value, indent);
  }
}

/** Compact text of a value with every object's members in name order: equal values, equal text. */
export function canonicalJson(value: unknown): string {
  return writeJsonIterative(value, '', true);
}

/** Compact form of a value, as the minify pane writes it. */
export function compactJson(value: unknown): string {
  return writeJson(value, '');
}
