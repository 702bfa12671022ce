import { escapeHtml } from './escapeHtml';

/** Keywords in matching order; the two-word entries precede their single words. */
export const SQL_KEYWORDS: readonly string[] = [
  'SELECT', 'FROM', 'WHERE', 'AND', 'OR', 'NOT', 'NULL', 'IS', 'IN', 'LIKE', 'BETWEEN',
  'INSERT INTO', 'INSERT', 'INTO', 'VALUES', 'UPDATE', 'SET', 'DELETE', 'JOIN', 'LEFT', 'RIGHT',
  'INNER', 'OUTER', 'FULL', 'CROSS', 'ON', 'GROUP BY', 'GROUP', 'ORDER BY', 'ORDER', 'BY', 'ASC',
  'DESC', 'LIMIT', 'OFFSET', 'UNION', 'ALL', 'DISTINCT', 'AS', 'CASE', 'WHEN', 'THEN', 'ELSE',
  'END', 'EXISTS', 'HAVING', 'COUNT', 'SUM', 'AVG', 'MAX', 'MIN', 'CREATE', 'ALTER', 'DROP',
  'TABLE', 'INDEX', 'PRIMARY', 'KEY', 'FOREIGN', 'REFERENCES', 'DEFAULT', 'IF', 'WITH',
  'RECURSIVE', 'OVER', 'PARTITION', 'ROWS', 'PRECEDING', 'FOLLOWING', 'CURRENT', 'EXPLAIN',
  'ANALYZE', 'FORCE', 'USE', 'IGNORE', 'SHOW', 'KILL', 'DUPLICATE', 'REPLACE', 'CONCAT_WS',
  'CONCAT', 'SUBSTRING_INDEX', 'SUBSTRING', 'TRIM', 'LOCATE', 'INSTR', 'LENGTH', 'UPPER', 'LOWER',
  'ROUND', 'CEILING', 'FLOOR', 'ABS', 'MOD', 'NOW', 'SYSDATE', 'CURDATE', 'DATE_FORMAT',
  'DATE_ADD', 'DATE_SUB', 'DATEDIFF', 'TIMESTAMPDIFF', 'UNIX_TIMESTAMP', 'FROM_UNIXTIME',
  'LAST_DAY', 'WEEKDAY', 'IFNULL', 'COALESCE', 'NULLIF', 'CAST', 'ROW_NUMBER', 'DENSE_RANK',
  'RANK', 'LAG', 'LEAD', 'GROUP_CONCAT', 'JSON_EXTRACT', 'JSON_UNQUOTE', 'JSON_ARRAYAGG',
  'JSON_OBJECTAGG', 'JSON_OBJECT', 'JSON_ARRAY', 'JSON_TABLE', 'JSON_CONTAINS', 'REGEXP_REPLACE',
  'REGEXP_SUBSTR', 'REGEXP', 'RAND', 'FORMAT', 'INTERVAL', 'DAY', 'MONTH', 'YEAR', 'HOUR',
  'MINUTE', 'SECOND', 'DATE', 'TIME', 'ENGINE', 'PROCESSLIST', 'STATUS', 'VARIABLES', 'SCHEMA',
  // Window clauses, lateral tables, set operations, locking reads and functions of MySQL 8.
  'WINDOW', 'LATERAL', 'ROLLUP', 'GROUPING', 'RANGE', 'UNBOUNDED', 'NTILE', 'FIRST_VALUE',
  'LAST_VALUE', 'NTH_VALUE', 'PERCENT_RANK', 'CUME_DIST', 'INTERSECT', 'EXCEPT', 'FOR', 'SHARE',
  'SKIP', 'LOCKED', 'NOWAIT', 'INVISIBLE', 'VISIBLE', 'JSON_VALUE', 'JSON_SET', 'JSON_INSERT',
  'JSON_REPLACE', 'JSON_REMOVE', 'JSON_KEYS', 'JSON_LENGTH', 'JSON_VALID', 'JSON_SEARCH',
  'JSON_OVERLAPS', 'JSON_MERGE_PATCH', 'JSON_PRETTY', 'REGEXP_LIKE', 'REGEXP_INSTR',
];

const NOT_WORD_AFTER = '(?![A-Za-z0-9_])';
// One sticky alternation in list order: the first alternative that ends on a word boundary wins,
// which is exactly "try each keyword in order". Two-word entries accept any run of white space.
const KEYWORD_RE = new RegExp(
  `(?:${SQL_KEYWORDS.map((k) => k.replace(' ', '\\s+')).join('|')})${NOT_WORD_AFTER}`,
  'y',
);
const NUMBER_RE = new RegExp(`\\d+(?:\\.\\d+)?${NOT_WORD_AFTER}`, 'y');
const WORD_RUN_RE = /[A-Za-z0-9_]+/y;

function isWordChar(code: number): boolean {
  return (
    (code >= 48 && code <= 57) || (code >= 65 && code <= 90) || (code >= 97 && code <= 122) || code === 95
  );
}

function isHighSurrogate(code: number): boolean {
  return code >= 0xd800 && code <= 0xdbff;
}

function isLowSurrogate(code: number): boolean {
  return code >= 0xdc00 && code <= 0xdfff;
}

function stickyMatch(re: RegExp, text: string, at: number): string | null {
  re.lastIndex = at;
  const m = re.exec(text);
  return m ? m[0] : null;
}

// Escaping character by character: word characters never need it, so the raw text can be read
// in place instead of escaping a whole stretch first.
const ESCAPES: Record<string, string> = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' };

/**
 * Keywords and numbers of the plain text from `from` up to a stretch end (where a quoted text or
 * a comment starts, or the end): tokens starting before `until` are written whole, so the result
 * ends on a token boundary at or past `until` but never past the stretch end.
 */
function highlightPlain(text: string, from: number, until: number): { markup: string; end: number } {
  let out = '';
  let i = from;
  while (i < until) {
    const code = text.charCodeAt(i);
    if (!isWordChar(code)) {
      if (isHighSurrogate(code) && isLowSurrogate(text.charCodeAt(i + 1))) {
        out += text.slice(i, i + 2); // a pair stays in one piece
        i += 2;
        continue;
      }
      const ch = text[i] as string;
      out += ESCAPES[ch] ?? ch;
      i += 1;
      continue;
    }
    // Here i starts a word: the previous character, if any, is not a word character.
    const kw = stickyMatch(KEYWORD_RE, text, i);
    if (kw !== null) {
      out += `<span class="${kw === 'NULL' ? 'tok-null' : 'tok-kw'}">${kw}</span>`;
      i += kw.length;
      continue;
    }
    const num = stickyMatch(NUMBER_RE, text, i);
    if (num !== null) {
      out += `<span class="tok-num">${num}</span>`;
      i += num.length;
      continue;
    }
    const word = stickyMatch(WORD_RUN_RE, text, i) as string; // i is a word character
    out += word;
    i += word.length;
  }
  return { markup: out, end: i };
}

/** Highlighting of one text piece by piece, each piece continuing where the last one stopped. */
export interface SqlHighlighter {
  /**
   * Markup for about the next `chars` characters (at least one token; a token is never cut, a
   * long string literal or comment may be, into adjacent spans of the same class); empty once done.
   */
  next(chars: number): string;
  /** Whether the whole text has been written. */
  readonly done: boolean;
  /** How many characters of the text have been written. */
  readonly position: number;
}

/**
 * Where a text of its own starts: a quote, a "-- " or "#" comment, or a block comment. A "#"
 * before "{" is a MyBatis placeholder (#{id}), not a comment.
 */
const REGION_START = /['"`]|--(?=\s|$)|#(?!\{)|\/\*/g;

/**
 * A stretch drawn as one: a string literal (single or double quotes, tok-str), a back-quoted
 * name (plain: a keyword there is a name), or a comment (tok-com). `end` is exclusive.
 */
interface Region {
  start: number;
  end: number;
  cls: 'tok-str' | 'tok-com' | null;
}

/** Whether the character at `at` follows an odd run of backslashes that starts at or after `from`. */
function isEscaped(text: string, at: number, from: number): boolean {
  let run = 0;
  for (let i = at - 1; i >= from && text.charCodeAt(i) === 92; i--) run++;
  return run % 2 === 1;
}

/**
 * The end of the quoted text opening at `open` (just past its closing quote), or -1 when the
 * quote has no partner. In quotes a backslash escapes the next character, as MySQL reads them;
 * a doubled quote closes one literal and opens the next.
 */
function quotedEnd(text: string, open: number): number {
  const quote = text[open] as string;
  for (let at = open + 1; ; ) {
    const close = text.indexOf(quote, at);
    if (close < 0) return -1;
    if (quote === '`' || !isEscaped(text, close, open + 1)) return close + 1;
    at = close + 1;
  }
}

/**
 * A highlighter that writes the markup of highlightSql in pieces, so that a huge text shows its
 * start without the whole of it being read. Each region is looked for once: a piece reads about
 * its own length, plus the way to the end of a region it meets.
 */
export function createSqlHighlighter(text: string): SqlHighlighter {
  let pos = 0;
  /** The next region at or after pos (or the one pos is inside); null before the first look. */
  let ahead: Region | null = null;
  /**
   * Quote characters that have no partner from some point on; then no later one has either,
   * so each is an ordinary character and is not looked at again.
   */
  const unpaired = new Set<string>();
  const none: Region = { start: text.length, end: text.length, cls: null };

  function regionFrom(start: number, mark: string): Region | null {
    if (mark === '/*') {
      const close = text.indexOf('*/', start + 2);
      return { start, end: close < 0 ? text.length : close + 2, cls: 'tok-com' };
    }
    if (mark === '--' || mark === '#') {
      const lineEnd = text.indexOf('\n', start);
      return { start, end: lineEnd < 0 ? text.length : lineEnd, cls: 'tok-com' };
    }
    if (unpaired.has(mark)) return null;
    const end = quotedEnd(text, start);
    if (end < 0) {
      unpaired.add(mark);
      return null;
    }
    return { start, end, cls: mark === '`' ? null : 'tok-str' };
  }

  /** The region that pos is in or that comes next; `none` when no region is left. */
  function nextRegion(): Region {
    if (ahead !== null && ahead.end > pos) return ahead; // `none` ends past every position
    REGION_START.lastIndex = pos;
    for (let m = REGION_START.exec(text); m !== null; m = REGION_START.exec(text)) {
      const region = regionFrom(m.index, m[0]);
      if (region) return (ahead = region);
      REGION_START.lastIndex = m.index + 1; // an unpaired quote is an ordinary character
    }
    return (ahead = none);
  }

  /** Up to `stop` of the region pos is in, never splitting a surrogate pair. */
  function writeRegion(region: Region, stop: number): string {
    let end = Math.min(region.end, stop);
    if (end < region.end && isHighSurrogate(text.charCodeAt(end - 1))) end += 1;
    const piece = escapeHtml(text.slice(pos, end));
    pos = end;
    return region.cls === null ? piece : `<span class="${region.cls}">${piece}</span>`;
  }

  return {
    get done() {
      return pos >= text.length;
    },
    get position() {
      return pos;
    },
    next(chars) {
      const stop = pos + Math.max(1, chars);
      let out = '';
      while (pos < text.length && pos < stop) {
        const region = nextRegion();
        if (region.start <= pos) {
          out += writeRegion(region, stop);
          continue;
        }
        const plain = highlightPlain(text, pos, Math.min(region.start, stop));
        out += plain.markup;
        pos = plain.end;
      }
      return out;
    },
  };
}

/** SQL text as escaped markup with token spans, meant for a `pre`. Never fails. */
export function highlightSql(text: string): string {
  return createSqlHighlighter(text).next(Infinity);
}
