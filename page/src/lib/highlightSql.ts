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

function stickyMatch(re: RegExp, text: string, at: number): string | null {
  re.lastIndex = at;
  const m = re.exec(text);
  return m ? m[0] : null;
}

/** Keywords and numbers of a stretch outside string literals; the stretch is escaped first. */
function highlightPlain(stretch: string): string {
  const s = escapeHtml(stretch);
  let out = '';
  let i = 0;
  while (i < s.length) {
    const code = s.charCodeAt(i);
    if (!isWordChar(code)) {
      out += s[i];
      i += 1;
      continue;
    }
    // Here i starts a word: the previous character, if any, is not a word character.
    const kw = stickyMatch(KEYWORD_RE, s, i);
    if (kw !== null) {
      out += `<span class="${kw === 'NULL' ? 'tok-null' : 'tok-kw'}">${kw}</span>`;
      i += kw.length;
      continue;
    }
    const num = stickyMatch(NUMBER_RE, s, i);
    if (num !== null) {
      out += `<span class="tok-num">${num}</span>`;
      i += num.length;
      continue;
    }
    const word = stickyMatch(WORD_RUN_RE, s, i) ?? s[i];
    out += word;
    i += word.length;
  }
  return out;
}

/** SQL text as escaped markup with token spans, meant for a `pre`. Never fails. */
export function highlightSql(text: string): string {
  let out = '';
  let pos = 0;
  for (;;) {
    const open = text.indexOf("'", pos);
    const close = open < 0 ? -1 : text.indexOf("'", open + 1);
    if (close < 0) break; // no literal left: an unpaired quote is plain text
    out += highlightPlain(text.slice(pos, open));
    out += `<span class="tok-str">${escapeHtml(text.slice(open, close + 1))}</span>`;
    pos = close + 1;
  }
  return out + highlightPlain(text.slice(pos));
}
