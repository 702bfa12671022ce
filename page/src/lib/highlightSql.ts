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
 * Keywords and numbers of the plain text from `from` up to a stretch end (a quote that opens a
 * literal, or the end): tokens starting before `until` are written whole, so the result ends on
 * a token boundary at or past `until` but never past the stretch end.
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
   * long string literal may be, into adjacent spans of the same class); empty once done.
   */
  next(chars: number): string;
  /** Whether the whole text has been written. */
  readonly done: boolean;
  /** How many characters of the text have been written. */
  readonly position: number;
}

/**
 * A highlighter that writes the markup of highlightSql in pieces, so that a huge text shows its
 * start without the whole of it being read. Each quote is looked for once: a piece reads about
 * its own length, plus the way to the partner of a quote it meets.
 */
export function createSqlHighlighter(text: string): SqlHighlighter {
  let pos = 0;
  /** While inside a string literal: the index of its closing quote; else -1. */
  let literalEnd = -1;
  /** The next literal ahead of pos as [opening, closing quote]; null before the first look. */
  let ahead: [number, number] | null = null;
  /** No literal is left after pos: an unpaired quote ends the splitting. */
  let noMoreLiterals = false;

  /** The opening quote of the next literal at or after pos, or the text's length when none. */
  function nextLiteralStart(): number {
    if (noMoreLiterals) return text.length;
    if (ahead === null || ahead[0] < pos) {
      const open = text.indexOf("'", pos);
      const close = open < 0 ? -1 : text.indexOf("'", open + 1);
      if (close < 0) {
        noMoreLiterals = true;
        return text.length;
      }
      ahead = [open, close];
    }
    return ahead[0];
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
        if (literalEnd >= 0) {
          let end = Math.min(literalEnd + 1, stop);
          if (end <= literalEnd && isHighSurrogate(text.charCodeAt(end - 1))) end += 1; // keep a pair whole
          out += `<span class="tok-str">${escapeHtml(text.slice(pos, end))}</span>`;
          pos = end;
          if (pos > literalEnd) literalEnd = -1;
          continue;
        }
        const start = nextLiteralStart();
        if (start === pos && ahead !== null) {
          literalEnd = ahead[1];
          continue;
        }
        const plain = highlightPlain(text, pos, Math.min(start, stop));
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
