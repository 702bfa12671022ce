/**
 * Puts the bound values of a MyBatis debug log back into the "?" placeholders of its statement.
 *
 * Everything here is a hand-written scan, never a backtracking regular expression: users paste
 * batch inserts whose Parameters line holds tens of thousands of values, and a line of nothing
 * but commas and parentheses must still be read in linear time.
 */

import { grouped } from './format';
import { isJsWhiteSpace } from './whitespace';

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
}

export const NO_STATEMENT = '未找到 Preparing: 行，请粘贴完整的 MyBatis SQL 日志';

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

/** The SQL text of a typed value: NULL, a bare number, or a single-quoted literal. */
export function renderValue(value: string, type: string): string {
  const v = value.trim();
  if (v === 'null') return 'NULL';
  if (NUMERIC_TYPES.has(type.toLowerCase())) return v;
  let body = v.startsWith("'") ? v.slice(1) : v;
  if (body.endsWith("'")) body = body.slice(0, -1);
  return `'${body.replaceAll("'", "''")}'`;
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

/** The rest of the line after the first occurrence of marker, trimmed; null without the marker. */
function afterMarker(line: string, marker: string): string | null {
  const at = line.indexOf(marker);
  return at < 0 ? null : line.slice(at + marker.length).trim();
}

/** Fills the last Preparing statement of a log with the values of its last Parameters line. */
export function fillMyBatisSql(log: string): MyBatisResult {
  let statement = '';
  let parameterText = '';
  for (const rawLine of log.split('\n')) {
    const line = rawLine.trim(); // also drops the CR of a CR LF break
    statement = afterMarker(line, PREPARING) ?? statement;
    parameterText = afterMarker(line, PARAMETERS) ?? parameterText;
  }
  if (statement === '') return { sql: '', replaced: 0, leftQ: 0, unmatched: [], error: NO_STATEMENT };

  const params = parameterText === '' ? [] : parseMyBatisParameters(parameterText);
  const parts: string[] = [];
  let replaced = 0;
  let leftQ = 0;
  let from = 0;
  for (let q = statement.indexOf('?'); q >= 0; q = statement.indexOf('?', q + 1)) {
    if (replaced < params.length) {
      parts.push(statement.slice(from, q), params[replaced].render);
      replaced += 1;
      from = q + 1;
    } else {
      leftQ += 1;
    }
  }
  parts.push(statement.slice(from));
  const unmatched = params.slice(replaced).map((p) => p.raw);
  return { sql: parts.join(''), replaced, leftQ, unmatched };
}

/** The information line of a successful run. */
export function fillInfo(result: MyBatisResult): string {
  let info = `已回填 ${grouped(result.replaced)} 个参数`;
  if (result.leftQ !== 0) info += ` · 剩余 ${grouped(result.leftQ)} 个 ? 未匹配到参数`;
  if (result.unmatched.length !== 0) info += ` · 多余参数 ${grouped(result.unmatched.length)} 个`;
  return info;
}
