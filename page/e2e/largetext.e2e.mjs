// Browser flows of the text tools with large inputs: held as data with a preview, worked on in a
// Web Worker while the window keeps answering, cancelled, and refused when binary; plus the
// diff's array options and the MyBatis output's SQL formatting.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { textOf, withPage } from './context.mjs';

/** @typedef {import('./context.mjs').Page} Page */

const LONG = 300_000; // generous deadlines: the machines are shared and slow

/**
 * A JSON document of about `mb` megabytes; the same text in node and in the page.
 * @param {number} mb
 */
function makeDocument(mb) {
  const rows = [];
  let length = 0;
  for (let i = 0; length < mb * 1_000_000; i += 1) {
    const row = JSON.stringify({ id: i, name: `客户 ${i}`, tags: ['a', 'b'], price: i * 1.5, on: i % 2 === 0 });
    rows.push(row);
    length += row.length + 1;
  }
  return `{"data":[${rows.join(',')}]}`;
}

/**
 * Builds the document of `mb` megabytes in the page and pastes it into `selector` as a paste event
 * carries it.
 * @param {Page} page
 * @param {string} selector
 * @param {number} mb
 */
function pasteLargeJson(page, selector, mb) {
  return page.evaluate(
    ([sel, size, source]) => {
      const text = new Function(`return (${source})`)()(size);
      const data = new DataTransfer();
      data.setData('text/plain', text);
      document.querySelector(sel)?.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    },
    /** @type {[string, number, string]} */ ([selector, mb, makeDocument.toString()]),
  );
}

/** Records in the page when a click on `selector` is handled and when the job bar `bar` leaves "running". */
function watchOrder(/** @type {Page} */ page, /** @type {string} */ selector, /** @type {string} */ bar) {
  return page.evaluate(
    ([sel, barSel]) => {
      const w = /** @type {any} */ (window);
      w.__order = [];
      document.querySelector(sel)?.addEventListener('click', () => w.__order.push('click'), { once: true });
      const jobBar = /** @type {HTMLElement} */ (document.querySelector(barSel));
      new MutationObserver(() => {
        if (jobBar.dataset.state !== 'running' && !w.__order.includes('end')) w.__order.push('end');
      }).observe(jobBar, { attributes: true });
    },
    [selector, bar],
  );
}

/**
 * Scrolls an output block to its end and answers the last `count` characters it then draws.
 * @param {Page} page
 * @param {string} selector
 * @param {number} count
 */
async function scrolledToEnd(page, selector, count) {
  await page.$eval(selector, (out) => {
    out.scrollTop = out.scrollHeight;
  });
  await page.waitForFunction(
    ([sel, n]) => {
      const out = /** @type {HTMLElement} */ (document.querySelector(sel));
      return out.scrollTop > 0 && (out.textContent ?? '').length > n;
    },
    /** @type {[string, number]} */ ([selector, count]),
  );
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0))));
  return page.$eval(selector, (out, n) => (out.textContent ?? '').slice(-n), count);
}

test('large JSON: held with a preview, formatted in a worker while the window answers, cancelled, cleared', () =>
  withPage({}, async (page) => {
    await page.click('[data-id="json"]');
    const doc = makeDocument(50);
    await pasteLargeJson(page, '#jsonIn', 50);
    assert.equal(await page.isHidden('#jsonIn'), true, 'the text area does not take a large text');
    assert.equal(await textOf(page, '#jsonInBig .big-size'), `大文本 · ${doc.length.toLocaleString('en-US')} 字符`);
    assert.match(await textOf(page, '#jsonInBig .big-preview'), /^\{"data":\[\{"id":0,"name":"客户 0"/);

    await watchOrder(page, '[data-tab="valid"]', '#jfmtJob');
    await page.click('#jfmtRun');
    assert.equal(await page.getAttribute('#jfmtJob', 'data-state'), 'running');
    assert.match(await textOf(page, '#jfmtJob .job-stage'), /^正在格式化/);
    await page.click('[data-tab="valid"]');
    assert.equal(await page.isVisible('#jsonPaneValid'), true);
    await page.click('[data-tab="fmt"]');
    await page.waitForSelector('#jfmtJob[data-state="done"]', { state: 'attached', timeout: LONG });
    assert.deepEqual(await page.evaluate(() => /** @type {any} */ (window).__order), ['click', 'end'], 'the click is handled while the worker runs');
    const formatted = JSON.stringify(JSON.parse(doc), null, 2);
    assert.equal(await textOf(page, '#jfmtInfo'), `有效 JSON · ${formatted.length.toLocaleString('en-US')} 字符`);
    const shown = await page.$eval('#jfmtOut', (out) => (out.textContent ?? '').slice(0, 60));
    assert.equal(shown, formatted.slice(0, 60));
    // Only the rows on screen are drawn; scrolled to the end, the end of the text is drawn.
    assert.ok((await page.$eval('#jfmtOut', (out) => (out.textContent ?? '').length)) < 100_000, 'a screenful is drawn, not the whole text');
    assert.equal(await scrolledToEnd(page, '#jfmtOut', 40), formatted.slice(-40));

    // Cancel ends the run at once and leaves the view usable.
    await page.click('[data-indent="4"]');
    await page.waitForSelector('#jfmtJob[data-state="running"]', { state: 'attached' });
    await page.click('#jfmtJob .job-cancel');
    assert.equal(await page.getAttribute('#jfmtJob', 'data-state'), 'cancelled');
    assert.equal(await page.isHidden('#jfmtJob'), true);
    assert.equal(await textOf(page, '#jfmtInfo'), '已取消');

    // A second run replaces the first, whose worker ends; the second gives its result.
    await page.click('[data-tab="min"]');
    await page.click('#jminRun');
    await page.click('#jminRun');
    await page.waitForSelector('#jminJob[data-state="done"]', { state: 'attached', timeout: LONG });
    const minified = JSON.stringify(JSON.parse(doc));
    assert.equal(await textOf(page, '#jminInfo'), `${doc.length.toLocaleString('en-US')} → ${minified.length.toLocaleString('en-US')} 字符`);
    // One line of 50 MB is drawn as rows of the block's width.
    assert.equal(await scrolledToEnd(page, '#jminOut', 40), minified.slice(-40));

    await page.click('#jsonClear');
    assert.equal(await page.isHidden('#jsonInBig'), true);
    assert.equal(await page.inputValue('#jsonIn'), '');
    assert.equal(await page.isVisible('#jsonIn'), true);
  }));

test('text inputs: open a file, drop one, refuse binary, and a located error from the worker', () =>
  withPage({}, async (page) => {
    await page.click('[data-id="json"]');
    await page.setInputFiles('#jsonInFile', { name: 'a.json', mimeType: 'application/json', buffer: Buffer.from('{"文件":[1,2]}') });
    await page.waitForFunction(() => /** @type {HTMLTextAreaElement} */ (document.querySelector('#jsonIn')).value !== '');
    assert.equal(await page.inputValue('#jsonIn'), '{"文件":[1,2]}');

    await page.setInputFiles('#jsonInFile', { name: 'b.bin', mimeType: 'application/octet-stream', buffer: Buffer.from([0x7b, 0x00, 0x7d]) });
    await page.waitForSelector('#jsonInNote:not([hidden])');
    assert.equal(await textOf(page, '#jsonInNote'), '内容含有 NUL 字符，看起来是二进制数据，未载入');
    assert.equal(await page.inputValue('#jsonIn'), '{"文件":[1,2]}', 'a refused file leaves the input as it was');

    // A file dropped on the diff's B side; a large invalid document is located by the worker.
    await page.click('[data-tab="diff"]');
    await page.evaluate(() => {
      const data = new DataTransfer();
      data.items.add(new File(['[1,2,3]'], 'b.json'));
      document.querySelector('#jdBPanel')?.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
    });
    await page.waitForFunction(() => /** @type {HTMLTextAreaElement} */ (document.querySelector('#jdB')).value === '[1,2,3]');
    await page.evaluate(() => {
      const text = `[${'1,'.repeat(1_500_000)}\n  x]`;
      const data = new DataTransfer();
      data.setData('text/plain', text);
      document.querySelector('#jdA')?.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    });
    await page.click('#jdRun');
    await page.waitForSelector('#jdJob[data-state="done"]', { state: 'attached', timeout: LONG });
    assert.equal(await textOf(page, '#jdAlert'), "JSON A 无效：Unexpected character 'x', expected a JSON value");
  }));

test('diff options: arrays as multisets and items matched by a key', () =>
  withPage({}, async (page) => {
    await page.click('[data-id="json"]');
    await page.click('[data-tab="diff"]');
    await page.fill('#jdA', '{"rows":[{"id":1,"v":"a"},{"id":2,"v":"b"}],"tags":["x","y"]}');
    await page.fill('#jdB', '{"rows":[{"id":2,"v":"B"},{"id":1,"v":"a"}],"tags":["y","x"]}');
    const rows = () => page.$$eval('#jdOut .diff-row', (list) => list.map((r) => r.textContent));
    /** @type {[boolean, boolean, string, string[]][]} */
    const cases = [
      [false, false, 'id', ['变更$.rows[0].id1 → 2', '变更$.rows[0].v"a" → "B"', '变更$.rows[1].id2 → 1', '变更$.rows[1].v"b" → "a"', '变更$.tags[0]"x" → "y"', '变更$.tags[1]"y" → "x"']],
      [true, false, 'id', ['删除$.rows[1]{"id":2,"v":"b"}', '新增$.rows[0]{"id":2,"v":"B"}']],
      [false, true, 'id', ['变更$.rows[1].v"b" → "B"', '变更$.tags[0]"x" → "y"', '变更$.tags[1]"y" → "x"']],
      [true, true, 'id', ['变更$.rows[1].v"b" → "B"']],
      [true, true, 'v', ['删除$.rows[1]{"id":2,"v":"b"}', '新增$.rows[0]{"id":2,"v":"B"}']],
    ];
    for (const [unordered, byKey, key, expected] of cases) {
      await page.setChecked('#jdUnordered', unordered);
      await page.setChecked('#jdByKey', byKey);
      await page.fill('#jdKey', key);
      await page.click('#jdRun');
      assert.deepEqual(await rows(), expected, `unordered ${unordered}, by key ${byKey} (${key})`);
    }
  }));

test('MyBatis: several statements each filled, and the output laid out as SQL', () =>
  withPage({}, async (page) => {
    await page.click('[data-id="mybatis"]');
    await page.click('#mbFormat');
    assert.equal(await textOf(page, '.toast'), '请先生成 SQL');
    await page.fill(
      '#mbIn',
      [
        '10:00:01 [exec-1] DEBUG M.update - ==>  Preparing: UPDATE t_user SET name = ? WHERE id = ?',
        '10:00:02 [exec-2] DEBUG M.select - ==>  Preparing: SELECT id, name FROM t_user WHERE name LIKE ?',
        '10:00:03 [exec-1] DEBUG M.update - ==> Parameters: it\'s  me(String), 7(Long)',
        '10:00:04 [exec-2] DEBUG M.select - ==> Parameters: %a?%(String)',
      ].join('\n'),
    );
    await page.click('#mbRun');
    assert.equal(
      await textOf(page, '#mbOut'),
      "UPDATE t_user SET name = 'it''s  me' WHERE id = 7;\n\nSELECT id, name FROM t_user WHERE name LIKE '%a?%';",
    );
    assert.equal(await textOf(page, '#mbInfo'), '共 2 条语句 · 已回填 3 个参数');
    await page.click('#mbFormat');
    const formatted = "UPDATE t_user\nSET\n  name = 'it''s  me'\nWHERE\n  id = 7;\n\nSELECT\n  id,\n  name\nFROM\n  t_user\nWHERE\n  name LIKE '%a?%';";
    assert.equal(await textOf(page, '#mbOut'), formatted);
    await page.click('#mbCopy');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), formatted);
  }));

test('JSON tree: counts, paths of awkward names, copy of a value, search and keys', () =>
  withPage({}, async (page) => {
    await page.click('[data-id="json"]');
    const copied = () => page.evaluate(() => navigator.clipboard.readText());
    const deep = { k: [[[[[[[[[[{ 'x y': 'bottom' }]]]]]]]]]] };
    const doc = { 'a.b': { "it's": [1, { '': null, 名称: '值' }] }, list: Array.from({ length: 1203 }, (_, i) => i), deep };
    await page.fill('#jsonIn', JSON.stringify(doc));
    await page.check('#jfmtTreeOn');
    await page.click('#jfmtRun');
    const rows = () => page.$$eval('#jtBox .jt-row', (/** @type {HTMLElement[]} */ list) => list.filter((r) => r.offsetParent !== null).map((r) => r.textContent));
    assert.deepEqual(await rows(), ['$:{3}', '"a.b":{1}', '"list":[1,203]', '"deep":{1}']);

    // A table of places: the search word that finds each, its JSONPath and JavaScript accessor.
    /** @type {[string, string, string, string][]} */
    const places = [
      ['名称', "$['a.b']['it\\'s'][1].名称", 'data["a.b"]["it\'s"][1].名称', '"值"'],
      ['bottom', "$.deep.k[0][0][0][0][0][0][0][0][0][0]['x y']", 'data.deep.k[0][0][0][0][0][0][0][0][0][0]["x y"]', '"bottom"'],
      ['1202', '$.list[1202]', 'data.list[1202]', '1202'],
    ];
    for (const [word, path, accessor, value] of places) {
      await page.fill('#jtQuery', word);
      await page.press('#jtQuery', 'Enter');
      assert.equal(await textOf(page, '#jtInfo'), '第 1 处');
      await page.click('#jtPath');
      assert.equal(await copied(), path);
      await page.click('#jtJs');
      assert.equal(await copied(), accessor);
      await page.click('#jtValue');
      assert.equal(await copied(), value);
    }
    await page.fill('#jtQuery', 'no such word');
    await page.press('#jtQuery', 'Enter');
    assert.equal(await textOf(page, '#jtInfo'), '没有匹配');

    // The empty name, reached by keys from the top (the search left its branches open).
    await page.click('#jtBox .jt-row');
    await page.keyboard.press('Home');
    for (const key of ['ArrowDown', 'ArrowRight', 'ArrowRight', 'ArrowDown', 'ArrowRight']) {
      await page.keyboard.press(key);
    }
    await page.click('#jtPath');
    assert.equal(await copied(), "$['a.b']['it\\'s'][1]['']");
    await page.focus('#jtBox .jt-row.sel'); // back from the copy button
    await page.keyboard.press('ArrowLeft'); // to its parent
    await page.keyboard.press('ArrowLeft'); // closed
    assert.equal((await rows()).filter((r) => r === '"":null').length, 0);
    await page.keyboard.press('Enter'); // opened again
    assert.equal((await rows()).filter((r) => r === '"":null').length, 1);
    await page.keyboard.press('End');
    await page.click('#jtValue');
    assert.equal(await copied(), '"bottom"');
    await page.focus('#jtBox .jt-row.sel');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('ArrowLeft');
    assert.deepEqual((await rows()).slice(-2), ['0:[1]', '0:{1}']);
    await page.keyboard.press('ArrowUp');
    await page.click('#jtPath');
    assert.equal(await copied(), '$.deep.k[0][0][0][0][0][0][0][0][0]');
  }));

test('snippet editor: 格式化 SQL lays the SQL out and keeps text that is no SQL', () =>
  withPage({}, async (page) => {
    await page.click('[data-id="snippet"]');
    await page.click('#snNew');
    await page.fill('#snSql', "select a, 'x  y' from t where id = ? -- note");
    await page.click('#snFormat');
    assert.equal(await page.inputValue('#snSql'), "select\n  a,\n  'x  y'\nfrom\n  t\nwhere\n  id = ? -- note");
    await page.fill('#snSql', "SELECT 'never closed");
    await page.click('#snFormat');
    assert.match(await textOf(page, '.toast'), /^无法格式化这段 SQL：/);
    assert.equal(await page.inputValue('#snSql'), "SELECT 'never closed");
  }));

test('large diff: the differences arrive in batches, in order, and all of them are listed', () =>
  withPage({}, async (page) => {
    await page.click('[data-id="json"]');
    await page.click('[data-tab="diff"]');
    await page.evaluate(() => {
      const rows = Array.from({ length: 30_000 }, (_, i) => ({ id: i, name: `名称 ${i}`, price: i }));
      const changed = rows.map((r) => (r.id % 10 === 3 ? { ...r, price: r.price + 0.5 } : r));
      for (const [id, value] of /** @type {[string, unknown][]} */ ([['#jdA', rows], ['#jdB', changed]])) {
        const data = new DataTransfer();
        data.setData('text/plain', JSON.stringify({ rows: value }));
        document.querySelector(id)?.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
      }
    });
    await page.click('#jdRun');
    await page.waitForSelector('#jdJob[data-state="done"]', { state: 'attached', timeout: LONG });
    assert.equal(await textOf(page, '#jdInfo'), '共 3,000 处差异');
    await page.waitForFunction(() => document.querySelectorAll('#jdOut .diff-row').length === 3000, null, { timeout: LONG });
    const paths = await page.$$eval('#jdOut .diff-path', (list) => list.map((p) => p.textContent));
    assert.deepEqual(paths, Array.from({ length: 3000 }, (_, k) => `$.rows[${k * 10 + 3}].price`));
    await page.click('#jdCopy');
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    assert.equal(copied.split('\n').filter((l) => l.includes('$.rows[')).length, 3000);
  }));

test('a worker that fails during a run: one clear line, and the next run works', () =>
  withPage({}, async (page) => {
    await page.click('[data-id="json"]');
    // Workers made from now on tell their start and then fail, as one that runs out of memory does.
    await page.evaluate(() => {
      const w = /** @type {any} */ (window);
      w.__RealWorker = Worker;
      const script = "onmessage = () => { postMessage({ type: 'progress', progress: { stage: 'x' } }); throw new Error('out of memory'); };";
      w.Worker = class extends w.__RealWorker {
        constructor() {
          super(URL.createObjectURL(new Blob([script], { type: 'text/javascript' })));
        }
      };
    });
    const doc = JSON.stringify({ list: Array.from({ length: 200_000 }, (_, i) => i) });
    await page.evaluate((text) => {
      const data = new DataTransfer();
      data.setData('text/plain', text);
      document.querySelector('#jsonIn')?.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    }, doc);
    await page.click('#jfmtRun');
    await page.waitForSelector('#jfmtJob[data-state="done"]', { state: 'attached', timeout: LONG });
    assert.match(await textOf(page, '#jfmtAlert'), /^后台处理意外中止（可能是内存不足），请缩小输入后重试/);
    assert.equal(await page.isHidden('#jfmtJob'), true);

    // The tree's worker fails the same way: its panel says so.
    await page.check('#jfmtTreeOn');
    await page.waitForFunction(() => (document.querySelector('#jtInfo')?.textContent ?? '') !== '', null, { timeout: LONG });
    assert.equal(await textOf(page, '#jtInfo'), '树形视图的后台处理意外中止（可能是内存不足），请缩小输入后重试');
    await page.uncheck('#jfmtTreeOn');

    // With working workers again, the same input formats.
    await page.evaluate(() => {
      const w = /** @type {any} */ (window);
      w.Worker = w.__RealWorker;
    });
    await page.click('#jfmtRun');
    await page.waitForSelector('#jfmtJob[data-state="done"]', { state: 'attached', timeout: LONG });
    assert.equal(await textOf(page, '#jfmtAlert'), '');
    assert.equal(await textOf(page, '#jfmtInfo'), `有效 JSON · ${JSON.stringify(JSON.parse(doc), null, 2).length.toLocaleString('en-US')} 字符`);
  }));

/**
 * The page's worker whose name starts with `role` ("job", "tree"), once it is there.
 * @param {Page} page
 * @param {string} role
 */
async function workerOf(page, role) {
  const deadline = Date.now() + LONG;
  for (;;) {
    for (const worker of page.workers()) {
      const name = await worker.evaluate(() => self.name).catch(() => '');
      if (name.startsWith(`kitbench-${role}-`)) return worker;
    }
    if (Date.now() > deadline) throw new Error(`no ${role} worker appeared`);
    await new Promise((done) => setTimeout(done, 50));
  }
}

test('a worker that ends without a word: one clear line, and the next run works', () =>
  withPage({}, async (page) => {
    await page.click('[data-id="json"]');
    const doc = JSON.stringify({ list: Array.from({ length: 200_000 }, (_, i) => i), 名称: 'a.b' });
    await page.evaluate((text) => {
      const data = new DataTransfer();
      data.setData('text/plain', text);
      document.querySelector('#jsonIn')?.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    }, doc);
    const formattedInfo = `有效 JSON · ${JSON.stringify(JSON.parse(doc), null, 2).length.toLocaleString('en-US')} 字符`;
    await page.click('#jfmtRun');
    await page.waitForSelector('#jfmtJob[data-state="done"]', { state: 'attached', timeout: LONG });
    assert.equal(await textOf(page, '#jfmtInfo'), formattedInfo);

    // The worker kept for the next run closes itself when that run's job arrives: no error event,
    // no answer, as when the engine ends it for memory.
    const job = await workerOf(page, 'job');
    await job.evaluate(() => {
      self.onmessage = () => self.close();
    });
    await page.click('#jfmtRun');
    await page.waitForSelector('#jfmtJob[data-state="done"]', { state: 'attached', timeout: LONG });
    assert.equal(await textOf(page, '#jfmtAlert'), '后台处理意外中止（可能是内存不足），请缩小输入后重试');
    assert.equal(await page.isHidden('#jfmtJob'), true);
    await page.click('#jfmtRun');
    await page.waitForSelector('#jfmtJob[data-state="done"]', { state: 'attached', timeout: LONG });
    assert.equal(await textOf(page, '#jfmtAlert'), '');
    assert.equal(await textOf(page, '#jfmtInfo'), formattedInfo);

    // The tree's worker closes itself while the tree is shown and nothing is asked: the panel says
    // so at once, and the tree shown again opens from a new worker.
    const rows = () => page.$$eval('#jtBox .jt-row', (list) => list.slice(0, 3).map((r) => r.textContent));
    await page.check('#jfmtTreeOn');
    await page.waitForFunction(() => document.querySelectorAll('#jtBox .jt-row').length >= 3, null, { timeout: LONG });
    assert.deepEqual(await rows(), ['$:{2}', '"list":[200,000]', '"名称":"a.b"']);
    const tree = await workerOf(page, 'tree');
    await tree.evaluate(() => self.close());
    await page.waitForFunction(() => (document.querySelector('#jtInfo')?.textContent ?? '') !== '', null, { timeout: LONG });
    assert.equal(await textOf(page, '#jtInfo'), '树形视图的后台处理意外中止（可能是内存不足），请缩小输入后重试');
    await page.uncheck('#jfmtTreeOn');
    await page.check('#jfmtTreeOn');
    await page.waitForFunction(() => document.querySelectorAll('#jtBox .jt-row').length >= 3, null, { timeout: LONG });
    assert.deepEqual(await rows(), ['$:{2}', '"list":[200,000]', '"名称":"a.b"']);
    assert.equal(await textOf(page, '#jtInfo'), '');
  }));

test('JSON tree of a large document in a worker: counts, paths of awkward names, values and search', () =>
  withPage({}, async (page) => {
    await page.click('[data-id="json"]');
    const deep = { k: [[[[[[[[[[{ 'x y': 'bottom' }]]]]]]]]]] };
    const doc = { 'a.b': { "it's": [1, { '': null, 名称: '值' }] }, list: Array.from({ length: 1203 }, (_, i) => i), deep, 'q"t': '中\n', 7: true };
    // White space inside the document takes it over the size a worker is used for; its tree is the same.
    const text = JSON.stringify(doc).replace('{', `{${' '.repeat(1_100_000)}`);
    await page.evaluate((t) => {
      const data = new DataTransfer();
      data.setData('text/plain', t);
      document.querySelector('#jsonIn')?.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    }, text);
    await page.check('#jfmtTreeOn');
    await page.waitForFunction(() => document.querySelectorAll('#jtBox .jt-row').length >= 6, null, { timeout: LONG });
    await workerOf(page, 'tree');
    const rows = await page.$$eval('#jtBox .jt-row', (list) => list.map((r) => r.textContent));
    assert.deepEqual(rows, ['$:{5}', '"7":true', '"a.b":{1}', '"list":[1,203]', '"deep":{1}', '"q\\"t":"中\\n"']);

    /** @param {string} expected */
    const copied = (expected) =>
      page.waitForFunction(async (want) => (await navigator.clipboard.readText()) === want, expected, { timeout: LONG, polling: 100 });
    /** @type {[string, string, string, string, string][]} */
    const places = [
      ['名称', '"名称":"值"', "$['a.b']['it\\'s'][1].名称", 'data["a.b"]["it\'s"][1].名称', '"值"'],
      ['bottom', '"x y":"bottom"', "$.deep.k[0][0][0][0][0][0][0][0][0][0]['x y']", 'data.deep.k[0][0][0][0][0][0][0][0][0][0]["x y"]', '"bottom"'],
      ['1202', '1202:1202', '$.list[1202]', 'data.list[1202]', '1202'],
      ["it's", '"it\'s":[2]', "$['a.b']['it\\'s']", 'data["a.b"]["it\'s"]', '[1,{"":null,"名称":"值"}]'],
    ];
    for (const [word, row, path, accessor, value] of places) {
      await page.fill('#jtQuery', word);
      await page.press('#jtQuery', 'Enter');
      await page.waitForFunction((want) => document.querySelector('#jtBox .jt-row.sel')?.textContent === want, row, { timeout: LONG });
      await page.click('#jtPath');
      await copied(path);
      await page.click('#jtJs');
      await copied(accessor);
      await page.click('#jtValue');
      await copied(value);
    }
  }));

test('a large text with a lone surrogate reaches the worker unchanged', () =>
  withPage({}, async (page) => {
    await page.click('[data-id="json"]');
    await page.click('[data-tab="min"]');
    const info = await page.evaluate(() => {
      const text = JSON.stringify({ pad: 'x'.repeat(1_200_000) }).slice(0, -1) + ',"odd":"a\ud800b"}';
      const data = new DataTransfer();
      data.setData('text/plain', text);
      document.querySelector('#jsonIn')?.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
      return text.length;
    });
    await page.click('#jminRun');
    await page.waitForSelector('#jminJob[data-state="done"]', { state: 'attached', timeout: LONG });
    assert.equal(await textOf(page, '#jminAlert'), '');
    assert.equal(await textOf(page, '#jminInfo'), `${info.toLocaleString('en-US')} → ${(info + 5).toLocaleString('en-US')} 字符`);
    const end = await page.$eval('#jminOut', (out) => (out.textContent ?? '').slice(-20));
    assert.equal(end, 'x","odd":"a\\ud800b"}', 'the lone surrogate is written escaped, as the engine writes it');
  }));
