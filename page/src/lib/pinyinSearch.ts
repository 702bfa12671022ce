/**
 * Search of Chinese titles by what one types on a Latin keyboard: the full pinyin of the
 * characters ("suoyin" finds 索引), their initials ("sy"), or a mix ("suoy", "syin", "索yin").
 * Readings come from the pinyin dictionary bundled into the page; every reading of a character
 * with several counts (行: xing, hang, heng), and ü is typed as v (绿: lv).
 */
import { polyphonic } from 'pinyin-pro';

/** The stretch [start, end) of a text, in UTF-16 units, that a query matched. */
export interface MatchRange {
  start: number;
  end: number;
}

/** Characters of a text (white space aside) searched in pinyin: more than a title row shows. */
const PINYIN_CHARS = 500;
/** The longest reading (zhuang): a query longer than this per character cannot match. */
const LONGEST_READING = 6;

const HAN = /\p{Script=Han}/u;
const PLAIN_READING = /^[a-z]+$/;
const WHITE = /\s/;
const A = 97;

/** The bit of a lower-case Latin letter in a 26-bit set; 0 for any other character. */
function letterBit(code: number): number {
  return code >= A && code <= A + 25 ? 1 << (code - A) : 0;
}

const readingsByChar = new Map<string, readonly string[] | null>();

/** The toneless readings of one character, ü as v; null when it has none (not Han). */
function readingsOf(char: string): readonly string[] | null {
  let readings = readingsByChar.get(char);
  if (readings === undefined) {
    const found = HAN.test(char) ? (polyphonic(char, { toneType: 'none', type: 'array', v: true })[0] ?? []) : [];
    const plain = found.filter((r) => PLAIN_READING.test(r));
    readings = plain.length > 0 ? plain : null;
    readingsByChar.set(char, readings);
  }
  return readings;
}

/**
 * A text read once for every later search: lower-cased in place for plain matching, and its
 * characters other than white space with their readings for pinyin matching.
 */
interface ReadText {
  /** The text lower-cased character by character, every index kept. */
  lower: string;
  /** Characters other than white space, lower-cased (one code point each). */
  chars: string[];
  /** Where each of those characters starts and ends in the text. */
  starts: number[];
  ends: number[];
  /** The readings of each Han character; null for any other character. */
  readings: (readonly string[] | null)[];
  hasHan: boolean;
  /** Letters a character can begin with, and letters found anywhere in readings or characters. */
  firstLetters: number;
  allLetters: number;
  /** The last search and its answer: a list is filtered, then its rows are marked, by one query. */
  lastQuery: string | null;
  lastMatch: MatchRange | null;
}

/** Texts already read; titles are searched again at every keystroke. */
const readTexts = new Map<string, ReadText>();
const READ_TEXTS_KEPT = 20_000;

function lowerInPlace(text: string): string {
  const lower = text.toLowerCase();
  if (lower.length === text.length) return lower;
  let out = '';
  for (const char of text) {
    const l = char.toLowerCase();
    out += l.length === char.length ? l : char;
  }
  return out;
}

function readText(text: string): ReadText {
  let read = readTexts.get(text);
  if (read) return read;
  const lower = lowerInPlace(text);
  read = {
    lower,
    chars: [],
    starts: [],
    ends: [],
    readings: [],
    hasHan: false,
    firstLetters: 0,
    allLetters: 0,
    lastQuery: null,
    lastMatch: null,
  };
  let at = 0;
  for (const char of text) {
    const start = at;
    at += char.length;
    if (WHITE.test(char)) continue;
    if (read.chars.length === PINYIN_CHARS) break;
    const low = lower.slice(start, at);
    const readings = readingsOf(char);
    read.chars.push(low);
    read.starts.push(start);
    read.ends.push(at);
    read.readings.push(readings);
    read.firstLetters |= letterBit(low.charCodeAt(0));
    read.allLetters |= letterBit(low.charCodeAt(0));
    if (readings) {
      read.hasHan = true;
      for (const r of readings) {
        read.firstLetters |= letterBit(r.charCodeAt(0));
        for (let i = 0; i < r.length; i++) read.allLetters |= letterBit(r.charCodeAt(i));
      }
    }
  }
  if (readTexts.size >= READ_TEXTS_KEPT) readTexts.clear();
  readTexts.set(text, read);
  return read;
}

/** A query as pinyin matching uses it: spaces dropped, with the set of its letters. */
interface PinyinQuery {
  text: string;
  letters: number;
}

let lastQuery = '';
let lastPrepared: PinyinQuery | null = null;

/** The query prepared once per keystroke, not once per title; null when it has no Latin letter. */
function prepare(query: string): PinyinQuery | null {
  if (query === lastQuery) return lastPrepared;
  const text = query.replace(/\s+/g, '');
  let letters = 0;
  for (let i = 0; i < text.length; i++) letters |= letterBit(text.charCodeAt(i));
  lastQuery = query;
  lastPrepared = letters === 0 ? null : { text, letters };
  return lastPrepared;
}

/** One table for every search, each marking its failures with its own number, never cleared. */
let failed = new Uint32Array(1024);
let search = 0;

function startSearch(cells: number): void {
  if (failed.length < cells) failed = new Uint32Array(Math.max(cells, failed.length * 2));
  search += 1;
  if (search === 0xffffffff) {
    failed.fill(0);
    search = 1;
  }
}

/**
 * Where the query, from `q` on, matches the characters from `i` on: the index just past the last
 * character used, or -1. A Han character takes the start of one of its readings (at least its
 * first letter), any character takes itself. Each step takes at least one letter of the query, so
 * the depth is at most the query's length. Pairs (i, q) known to fail are marked in `failed`.
 */
function matchFrom(read: ReadText, query: string, i: number, q: number): number {
  if (q === query.length) return i;
  if (i === read.chars.length) return -1;
  const cell = i * (query.length + 1) + q;
  if (failed[cell] === search) return -1;
  const char = read.chars[i] as string;
  if (query.startsWith(char, q)) {
    const end = matchFrom(read, query, i + 1, q + char.length);
    if (end >= 0) return end;
  }
  for (const reading of read.readings[i] ?? []) {
    let common = 0;
    while (common < reading.length && query.charCodeAt(q + common) === reading.charCodeAt(common)) common++;
    // The whole reading first, then ever shorter starts of it down to the initial.
    for (let used = common; used >= 1; used--) {
      const end = matchFrom(read, query, i + 1, q + used);
      if (end >= 0) return end;
    }
  }
  failed[cell] = search;
  return -1;
}

function pinyinMatchIn(read: ReadText, query: PinyinQuery): MatchRange | null {
  const wanted = query.text;
  if (!read.hasHan || wanted.length > read.chars.length * LONGEST_READING) return null;
  // Quick refusals: a letter found nowhere in the text's readings, or none to begin with.
  if ((query.letters & ~read.allLetters) !== 0) return null;
  const first = letterBit(wanted.charCodeAt(0));
  if (first !== 0 && (read.firstLetters & first) === 0) return null;
  startSearch((read.chars.length + 1) * (wanted.length + 1));
  for (let i = 0; i < read.chars.length; i++) {
    const end = matchFrom(read, wanted, i, 0);
    if (end > i) return { start: read.starts[i] as number, end: read.ends[end - 1] as number };
  }
  return null;
}

/**
 * Reads texts for later searches ahead of time: a view calls it while the page is idle, so that
 * the first keystroke over thousands of titles finds them read.
 */
export function readAhead(texts: Iterable<string>): void {
  for (const text of texts) readText(text);
}

/**
 * The first stretch of `text` whose characters spell the query in pinyin (full syllables or
 * their starts), white space in the text passed over, or null. The query is trimmed and
 * lower-cased already; its spaces are ignored. Only a query with a Latin letter is looked for,
 * only in a text with Han characters, and only in the first 500 characters of the text that are
 * not white space.
 */
export function pinyinMatch(text: string, query: string): MatchRange | null {
  const prepared = prepare(query);
  return prepared && pinyinMatchIn(readText(text), prepared);
}

/**
 * Where a trimmed, lower-cased query matches a title: as plain text regardless of case, else in
 * pinyin; null for no match or an empty query.
 */
export function findMatch(text: string, query: string): MatchRange | null {
  if (query === '') return null;
  const read = readText(text);
  if (read.lastQuery === query) return read.lastMatch;
  const at = read.lower.indexOf(query);
  let match: MatchRange | null = at >= 0 ? { start: at, end: at + query.length } : null;
  if (!match) {
    const prepared = prepare(query);
    match = prepared && pinyinMatchIn(read, prepared);
  }
  read.lastQuery = query;
  read.lastMatch = match;
  return match;
}
