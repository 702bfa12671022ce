/**
 * Formats, minifies or checks a JSON text in one pass over its characters, without building the
 * document's values: the tokens are copied as they stand into an array of UTF-16 code units and
 * only the white space between them is written anew. Re-indenting that way costs a fraction of
 * parsing and writing the values back, and the array can be handed to another thread without a
 * copy. Every variable of the loop is local to one function: a variable shared with a closure
 * would be read from memory on every character.
 *
 * The output is the same text as JSON.stringify(JSON.parse(text), null, indent). Where copying a
 * token as it stands would give another text, that token or object takes the engine's own way:
 *   - a number not in the shortest form that reads back the same ("1.0", "1e2", "-0", more than 15
 *     digits) is written as the engine writes the double;
 *   - a string with "\/" or "\u" escapes, or with a lone surrogate, is decoded and written again;
 *   - an object with a name that starts with a digit (the engine lists array-index names first),
 *     a name twice (the engine keeps the first place and the last value), an escaped name, or so
 *     many names that checking them for repeats would cost more, is parsed and written whole.
 * Two equal hashes of names count as a repeat, which only sends an object the exact way.
 *
 * Along with the text it gives the offset of every line's start, so that a view can show a
 * screenful of a text of any size without looking for line feeds itself.
 */
import { MAX_TEXT_LENGTH, writeJson } from './jsonFormat';

/** A written text as code units, and where each of its lines starts. */
export interface WrittenText {
  units: Uint16Array;
  /** Code units used in units. */
  length: number;
  lineStarts: Uint32Array;
  /** Entries used in lineStarts: the number of lines. */
  lines: number;
}

/**
 * A point before the first syntax error where a strict checker can start in the same state the
 * scan was in: the kinds of the open containers, outermost first (0 an array, 1 an object), and
 * what comes next (0 a value, 1 what follows a value, 2 a member name). The checker then words
 * the error without a second pass over the whole text.
 */
export interface ResumePoint {
  at: number;
  stack: number[];
  expect: 0 | 1 | 2;
}

export type RewriteResult =
  | { ok: true; written: WrittenText | null }
  | { ok: false; why: 'invalid'; resume: ResumePoint }
  | { ok: false; why: 'tooLarge'; msg: string }
  | { ok: false; why: 'unsupported' };

class Invalid {}
class TooLarge {}
/** Nesting deeper than MAX_DEPTH, or an object too deep for the engine's parser: the caller's way. */
class Unsupported {}

const MAX_DEPTH = 10_000;
const EXPECT_VALUE = 0;
const EXPECT_AFTER = 1;
const EXPECT_NAME = 2;
// Objects with more names than this are written the exact way instead of checked for repeats.
const MAX_CHECKED_NAMES = 64;
/** A copy of a with room for at least `need` entries, grown by half at least. */
function grown<T extends Uint16Array | Uint32Array>(a: T, used: number, need: number, make: (size: number) => T): T {
  if (need > MAX_TEXT_LENGTH) throw new TooLarge();
  let bigger: T;
  try {
    bigger = make(Math.min(MAX_TEXT_LENGTH, Math.max(need, Math.floor(a.length * 1.5) + 1024)));
  } catch {
    throw new TooLarge(); // no memory for a buffer that large
  }
  bigger.set(a.subarray(0, used));
  return bigger;
}

const units = (size: number): Uint16Array => new Uint16Array(size);
const offsets = (size: number): Uint32Array => new Uint32Array(size);

function isDigit(c: number): boolean {
  return c >= 48 && c <= 57;
}

/** The engine's text of a number token that is not in its shortest form. */
function numberText(token: string): string {
  return JSON.stringify(Number(token));
}

/** Writes s at o; the room is there. Answers the new end. */
function put(out: Uint16Array, o: number, s: string): number {
  for (let k = 0; k < s.length; k += 1) out[o++] = s.charCodeAt(k);
  return o;
}

/** The object of text from start to end (its braces included), parsed and written whole. */
function exactText(text: string, start: number, end: number, indent: string): string {
  let value: unknown;
  try {
    value = JSON.parse(text.slice(start, end + 1));
  } catch {
    throw new Unsupported();
  }
  try {
    return writeJson(value, indent);
  } catch (e) {
    if (e instanceof RangeError) throw new TooLarge();
    throw e;
  }
}

/** Whether a character is JSON white space. */
function isWhite(c: number): boolean {
  return c === 32 || c === 10 || c === 13 || c === 9;
}

/**
 * Rewrites text (already trimmed of outer white space) with indent per level, or compact when
 * indent is ""; with write false only checks it (written is then null).
 */
export function rewriteJson(text: string, indent: string, write = true): RewriteResult {
  const n = text.length;
  const pretty = write && indent !== '';
  const il = indent.length;
  const ic = il > 0 ? indent.charCodeAt(0) : 32;

  let out: Uint16Array = new Uint16Array(write ? Math.min(MAX_TEXT_LENGTH, (pretty ? 3 * n : n) + 256) : 0);
  let cap = out.length;
  let o = 0;
  let lineStarts: Uint32Array = new Uint32Array(pretty ? Math.max(1024, n >>> 4) : 1);
  let lines = 1;

  // The open containers: kind, where each starts in the text, the output's end and line count
  // before it, where its names' hashes start, and whether it goes the exact way.
  let room = 64;
  let kinds: Uint8Array = new Uint8Array(room);
  let textStart: Int32Array = new Int32Array(room);
  let markOut: Int32Array = new Int32Array(room);
  let markLines: Int32Array = new Int32Array(room);
  let nameBase: Int32Array = new Int32Array(room);
  let exact: Uint8Array = new Uint8Array(room);
  let depth = 0;
  let hashes = new Int32Array(1024);
  let hashTop = 0;

  let i = 0;
  let resumeAt = 0;
  let resumeExpect: 0 | 1 | 2 = EXPECT_VALUE;
  let resumeDepth = 0;

  try {
    let expect: 0 | 1 | 2 = EXPECT_VALUE;
    for (;;) {
      let c = text.charCodeAt(i);
      while (c <= 32 && isWhite(c)) c = text.charCodeAt((i += 1));
      resumeAt = i;
      resumeExpect = expect;
      resumeDepth = depth;

      if (expect === EXPECT_AFTER) {
        if (depth === 0) {
          if (i < n) throw new Invalid();
          break;
        }
        const kind = kinds[depth - 1];
        const close = kind === 1 ? 125 : 93;
        if (c === 44) {
          // A trailing comma is worded by the checker from the point before the comma.
          let k = i + 1;
          let next = text.charCodeAt(k);
          while (isWhite(next)) next = text.charCodeAt((k += 1));
          if (next === close) throw new Invalid();
          if (write) {
            const need = o + 2 + depth * il;
            if (need > cap) {
              out = grown(out, o, need, units);
              cap = out.length;
            }
            out[o++] = 44;
            if (pretty) {
              out[o++] = 10;
              if (lines === lineStarts.length) lineStarts = grown(lineStarts, lines, lines + 1, offsets);
              lineStarts[lines++] = o;
              for (let m = depth * il; m > 0; m -= 1) out[o++] = ic;
            }
          }
          i += 1;
          expect = kind === 1 ? EXPECT_NAME : EXPECT_VALUE;
          continue;
        }
        if (c !== close) throw new Invalid();
        if (write) {
          const need = o + 2 + depth * il;
          if (need > cap) {
            out = grown(out, o, need, units);
            cap = out.length;
          }
          if (pretty) {
            out[o++] = 10;
            if (lines === lineStarts.length) lineStarts = grown(lineStarts, lines, lines + 1, offsets);
            lineStarts[lines++] = o;
            for (let m = (depth - 1) * il; m > 0; m -= 1) out[o++] = ic;
          }
          out[o++] = c;
          if (exact[depth - 1] === 1) {
            const d = depth - 1;
            const written = exactText(text, textStart[d], i, indent);
            o = markOut[d];
            lines = markLines[d];
            const most = o + written.length * (1 + d * il);
            if (most > cap) {
              out = grown(out, o, Math.min(most, o + written.length + MAX_TEXT_LENGTH), units);
              cap = out.length;
            }
            for (let k = 0; k < written.length; k += 1) {
              const w = written.charCodeAt(k);
              if (o + 1 + d * il > cap) {
                out = grown(out, o, o + 1 + d * il, units);
                cap = out.length;
              }
              out[o++] = w;
              if (w === 10) {
                if (lines === lineStarts.length) lineStarts = grown(lineStarts, lines, lines + 1, offsets);
                lineStarts[lines++] = o;
                for (let m = d * il; m > 0; m -= 1) out[o++] = ic;
              }
            }
          }
        }
        i += 1;
        depth -= 1;
        hashTop = nameBase[depth];
        continue;
      }

      if (expect === EXPECT_NAME) {
        if (c !== 34) throw new Invalid();
        const first = text.charCodeAt(i + 1);
        // A name: copied, and its characters hashed to find repeats.
        const start = i;
        let j = i + 1;
        let hash = 0x811c9dc5 | 0;
        let plain = true;
        if (write) {
          if (o + 1 > cap) {
            out = grown(out, o, o + 1, units);
            cap = out.length;
          }
          out[o++] = 34;
        }
        for (;;) {
          const d = text.charCodeAt(j);
          if (d === 34) break;
          if (d < 32 || j >= n) throw new Invalid(); // NaN past the end compares false everywhere
          if (d === 92) {
            const e = text.charCodeAt(j + 1);
            if (e !== 34 && e !== 92 && e !== 98 && e !== 102 && e !== 110 && e !== 114 && e !== 116) {
              if (e !== 47 && e !== 117) throw new Invalid();
              plain = false;
            }
            if (write) {
              if (o + 2 > cap) {
                out = grown(out, o, o + 2, units);
                cap = out.length;
              }
              out[o++] = 92;
              out[o++] = e;
            }
            hash = Math.imul(hash ^ e, 16777619);
            j += 2;
            continue;
          }
          if (d >= 0xd800 && d <= 0xdfff) plain = false;
          if (write) {
            if (o + 1 > cap) {
              out = grown(out, o, o + 1, units);
              cap = out.length;
            }
            out[o++] = d;
          }
          hash = Math.imul(hash ^ d, 16777619);
          j += 1;
        }
        i = j + 1;
        if (!plain) {
          try {
            JSON.parse(text.slice(start, i));
          } catch {
            throw new Invalid();
          }
        }
        if (write) {
          // The name goes as it stands: an escaped name sends its object the exact way.
          const d = depth - 1;
          if (exact[d] === 0) {
            const base = nameBase[d];
            if (!plain || isDigit(first) || hashTop - base >= MAX_CHECKED_NAMES) exact[d] = 1;
            else {
              for (let k = base; k < hashTop; k += 1) {
                if (hashes[k] === hash) {
                  exact[d] = 1;
                  break;
                }
              }
              if (hashTop === hashes.length) {
                const bigger = new Int32Array(hashes.length * 2);
                bigger.set(hashes);
                hashes = bigger;
              }
              hashes[hashTop++] = hash;
            }
          }
        }
        c = text.charCodeAt(i);
        while (isWhite(c)) c = text.charCodeAt((i += 1));
        if (c !== 58) {
          resumeAt = start;
          throw new Invalid();
        }
        if (write) {
          if (o + 3 > cap) {
            out = grown(out, o, o + 3, units);
            cap = out.length;
          }
          out[o++] = 34;
          out[o++] = 58;
          if (pretty) out[o++] = 32;
        }
        i += 1;
        expect = EXPECT_VALUE;
        continue;
      }

      // A value.
      if (c === 34) {
        const start = i;
        const startOut = o;
        let j = i + 1;
        let plain = true;
        if (write) {
          if (o + 1 > cap) {
            out = grown(out, o, o + 1, units);
            cap = out.length;
          }
          out[o++] = 34;
        }
        for (;;) {
          const d = text.charCodeAt(j);
          if (d === 34) break;
          if (d < 32 || j >= n) throw new Invalid();
          if (d === 92) {
            const e = text.charCodeAt(j + 1);
            if (e !== 34 && e !== 92 && e !== 98 && e !== 102 && e !== 110 && e !== 114 && e !== 116) {
              if (e !== 47 && e !== 117) throw new Invalid();
              plain = false;
            }
            if (write) {
              if (o + 2 > cap) {
                out = grown(out, o, o + 2, units);
                cap = out.length;
              }
              out[o++] = 92;
              out[o++] = e;
            }
            j += 2;
            continue;
          }
          if (d >= 0xd800 && d <= 0xdfff) {
            const next = text.charCodeAt(j + 1);
            if (!(d <= 0xdbff && next >= 0xdc00 && next <= 0xdfff)) plain = false; // a lone surrogate is written escaped
          }
          if (write) {
            if (o + 1 > cap) {
              out = grown(out, o, o + 1, units);
              cap = out.length;
            }
            out[o++] = d;
          }
          j += 1;
        }
        i = j + 1;
        if (plain) {
          if (write) {
            if (o + 1 > cap) {
              out = grown(out, o, o + 1, units);
              cap = out.length;
            }
            out[o++] = 34;
          }
        } else {
          let again: string;
          try {
            again = JSON.stringify(JSON.parse(text.slice(start, i)));
          } catch {
            throw new Invalid();
          }
          if (write) {
            o = startOut;
            if (o + again.length > cap) {
              out = grown(out, o, o + again.length, units);
              cap = out.length;
            }
            o = put(out, o, again);
          }
        }
        expect = EXPECT_AFTER;
        continue;
      }
      if (c === 123 || c === 91) {
        if (depth === MAX_DEPTH) throw new Unsupported();
        const kind = c === 123 ? 1 : 0;
        const close = kind === 1 ? 125 : 93;
        let k = i + 1;
        let next = text.charCodeAt(k);
        while (isWhite(next)) next = text.charCodeAt((k += 1));
        if (next === close) {
          // An empty container is written without the white space inside.
          if (write) {
            if (o + 2 > cap) {
              out = grown(out, o, o + 2, units);
              cap = out.length;
            }
            out[o++] = c;
            out[o++] = close;
          }
          i = k + 1;
          expect = EXPECT_AFTER;
          continue;
        }
        if (depth === room) {
          room *= 2;
          const bigger8 = (a: Uint8Array): Uint8Array => {
            const b = new Uint8Array(room);
            b.set(a);
            return b;
          };
          const bigger32 = (a: Int32Array): Int32Array => {
            const b = new Int32Array(room);
            b.set(a);
            return b;
          };
          kinds = bigger8(kinds);
          exact = bigger8(exact);
          textStart = bigger32(textStart);
          markOut = bigger32(markOut);
          markLines = bigger32(markLines);
          nameBase = bigger32(nameBase);
        }
        kinds[depth] = kind;
        textStart[depth] = i;
        markOut[depth] = o;
        markLines[depth] = lines;
        nameBase[depth] = hashTop;
        exact[depth] = 0;
        depth += 1;
        if (write) {
          const need = o + 2 + depth * il;
          if (need > cap) {
            out = grown(out, o, need, units);
            cap = out.length;
          }
          out[o++] = c;
          if (pretty) {
            out[o++] = 10;
            if (lines === lineStarts.length) lineStarts = grown(lineStarts, lines, lines + 1, offsets);
            lineStarts[lines++] = o;
            for (let m = depth * il; m > 0; m -= 1) out[o++] = ic;
          }
        }
        i += 1;
        expect = kind === 1 ? EXPECT_NAME : EXPECT_VALUE;
        continue;
      }
      if (c === 45 || isDigit(c)) {
        const start = i;
        const negative = c === 45;
        if (negative) i += 1;
        const intStart = i;
        c = text.charCodeAt(i);
        if (!isDigit(c)) throw new Invalid();
        const zeroInt = c === 48;
        i += 1;
        if (zeroInt) {
          if (isDigit(text.charCodeAt(i))) throw new Invalid();
        } else {
          while (isDigit(text.charCodeAt(i))) i += 1;
        }
        const intDigits = i - intStart;
        let fracDigits = 0;
        let leadingZeros = 0;
        let lastZero = false;
        c = text.charCodeAt(i);
        if (c === 46) {
          i += 1;
          const fracStart = i;
          while (isDigit(text.charCodeAt(i))) i += 1;
          fracDigits = i - fracStart;
          if (fracDigits === 0) throw new Invalid();
          lastZero = text.charCodeAt(i - 1) === 48;
          if (zeroInt) while (leadingZeros < fracDigits && text.charCodeAt(fracStart + leadingZeros) === 48) leadingZeros += 1;
          c = text.charCodeAt(i);
        }
        let hasExponent = false;
        if (c === 101 || c === 69) {
          hasExponent = true;
          i += 1;
          c = text.charCodeAt(i);
          if (c === 43 || c === 45) i += 1;
          const expStart = i;
          while (isDigit(text.charCodeAt(i))) i += 1;
          if (i === expStart) throw new Invalid();
        }
        expect = EXPECT_AFTER;
        if (!write) continue;
        // As the engine writes it: at most 15 significant digits always read back as themselves,
        // in plain notation for magnitudes from 1e-6 and below 1e21.
        let shortest: boolean;
        if (hasExponent) shortest = false;
        else if (fracDigits === 0) shortest = intDigits <= 15 && !(negative && zeroInt);
        else if (lastZero) shortest = false;
        else if (zeroInt) shortest = leadingZeros <= 5 && fracDigits - leadingZeros <= 15;
        else shortest = intDigits + fracDigits <= 15;
        const token = shortest ? '' : numberText(text.slice(start, i));
        const length = shortest ? i - start : token.length;
        if (o + length > cap) {
          out = grown(out, o, o + length, units);
          cap = out.length;
        }
        if (shortest) for (let k = start; k < i; k += 1) out[o++] = text.charCodeAt(k);
        else o = put(out, o, token);
        continue;
      }
      const word = c === 116 ? 'true' : c === 102 ? 'false' : c === 110 ? 'null' : '';
      if (word === '' || !text.startsWith(word, i)) throw new Invalid();
      i += word.length;
      expect = EXPECT_AFTER;
      if (write) {
        if (o + 5 > cap) {
          out = grown(out, o, o + 5, units);
          cap = out.length;
        }
        o = put(out, o, word);
      }
    }
  } catch (e) {
    if (e instanceof TooLarge) return { ok: false, why: 'tooLarge', msg: 'Invalid string length' };
    if (e instanceof Unsupported) return { ok: false, why: 'unsupported' };
    if (e instanceof Invalid) {
      return { ok: false, why: 'invalid', resume: { at: resumeAt, stack: Array.from(kinds.subarray(0, resumeDepth)), expect: resumeExpect } };
    }
    throw e;
  }
  if (!write) return { ok: true, written: null };
  return { ok: true, written: { units: out, length: o, lineStarts, lines } };
}

// A byte order mark in the text is text like any other character.
const decoder = new TextDecoder('utf-16le', { ignoreBOM: true });

/** The text of code units from..to. */
export function unitsText(units: Uint16Array, from = 0, to = units.length): string {
  return decoder.decode(units.subarray(from, to));
}
