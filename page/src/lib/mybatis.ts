/**
 * Puts the bound values of a MyBatis debug log back into the "?" placeholders of its statement.
 *
 * Everything here is a hand-written scan, never a backtracking regular expression: users paste
 * batch inserts whose Parameters line holds tens of thousands of values, and a line of nothing
 * but commas and parentheses must still be read in linear time.
 */

import { grouped } from './format';
import { isJsWhiteSpace } from './whitespace';
import { t } from '../i18n';

export interface MyBatisParameter {
  /** The parameter as logged: value text, "(", type, ")"; or the bare word "null". */
  raw: string;
  /** The SQL text that replaces its placeholder. */
  render: string;
}

export interface MyBatisResult {
  sql: string;
  replaced: number;
  leftQ: number;
  unmatched: string[];
  error?: string;
  /** Each statement of the log, filled in, in the log's order. */
  statements: FilledStatement[];
  /** Parameters lines that follow no statement of their thread. */
  orphans: number;
}


export const sampleMyBatisLog =
  '==>  Preparing: SELECT id, quote_code, customer_name, total_price, create_time FROM t_quote ' +
  'WHERE quote_status = ? AND sales_entity = ? AND create_time > ? AND remark = ? AND is_deleted = ? LIMIT ?\n' +
  '==> Parameters: 1(Integer), 82(String), 2024-01-01 00:00:00.0(Timestamp), null, 0(Integer), 20(Integer)';

// Compared whole and in lower case: "java.math.BigDecimal" is a string type, "BIGDECIMAL" is not.
const NUMERIC_TYPES = new Set([
  'integer', 'long', 'short', 'byte', 'double', 'float', 'boolean', 'bigdecimal', 'biginteger',
  'int',
]);

const PREPARING = 'Preparing:';
const PARAMETERS = 'Parameters:';
const C_COMMA = 44;
const C_CLOSE = 41;


function isTypeChar(code: number): boolean {
  return (
    (code >= 48 && code <= 57) ||
    (code >= 65 && code <= 90) ||
    (code >= 97 && code <= 122) ||
    code === 95 ||
    code === 46 ||
    code === 36
  );
}

function skipWhiteSpace(text: string, at: number): number {
  while (at < text.length && isJsWhiteSpace(text.charCodeAt(at))) at += 1;
  return at;
}

/** After optional white space: the index just past a comma, the text's length at its end, else -1. */
function parameterEnd(text: string, at: number): number {
  const i = skipWhiteSpace(text, at);
  if (i >= text.length) return text.length;
  return text.charCodeAt(i) === C_COMMA ? i + 1 : -1;
}

interface Closing {
  /** Index of the "(" that opens the type. */
  open: number;
  /** Index of the ")" that closes it. */
  close: number;
  /** Where the next parameter starts. */
  next: number;
}

/**
 * Every "(type)" that a parameter may end with, in text order. The type runs after different "("
 * never overlap, so the whole search is one linear pass.
 */
function findClosings(text: string): Closing[] {
  const found: Closing[] = [];
  for (let open = text.indexOf('(', 0); open >= 0; open = text.indexOf('(', open + 1)) {
    let close = open + 1;
    while (close < text.length && isTypeChar(text.charCodeAt(close))) close += 1;
    if (close === open + 1 || text.charCodeAt(close) !== C_CLOSE) continue;
    const next = parameterEnd(text, close + 1);
    if (next >= 0) found.push({ open, close, next });
  }
  return found;
}

/** Whether text is a number as Java prints one and SQL reads it: 12, -3.50, 1.0E10, 1E+3. */
function isNumberLiteral(text: string): boolean {
  let i = 0;
  const digits = (): number => {
    const start = i;
    while (i < text.length && text.charCodeAt(i) >= 48 && text.charCodeAt(i) <= 57) i += 1;
    return i - start;
  };
  if (text.charCodeAt(i) === 43 || text.charCodeAt(i) === 45) i += 1; // + -
  let mantissa = digits();
  if (text.charCodeAt(i) === 46) {
    i += 1;
    mantissa += digits();
  }
  if (mantissa === 0) return false;
  if (text.charCodeAt(i) === 69 || text.charCodeAt(i) === 101) {
    i += 1;
    if (text.charCodeAt(i) === 43 || text.charCodeAt(i) === 45) i += 1;
    if (digits() === 0) return false;
  }
  return i === text.length;
}

const WEEKDAYS = new Set(['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat']);
const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

function isDigits(text: string, length: number): boolean {
  if (text.length !== length) return false;
  for (let i = 0; i < length; i += 1) {
    const code = text.charCodeAt(i);
    if (code < 48 || code > 57) return false;
  }
  return true;
}

/**
 * A java.util.Date as its toString prints it ("Mon Jan 01 10:00:00 CST 2024") in the form the
 * server reads as a DATETIME, or null for any other text. The driver binds such a value in the
 * JVM's time zone, the one toString prints in, so the wall-clock time carries over as it is
 * (less the milliseconds, which toString leaves out).
 */
function javaUtilDate(text: string): string | null {
  const parts = text.split(' ');
  if (parts.length !== 6) return null;
  const [weekday, month, day, time, , year] = parts;
  const monthIndex = MONTHS.indexOf(month);
  const clock = time.split(':');
  if (!WEEKDAYS.has(weekday) || monthIndex < 0 || !isDigits(day, 2) || !isDigits(year, 4)) return null;
  if (clock.length !== 3 || !clock.every((c) => isDigits(c, 2))) return null;
  return `${year}-${String(monthIndex + 1).padStart(2, '0')}-${day} ${time}`;
}

/**
 * A string literal that reads back as the text itself under the server's default sql_mode, where
 * a backslash starts an escape: C:\new must keep its backslash, not turn into "C:" and a line
 * feed. Quotes are doubled rather than escaped, which reads the same in every sql_mode.
 */
function stringLiteral(text: string): string {
  return `'${text.replaceAll('\\', '\\\\').replaceAll("'", "''")}'`;
}

/**
 * The SQL text of a value logged as value(type): a bare number for the numeric types, else a
 * string literal of the value exactly as logged. MyBatis prints a null as the bare word "null"
 * (see parseMyBatisParameters); "null(String)" is the four-letter text.
 */
export function renderValue(value: string, type: string): string {
  const lower = type.toLowerCase();
  if (NUMERIC_TYPES.has(lower)) {
    // Only a number goes in bare. Other text under a numeric type, which Java never prints,
    // stays one quoted value rather than becoming part of the statement.
    const v = value.trim();
    if (lower === 'boolean' ? v === 'true' || v === 'false' : isNumberLiteral(v)) return v;
  }
  return stringLiteral((type === 'Date' ? javaUtilDate(value) : null) ?? value);
}

/** Reads a Parameters line; text that fits no parameter is passed over without a message. */
export function parseMyBatisParameters(text: string): MyBatisParameter[] {
  const params: MyBatisParameter[] = [];
  const closings = findClosings(text);
  let c = 0; // first closing not yet behind the reading position
  let pos = 0;
  while (pos < text.length) {
    pos = skipWhiteSpace(text, pos);
    if (pos >= text.length) break;
    if (text.startsWith('null', pos)) {
      const next = parameterEnd(text, pos + 4);
      if (next >= 0) {
        params.push({ raw: 'null', render: 'NULL' });
        pos = next;
        continue;
      }
    }
    while (c < closings.length && closings[c].open < pos) c += 1;
    if (c < closings.length) {
      // The earliest closing gives the shortest value; the value may hold commas.
      const { open, close, next } = closings[c];
      const type = text.slice(open + 1, close);
      params.push({ raw: text.slice(pos, close + 1), render: renderValue(text.slice(pos, open), type) });
      pos = next;
      continue;
    }
    pos += 1; // no closing is left, so only a bare null can still fit further on
  }
  return params;
}

const C_QUOTE = 39;
const C_DOUBLE_QUOTE = 34;
const C_BACKTICK = 96;
const C_BACKSLASH = 92;
const C_QUESTION = 63;
const C_SLASH = 47;
const C_STAR = 42;

/** Index just past the quoted text that opens at `at`, or -1 when it never closes. */
function quotedEnd(text: string, at: number): number {
  const quote = text.charCodeAt(at);
  for (let i = at + 1; i < text.length; i += 1) {
    const code = text.charCodeAt(i);
    if (code === C_BACKSLASH && quote !== C_BACKTICK) {
      i += 1; // an escaped character, the quote included
    } else if (code === quote) {
      if (text.charCodeAt(i + 1) !== quote) return i + 1;
      i += 1; // a doubled quote stands for itself
    }
  }
  return -1;
}

/**
 * Where the statement's placeholders are: every "?" outside string literals, quoted names and
 * block comments, as the driver saw them (WHERE url LIKE '%?%' AND id = ? has one). Line comments
 * are not skipped: the log puts the whole statement on one line, so what follows "--" there was
 * on the next lines of the mapper and holds real placeholders.
 */
function placeholders(statement: string): number[] {
  const found: number[] = [];
  // A quote or comment that never closes is read as plain text; so is every later one of its
  // kind, whose search would only run to the end again.
  const unclosed = new Set<number>();
  let at = 0;
  while (at < statement.length) {
    const code = statement.charCodeAt(at);
    if (code === C_QUESTION) {
      found.push(at);
    } else if ((code === C_QUOTE || code === C_DOUBLE_QUOTE || code === C_BACKTICK) && !unclosed.has(code)) {
      const end = quotedEnd(statement, at);
      if (end >= 0) {
        at = end;
        continue;
      }
      unclosed.add(code);
    } else if (code === C_SLASH && statement.charCodeAt(at + 1) === C_STAR && !unclosed.has(C_SLASH)) {
      const end = statement.indexOf('*/', at + 2);
      if (end >= 0) {
        at = end + 2;
        continue;
      }
      unclosed.add(C_SLASH);
    }
    at += 1;
  }
  return found;
}

/** One statement of the log with the values of its own Parameters line put in. */
export interface FilledStatement {
  sql: string;
  replaced: number;
  leftQ: number;
  unmatched: string[];
  /** Whether a Parameters line was found for this statement. */
  hasParameters: boolean;
}

function fillStatement(statement: string, parameterText: string | null): FilledStatement {
  const params = parameterText === null || parameterText === '' ? [] : parseMyBatisParameters(parameterText);
  const marks = placeholders(statement);
  const replaced = Math.min(marks.length, params.length);
  const parts: string[] = [];
  let from = 0;
  for (let i = 0; i < replaced; i += 1) {
    parts.push(statement.slice(from, marks[i]), params[i].render);
    from = marks[i] + 1;
  }
  parts.push(statement.slice(from));
  return {
    sql: parts.join(''),
    replaced,
    leftQ: marks.length - replaced,
    unmatched: params.slice(replaced).map((p) => p.raw),
    hasParameters: parameterText !== null,
  };
}

const LOG_LEVELS = new Set(['TRACE', 'DEBUG', 'INFO', 'WARN', 'WARNING', 'ERROR', 'FATAL']);

/**
 * What tells the requests of a log apart: the bracketed words before the marker ("[main]",
 * "[http-nio-8080-exec-3]", an application name), log levels left out. A statement and its
 * Parameters line are written by the same thread, so they carry the same words.
 */
export function threadKey(line: string, markerAt: number): string {
  const words: string[] = [];
  let at = line.indexOf('[');
  while (at >= 0 && at < markerAt) {
    const close = line.indexOf(']', at + 1);
    if (close < 0 || close > markerAt) break;
    const word = line.slice(at + 1, close).trim();
    if (!LOG_LEVELS.has(word.toUpperCase())) words.push(word);
    at = line.indexOf('[', close + 1);
  }
  return words.join('\u0000');
}

// A line that starts a log record of its own rather than continuing a wrapped value: it carries
// a MyBatis arrow, or begins with a date or time ("2026-03-01", "10:00:00") or a bracket.
const RECORD_START = /^\s*(?:\[|\d{1,4}[-/:.]\d)/;

function startsRecord(line: string): boolean {
  return line.includes('==>') || line.includes('<==') || RECORD_START.test(line);
}

interface Pending {
  statement: string;
  parameters: string | null;
}

/** The log cut into lines without their line break (CR LF or LF). */
function logLines(log: string): string[] {
  return log.split('\n').map((line) => (line.endsWith('\r') ? line.slice(0, -1) : line));
}

/** How the log reads: its statements in order, and Parameters lines that follow no statement. */
function readLog(log: string): { found: Pending[]; orphans: number } {
  const found: Pending[] = [];
  const lastOfThread = new Map<string, Pending>();
  let orphans = 0;
  let open: Pending | null = null; // the statement whose Parameters text may still wrap
  for (const raw of logLines(log)) {
    const preparing = raw.indexOf(PREPARING);
    const parameters = raw.indexOf(PARAMETERS);
    if (preparing < 0 && parameters < 0) {
      if (open !== null && !startsRecord(raw)) open.parameters += `\n${raw}`;
      else open = null;
      continue;
    }
    open = null;
    if (preparing >= 0 && (parameters < 0 || preparing < parameters)) {
      const statement = raw.slice(preparing + PREPARING.length).trim();
      if (statement === '') continue;
      const entry: Pending = { statement, parameters: null };
      found.push(entry);
      lastOfThread.set(threadKey(raw, preparing), entry);
      // Both markers on one line (lines broken by a lone CR): the values are the line's own.
      if (parameters > preparing) entry.parameters = raw.slice(parameters + PARAMETERS.length).trim();
      continue;
    }
    const entry = lastOfThread.get(threadKey(raw, parameters));
    if (entry === undefined || entry.parameters !== null) {
      orphans += 1;
      continue;
    }
    entry.parameters = raw.slice(parameters + PARAMETERS.length).trim();
    open = entry;
  }
  return { found, orphans };
}

/** The opening words of a statement, to name it in a message. */
export function statementLabel(sql: string): string {
  return sql.length <= 40 ? sql : `${sql.slice(0, 40)}…`;
}

/**
 * Fills every Preparing statement of a log, in the log's order, each with the Parameters line
 * that follows it in its own thread; a value that holds line breaks continues on the next lines.
 * Several statements are joined into one text, each ended by a semicolon.
 */
export function fillMyBatisSql(log: string): MyBatisResult {
  const { found, orphans } = readLog(log);
  if (found.length === 0) {
    return { sql: '', replaced: 0, leftQ: 0, unmatched: [], error: t('mybatis.noStatement'), statements: [], orphans };
  }
  const statements = found.map((p) => fillStatement(p.statement, p.parameters === null ? null : p.parameters.trimEnd()));
  return {
    sql: statements.length === 1 ? statements[0].sql : statements.map((s) => `${s.sql};`).join('\n\n'),
    replaced: statements.reduce((n, s) => n + s.replaced, 0),
    leftQ: statements.reduce((n, s) => n + s.leftQ, 0),
    unmatched: statements.flatMap((s) => s.unmatched),
    statements,
    orphans,
  };
}

/** The information line of a successful run. */
export function fillInfo(result: MyBatisResult): string {
  const several = result.statements.length > 1;
  let info = several ? t('mybatis.info.statements', { count: grouped(result.statements.length) }) : '';
  info += t('mybatis.info.replaced', { count: grouped(result.replaced) });
  if (result.leftQ !== 0) info += t('mybatis.info.leftQ', { count: grouped(result.leftQ) });
  if (result.unmatched.length !== 0) info += t('mybatis.info.unmatched', { count: grouped(result.unmatched.length) });
  if (several) {
    result.statements.forEach((s, i) => {
      if (!s.hasParameters && s.leftQ > 0) {
        info += t('mybatis.info.noParameters', { n: i + 1, statement: statementLabel(s.sql) });
      }
    });
  }
  if (result.orphans > 0) info += t('mybatis.info.orphans', { count: grouped(result.orphans) });
  return info;
}
