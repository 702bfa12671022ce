/**
 * The MyBatis fill-in checked on a real server: each case is a statement with "?" and the values
 * a mapper bound to it. The log MyBatis would print for it goes through the fill-in; the SQL that
 * comes out runs with PREPARE / EXECUTE, the original statement runs with the values bound by the
 * client, and both must give the same rows (for a write, the same table afterwards) and the same
 * warnings.
 */

import type { Connection } from 'mariadb';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { fillMyBatisSql, sampleMyBatisLog } from '../src/lib/mybatis';
import { formatSql } from '../src/lib/sqlFormat';
import { columnNames, connect, plainRows, runAll } from './server';

/** A value as MyBatis logs it and as the driver binds it. */
interface Param {
  logged: string;
  bound: unknown;
}

interface Case {
  name: string;
  sql: string;
  params: Param[];
  /** For a statement that writes: what to read afterwards, before the change is rolled back. */
  readBack?: string;
  /** Rows the comparison must see, so that two empty results cannot pass for a match. */
  minRows: number;
}

// Values by the Java type a mapper passes, logged as MyBatis prints them: toString() and the
// class's simple name.
const str = (value: string): Param => ({ logged: `${value}(String)`, bound: value });
const NULL: Param = { logged: 'null', bound: null };
const int = (value: number, type = 'Integer'): Param => ({ logged: `${value}(${type})`, bound: value });
const long = (value: bigint): Param => ({ logged: `${value}(Long)`, bound: value });
const double = (text: string, type = 'Double'): Param => ({ logged: `${text}(${type})`, bound: Number(text) });
// The client has no DECIMAL to bind: as text, the server reads it into the column all the same.
const decimal = (text: string): Param => ({ logged: `${text}(BigDecimal)`, bound: text });
const bool = (value: boolean): Param => ({ logged: `${value}(Boolean)`, bound: value });

/** A local time, as the JVM and the client both take it. */
const at = (y: number, mo: number, d: number, h = 0, mi = 0, s = 0, ms = 0) => new Date(y, mo - 1, d, h, mi, s, ms);
const pad = (n: number, width = 2) => String(n).padStart(width, '0');
const ymd = (t: Date) => `${t.getFullYear()}-${pad(t.getMonth() + 1)}-${pad(t.getDate())}`;
const hms = (t: Date) => `${pad(t.getHours())}:${pad(t.getMinutes())}:${pad(t.getSeconds())}`;
const WEEKDAYS = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];
const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

/** java.sql.Timestamp: the fraction always shown, without its trailing zeros. */
const timestamp = (t: Date): Param => ({
  logged: `${ymd(t)} ${hms(t)}.${pad(t.getMilliseconds(), 3).replace(/0+$/, '') || '0'}(Timestamp)`,
  bound: t,
});
/** java.sql.Date. */
const sqlDate = (t: Date): Param => ({ logged: `${ymd(t)}(Date)`, bound: t });
/** java.util.Date, which prints its own way (and in the JVM's zone, whatever its name). */
const utilDate = (t: Date): Param => ({
  logged: `${WEEKDAYS[t.getDay()]} ${MONTHS[t.getMonth()]} ${pad(t.getDate())} ${hms(t)} CST ${t.getFullYear()}(Date)`,
  bound: t,
});
const localDate = (t: Date): Param => ({ logged: `${ymd(t)}(LocalDate)`, bound: t });
/** java.time.LocalDateTime: seconds only when not zero, the fraction in milliseconds. */
const localDateTime = (t: Date): Param => {
  const ms = t.getMilliseconds();
  const seconds = t.getSeconds() !== 0 || ms !== 0 ? `:${pad(t.getSeconds())}` : '';
  const fraction = ms !== 0 ? `.${pad(ms, 3)}` : '';
  return { logged: `${ymd(t)}T${pad(t.getHours())}:${pad(t.getMinutes())}${seconds}${fraction}(LocalDateTime)`, bound: t };
};
/** java.time.LocalTime; bound as text, the client having no TIME to bind. */
const localTime = (h: number, mi: number, s = 0): Param => ({
  logged: `${pad(h)}:${pad(mi)}${s !== 0 ? `:${pad(s)}` : ''}(LocalTime)`,
  bound: `${pad(h)}:${pad(mi)}:${pad(s)}`,
});

/**
 * Text that a string literal must carry as it is: quotes, backslashes (an escape character in
 * the server's default sql_mode), what looks like null, numbers, placeholders, comments or a
 * java.util.Date, blanks at the end, NUL, and characters outside the BMP. Values that end in
 * "(Word)" before a comma are left out: the log itself cannot tell those from two values.
 */
const STRINGS = [
  "O'Brien", "'quoted'", "'it's'", "''", "'", 'C:\\new\\table', "a\\'b", '\\', 'ends with \\', '\\\\',
  '100%_done\\%', '\\n is no line feed', 'hello, world', 'a?b$1', '$$', '', 'null', 'NULL', 'nullx',
  'f(x)', 'x(Integer)', '-5', '1.5', '?', '-- not a comment', '/* nor this */', '`tick`', '"double"',
  'Mon Jan 01 10:00:00 CST 2024', 'padded  ', '张三\u3000', 'tab\there', 'nul \u0000 inside', '\u0000<b>', '😀 emoji',
];

const STRING_ROWS = STRINGS.map((s, i) => [int(i + 1), str(s)]);

/** "(?, ?), (?, ?)…": one group of n placeholders per row. */
const rowsOf = (rows: Param[][]) => rows.map((row) => `(${row.map(() => '?').join(', ')})`).join(', ');

const NUMBER_ROWS: Param[][] = [
  [int(1), int(2147483647), long(9007199254740993n), double('1.0E10'), double('1.1', 'Float'), decimal('3.50'),
    bool(true), str('82')],
  [int(2), int(-5, 'Short'), long(-9223372036854775808n), double('0.1'), double('-0.5', 'Float'), decimal('1E+3'),
    bool(false), NULL],
  [int(3), NULL, long(1n), double('1.0E-7'), NULL, decimal('0.00'), NULL, int(-128, 'Byte')],
];

const BATCH_ROWS = 12_500; // four values each: 50,000 placeholders in one statement
const BATCH_NAMES = ["O'Brien", 'C:\\dir\\', 'a, b', '?', '张三', 'null'];
const batchRows: Param[][] = Array.from({ length: BATCH_ROWS }, (_, i) => [
  int(i + 1),
  i % 7 === 6 ? NULL : str(`${BATCH_NAMES[i % BATCH_NAMES.length]} ${i}`),
  decimal(`${i % 1000}.${pad(i % 100)}`),
  timestamp(at(2026, 1 + (i % 12), 1 + (i % 28), i % 24, i % 60, (i * 7) % 60, i % 1000)),
]);

const SAMPLE_SQL =
  'SELECT id, quote_code, customer_name, total_price, create_time FROM t_quote WHERE quote_status = ? AND ' +
  'sales_entity = ? AND create_time > ? AND remark = ? AND is_deleted = ? LIMIT ?';

const CASES: Case[] = [
  {
    name: "the page's sample",
    sql: SAMPLE_SQL,
    params: [int(1), str('82'), timestamp(at(2024, 1, 1)), NULL, int(0), int(20)],
    minRows: 0, // remark = NULL holds for no row, with the value bound as well
  },
  {
    name: 'the sample without its NULL',
    sql: SAMPLE_SQL.replace('remark = ?', 'remark <> ?'),
    params: [int(1), str('82'), timestamp(at(2024, 1, 1)), str("it's"), int(0), int(20)],
    minRows: 2,
  },
  {
    name: 'strings written',
    sql: `INSERT INTO t_text (id, body) VALUES ${rowsOf(STRING_ROWS)}, (?, ?)`,
    params: [...STRING_ROWS.map(([id, s]) => [int(Number(id.bound) + 1000), s]).flat(), int(2000), NULL],
    readBack: 'SELECT id, body FROM t_text WHERE id > 1000 ORDER BY id',
    minRows: STRINGS.length + 1,
  },
  {
    name: 'strings compared',
    sql:
      'SELECT id, body FROM t_text WHERE body IN (?, ?, ?, ?, ?, ?) OR body LIKE ? OR body = ? OR body <=> ? ' +
      'ORDER BY id',
    params: [
      str("O'Brien"), str("a\\'b"), str('\\'), str('null'), str('padded  '), str('张三\u3000'),
      str('C:\\\\new%'), str('nul \u0000 inside'), NULL,
    ],
    minRows: 8,
  },
  {
    name: 'numbers written',
    sql: `INSERT INTO t_num (id, i, l, d, f, amount, flag, s) VALUES ${rowsOf(NUMBER_ROWS)}`,
    params: NUMBER_ROWS.flat(),
    readBack: 'SELECT * FROM t_num ORDER BY id',
    minRows: 3,
  },
  {
    name: 'negative numbers next to a minus sign',
    sql: 'SELECT ? - ? AS a, 10 -? AS b, ? * -1 AS c, -? AS d',
    params: [int(3), int(-5), int(-5), double('-2.5'), int(-7)],
    minRows: 1,
  },
  {
    name: 'dates and times written',
    sql: 'INSERT INTO t_time (id, ts, d, t) VALUES (?, ?, ?, ?), (?, ?, ?, ?), (?, ?, ?, ?), (?, ?, ?, ?), (?, ?, ?, ?)',
    params: [
      int(11), timestamp(at(2024, 1, 1)), sqlDate(at(2024, 1, 1)), localTime(10, 30),
      int(12), timestamp(at(2024, 2, 29, 23, 59, 59, 123)), localDate(at(2024, 2, 29)), localTime(23, 59, 59),
      int(13), utilDate(at(2024, 1, 1, 10, 0, 0)), NULL, NULL,
      int(14), localDateTime(at(2024, 1, 1, 10, 0)), NULL, NULL,
      int(15), localDateTime(at(2024, 3, 15, 10, 30, 45, 500)), NULL, NULL,
    ],
    readBack: 'SELECT id, ts, d, t FROM t_time WHERE id > 10 ORDER BY id',
    minRows: 5,
  },
  {
    name: 'dates and times compared',
    sql: 'SELECT id FROM t_time WHERE ts >= ? AND ts < ? OR d = ? OR ts = ? OR t = ? ORDER BY id',
    params: [
      utilDate(at(2024, 1, 1, 9, 0, 0)), utilDate(at(2024, 1, 1, 11, 0, 0)), sqlDate(at(2024, 2, 29)),
      localDateTime(at(2024, 3, 15, 10, 30, 45, 500)), localTime(7, 45),
    ],
    minRows: 4,
  },
  {
    name: 'IN lists',
    sql: 'SELECT id, name FROM t_user WHERE id IN (?, ?, ?) OR name IN (?, ?, ?) ORDER BY id',
    params: [long(1n), long(3n), long(99n), str("O'Brien"), str('C:\\dir'), str('张三')],
    minRows: 5,
  },
  {
    name: 'a "?" in a literal',
    sql: "SELECT id, '?' AS q, CONCAT(body, '?') AS b FROM t_text WHERE body <> '?' AND id IN (?, ?) ORDER BY id",
    params: [int(1), int(2)],
    minRows: 2,
  },
  {
    name: 'a batch insert of 50,000 values',
    sql: `INSERT INTO t_batch (id, name, amount, created) VALUES ${rowsOf(batchRows)}`,
    params: batchRows.flat(),
    readBack: 'SELECT * FROM t_batch ORDER BY id',
    minRows: BATCH_ROWS,
  },
];

const SCHEMA = [
  `CREATE TABLE t_quote (
    id BIGINT PRIMARY KEY, quote_code VARCHAR(20), customer_name VARCHAR(50), total_price DECIMAL(12, 2),
    create_time DATETIME, quote_status INT, sales_entity VARCHAR(20), remark VARCHAR(100), is_deleted TINYINT
  )`,
  'CREATE TABLE t_text (id INT PRIMARY KEY, body TEXT COLLATE utf8mb4_bin)',
  `CREATE TABLE t_num (
    id INT PRIMARY KEY, i INT, l BIGINT, d DOUBLE, f FLOAT, amount DECIMAL(20, 4), flag BOOLEAN, s VARCHAR(20)
  )`,
  'CREATE TABLE t_time (id INT PRIMARY KEY, ts DATETIME(3), d DATE, t TIME)',
  'CREATE TABLE t_user (id BIGINT PRIMARY KEY, name VARCHAR(50) COLLATE utf8mb4_bin)',
  'CREATE TABLE t_batch (id INT PRIMARY KEY, name VARCHAR(100) COLLATE utf8mb4_bin, amount DECIMAL(12, 2), created DATETIME(3))',
];

/** Rows the read cases look for, put in with bound values so that nothing here is filled in. */
async function addRows(conn: Connection): Promise<void> {
  await conn.batch('INSERT INTO t_quote VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)', [
    [1, 'Q-001', '甲公司', '1200.00', '2024-03-01 09:00:00', 1, '82', '加急', 0],
    [2, 'Q-002', "O'Brien Ltd", '99.50', '2024-05-20 14:30:00', 1, '82', '', 0],
    [3, 'Q-003', '乙公司', '10.00', '2023-12-31 23:59:59', 1, '82', 'old', 0],
    [4, 'Q-004', '丙公司', '10.00', '2024-06-01 00:00:00', 1, '82', 'deleted', 1],
    [5, 'Q-005', '丁公司', '10.00', '2024-06-01 00:00:00', 2, '83', NULL, 0],
  ]);
  await conn.batch('INSERT INTO t_text VALUES (?, ?)', [...STRINGS.map((s, i) => [i + 1, s]), [100, null]]);
  await conn.batch('INSERT INTO t_time VALUES (?, ?, ?, ?)', [
    [1, '2024-01-01 10:00:00', null, null],
    [2, '2024-01-01 12:00:00', '2024-02-29', null],
    [3, '2024-03-15 10:30:45.5', null, null],
    [4, null, null, '07:45:00'],
    [5, '2024-01-01 08:59:59.999', '2024-03-01', '07:45:01'],
  ]);
  await conn.batch('INSERT INTO t_user VALUES (?, ?)', [
    [1, 'Ann'], [2, "O'Brien"], [3, 'x'], [4, 'C:\\dir'], [5, '张三'], [6, 'O\\Brien'], [7, "O''Brien"],
  ]);
}

interface Outcome {
  columns: string[];
  rows: unknown[][];
  affected?: number;
  warnings: unknown[][];
}

/** Runs a case's statement one way; a write is read back and rolled back. */
async function outcome(conn: Connection, c: Case, run: () => Promise<unknown>): Promise<Outcome> {
  // A statement that reads no table keeps earlier warnings: this one clears them.
  await conn.query('SELECT 1 FROM mysql.db LIMIT 0');
  if (c.readBack === undefined) {
    const result = await run();
    const warnings = plainRows(await conn.query('SHOW WARNINGS'));
    return { columns: columnNames(result), rows: plainRows(result), warnings };
  }
  await conn.beginTransaction();
  try {
    const result = (await run()) as { affectedRows: number };
    const warnings = plainRows(await conn.query('SHOW WARNINGS'));
    const table = await conn.query(c.readBack);
    return { columns: columnNames(table), rows: plainRows(table), affected: Number(result.affectedRows), warnings };
  } finally {
    await conn.rollback();
  }
}

/** The filled-in text as the server's own statement, run without the client touching it. */
async function runFilled(conn: Connection, sql: string): Promise<unknown> {
  await conn.execute('SET @kitbench_filled = ?', [sql]);
  await conn.query('PREPARE kitbench_filled FROM @kitbench_filled');
  try {
    return await conn.query('EXECUTE kitbench_filled');
  } finally {
    await conn.query('DEALLOCATE PREPARE kitbench_filled');
  }
}

const logOf = (c: Case) =>
  `==>  Preparing: ${c.sql}\n==> Parameters: ${c.params.map((p) => p.logged).join(', ')}`;

describe('MyBatis fill-in on MariaDB', () => {
  let conn: Connection;

  beforeAll(async () => {
    conn = await connect();
    await runAll(conn, ['DROP DATABASE IF EXISTS kitbench_fill', 'CREATE DATABASE kitbench_fill', 'USE kitbench_fill']);
    await runAll(conn, SCHEMA);
    await addRows(conn);
    // The server's own default, said out loud: a backslash in a literal is an escape character.
    expect(await conn.query('SELECT @@sql_mode LIKE ? AS escapes', ['%NO_BACKSLASH_ESCAPES%'])).toEqual([
      { escapes: 0 },
    ]);
  });

  afterAll(async () => {
    await conn?.end();
  });

  it('tests the sample the page offers', () => {
    expect(logOf(CASES[0])).toBe(sampleMyBatisLog);
  });

  it.each(CASES.map((c) => [c.name, c] as const))('%s', async (_, c) => {
    const filled = fillMyBatisSql(logOf(c));
    expect([filled.error, filled.replaced, filled.leftQ, filled.unmatched]).toEqual([
      undefined, c.params.length, 0, [],
    ]);
    const bound = await outcome(conn, c, () => conn.execute(c.sql, c.params.map((p) => p.bound)));
    const fromText = await outcome(conn, c, () => runFilled(conn, filled.sql));
    expect(bound.rows.length, 'rows to compare').toBeGreaterThanOrEqual(c.minRows);
    expect(fromText).toEqual(bound);
    // Laid out over lines for reading, the statement still does the same.
    const formatted = formatSql(filled.sql);
    if (!formatted.ok) throw new Error(formatted.msg);
    expect(await outcome(conn, c, () => runFilled(conn, formatted.sql))).toEqual(bound);
  });

  it('fills each statement of a log where several requests interleave', async () => {
    // Every case logged by a thread of its own, each Preparing line before all Parameters lines.
    const lines = CASES.map((c, i) => `10:00:00.000 [exec-${i}] DEBUG M - ==>  Preparing: ${c.sql}`);
    CASES.forEach((c, i) => {
      lines.push(`10:00:01.000 [exec-${i}] DEBUG M - ==> Parameters: ${c.params.map((p) => p.logged).join(', ')}`);
    });
    const filled = fillMyBatisSql(lines.join('\n'));
    expect([filled.statements.length, filled.leftQ, filled.unmatched, filled.orphans]).toEqual([CASES.length, 0, [], 0]);
    for (const [i, c] of CASES.entries()) {
      const bound = await outcome(conn, c, () => conn.execute(c.sql, c.params.map((p) => p.bound)));
      expect(await outcome(conn, c, () => runFilled(conn, filled.statements[i].sql)), c.name).toEqual(bound);
    }
  });
});
