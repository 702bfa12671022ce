import { describe, expect, it } from 'vitest';
import { countStringWork } from '../testing/stringWork';
import { t } from '../i18n';
import { fillInfo, fillMyBatisSql, parseMyBatisParameters, sampleMyBatisLog } from './mybatis';

const render = (text: string) => parseMyBatisParameters(text).map((p) => p.render);
const raw = (text: string) => parseMyBatisParameters(text).map((p) => p.raw);

describe('fillMyBatisSql', () => {
  it('fills the sample', () => {
    const r = fillMyBatisSql(sampleMyBatisLog);
    expect(r.sql).toBe(
      'SELECT id, quote_code, customer_name, total_price, create_time FROM t_quote WHERE quote_status = 1 ' +
        "AND sales_entity = '82' AND create_time > '2024-01-01 00:00:00.0' AND remark = NULL " +
        'AND is_deleted = 0 LIMIT 20',
    );
    expect([r.replaced, r.leftQ, r.unmatched, r.error]).toEqual([6, 0, [], undefined]);
    expect(fillInfo(r)).toBe('已回填 6 个参数');
  });

  it('reads prefixed lines and CR LF breaks like bare ones', () => {
    const log =
      '2026-03-01 10:00:00.123 DEBUG [main] c.k.OrderMapper.select - ==>  Preparing: SELECT * FROM t WHERE a = ? AND b = ?\r\n' +
      '2026-03-01 10:00:00.124 DEBUG [main] c.k.OrderMapper.select - ==> Parameters: 7(Long), x(String)\r\n' +
      '2026-03-01 10:00:00.130 DEBUG [main] c.k.OrderMapper.select - <==      Total: 1\r\n';
    expect(fillMyBatisSql(log).sql).toBe("SELECT * FROM t WHERE a = 7 AND b = 'x'");
  });

  it('a lone CR does not break a line', () => {
    const r = fillMyBatisSql('Preparing: SELECT ?\rParameters: 1(Integer)');
    // One line holding both markers: the statement runs on past the CR.
    expect(r.sql).toBe('SELECT 1\rParameters: 1(Integer)');
    expect(r.replaced).toBe(1);
  });

  it.each([
    ['no Preparing line', 'Parameters: 1(Integer)', 1],
    ['a space before the colon', '==> Preparing : SELECT ?\n==> Parameters: 1(Integer)', 1],
    ['only empty Preparing lines', 'Preparing:   \nPreparing:', 0],
    ['lower-case marker', 'preparing: SELECT 1', 0],
  ])('%s gives the no-statement error', (_, log, orphans) => {
    expect(fillMyBatisSql(log)).toEqual({
      sql: '', replaced: 0, leftQ: 0, unmatched: [], error: t('mybatis.noStatement'), statements: [], orphans,
    });
  });

  it('counts open placeholders when there is no Parameters line', () => {
    const r = fillMyBatisSql('Preparing: UPDATE t SET a = ? WHERE id = ?');
    expect(r.sql).toBe('UPDATE t SET a = ? WHERE id = ?');
    expect(fillInfo(r)).toBe('已回填 0 个参数 · 剩余 2 个 ? 未匹配到参数');
  });

  it('reports values left over', () => {
    const r = fillMyBatisSql('Preparing: SELECT ?\nParameters: 1(Integer), 2(Integer)');
    expect(r.sql).toBe('SELECT 1');
    expect(r.unmatched).toEqual(['2(Integer)']);
    expect(fillInfo(r)).toBe('已回填 1 个参数 · 多余参数 1 个');
  });

  it('fills every statement with the Parameters line that follows it', () => {
    const log = [
      'Preparing: UPDATE t1 SET a = ? WHERE id = ?',
      'Parameters: x(String), 1(Integer)',
      '<==    Updates: 1',
      'Preparing:   ',
      'Preparing: SELECT b FROM t2 WHERE name = ?',
      'Parameters: bob(String)',
      'Parameters: 9(Integer)',
    ].join('\n');
    const r = fillMyBatisSql(log);
    expect(r.sql).toBe("UPDATE t1 SET a = 'x' WHERE id = 1;\n\nSELECT b FROM t2 WHERE name = 'bob';");
    expect([r.replaced, r.leftQ, r.orphans]).toEqual([3, 0, 1]);
    expect(fillInfo(r)).toBe('共 2 条语句 · 已回填 3 个参数 · 1 行 Parameters 之前没有对应的 Preparing 行');
  });

  // Lines as logback, Spring Boot and log4j lay them out, with other requests' lines in between.
  const THREADS = [
    [
      'logback, two threads interleaved',
      [
        '10:00:00.001 [exec-1] DEBUG c.k.M.update - ==>  Preparing: UPDATE t SET a = ? WHERE id = ?',
        '10:00:00.002 [exec-2] DEBUG c.k.M.select - ==>  Preparing: SELECT * FROM u WHERE id = ?',
        '10:00:00.003 [exec-2] DEBUG c.k.M.select - ==> Parameters: 7(Long)',
        '10:00:00.004 [exec-1] DEBUG c.k.M.update - ==> Parameters: on(String), 3(Integer)',
      ],
      ["UPDATE t SET a = 'on' WHERE id = 3", 'SELECT * FROM u WHERE id = 7'],
    ],
    [
      'Spring Boot layout with an application name',
      [
        '2026-03-01 10:00:00.001 DEBUG 42 --- [app] [nio-8080-exec-1] c.k.M.a : ==>  Preparing: SELECT ?',
        '2026-03-01 10:00:00.002 DEBUG 42 --- [app] [nio-8080-exec-2] c.k.M.b : ==>  Preparing: SELECT ?, ?',
        '2026-03-01 10:00:00.003 DEBUG 42 --- [app] [nio-8080-exec-1] c.k.M.a : ==> Parameters: 1(Integer)',
        '2026-03-01 10:00:00.004 INFO 42 --- [app] [nio-8080-exec-3] c.k.Other : unrelated line',
        '2026-03-01 10:00:00.005 DEBUG 42 --- [app] [nio-8080-exec-2] c.k.M.b : ==> Parameters: 2(Integer), 3(Integer)',
      ],
      ['SELECT 1', 'SELECT 2, 3'],
    ],
    [
      'log4j with the level in brackets',
      [
        '[DEBUG] 2026-03-01 10:00:00 [main] ==>  Preparing: DELETE FROM t WHERE id = ?',
        '[DEBUG] 2026-03-01 10:00:00 [main] ==> Parameters: 5(Long)',
      ],
      ['DELETE FROM t WHERE id = 5'],
    ],
    [
      'a value wrapped over several lines',
      [
        '10:00:00.001 [main] DEBUG M - ==>  Preparing: INSERT INTO t (a, b) VALUES (?, ?)',
        '10:00:00.002 [main] DEBUG M - ==> Parameters: first line',
        '  second line',
        '',
        'last line(String), 4(Integer)',
        '10:00:00.003 [main] DEBUG M - <==    Updates: 1',
        'not a value any more',
      ],
      ["INSERT INTO t (a, b) VALUES ('first line\n  second line\n\nlast line', 4)"],
    ],
  ] as const;

  it.each(THREADS)('%s', (_, lines, sqls) => {
    const r = fillMyBatisSql(lines.join('\r\n'));
    expect(r.statements.map((s) => s.sql)).toEqual(sqls);
    expect([r.leftQ, r.unmatched, r.orphans]).toEqual([0, [], 0]);
  });

  it('names a statement of several that has no Parameters line', () => {
    const log = [
      '[exec-1] Preparing: UPDATE t SET a = ? WHERE id = ?',
      '[exec-2] Preparing: SELECT 1',
      '[exec-2] Parameters: ',
      '[exec-3] Parameters: 1(Integer)',
    ].join('\n');
    const r = fillMyBatisSql(log);
    expect(r.statements.map((s) => [s.sql, s.hasParameters])).toEqual([
      ['UPDATE t SET a = ? WHERE id = ?', false],
      ['SELECT 1', true],
    ]);
    expect(fillInfo(r)).toBe(
      '共 2 条语句 · 已回填 0 个参数 · 剩余 2 个 ? 未匹配到参数 · 第 1 条（UPDATE t SET a = ? WHERE id = ?）未找到 Parameters 行' +
        ' · 1 行 Parameters 之前没有对应的 Preparing 行',
    );
  });

  it('never searches inserted text for placeholders', () => {
    const r = fillMyBatisSql('Preparing: SELECT ? , ? , ?\nParameters: a?b$1(String), $$(String), 9(int)');
    expect(r.sql).toBe("SELECT 'a?b$1' , '$$' , 9");
  });

  // The driver finds no placeholder inside a literal, a quoted name or a block comment, and MyBatis
  // logs no value for one; a value put there would be missing at the real placeholder.
  it.each([
    ["SELECT '?' , ?", "SELECT '?' , 1"],
    ['SELECT "a?" , ?', 'SELECT "a?" , 1'],
    ['SELECT `a?` FROM t WHERE b = ?', 'SELECT `a?` FROM t WHERE b = 1'],
    ['SELECT /* ? */ ?', 'SELECT /* ? */ 1'],
    ["SELECT 'it\\'s ?' , ?", "SELECT 'it\\'s ?' , 1"],
    ["SELECT 'it''s ?' , ?", "SELECT 'it''s ?' , 1"],
    ["SELECT 'a\\\\' , ? , '?'", "SELECT 'a\\\\' , 1 , '?'"],
    ['SELECT `a``?` , ?', 'SELECT `a``?` , 1'],
    // The log has the statement on one line: after "--" come the mapper's next lines.
    ['SELECT a -- the key FROM t WHERE b = ?', 'SELECT a -- the key FROM t WHERE b = 1'],
    // A quote that never closes opens no literal.
    ["SELECT ? , 'abc", "SELECT 1 , 'abc"],
    ["SELECT 'x , ?", "SELECT 'x , 1"],
    ["SELECT 'x'' , ?", "SELECT 'x'' , 1"],
    ['SELECT /* x , ?', 'SELECT /* x , 1'],
  ])('%s: a "?" in quotes or a block comment is no placeholder', (statement, sql) => {
    const r = fillMyBatisSql(`Preparing: ${statement}\nParameters: 1(Integer)`);
    expect([r.sql, r.replaced, r.leftQ, r.unmatched]).toEqual([sql, 1, 0, []]);
  });
});

describe('parseMyBatisParameters', () => {
  it.each([
    ['null', ['NULL']],
    ['null(String)', ["'null'"]], // the text "null": MyBatis logs a null bare
    ['  null  ,null', ['NULL', 'NULL']],
    ['nullx(String)', ["'nullx'"]],
    ['(String)', ["''"]],
    ['hello, world(String)', ["'hello, world'"]],
    ["O'Brien(String)", ["'O''Brien'"]],
    ["'quoted'(String)", ["'''quoted'''"]],
    ["'it's'(String)", ["'''it''s'''"]],
    ['C:\\new\\t(String)', ["'C:\\\\new\\\\t'"]],
    ["a\\'b(String)", ["'a\\\\''b'"]],
    ['\\(String), \\\\(String)', ["'\\\\'", "'\\\\\\\\'"]],
    ['true(Boolean), 3.50(BigDecimal), 1(INTEGER), 2(long)', ['true', '3.50', '1', '2']],
    ['-5(Integer), 1.0E10(Double), 1E+3(BigDecimal), -0.5(Float)', ['-5', '1.0E10', '1E+3', '-0.5']],
    ['false(Boolean)', ['false']],
    // Only a number is written bare: other text under a numeric type stays one quoted value.
    ['1 OR 1=1(Integer), NaN(Double), 1e(Long)', ["'1 OR 1=1'", "'NaN'", "'1e'"]],
    ['.(Double), yes(Boolean), 1(Boolean)', ["'.'", "'yes'", "'1'"]],
    ['3.50(java.math.BigDecimal)', ["'3.50'"]],
    ['2024-01-01 00:00:00.0(Timestamp)', ["'2024-01-01 00:00:00.0'"]],
    ['2024-01-01(Date), 2024-01-01T10:00(LocalDateTime)', ["'2024-01-01'", "'2024-01-01T10:00'"]],
    ['10:30(LocalTime)', ["'10:30'"]],
    // java.util.Date prints itself in a form the server cannot read as a time.
    ['Mon Jan 01 10:00:00 CST 2024(Date)', ["'2024-01-01 10:00:00'"]],
    ['Thu Feb 29 23:59:59 GMT+08:00 2024(Date)', ["'2024-02-29 23:59:59'"]],
    ['Mon Jan 1 10:00:00 CST 2024(Date)', ["'Mon Jan 1 10:00:00 CST 2024'"]],
    ['Mon Foo 01 10:00:00 CST 2024(Date)', ["'Mon Foo 01 10:00:00 CST 2024'"]],
    ['Mon Jan 01 10:00:00 CST 2024(String)', ["'Mon Jan 01 10:00:00 CST 2024'"]],
    ['  padded  (String)', ["'padded  '"]], // blanks before it may be the separator's, never those after
    ['x(My_Type$1)', ["'x'"]],
    ['1(Integer) trailing', []],
    ['a(b), c(String)', ["'a'", "'c'"]],
    ['f(x) (String)', ["'f(x) '"]],
    ['1(Integer),, ,2(String)', ['1', "', ,2'"]],
    ['garbage ( ) , 5(Integer)', ["'garbage ( ) , 5'"]],
    [', , null', ['NULL']],
    ['1(Integer), 2(', ['1']],
    ['\u3000\u00a01(Integer)\u3000', ['1']],
  ])('%j', (text, expected) => {
    expect(render(text)).toEqual(expected);
  });

  it('keeps the value as logged in raw', () => {
    expect(raw(' null , hello, world(String) ,x(T)')).toEqual(['null', 'hello, world(String)', 'x(T)']);
  });

  it('handles NUL, lone surrogates and markup as plain characters', () => {
    expect(render('\u0000<b>\ud800(String)')).toEqual(["'\u0000<b>\ud800'"]);
  });

  // Lines of nothing but commas and parentheses, which a scan that goes back over the rest of the
  // line at every "(" or "," reads in quadratic time. The number is how many values each unit holds.
  const HOSTILE: [string, number][] = [
    ['(,', 0], ['((', 0], ['),', 0], ['(a,', 0], ['(a)x,', 0], ['null(', 0], ['(a),', 1],
  ];

  /** A Parameters line of about `size` characters, and a log whose statement has a "?" per comma. */
  function hostileLog(unit: string, size: number) {
    const text = unit.repeat(Math.ceil(size / unit.length));
    const statement = text.replaceAll(',', '?');
    return { text, statement, log: `Preparing: ${statement}\nParameters: ${text}` };
  }

  // About 11 per character today; the budget stops a quadratic scan long before it finishes.
  const WORK_PER_CHAR = 40;

  it.each(HOSTILE)('reads %j repeated with string work in proportion to its length', (unit) => {
    const workPerChar = (size: number) => {
      const { text, log } = hostileLog(unit, size);
      const chars = text.length + log.length;
      const { work } = countStringWork(() => {
        parseMyBatisParameters(text);
        fillMyBatisSql(log);
      }, WORK_PER_CHAR * chars);
      return work / chars;
    };
    const small = workPerChar(16_384);
    const large = workPerChar(65_536);
    // Linear work costs the same per character at any length; a scan that reads the rest of the
    // line again at each step costs four times as much per character at four times the length.
    expect(large).toBeLessThan(small * 1.25);
  });

  // Statements of quotes and comment openers, most of which close far away or never.
  it.each(["'?", '"?', '`?', '/*?', '/*x?', "\\'?", "'\\?", "?'", "''?", "'?/*\"`"])(
    'finds the placeholders of %j repeated with string work in proportion to its length',
    (unit) => {
      const workPerChar = (size: number) => {
        const log = `Preparing: ${unit.repeat(Math.ceil(size / unit.length))}`;
        const { work } = countStringWork(() => fillMyBatisSql(log), WORK_PER_CHAR * log.length);
        return work / log.length;
      };
      expect(workPerChar(65_536)).toBeLessThan(workPerChar(16_384) * 1.25);
    },
  );

  // A megabyte takes a few seconds on a loaded machine: the time-out only guards against a hang
  // (a backtracking regular expression, whose work the counter above cannot see).
  it.each(HOSTILE)(
    'fills a megabyte of %j with the right values',
    (unit, valuesPerUnit) => {
      const { text, statement, log } = hostileLog(unit, 1_000_000);
      const units = text.length / unit.length;
      const values = units * valuesPerUnit;
      const placeholders = units * (unit.split(',').length - 1);
      const replaced = Math.min(values, placeholders);
      const params = parseMyBatisParameters(text);
      expect(params).toHaveLength(values);
      expect(params.every((p) => p.render === "''")).toBe(true);
      const r = fillMyBatisSql(log);
      expect([r.replaced, r.leftQ, r.unmatched.length]).toEqual([replaced, placeholders - replaced, values - replaced]);
      expect(r.sql).toBe(replaced === 0 ? statement : statement.replaceAll('?', "''"));
    },
    120_000,
  );
});
