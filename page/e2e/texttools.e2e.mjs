// Browser flows of the text tools: MyBatis fill-in, JSON toolbox with its diff, SQL cheat sheet.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { nextToast, searchMarks, textOf, withDeadline, withPage } from './context.mjs';

/** @typedef {import('./context.mjs').Page} Page */

/**
 * Opens the tool `id` in a fresh page and runs body on it (as `withPage`).
 * @param {string} id
 * @param {(page: Page) => Promise<void>} body
 */
function withTool(id, body) {
  return withPage({}, async (page) => {
    await page.click(`[data-id="${id}"]`);
    await body(page);
  });
}

const text = textOf;
const clipboard = (/** @type {Page} */ page) => page.evaluate(() => navigator.clipboard.readText());
// The next toast's text; each toast is read once, so a repeated text cannot be an old one.
const toast = (/** @type {Page} */ page) => nextToast(page);
const noInjectedMarkup = async (/** @type {Page} */ page) => {
  assert.equal(await page.evaluate(() => window.__xss), undefined);
  assert.equal(await page.$$eval('#toolRoot img', (imgs) => imgs.length), 0);
};

// Without quotes, unlike the shared one, so that it can stand inside a JSON string.
const XSS = '<img src=x onerror=window.__xss=1>';

test('MyBatis: sample, gaps, errors, copy and the hand-over to the snippet tool', () =>
  withTool('mybatis', async (page) => {
    await page.click('#mbCopy');
    assert.equal(await toast(page), '请先生成 SQL');
    await page.click('#mbExample');
    assert.equal(await text(page, '#mbInfo'), '已回填 6 个参数');
    const sql = await text(page, '#mbOut');
    assert.match(sql, /sales_entity = '82' AND create_time > '2024-01-01 00:00:00\.0' AND remark = NULL AND is_deleted = 0 LIMIT 20$/);
    assert.equal(await page.$eval('#mbOut .tok-null', (el) => el.textContent), 'NULL');
    await page.click('#mbCopy');
    assert.equal(await toast(page), '已复制到剪贴板');
    assert.equal(await clipboard(page), sql);

    const log = `Preparing: SELECT * FROM t WHERE a = ? AND b = ?\r\nParameters: ${XSS}(String), 1(Integer), 2(Integer)`;
    await page.fill('#mbIn', log);
    await page.click('#mbRun');
    assert.equal(await text(page, '#mbOut'), `SELECT * FROM t WHERE a = '${XSS}' AND b = 1`);
    assert.equal(await text(page, '#mbInfo'), '已回填 2 个参数 · 多余参数 1 个');
    await noInjectedMarkup(page);

    await page.fill('#mbIn', `==> Preparing : SELECT ${XSS}`);
    await page.click('#mbRun');
    assert.equal(await text(page, '#mbAlert .alert.err'), '未找到 Preparing: 行，请粘贴完整的 MyBatis SQL 日志');
    assert.equal(await text(page, '#mbOut'), '');
    await page.click('#mbSnip');
    assert.equal(await toast(page), '请先生成 SQL');

    // A megabyte of commas and parentheses gets its answer. That the reading is linear is shown
    // by the unit tests, which count the work; its speed is a figure of bench/page-text.
    const hostile = '(,'.repeat(250_000) + '),'.repeat(250_000);
    await page.fill('#mbIn', `Preparing: ${'?'.repeat(1000)}\nParameters: ${hostile}`);
    await withDeadline(page.click('#mbRun'), 120_000, 'the fill-in of a megabyte of commas and parentheses did not finish');
    assert.match(await text(page, '#mbInfo'), /^已回填 0 个参数 · 剩余 1,000 个/);

    await page.fill('#mbIn', 'Preparing: UPDATE t SET a = ?\nParameters: 5(Long)');
    await page.click('#mbRun');
    await page.click('#mbSnip');
    assert.equal(await text(page, '.tool-header h2'), 'SQL Snippet 库');

    await page.keyboard.press('Escape');
    await page.click('[data-id="mybatis"]');
    await page.click('#mbExample');
    await page.click('#mbClear');
    assert.deepEqual(
      await Promise.all(['#mbIn', '#mbOut', '#mbInfo', '#mbAlert'].map((s) => page.$eval(s, (el) => ('value' in el ? el.value : el.textContent)))),
      ['', '', '', ''],
    );
  }));

test('JSON toolbox: format with indents, minify, validate and their errors', () =>
  withTool('json', async (page) => {
    assert.deepEqual(await page.$$eval('#jsonTabs .on', (b) => b.map((e) => e.dataset.tab)), ['fmt']);
    await page.click('#jfmtCopy');
    assert.equal(await toast(page), '请先格式化');
    await page.click('#jsonEx');
    const two = await text(page, '#jfmtOut');
    assert.match(two, /\n {8}"price": 31500\n/);
    assert.equal(await text(page, '#jfmtInfo'), `有效 JSON · ${two.length.toLocaleString('en-US')} 字符`);
    await page.click('[data-indent="tab"]');
    assert.match(await text(page, '#jfmtOut'), /\n\t\t\t\t"price": 65000\n/);
    assert.deepEqual(await page.$$eval('[data-indent].primary', (b) => b.map((e) => e.dataset.indent)), ['tab']);

    await page.fill('#jsonIn', `\n\n{"a":1,\n"b":2,\n"c":}`);
    await page.click('#jfmtRun');
    assert.equal(
      await text(page, '#jfmtAlert'),
      "JSON 无效：Unexpected character '}', expected a JSON value（第 3 行 第 5 列）",
    );
    assert.equal(await text(page, '#jfmtOut'), '');
    await page.type('#jsonIn', ' ');
    assert.equal(await text(page, '#jfmtAlert'), '', 'typing clears the alert');
    await page.click('#jfmtCopy');
    assert.equal(await toast(page), '请先格式化');

    await page.fill('#jsonIn', `{"${XSS}":"</pre>${XSS}","n":1e400,"big":12345678901234567890}`);
    await page.click('#jfmtRun');
    assert.equal(
      await text(page, '#jfmtOut'),
      `{\n\t"${XSS}": "</pre>${XSS}",\n\t"n": null,\n\t"big": 12345678901234567000\n}`,
    );
    await noInjectedMarkup(page);

    // 100,000 levels: minify gives the result; formatting would need gigabytes, so it says so.
    const deep = '['.repeat(100_000) + ']'.repeat(100_000);
    await page.fill('#jsonIn', deep);
    await page.click('#jfmtRun');
    assert.match(await text(page, '#jfmtAlert'), /^结果过大，无法生成：/);

    await page.click('[data-tab="min"]');
    assert.equal(await page.isHidden('#jsonPaneFmt'), true);
    await page.fill('#jsonIn', ` \u3000${deep}\uFEFF`);
    await page.click('#jminRun');
    assert.equal((await text(page, '#jminOut')).length, 200_000);
    await page.fill('#jsonIn', '\uFEFF { "a" : [ 1 , 2 ] } ');
    await page.click('#jminRun');
    assert.equal(await text(page, '#jminOut'), '{"a":[1,2]}');
    assert.equal(await text(page, '#jminInfo'), '19 → 11 字符');
    await page.click('#jminCopy');
    assert.equal(await toast(page), '已复制到剪贴板');
    assert.equal(await clipboard(page), '{"a":[1,2]}');

    await page.click('[data-tab="valid"]');
    await page.click('#jsonEx');
    assert.equal(await text(page, '#jvalAlert .alert.ok'), '有效 JSON');
    await page.fill('#jsonIn', '\uFEFF{}');
    await page.click('#jvalRun');
    assert.equal(await text(page, '#jvalAlert'), 'JSON 无效：Unexpected character U+FEFF, expected a JSON value（第 1 行 第 1 列）');
    await page.fill('#jsonIn', `\n\n{"a":1,\n"b":2,\n"c":}`);
    await page.click('#jvalRun');
    assert.match(await text(page, '#jvalAlert'), /（第 5 行 第 5 列）$/);

    // The input is shared: the format pane works on what was typed for the check.
    await page.click('[data-tab="fmt"]');
    assert.equal(await page.inputValue('#jsonIn'), `\n\n{"a":1,\n"b":2,\n"c":}`);
    await page.click('#jfmtRun');
    assert.match(await text(page, '#jfmtAlert'), /（第 3 行 第 5 列）$/);
    await page.click('[data-tab="diff"]');
    assert.equal(await page.isHidden('#jsonIn'), true, 'the diff has inputs of its own');
  }));

test('JSON diff: rows, list text, copy of a path, and errors that keep the last result', () =>
  withTool('json', async (page) => {
    await page.click('[data-tab="diff"]');
    assert.equal(await text(page, '#jdOut'), '两侧 JSON 完全一致时这里会显示对号');
    await page.click('#jdCopy');
    assert.equal(await toast(page), '请先对比');

    const [sampleA, sampleB] = [await page.getAttribute('#jdA', 'placeholder'), await page.getAttribute('#jdB', 'placeholder')];
    assert.ok(sampleA !== null && sampleB !== null, 'both inputs show a sample document');
    await page.fill('#jdA', sampleA);
    await page.fill('#jdB', sampleB);
    await page.click('#jdRun');
    assert.equal(await text(page, '#jdInfo'), '共 1 处差异');
    assert.deepEqual(
      await page.$$eval('#jdOut .diff-row', (/** @type {HTMLElement[]} */ rows) =>
        rows.map((r) => [r.dataset.path, r.title, r.querySelector('.diff-badge')?.className, r.textContent]),
      ),
      [['$.data.a', '点击复制路径', 'diff-badge changed', '变更$.data.a1 → 2']],
    );

    await page.fill('#jdA', `{"${XSS}":[1,2,3],"t":true,"gone":{"x":1}}`);
    await page.fill('#jdB', `{"${XSS}":[0,1,2,3],"t":1,"new":"<b>"}`);
    await page.click('#jdRun');
    assert.equal(await text(page, '#jdInfo'), '共 7 处差异');
    await noInjectedMarkup(page);
    await page.click('#jdCopy');
    await toast(page);
    assert.equal(
      await clipboard(page),
      [
        `$.${XSS}[0]: 1 → 0`,
        `$.${XSS}[1]: 2 → 1`,
        `$.${XSS}[2]: 3 → 2`,
        `$.${XSS}[3]: +3`,
        '$.t: true → 1 (类型不同)',
        '$.gone: -{"x":1}',
        '$.new: +"<b>"',
      ].join('\n'),
    );
    await page.click('#jdOut .diff-row:nth-child(5) .diff-val');
    assert.equal(await toast(page), '已复制到剪贴板');
    assert.equal(await clipboard(page), '$.t');

    const rowsBefore = await page.$$eval('#jdOut .diff-row', (rows) => rows.length);
    for (const [a, b, message] of [
      ['  ', '{}', '请输入两侧 JSON'],
      ['{"a":1,}', '[', "JSON A 无效：Trailing comma before '}' is not allowed"],
      ['{}', '[1', "JSON B 无效：Unexpected end of input, expected ',' or ']' after array element"],
    ]) {
      await page.fill('#jdA', a);
      await page.fill('#jdB', b);
      await page.click('#jdRun');
      assert.equal(await text(page, '#jdAlert .alert.err'), message);
      assert.equal(await page.$$eval('#jdOut .diff-row', (rows) => rows.length), rowsBefore);
      assert.equal(await text(page, '#jdInfo'), '共 7 处差异');
    }

    await page.fill('#jdA', '{"n\\u0000l":1}');
    await page.fill('#jdB', '{"n\\u0000l":2}');
    await page.click('#jdRun');
    await page.click('#jdOut .diff-row');
    await toast(page);
    assert.equal(await clipboard(page), '$.n\u0000l', 'a NUL in a name survives the copy of its path');

    await page.fill('#jdA', '{"a":1,"b":2}');
    await page.fill('#jdB', ' {"b":2,"a":1.0}\n');
    await page.click('#jdRun');
    assert.equal(await text(page, '#jdAlert'), '');
    assert.equal(await text(page, '#jdOut .dg-empty'), '两侧 JSON 完全一致');
    assert.equal(await text(page, '#jdInfo'), '');
    await page.click('#jdCopy');
    assert.equal(await toast(page), '请先对比');
  }));

test('SQL cheat sheet: counts, search, categories, empty state and exact copy', () =>
  withTool('sqlcheat', async (page) => {
    const headings = () =>
      page.$$eval('#csList .section-title', (hs) => hs.map((h) => h.textContent));
    assert.equal(await text(page, '#csCnt'), '51 条');
    assert.equal((await headings()).length, 12);
    assert.equal(await page.$$eval('#csList .cheat-item', (c) => c.length), 51);
    assert.equal(await page.$$eval('#csList .cheat-tips', (c) => c.length), 10);
    assert.deepEqual(await page.$$eval('#csTabs .on', (b) => b.map((e) => e.dataset.c)), ['all']);

    await page.fill('#csQ', '  Exists ');
    assert.ok((await page.$$eval('.cheat-title', (t) => t.map((e) => e.textContent))).includes('EXISTS 半连接'));
    await page.fill('#csQ', '量级悬殊');
    assert.equal(await text(page, '#csList'), '没有匹配的条目，换个关键词试试');
    assert.equal(await text(page, '#csCnt'), '');

    await page.fill('#csQ', 'partition by');
    await page.click('#csTabs [data-c="0"]');
    assert.equal(await text(page, '#csList .clip-empty'), '没有匹配的条目，换个关键词试试');
    await page.click('#csTabs [data-c="all"]');
    assert.deepEqual(await headings(), ['窗口函数1 条']);
    assert.equal(await page.inputValue('#csQ'), 'partition by', 'switching category keeps the query');

    await page.click('#csTabs [data-c="0"]');
    await page.fill('#csQ', 'exists');
    assert.deepEqual(await page.$$eval('#csTabs .on', (b) => b.map((e) => e.dataset.c)), ['0']);
    assert.deepEqual(await headings(), ['查询基础1 条']);
    await page.click('.cheat-copy');
    assert.equal(await toast(page), '已复制到剪贴板');
    assert.equal(
      await clipboard(page),
      'SELECT u.*\nFROM t_user u\nWHERE EXISTS (\n  SELECT 1 FROM t_order o WHERE o.user_id = u.id\n);',
    );
  }));

test('SQL cheat sheet: titles match by pinyin and the matched stretch is marked', () =>
  withTool('sqlcheat', async (page) => {
    const shown = () => searchMarks(page, 'search-cheat', '#csList .cheat-title');
    await page.fill('#csQ', 'sysx');
    assert.deepEqual(await shown(), [['索引失效的常见写法', '索引失效']]);
    await page.fill('#csQ', 'manchaxun');
    assert.deepEqual(await shown(), [['慢查询日志三件套', '慢查询']]);
    assert.equal(await text(page, '#csCnt'), '1 条');
    await page.fill('#csQ', '');
    assert.deepEqual((await shown()).filter(([, mark]) => mark !== null), [], 'no marks without a search');
  }));

test("SQL cheat sheet at the window's first width: every category in sight; search and categories stay on top", () =>
  withTool('sqlcheat', async (page) => {
    await page.setViewportSize({ width: 1160, height: 760 });
    /** The labels of the category buttons that can be seen and hit where they are drawn. */
    const reachable = () =>
      page.$$eval('#csTabs button', (buttons) =>
        buttons
          .filter((b) => {
            const r = b.getBoundingClientRect();
            const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
            return r.left >= 0 && r.right <= window.innerWidth && hit === b;
          })
          .map((b) => b.textContent),
      );
    const ALL = ['全部', '查询基础', '聚合分组', '多表关联', '窗口函数', 'CTE 与递归', '日期时间', '字符串', '数值与随机', 'JSON 函数', '增删改', '索引与调优', '运维命令'];
    assert.deepEqual(await reachable(), ALL);

    await page.$eval('.tool-body', (body) => {
      body.scrollTop = body.scrollHeight;
    });
    await page.waitForFunction(() => {
      const body = document.querySelector('.tool-body');
      return body !== null && body.scrollTop > 2000;
    });
    assert.deepEqual(await reachable(), ALL, 'the categories stay on top while the list scrolls');
    const searchHit = await page.$eval('#csQ', (input) => {
      const r = input.getBoundingClientRect();
      return document.elementFromPoint(r.left + 20, r.top + r.height / 2) === input;
    });
    assert.equal(searchHit, true, 'the search box stays on top while the list scrolls');
    const [head, firstCard] = await page.$$eval('.cheat-top, #csList .cheat-item', (els) =>
      els.slice(0, 2).map((el) => el.getBoundingClientRect().bottom),
    );
    assert.ok(head !== undefined && firstCard !== undefined && firstCard < head, 'cards scroll under the head');

    await page.mouse.click(...(await page.$eval('#csTabs [data-c="11"]', (b) => {
      const r = b.getBoundingClientRect();
      return /** @type {[number, number]} */ ([r.left + r.width / 2, r.top + r.height / 2]);
    })));
    assert.deepEqual(await page.$$eval('#csList .section-title', (hs) => hs.map((h) => h.textContent)), ['运维命令5 条']);
  }));

test('smart paste hands a log and a JSON document over and both run at once', () =>
  withPage({}, async (page) => {
    const paste = async (/** @type {string} */ value) => {
      await page.focus('#globalSearch');
      await page.evaluate((t) => navigator.clipboard.writeText(t), value);
      await page.keyboard.press('Control+V');
      await page.press('#globalSearch', 'Enter');
    };
    await paste('12:00:01 DEBUG ==>  Preparing: SELECT ?\n12:00:01 DEBUG ==> Parameters: 7(Integer)');
    assert.equal(await text(page, '#mbOut'), 'SELECT 7');
    await page.keyboard.press('Escape');
    await paste('{"b":1,"2":2}');
    assert.equal(await text(page, '#jfmtOut'), '{\n  "2": 2,\n  "b": 1\n}');
  }));
