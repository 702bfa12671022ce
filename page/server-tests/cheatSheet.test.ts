/**
 * Every statement of the SQL cheat sheet, run on a real server against the sample shopdb. The
 * sheet is written for MySQL 8; the server is MariaDB. A statement in a form only MySQL knows is
 * listed below with the reason, shown to fail on MariaDB's parser (PREPARE), and run in MariaDB's
 * spelling instead, so that its tables, columns and the rest of its syntax are still checked.
 */

import type { Connection, SqlError } from 'mariadb';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { type CheatItem, cheatSheet } from '../src/data/cheatSheet';
import { connect, plainRows, prepareError, runAll, within } from './server';
import { SHOPDB_ROWS, SHOPDB_SCHEMA } from './shopdb';
import { splitStatements } from './statements';

/** MySQL 8's default sql_mode: what the sheet's readers run under, ONLY_FULL_GROUP_BY included. */
const MYSQL8_SQL_MODE =
  'ONLY_FULL_GROUP_BY,STRICT_TRANS_TABLES,NO_ZERO_IN_DATE,NO_ZERO_DATE,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION';

interface Context {
  conn: Connection;
  /** A second connection, for the statements that act on another session. */
  other: Connection;
  /** The query the second connection is running, once a statement needed one. */
  sleeping?: Promise<unknown>;
}

/** Where a statement picks out one of an item's: a piece of its text. */
interface Target {
  item: string;
  find: string;
}

/** Statements in a form only MySQL reads, with MariaDB's spelling of the same. */
interface MySqlOnly extends Target {
  why: string;
  mariadb: (sql: string) => string;
}

/** Each pair's first text, which must be there, replaced by its second. */
const swap =
  (...pairs: [string, string][]) =>
  (sql: string): string =>
    pairs.reduce((text, [from, to]) => {
      if (!text.includes(from)) throw new Error(`"${from}" is not in: ${text}`);
      return text.replaceAll(from, () => to);
    }, sql);

/** col->'path' and col->>'path' as MariaDB writes them. */
const arrows = (sql: string): string =>
  sql
    .replace(/(\w+)->>'([^']*)'/g, "JSON_UNQUOTE(JSON_EXTRACT($1, '$2'))")
    .replace(/(\w+)->'([^']*)'/g, "JSON_EXTRACT($1, '$2')");

const MYSQL_ONLY: MySqlOnly[] = [
  {
    item: 'WITH ROLLUP 小计',
    find: 'GROUPING(',
    why: 'GROUPING() came with MySQL 8.0.1; MariaDB has no such function',
    // Not the same where a grouped column holds a real NULL, which is what GROUPING() is for.
    mariadb: swap(['GROUPING(province, city)', '(province IS NULL) * 2 + (city IS NULL)']),
  },
  {
    item: 'REGEXP 正则（MySQL 8）',
    find: 'REGEXP_LIKE(',
    why: 'REGEXP_LIKE() is MySQL 8.0.4+; MariaDB has REGEXP_REPLACE and REGEXP_SUBSTR but no REGEXP_LIKE',
    mariadb: swap(["REGEXP_LIKE('Abc', '^abc$', 'c')", "('Abc' REGEXP BINARY '^abc$')"]),
  },
  {
    item: '-> 与 ->> 提取字段',
    find: "ext->>'$.channel'",
    why: 'the -> and ->> operators are MySQL 5.7+; MariaDB writes JSON_EXTRACT() and JSON_UNQUOTE()',
    mariadb: arrows,
  },
  {
    item: 'JSON_CONTAINS 包含判断',
    find: "JSON_CONTAINS(ext->'$.tags'",
    why: 'the -> operator is MySQL 5.7+; MariaDB writes JSON_EXTRACT()',
    mariadb: arrows,
  },
  {
    item: 'JSON_CONTAINS 包含判断',
    find: 'MEMBER OF',
    why: 'MEMBER OF() is MySQL 8.0.17+ and -> MySQL 5.7+; MariaDB has neither',
    mariadb: (sql) => arrows(swap(["'包邮' MEMBER OF (ext->'$.tags')", "JSON_CONTAINS(ext->'$.tags', JSON_QUOTE('包邮'))"])(sql)),
  },
  {
    item: 'upsert：存在则更新',
    find: 'AS new',
    why: 'a row alias after VALUES is MySQL 8.0.19+; MariaDB still reads the new value with VALUES(col)',
    mariadb: swap([' AS new', ''], ['new.pv', 'VALUES(pv)']),
  },
  {
    item: 'EXPLAIN 执行计划解读',
    find: 'EXPLAIN ANALYZE',
    why: "EXPLAIN ANALYZE is MySQL 8.0.18+; MariaDB's ANALYZE statement runs the query and reports the same way",
    mariadb: swap(['EXPLAIN ANALYZE', 'ANALYZE']),
  },
  {
    item: '连接与执行中的 SQL',
    find: 'performance_schema.processlist',
    why: 'performance_schema.processlist is MySQL 8.0.22+; MariaDB has information_schema.PROCESSLIST',
    mariadb: swap(['performance_schema.processlist', 'information_schema.PROCESSLIST']),
  },
];

/** Why MariaDB's parser turns a MySQL-only statement down: bad syntax, unknown function or table. */
const NOT_IN_MARIADB = [1064, 1305, 1146];

/** Places the reader fills in before running a statement; the test fills them as a reader would. */
interface FillIn extends Target {
  why: string;
  value: (ctx: Context) => Promise<string>;
}

const FILL_INS: FillIn[] = [
  {
    item: '分页 LIMIT / OFFSET',
    find: '上一页最小id',
    why: 'the smallest id of the page shown before',
    value: async () => '3',
  },
  {
    item: '连接与执行中的 SQL',
    find: '12345',
    why: 'the id of a connection found with the statements above: here one running a long SLEEP',
    value: async (ctx) => {
      ctx.sleeping = ctx.other.query('SELECT SLEEP(600)').catch((error: unknown) => error);
      const id = ctx.other.threadId;
      await within(
        (async () => {
          for (;;) {
            const rows = await ctx.conn.query('SELECT state FROM information_schema.PROCESSLIST WHERE id = ?', [id]);
            if (rows[0]?.state === 'User sleep') return;
            await new Promise((resolve) => setTimeout(resolve, 50));
          }
        })(),
        60_000,
        `connection ${id} starting its SLEEP`,
      );
      return String(id);
    },
  },
];

/** Text of the sheet that is no SQL: it is shown, and left out of the run. */
const NOT_SQL = [
  { item: '慢查询日志三件套', text: 'mysqldumpslow -s t -t 10 /var/lib/mysql/mysql-slow.log', why: 'a shell command' },
];

/** What a statement's comments promise, or what it is there to do, seen on the sample data. */
interface Check {
  item: string;
  index: number;
  check: (result: unknown, ctx: Context) => Promise<void> | void;
}

const rows = plainRows;
const firstRow = (result: unknown) => rows(result)[0];
const scalar = async (conn: Connection, sql: string) => firstRow(await conn.query(sql))[0];
const affected = (result: unknown) => Number((result as { affectedRows: number }).affectedRows);

const CHECKS: Check[] = [
  { item: 'NULL 判断三件事', index: 2, check: (r) => expect(rows(r)).toEqual([['1004']]) },
  { item: 'COUNT 的三种语义', index: 0, check: (r) => expect(firstRow(r)).toEqual(['5', '2', '3']) },
  { item: 'GROUP_CONCAT 行合并', index: 1, check: (r) => expect(rows(r)).toContainEqual(['1', '手机, 手机壳']) },
  { item: '差集：A 没关联上 B 的', index: 0, check: (r) => expect(rows(r)).toEqual([['1004', '张三']]) },
  { item: '差集：A 没关联上 B 的', index: 1, check: (r) => expect(rows(r)).toEqual([['1004', '张三']]) },
  {
    item: 'ROW_NUMBER / RANK / DENSE_RANK',
    index: 0,
    check: (r) =>
      expect(rows(r).map((row) => row.slice(2)).sort()).toEqual([
        ['1', '1', '1'],
        ['2', '1', '1'],
        ['3', '3', '2'],
        ['4', '4', '3'],
      ]),
  },
  {
    item: 'LAG / LEAD 上下行取值',
    index: 0,
    check: (r) =>
      expect(rows(r).map((row) => [row[0], row[4]]).sort()).toEqual([
        ['2026-01', null],
        ['2026-02', '-100.00'],
        ['2026-03', null], // the month before had nothing: no division by zero
        ['2026-04', '-20.00'],
      ]),
  },
  {
    item: '递归 CTE 遍历树',
    index: 0,
    check: (r) =>
      expect(rows(r).map((row) => [row[0], row[3], row[4]]).sort()).toEqual([
        ['1', '1', '总部'],
        ['2', '2', '总部 > 研发部'],
        ['3', '2', '总部 > 市场部'],
        ['4', '3', '总部 > 研发部 > 后端组'],
        ['5', '3', '总部 > 研发部 > 前端组'],
      ]),
  },
  {
    item: '生成连续日期序列',
    index: 0,
    check: (r) => {
      const days = rows(r);
      expect(days).toHaveLength(31);
      expect([days[0], days[1], days[14], days[30]]).toEqual([
        ['2026-03-01', '0'],
        ['2026-03-02', '1'],
        ['2026-03-15', '1'],
        ['2026-03-31', '0'],
      ]);
    },
  },
  {
    item: '当前时间与时间戳互转',
    index: 0,
    // The session runs at +08:00, where the sheet's timestamp is its example date.
    check: (r) =>
      expect(firstRow(r).slice(4)).toEqual([
        '1773541800',
        '2026-03-15 10:30:00',
        expect.stringMatching(/^2026-03-15 10:30:00\.123/),
      ]),
  },
  {
    item: 'DATE_FORMAT 格式化',
    index: 0,
    check: (r) => expect(rows(r)).toContainEqual(['2026-03-15 10:30:00', '2026-03', '2026年03月15日', '2026-03-15']),
  },
  { item: '日期加减 DATE_ADD', index: 0, check: (r) => expect(firstRow(r)[0]).toBe('2026-02-28') },
  { item: '差值 TIMESTAMPDIFF', index: 0, check: (r) => expect(firstRow(r)).toEqual(['90', '0', '1']) },
  {
    item: 'CONCAT / CONCAT_WS 拼接',
    index: 0,
    check: (r) => {
      // user_name was filled in by the UPDATE JOIN further up the sheet.
      expect(rows(r)[0]).toEqual(['订单1-王明', '浙江/杭州/西湖区', '（已审核）']);
      expect(rows(r)[1]).toEqual(['订单2-王明', '浙江/杭州', '送货上门（已审核）']);
    },
  },
  { item: 'SUBSTRING_INDEX 按分隔符截取', index: 0, check: (r) => expect(firstRow(r)).toEqual(['a,b', 'd', 'c']) },
  { item: 'SUBSTRING_INDEX 按分隔符截取', index: 1, check: (r) => expect(rows(r)).toContainEqual(['1002', 'mail.com']) },
  { item: 'REPLACE 批量替换', index: 0, check: (r) => expect(firstRow(r)).toEqual(['https://img.shop.com/a.png']) },
  {
    item: 'REPLACE 批量替换',
    index: 1,
    check: async (r, { conn }) => {
      expect(affected(r)).toBe(2);
      expect(await scalar(conn, "SELECT COUNT(*) FROM t_user WHERE avatar_url LIKE 'http:%'")).toBe('0');
    },
  },
  {
    item: 'TRIM / LOCATE 清理定位',
    index: 0,
    check: (r) => expect(firstRow(r)).toEqual(['abc', 'a,b', '123', '4', '4', '4']),
  },
  {
    item: 'TRIM / LOCATE 清理定位',
    index: 1,
    // One name with blanks before it, one with blanks after: both are cleaned.
    check: async (r, { conn }) => {
      expect(affected(r)).toBe(2);
      expect(rows(await conn.query('SELECT id, name FROM t_user WHERE id IN (1002, 1003) ORDER BY id'))).toEqual([
        ['1002', '李雷'],
        ['1003', '韩梅梅'],
      ]);
    },
  },
  { item: 'REGEXP 正则（MySQL 8）', index: 0, check: (r) => expect(rows(r)).toEqual([['1002', '1380000']]) },
  { item: 'REGEXP 正则（MySQL 8）', index: 1, check: (r) => expect(firstRow(r)).toEqual(['001,002', '128.50', '0']) },
  { item: '取整与截断', index: 0, check: (r) => expect(firstRow(r)).toEqual(['3.15', '1200', '3.14', '4', '-4', '1']) },
  { item: 'FORMAT 千分位', index: 0, check: (r) => expect(firstRow(r)).toEqual(['1,234,567.89', '1,234,568', '1.234.567,89']) },
  {
    item: '-> 与 ->> 提取字段',
    index: 0,
    check: (r) =>
      expect(rows(r)).toEqual([
        ['1', '"app"', 'app', '新品', '杭州'],
        ['3', '"app"', 'app', '新品', '杭州'],
      ]),
  },
  {
    item: 'JSON_TABLE 数组炸成行',
    index: 0,
    check: (r) =>
      expect(rows(r).sort()).toEqual([
        ['1', '1', '新品'],
        ['1', '2', '包邮'],
        ['2', '1', '预售'],
        ['3', '1', '新品'],
        ['3', '2', '包邮'],
        ['5', '1', '预售'],
      ]),
  },
  { item: 'JSON_CONTAINS 包含判断', index: 0, check: (r) => expect(rows(r)).toEqual([['1'], ['3']]) },
  { item: 'JSON_CONTAINS 包含判断', index: 1, check: (r) => expect(rows(r)).toEqual([['1'], ['3']]) },
  { item: 'JSON_CONTAINS 包含判断', index: 2, check: (r) => expect(rows(r)).toEqual([['1'], ['3']]) },
  {
    item: 'upsert：存在则更新',
    index: 0,
    check: async (r, { conn }) => {
      expect(affected(r)).toBe(2); // 2: an existing row was updated
      expect(await scalar(conn, "SELECT pv FROM t_stat WHERE user_id = 1001 AND stat_date = '2026-03-15'")).toBe('6');
    },
  },
  // "受影响行数为 2 说明发生了「删除 + 插入」"
  { item: 'REPLACE INTO（慎用）', index: 0, check: (r) => expect(affected(r)).toBe(2) },
  {
    item: 'INSERT INTO SELECT 迁移',
    index: 1,
    check: async (r, { conn }) => {
      expect(affected(r)).toBe(2);
      expect(rows(await conn.query('SELECT id FROM t_order_202601 ORDER BY id'))).toEqual([['4'], ['5']]);
    },
  },
  {
    item: '连接与执行中的 SQL',
    index: 2,
    // "只终止语句、保留连接"
    check: async (_, ctx) => {
      const ended = await within(ctx.sleeping!, 60_000, 'the end of the SLEEP that KILL QUERY stopped');
      if (ended instanceof Error) expect((ended as SqlError).errno).toBe(1317); // query interrupted
      expect(await scalar(ctx.other, 'SELECT 7')).toBe('7');
    },
  },
];

const ITEMS: CheatItem[] = cheatSheet.flatMap((c) => c.items);
const split = (item: CheatItem) => splitStatements(item.sql);

/** The item's statement that target names; there must be exactly one. */
function indexOf(target: Target): number {
  const item = ITEMS.find((i) => i.title === target.item);
  if (item === undefined) throw new Error(`no item ${target.item}`);
  const hits = split(item).statements.flatMap((s, i) => (s.includes(target.find) ? [i] : []));
  if (hits.length !== 1) throw new Error(`"${target.find}" names ${hits.length} statements of ${target.item}`);
  return hits[0];
}

const counts = { ran: 0, mysqlOnly: 0, notSql: 0 };

describe('SQL cheat sheet on MariaDB', () => {
  const ctx = {} as Context;

  beforeAll(async () => {
    ctx.conn = await connect();
    await runAll(ctx.conn, ['DROP DATABASE IF EXISTS shopdb', 'CREATE DATABASE shopdb', 'USE shopdb']);
    await runAll(ctx.conn, [...SHOPDB_SCHEMA, ...SHOPDB_ROWS]);
    await runAll(ctx.conn, [`SET SESSION sql_mode = '${MYSQL8_SQL_MODE}'`, "SET SESSION time_zone = '+08:00'"]);
    ctx.other = await connect('shopdb');
  });

  afterAll(async () => {
    await ctx.conn?.end();
    // Still asleep only when a test failed before its KILL.
    ctx.other?.destroy();
  });

  it('names in each exception exactly one statement, and every text that is no SQL', () => {
    for (const target of [...MYSQL_ONLY, ...FILL_INS]) expect(indexOf(target)).toBeGreaterThanOrEqual(0);
    for (const check of CHECKS) {
      const item = ITEMS.find((i) => i.title === check.item);
      expect(split(item!).statements.length, `${check.item} #${check.index}`).toBeGreaterThan(check.index);
    }
    const rests = ITEMS.flatMap((item) => (split(item).rest === '' ? [] : [[item.title, split(item).rest]]));
    expect(rests).toEqual(NOT_SQL.map((n) => [n.item, n.text]));
  });

  it.each(ITEMS.map((item) => [item.title, item] as const))('%s', async (title, item) => {
    const { statements, rest } = split(item);
    expect(statements.length, 'statements in the item').toBeGreaterThan(0);
    if (rest !== '') counts.notSql += 1;
    for (const [index, original] of statements.entries()) {
      const where = `${title} #${index}:\n${original}`;
      let sql = original;
      for (const fill of FILL_INS.filter((f) => f.item === title && original.includes(f.find))) {
        sql = sql.replaceAll(fill.find, await fill.value(ctx));
      }
      const mysqlOnly = MYSQL_ONLY.find((m) => m.item === title && original.includes(m.find));
      if (mysqlOnly !== undefined) {
        const refused = await prepareError(ctx.conn, sql);
        expect(refused?.errno, `MariaDB's parser should refuse ${where}`).toBeOneOf(NOT_IN_MARIADB);
        sql = mysqlOnly.mariadb(sql);
        counts.mysqlOnly += 1;
      } else {
        counts.ran += 1;
      }
      // A statement that reads no table leaves the warnings before it in place: this one clears them.
      await ctx.conn.query('SELECT 1 FROM mysql.db LIMIT 0');
      let result: unknown;
      try {
        result = await ctx.conn.query(sql);
      } catch (error) {
        throw new Error(`${(error as Error).message}\nin ${where}`);
      }
      const warnings = rows(await ctx.conn.query('SHOW WARNINGS'));
      expect(warnings, `warnings of ${where}`).toEqual([]);
      for (const check of CHECKS.filter((c) => c.item === title && c.index === index)) await check.check(result, ctx);
    }
  });

  afterAll(() => {
    console.log(
      `cheat sheet: ${counts.ran} statements ran as written, ${counts.mysqlOnly} MySQL-only ones ran in ` +
        `MariaDB's spelling after its parser refused them, ${counts.notSql} text left out as no SQL`,
    );
  });
});
