// Browser tests of the snippet, clipboard, disk and settings views, in browser preview and against
// a fake desktop host.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, utimesSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { XSS, dir, file, nextToast, searchMarks, textOf, withDeadline, withPage } from './context.mjs';

/** @typedef {import('./context.mjs').Page} Page */

/**
 * @param {Page} page
 * @param {string} id
 */
async function openCard(page, id) {
  await page.click(`#toolsGrid [data-id="${id}"]`);
  await page.waitForSelector('#toolRoot > *');
}

/**
 * Waits until the toast reads text (a newer toast may replace an older one at any time).
 * @param {Page} page
 * @param {string} text
 */
function toast(page, text) {
  return nextToast(page, text);
}

/**
 * A snippet record as the page stores and sends it.
 * @typedef {{ id: number, title: string, sql: string, note: string, tags: string, pinned: boolean,
 *   useCount: number, lastUsed: number | null, created: number, updated: number | null }} Snippet
 */

/**
 * The snippets browser preview keeps in local storage.
 * @param {Page} page
 * @returns {Promise<Snippet[]>}
 */
async function storedSnippets(page) {
  return JSON.parse((await page.evaluate(() => localStorage.getItem('kitbench_snippets'))) ?? 'null');
}

const texts = (/** @type {Page} */ page, /** @type {string} */ selector) =>
  page.$$eval(selector, (els) => els.map((e) => e.textContent));

/**
 * A paste anywhere in the page, as browser preview records it.
 * @param {Page} page
 * @param {string} text
 */
function paste(page, text) {
  return page.evaluate((t) => {
    const data = new DataTransfer();
    data.setData('text/plain', t);
    document.body.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true }));
  }, text);
}

// ---- SQL snippet library ----

test('snippets: a collapsed row shows its first SQL line and tags, escaped and cut to the row', () => {
  const now = Date.now();
  /** @type {(id: number, extra: Partial<Snippet>) => Snippet} */
  const rec = (id, extra) => ({ id, title: `t${id}`, sql: '', note: '', tags: '', pinned: false, useCount: 0, lastUsed: null, created: now - id * 1000, updated: null, ...extra });
  const list = [
    rec(1, { sql: `\n  -- 查询活跃用户 ${XSS}\nSELECT 1`, tags: `巡检, ${XSS}` }),
    rec(2, { sql: `SELECT ${'column_name, '.repeat(300)}\nFROM t` }),
  ];
  return withPage(
    {
      beforeLoad: async (p) => {
        await p.addInitScript((l) => localStorage.setItem('kitbench_snippets', JSON.stringify(l)), list);
      },
    },
    async (page) => {
      await openCard(page, 'snippet');
      const peek = (/** @type {number} */ id) =>
        page.$eval(`.snip-item[data-id="${id}"]`, (row) => {
          const first = /** @type {HTMLElement} */ (row.querySelector('.snip-first'));
          return {
            first: first.textContent,
            tags: [...row.querySelectorAll('.snip-peek-tags span')].map((t) => t.textContent),
            cut: first.scrollWidth > first.clientWidth && getComputedStyle(first).textOverflow === 'ellipsis',
            head: Math.round(row.querySelector('.snip-head')?.getBoundingClientRect().height ?? 0),
          };
        });
      const one = await peek(1);
      assert.deepEqual({ first: one.first, tags: one.tags }, { first: `-- 查询活跃用户 ${XSS}`, tags: ['巡检', XSS] });
      const two = await peek(2);
      assert.equal(two.cut, true, 'a long first line ends in an ellipsis');
      assert.ok(two.head < 80 && two.head === one.head, `collapsed heads are two lines high: ${two.head}, ${one.head}`);
      assert.equal(await page.isVisible('.snip-item[data-id="1"] .snip-peek'), true);

      await page.click('.snip-item[data-id="1"] .snip-head');
      assert.equal(await page.isHidden('.snip-item[data-id="1"] .snip-peek'), true, 'an open row shows the whole SQL instead');
      await page.click('.snip-item[data-id="1"] [data-act="edit"]');
      await page.fill('#snSql', 'UPDATE t SET a = 1');
      await page.fill('#snTags', '发布');
      await page.click('#snSave');
      await toast(page, '已保存修改');
      await page.click('.snip-item[data-id="1"] .snip-head');
      const edited = await peek(1);
      assert.deepEqual({ first: edited.first, tags: edited.tags }, { first: 'UPDATE t SET a = 1', tags: ['发布'] }, 'an edit shows at once');
    },
  );
});

test('snippets: titles match by pinyin, full or initials, and the match is marked, escaped', () => {
  const now = Date.now();
  /** @type {(id: number, title: string) => Snippet} */
  const rec = (id, title) => ({ id, title, sql: 'SELECT 1', note: '', tags: '巡检', pinned: false, useCount: 0, lastUsed: null, created: now - id * 1000, updated: null });
  const list = [rec(1, `索引失效排查 ${XSS}`), rec(2, '慢查询'), rec(3, 'join')];
  return withPage(
    {
      beforeLoad: async (p) => {
        await p.addInitScript((l) => localStorage.setItem('kitbench_snippets', JSON.stringify(l)), list);
      },
    },
    async (page) => {
      await openCard(page, 'snippet');
      const shown = () => searchMarks(page, 'search-snippets', '#snList .snip-item:not([hidden]) .snip-title');
      await page.fill('#snQ', 'suoyin');
      assert.deepEqual(await shown(), [[`索引失效排查 ${XSS}`, '索引']]);
      await page.fill('#snQ', 'sxpc');
      assert.deepEqual(await shown(), [[`索引失效排查 ${XSS}`, '失效排查']]);
      assert.equal(await page.textContent('#snCnt'), '1 条');
      await page.fill('#snQ', 'mcx');
      assert.deepEqual(await shown(), [['慢查询', '慢查询']]);
      await page.fill('#snQ', 'xunjian');
      assert.equal(await page.textContent('#snList'), '当前搜索没有匹配的 Snippet', 'tags are matched as written only');
      await page.fill('#snQ', '');
      const all = await searchMarks(page, 'search-snippets', '#snList .snip-title');
      assert.deepEqual(all.filter(([, mark]) => mark !== null), [], 'no marks without a search');
      assert.equal(await page.$$eval('#snList img', (i) => i.length), 0);
    },
  );
});

test('snippets in preview: empty state, editor checks, tags, copy, pin, search, edit, delete', () =>
  withPage({}, async (page) => {
    await openCard(page, 'snippet');
    assert.equal(
      await page.textContent('#snList'),
      '还没有 Snippet —— 点「新建 Snippet」写一条，或在剪贴板历史 / MyBatis 工具里收藏',
    );
    assert.deepEqual([await page.textContent('#snCnt'), await page.textContent('#snInfo')], ['', '']);
    assert.equal(await page.isHidden('#snForm'), true);

    await page.click('#snNew');
    assert.equal(await page.textContent('#snFormTitle'), '新建 Snippet');
    assert.equal(await page.evaluate(() => document.activeElement?.id), 'snTitle');
    await page.fill('#snTitle', '   ');
    await page.click('#snSave');
    await toast(page, '标题必填');
    await page.fill('#snTitle', `慢查询 ${XSS}`);
    await page.click('#snSave');
    await toast(page, 'SQL 内容必填');
    assert.equal(await page.evaluate(() => document.activeElement?.id), 'snSql');
    await page.fill('#snSql', "SELECT * FROM t WHERE name = 'O''Neil'");
    await page.fill('#snNote', 'note "quoted" \u202Eltr');
    await page.fill('#snTags', '巡检，发布,, 上线 ');
    await page.click('#snSave');
    await toast(page, '已新建 Snippet');
    assert.equal(await page.isHidden('#snForm'), true);
    const stored = await storedSnippets(page);
    assert.equal(stored.length, 1);
    assert.deepEqual(
      { id: stored[0].id, tags: stored[0].tags, title: stored[0].title, updated: stored[0].updated },
      { id: 1, tags: '巡检, 发布, 上线', title: `慢查询 ${XSS}`, updated: null },
    );
    assert.equal(Object.keys(stored[0]).length, 10);
    assert.equal(await page.textContent('.snip-title'), `慢查询 ${XSS}`);
    assert.equal(await page.textContent('.snip-meta'), '0 次 · 刚刚');
    assert.equal(await page.textContent('#snCnt'), '1 条');
    assert.equal(await page.textContent('#snInfo'), '本地已存 1 条 · 累计复制 0 次');

    await page.click('.snip-head');
    assert.deepEqual(await texts(page, '.snip-tags span'), ['巡检', '发布', '上线']);
    assert.equal(await page.textContent('.snip-note'), 'note "quoted" \u202Eltr');
    assert.equal(await page.$$eval('.snip-body pre .tok-str', (s) => s.length), 2);
    await page.click('[data-act="copy"]');
    await toast(page, '已复制到剪贴板');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), "SELECT * FROM t WHERE name = 'O''Neil'");
    assert.equal(await page.textContent('.snip-meta'), '1 次 · 刚刚');
    assert.equal(await page.$eval('.snip-item', (r) => r.classList.contains('open')), true, 'stays open');

    // A second, older snippet; pinning it moves it to the top with a star.
    await page.click('#snNew');
    await page.fill('#snTitle', 'second');
    await page.fill('#snSql', 'select version()');
    await page.click('#snSave');
    const list = await storedSnippets(page);
    const second = list.find((s) => s.id === 2);
    assert.ok(second, 'the second snippet is stored');
    second.created = 1000; // long ago
    await page.evaluate((l) => localStorage.setItem('kitbench_snippets', JSON.stringify(l)), list);
    await page.keyboard.press('Escape');
    await page.reload();
    await openCard(page, 'snippet');
    assert.deepEqual(await page.$$eval('.snip-item:not([hidden])', (r) => r.map((e) => e.dataset.id)), ['1', '2']);
    await page.click('.snip-item[data-id="2"] .snip-head');
    await page.click('.snip-item[data-id="2"] [data-act="pin"]');
    await page.waitForSelector('.snip-item[data-id="2"].pinned');
    assert.deepEqual(await page.$$eval('.snip-item:not([hidden])', (r) => r.map((e) => e.dataset.id)), ['2', '1']);
    assert.equal(await page.textContent('.snip-item[data-id="2"] .snip-pin'), '★');
    assert.equal(await page.textContent('.snip-item[data-id="2"] [data-act="pin"]'), '取消置顶');

    await page.fill('#snQ', '  Select  ');
    assert.equal(await page.textContent('#snCnt'), '2 条');
    await page.fill('#snQ', 'VERSION');
    assert.deepEqual(await page.$$eval('.snip-item:not([hidden])', (r) => r.map((e) => e.dataset.id)), ['2']);
    await page.fill('#snQ', 'nothing like this');
    assert.equal(await page.textContent('#snList'), '当前搜索没有匹配的 Snippet');
    assert.equal(await page.textContent('#snCnt'), '');
    await page.fill('#snQ', '');

    await page.click('.snip-item[data-id="1"] .snip-head');
    await page.click('.snip-item[data-id="1"] [data-act="edit"]');
    assert.equal(await page.textContent('#snFormTitle'), '编辑 Snippet');
    assert.equal(await page.inputValue('#snTags'), '巡检, 发布, 上线');
    await page.fill('#snTitle', 'renamed');
    await page.click('#snSave');
    await toast(page, '已保存修改');
    assert.equal(await page.textContent('.snip-item[data-id="1"] .snip-title'), 'renamed');

    const beforeDelete = await storedSnippets(page);
    await page.click('.snip-item[data-id="1"] [data-act="del"]');
    await toast(page, '已删除');
    const ids = (await storedSnippets(page)).map((s) => s.id);
    assert.deepEqual(ids, [2]);
    // The toast offers to undo the delete: the snippet comes back as it was.
    await page.click('#toast .toast-action');
    await toast(page, '已恢复');
    assert.deepEqual(
      (await storedSnippets(page)).sort((a, b) => a.id - b.id),
      [...beforeDelete].sort((a, b) => a.id - b.id),
    );
    assert.equal(await page.textContent('.snip-item[data-id="1"] .snip-title'), 'renamed');
    await page.click('.snip-item[data-id="1"] .snip-head');
    await page.click('.snip-item[data-id="1"] [data-act="del"]');
    await toast(page, '已删除');
    assert.equal(await page.isVisible('#toast .toast-action'), true);
    assert.equal(await page.$$eval('img', (i) => i.length), 0);
  }));

test('snippets in preview: ids continue above the largest stored one and are reused after a delete', () =>
  withPage({}, async (page) => {
    await page.evaluate(() => {
      const rec = (/** @type {number} */ id) => ({ id, title: `t${id}`, sql: 'x', note: '', tags: '', pinned: false, useCount: 0, lastUsed: null, created: id, updated: null });
      localStorage.setItem('kitbench_snippets', JSON.stringify([rec(1), rec(2), rec(5)]));
    });
    await page.reload();
    await openCard(page, 'snippet');
    const create = async () => {
      await page.click('#snNew');
      await page.fill('#snTitle', 'n');
      await page.fill('#snSql', 'SELECT 1');
      await page.click('#snSave');
      await toast(page, '已新建 Snippet');
      return (await storedSnippets(page))[0].id;
    };
    assert.equal(await create(), 6);
    await page.click('.snip-item[data-id="6"] .snip-head');
    await page.click('.snip-item[data-id="6"] [data-act="del"]');
    await toast(page, '已删除');
    assert.equal(await create(), 6);

    await page.evaluate(() => localStorage.setItem('kitbench_snippets', '{broken'));
    await page.reload();
    await openCard(page, 'snippet');
    assert.match(await textOf(page, '#snList'), /^还没有 Snippet/);
  }));

// The page's clock is held at NOW where relative times are read, so "5 分钟前" cannot turn into
// "6 分钟前" on a slow run.
const NOW = Date.UTC(2026, 2, 15, 8, 0, 0);
const SNIPPETS = [
  { id: 7, title: 'pinned one', sql: 'SELECT 7', note: '', tags: '', pinned: true, useCount: 2, lastUsed: 1000, created: 500, updated: null },
  { id: 3, title: 'plain', sql: 'SELECT 3', note: '', tags: '', pinned: false, useCount: 0, lastUsed: null, created: NOW - 300_000, updated: null },
];

test('snippets on the desktop: commands with whole records; failures keep the cache', () =>
  withPage(
    {
      host: {
        answers: {
          list_snippets: SNIPPETS,
          save_snippet: { reject: 'database is locked' },
          delete_snippet: { reject: 'database is locked' },
          snippet_used: { reject: 'gone' },
        },
      },
      beforeLoad: (page) => page.clock.setFixedTime(NOW),
    },
    async (page) => {
      await openCard(page, 'snippet');
      assert.deepEqual(await page.$$eval('.snip-item:not([hidden])', (r) => r.map((e) => e.dataset.id)), ['7', '3']);
      assert.equal(await page.textContent('.snip-item[data-id="3"] .snip-meta'), '0 次 · 5 分钟前');
      assert.equal(await page.textContent('#snInfo'), '本地已存 2 条 · 累计复制 2 次');

      await page.click('.snip-item[data-id="3"] .snip-head');
      await page.click('.snip-item[data-id="3"] [data-act="pin"]');
      await toast(page, '保存失败，请重试');
      assert.equal(await page.$eval('.snip-item[data-id="3"]', (r) => r.classList.contains('pinned')), false);

      await page.click('.snip-item[data-id="3"] [data-act="del"]');
      await page.waitForFunction(() => window.__hostCalls.some(([op]) => op === 'delete_snippet'));
      assert.equal(await page.$$eval('.snip-item', (r) => r.length), 2, 'a failed delete keeps the row');

      await page.click('.snip-item[data-id="3"] [data-act="copy"]');
      assert.equal(await page.textContent('.snip-item[data-id="3"] .snip-meta'), '1 次 · 刚刚', 'count kept');

      await page.click('#snNew');
      await page.fill('#snTitle', 't');
      await page.fill('#snSql', 's');
      await page.click('#snSave');
      await toast(page, '保存失败，请重试');
      assert.equal(await page.isVisible('#snForm'), true, 'the editor keeps its text');
      const calls = await page.evaluate(() => window.__hostCalls.filter(([op]) => op.includes('snippet')));
      const save = calls.find(([op, args]) => op === 'save_snippet' && args.snippet.id === 0);
      assert.ok(save, 'the new snippet was sent to save_snippet');
      assert.deepEqual(save[1].snippet, {
        id: 0, title: 't', sql: 's', note: '', tags: '', pinned: false, useCount: 0, lastUsed: null, created: 0, updated: null,
      });
      assert.deepEqual(calls.find(([op]) => op === 'delete_snippet'), ['delete_snippet', { id: 3 }]);
      assert.deepEqual(calls.find(([op]) => op === 'snippet_used'), ['snippet_used', { id: 3 }]);
    },
  ));

/**
 * Starts counting which snippet rows the page changes: every change inside #snList is put down to
 * the row it happened in (a row added, removed or moved counts as that row).
 * @param {Page} page
 */
function watchRows(page) {
  return page.evaluate(() => {
    const list = /** @type {HTMLElement} */ (document.getElementById('snList'));
    /** @type {Set<string>} */
    const touched = new Set();
    /** @param {MutationRecord[]} records */
    const note = (records) => {
      for (const r of records) {
        if (r.target === list) {
          for (const n of [...r.addedNodes, ...r.removedNodes]) touched.add(n instanceof HTMLElement ? n.dataset.id ?? '?' : '?');
          continue;
        }
        const el = r.target instanceof Element ? r.target : r.target.parentElement;
        touched.add(el?.closest('.snip-item')?.getAttribute('data-id') ?? '?');
      }
    };
    const observer = new MutationObserver(note);
    observer.observe(list, { subtree: true, childList: true, characterData: true, attributes: true });
    window.__rowsTouched = () => {
      note(observer.takeRecords());
      observer.disconnect();
      return [...touched].sort();
    };
  });
}

/**
 * The ids of the snippet rows in the list, and the order the stored records should show in:
 * pinned first, then by last use (creation when never used), newest first, ties in stored order.
 * @param {Page} page
 */
async function rowOrder(page) {
  const shown = await page.$$eval('#snList .snip-item', (rows) => rows.map((r) => Number(r.dataset.id)));
  const key = (/** @type {Snippet} */ s) => s.lastUsed ?? s.created;
  const expected = [...(await storedSnippets(page))]
    .sort((a, b) => Number(b.pinned) - Number(a.pinned) || key(b) - key(a))
    .map((s) => s.id);
  return { shown, expected };
}

test('snippets: a copy, a pin or a delete among 400 changes only its own row and keeps the order', () =>
  withPage(
    {
      beforeLoad: async (page) => {
        await page.clock.setFixedTime(NOW);
        await page.addInitScript(
          ({ count, now }) => {
            const list = Array.from({ length: count }, (_, i) => ({
              id: i + 1, title: `s${i + 1}`, sql: `SELECT ${i + 1}`, note: '', tags: '', pinned: i % 10 === 0, useCount: i % 3,
              lastUsed: i % 4 ? now - (i + 1) * 60_000 : null, created: now - (i + 1) * 120_000, updated: null,
            }));
            localStorage.setItem('kitbench_snippets', JSON.stringify(list));
          },
          { count: 400, now: NOW },
        );
      },
    },
    async (page) => {
      await openCard(page, 'snippet');
      for (const id of [202, 250, 300]) await page.click(`.snip-item[data-id="${id}"] .snip-head`);
      const before = await rowOrder(page);
      assert.deepEqual(before.shown, before.expected);

      await watchRows(page);
      await page.click('.snip-item[data-id="202"] [data-act="copy"]');
      await toast(page, '已复制到剪贴板');
      assert.equal(await page.textContent('.snip-item[data-id="202"] .snip-meta'), '1 次 · 刚刚');
      assert.deepEqual(await page.evaluate(() => window.__rowsTouched?.()), ['202'], 'a copy redraws its own row only');
      const copied = await rowOrder(page);
      assert.deepEqual(copied.shown, copied.expected);
      assert.equal(copied.shown.indexOf(202), 40, 'first after the 40 pinned rows');

      await watchRows(page);
      await page.click('.snip-item[data-id="250"] [data-act="pin"]');
      await page.waitForSelector('.snip-item[data-id="250"].pinned');
      assert.deepEqual(await page.evaluate(() => window.__rowsTouched?.()), ['250'], 'a pin redraws its own row only');
      assert.equal(await page.textContent('.snip-item[data-id="250"] [data-act="pin"]'), '取消置顶');
      const pinned = await rowOrder(page);
      assert.deepEqual(pinned.shown, pinned.expected);

      await watchRows(page);
      await page.click('.snip-item[data-id="300"] [data-act="del"]');
      await toast(page, '已删除');
      assert.deepEqual(await page.evaluate(() => window.__rowsTouched?.()), ['300'], 'a delete removes its own row only');
      const deleted = await rowOrder(page);
      assert.deepEqual(deleted.shown, deleted.expected);
      assert.equal(deleted.shown.length, 399);
      const uses = (await storedSnippets(page)).reduce((n, r) => n + r.useCount, 0);
      assert.equal(await page.textContent('#snInfo'), `本地已存 399 条 · 累计复制 ${uses} 次`);
    },
  ));

const BLOCK = "SELECT o.id, 'it''s' AS q FROM orders o WHERE o.n = 42;\n";
const HUGE_SQL = BLOCK.repeat(Math.ceil(3_000_000 / BLOCK.length));
const HUGE = { id: 9, title: 'huge', sql: HUGE_SQL, note: '', tags: '', pinned: false, useCount: 0, lastUsed: null, created: NOW, updated: null };

test('snippets: a 3 MB snippet opens with one highlighted piece, more as it is scrolled to; copy and edit take it all', () =>
  withPage(
    {
      host: { answers: { list_snippets: [HUGE] } },
      // Notes the length of what the page hands to the clipboard, read back below.
      beforeLoad: async (page) => {
        await page.addInitScript(() => {
          const write = navigator.clipboard.writeText.bind(navigator.clipboard);
          navigator.clipboard.writeText = (text) => {
            document.documentElement.dataset.copiedLength = String(text.length);
            return write(text);
          };
        });
      },
    },
    async (page) => {
      await openCard(page, 'snippet');
      await page.click('.snip-item[data-id="9"] .snip-head');
      const shownLength = () => page.$eval('.snip-item[data-id="9"] pre', (pre) => pre.textContent?.length ?? 0);
      const first = await shownLength();
      assert.ok(first >= 16_384 && first < 16_384 + BLOCK.length, `the opened row shows ${first} characters of ${HUGE_SQL.length}`);
      assert.equal(await page.$eval('.snip-item[data-id="9"] pre', (pre) => pre.textContent), HUGE_SQL.slice(0, first));
      assert.ok((await page.$$eval('.snip-item[data-id="9"] pre .tok-kw', (k) => k.length)) > 100, 'the piece is highlighted');

      await page.$eval('.snip-more', (more) => more.scrollIntoView({ block: 'end' }));
      await page.waitForFunction((n) => (document.querySelector('.snip-item[data-id="9"] pre')?.textContent?.length ?? 0) > n, first);
      const second = await shownLength();
      assert.ok(second < 2 * first + BLOCK.length, `after one scroll to its end the row shows ${second} characters`);
      assert.equal(await page.$eval('.snip-item[data-id="9"] pre', (pre) => pre.textContent), HUGE_SQL.slice(0, second));

      await page.$eval('.snip-item[data-id="9"] pre', (pre) => pre.setAttribute('data-probe', ''));
      await page.click('.snip-item[data-id="9"] [data-act="copy"]');
      await toast(page, '已复制到剪贴板');
      assert.equal(await page.getAttribute('html', 'data-copied-length'), String(HUGE_SQL.length), 'the whole text was copied');
      assert.equal(await page.$$eval('.snip-item[data-id="9"] pre[data-probe]', (p) => p.length), 1, 'a copy keeps the SQL shown');
      assert.ok((await shownLength()) >= second);
      await page.click('.snip-item[data-id="9"] [data-act="edit"]');
      assert.equal(await page.$eval('#snSql', (t) => /** @type {HTMLTextAreaElement} */ (t).value.length), HUGE_SQL.length);
    },
  ));

// ---- Clipboard history ----

test('clipboard in preview: pastes recorded and classified, filters, pin, delete, clear, hand-over', () =>
  withPage({}, async (page) => {
    await openCard(page, 'clip');
    assert.equal(
      await page.textContent('#cpList'),
      '暂无记录 —— 复制任何内容都会自动收录（全局监听）或点上方「捕获当前剪贴板」',
    );
    for (const t of ['https://example.com', ' {"a": 1} ', `hello ${XSS}`, 'hello again', 'hello again', 'select 1', 'at Foo.bar(Foo.x:12)']) {
      await paste(page, t);
    }
    assert.deepEqual(await texts(page, '.clip-badge'), ['堆栈', 'SQL', '文本', '文本', 'JSON', 'URL']);
    assert.equal(await page.textContent('#cpInfo'), '共 6 条');
    assert.equal(await page.textContent('.clip-item:nth-child(4) .clip-preview'), `hello ${XSS}`);

    await page.click('#cpTabs [data-filter="text"]');
    assert.deepEqual(await texts(page, '.clip-badge'), ['文本', '文本', 'URL']);
    assert.equal(await page.textContent('#cpInfo'), '共 6 条 · 筛出 3 条');
    assert.deepEqual(await texts(page, '#cpTabs .on'), ['文本']);
    await page.click('#cpTabs [data-filter="json"]');
    assert.deepEqual(await texts(page, '.clip-preview'), [' {"a": 1} ']);
    await page.click('#cpTabs [data-filter="all"]');

    // Pin the oldest, then the JSON one: pinned lead, the newer entry first.
    await page.locator('.clip-item', { hasText: 'https://example.com' }).locator('[data-act="pin"]').click();
    assert.deepEqual((await texts(page, '.clip-badge'))[0], 'URL');
    await page.locator('.clip-item', { hasText: '{"a": 1}' }).locator('[data-act="pin"]').click();
    assert.deepEqual((await texts(page, '.clip-badge')).slice(0, 2), ['JSON', 'URL']);
    assert.deepEqual(await texts(page, '.clip-pin-tag'), ['置顶', '置顶']);
    assert.equal(await page.textContent('.clip-item:first-child [data-act="pin"]'), '取消置顶');

    await page.click('.clip-item:first-child .clip-head');
    assert.equal(await page.$eval('.clip-item:first-child', (i) => i.classList.contains('open')), true);
    assert.equal(await page.textContent('.clip-item:first-child .clip-body pre'), ' {"a": 1} ');
    await page.click('.clip-item:first-child [data-act="copy"]');
    await toast(page, '已复制到剪贴板');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), ' {"a": 1} ');

    await page.click('.clip-item:last-child [data-act="del"]');
    assert.equal(await page.textContent('#cpInfo'), '共 5 条');

    // "存为 Snippet" opens the snippet editor with the whole text and an empty title.
    const sqlItem = page.locator('.clip-item', { hasText: 'select 1' });
    await sqlItem.locator('[data-act="snip"]').click();
    assert.equal(await page.textContent('.tool-header h2'), 'SQL Snippet 库');
    assert.equal(await page.isVisible('#snForm'), true);
    assert.equal(await page.textContent('#snFormTitle'), '新建 Snippet');
    assert.deepEqual([await page.inputValue('#snTitle'), await page.inputValue('#snSql')], ['', 'select 1']);
    await page.waitForFunction(() => document.activeElement?.id === 'snTitle');

    await page.keyboard.press('Escape');
    await openCard(page, 'clip');
    await page.click('#cpClearAll');
    await toast(page, '已清空');
    assert.equal(await page.textContent('#cpInfo'), '');
    // Undone within its time, the history comes back; cleared again, it stays empty.
    await page.click('#toast .toast-action');
    await toast(page, '已恢复');
    assert.equal(await page.textContent('#cpInfo'), '共 5 条');
    await page.click('#cpClearAll');
    await toast(page, '已清空');
    assert.equal(await page.textContent('#cpInfo'), '');
    await paste(page, 'after clearing');
    assert.equal(await page.getAttribute('.clip-item', 'data-id'), '7', 'ids continue after clearing');
  }));

test('clipboard: 200 entries at most, long previews, a 50 MB text kept whole but shown in part', () =>
  withPage({}, async (page) => {
    await openCard(page, 'clip');
    await page.evaluate(() => {
      for (let i = 1; i <= 201; i++) {
        const data = new DataTransfer();
        data.setData('text/plain', i === 1 ? 'first' : `entry ${i}`);
        document.body.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true }));
      }
    });
    assert.equal(await page.textContent('#cpInfo'), '共 200 条');
    assert.equal(await page.$$eval('.clip-item', (items) => items.some((i) => i.textContent.includes('first'))), false);

    await paste(page, `${'x'.repeat(250)}\n\n   ${'y'.repeat(245)}`);
    const preview = await page.textContent('.clip-item:first-child .clip-preview');
    assert.equal(preview, 'x'.repeat(160));
    assert.equal(await page.textContent('.clip-item:first-child .meta'), '500 字符');

    // What keeps the page responsive is how much of the text reaches the document: a preview and
    // a 100,000-character body, never the 50 MB themselves. (Its speed is a figure of
    // bench/page-data.)
    const markup = await withDeadline(
      page.evaluate(() => {
        const data = new DataTransfer();
        data.setData('text/plain', `{"k": "${'v'.repeat(50 * 1024 * 1024)}`);
        document.body.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true }));
        /** @type {HTMLElement} */ (document.querySelector('.clip-item .clip-head')).click();
        return document.body.innerHTML.length;
      }),
      120_000,
      'the page did not record and open a 50 MB paste',
    );
    assert.ok(markup < 1_000_000, `the document holds ${markup} characters of markup after a 50 MB paste`);
    assert.equal(await page.textContent('.clip-item:first-child .clip-badge'), '文本');
    assert.equal(await page.$eval('.clip-item:first-child pre', (p) => p.textContent.length), 100_000);
    assert.match(await textOf(page, '.clip-item:first-child .clip-more'), /共 52,428,807 字符/);
    assert.equal(await page.textContent('.clip-item:first-child .meta'), '52,428,807 字符', 'the entry keeps the whole text');
  }));

test('clipboard capture button: captured, blank, refused and unsupported', () =>
  withPage({}, async (page) => {
    await openCard(page, 'clip');
    await page.evaluate(() => navigator.clipboard.writeText('from the button'));
    await page.click('#cpCap');
    await toast(page, '已捕获剪贴板内容');
    assert.deepEqual(await texts(page, '.clip-preview'), ['from the button']);
    await page.click('#cpCap'); // the same text again: nothing added, the toast all the same
    await toast(page, '已捕获剪贴板内容');
    assert.equal(await page.textContent('#cpInfo'), '共 1 条');

    await page.evaluate(() => navigator.clipboard.writeText('  \n'));
    await page.click('#cpCap');
    await toast(page, '剪贴板为空');
    await page.evaluate(() => {
      navigator.clipboard.readText = () => Promise.reject(new DOMException('no', 'NotAllowedError'));
    });
    await page.click('#cpCap');
    await toast(page, '读取剪贴板被拒绝，可等待全局监听自动收录');
    await page.evaluate(() => Object.defineProperty(navigator, 'clipboard', { value: undefined }));
    await page.click('#cpCap');
    await toast(page, '当前环境不支持读取剪贴板');
    assert.equal(await page.textContent('#cpInfo'), '共 1 条');
  }));

test('clipboard capture on the desktop reads through the host watcher, never the web view', async () => {
  const cases = [
    { answer: { kind: 'text', text: 'from the watcher' }, toastText: '已捕获剪贴板内容', shown: ['from the watcher'] },
    { answer: { kind: 'secret' }, toastText: '剪贴板内容被标记为机密，未收录', shown: [] },
    { answer: { kind: 'none' }, toastText: '剪贴板为空', shown: [] },
    { answer: { kind: 'unread' }, toastText: '剪贴板监听尚未就绪，请稍后再试', shown: [] },
    { answer: { reject: 'no watcher' }, toastText: '剪贴板监听尚未就绪，请稍后再试', shown: [] },
  ];
  for (const { answer, toastText, shown } of cases) {
    await withPage({ host: { answers: { 'clipboard.current': answer } } }, async (page) => {
      await openCard(page, 'clip');
      await page.evaluate(() => {
        window.__pageClipboardReads = 0;
        navigator.clipboard.readText = () => {
          window.__pageClipboardReads = (window.__pageClipboardReads ?? 0) + 1;
          return Promise.resolve('hunter2 from the web view');
        };
      });
      await page.click('#cpCap');
      await toast(page, toastText);
      assert.deepEqual(await texts(page, '.clip-preview'), shown, JSON.stringify(answer));
      assert.equal(await page.evaluate(() => window.__pageClipboardReads), 0, 'the web view clipboard is never read');
    });
  }
});

test('clipboard on the desktop: the back end event feeds the history, also behind the home view', () =>
  withPage({ host: { answers: {} } }, async (page) => {
    const emit = (/** @type {string} */ t) => page.evaluate((x) => window.__hostListeners['clipboard-change'].forEach((h) => h(x)), t);
    await emit('before the view opened');
    await openCard(page, 'clip');
    assert.deepEqual(await texts(page, '.clip-preview'), ['before the view opened']);
    await paste(page, 'a desktop page ignores pastes');
    await emit('java.lang.IllegalStateException');
    await emit('   ');
    assert.deepEqual(await texts(page, '.clip-badge'), ['堆栈', '文本']);
    await page.click('#backBtn');
    await emit('SELECT 2');
    assert.deepEqual((await texts(page, '.clip-badge'))[0], 'SQL');
  }));

// ---- Disk space analysis ----

const TREE = dir('/data', [
  dir('big', [file('a.bin', 600, Date.UTC(2025, 2, 7, 12)), dir('deep', [file('b.bin', 200)]), dir('void', [])]),
  file(XSS, 1),
  file('zero', 0),
  dir('empties', [dir('e1', []), dir('e2', [])]),
]);

test('disk on the desktop: rows, bars, crumbs, summary, largest files, progress and failure', () =>
  withPage({ host: { answers: { 'dialog.pickFolder': '/data', scan_directory: TREE } } }, async (page) => {
    await openCard(page, 'disk');
    assert.equal(await page.textContent('#duRows'), '选择一个真实目录开始扫描原生端递归遍历，大目录扫描中进度实时显示');
    assert.equal(await page.textContent('#duTop'), '扫描后显示');
    assert.equal(await page.isHidden('#duUp'), true);
    await page.evaluate(() => window.__hostListeners['scan-progress'].forEach((h) => h(12345)));
    assert.equal(await page.textContent('#duInfo'), '扫描中… 已处理 12,345 个文件');

    await page.click('#duPick');
    await toast(page, '扫描完成：801 B · 4 个文件');
    const calls = await page.evaluate(() => window.__hostCalls.map(([op, a]) => [op, a]));
    assert.deepEqual(calls.find(([op]) => op === 'scan_directory'), ['scan_directory', { path: '/data', oneFileSystem: false }]);
    assert.equal(await page.textContent('#duInfo'), '/data · 总计 801 B · 4 个文件 · 6 个目录');
    assert.deepEqual(await texts(page, '#duCrumbs > *'), ['/data']);
    const rows = await page.$$eval('#duRows .du-row', (rs) =>
      rs.map((r) => [r.dataset.name, r.querySelector('.du-count')?.textContent, r.querySelector('.du-bar')?.getAttribute('style')]),
    );
    assert.deepEqual(rows, [
      ['big', '2 个文件', 'width:100.0%'],
      [XSS, '—', 'width:1.5%'],
      ['zero', '—', 'width:0.0%'],
      ['empties', '0 个文件', 'width:0.0%'],
    ]);
    assert.equal(await page.textContent('#duTopTitle'), '最大的 10 个文件 · /data');
    assert.deepEqual(await texts(page, '#duTop .du-top-path'), ['big/a.bin', 'big/deep/b.bin', XSS, 'zero']);
    assert.deepEqual(await texts(page, '#duTop .du-top-pct'), ['74.9%', '25.0%', '0.1%', '0.0%']);

    await page.click('#duRows .du-row.is-file >> nth=0');
    await toast(page, `${XSS} · 1 B`);
    await page.click('#duRows [data-name="big"]');
    assert.deepEqual(await texts(page, '#duCrumbs > *'), ['/data', '›', 'big']);
    assert.equal(await page.$eval('#duCrumbs .cur', (c) => c.textContent), 'big');
    assert.equal(await page.isVisible('#duUp'), true);
    assert.equal(await page.textContent('#duRows .du-row.is-file .du-count'), '2025-03-07');
    assert.deepEqual(await texts(page, '#duTop .du-top-pct'), ['75.0%', '25.0%']);
    await page.click('#duRows [data-name="void"]');
    assert.equal(await page.textContent('#duRows'), '空目录');
    assert.equal(await page.textContent('#duTop'), '无文件');
    await page.click('#duCrumbs .crumb[data-index="0"]');
    assert.deepEqual(await texts(page, '#duCrumbs > *'), ['/data', '›', 'big']);
    await page.click('#duTop .du-top-row >> nth=0');
    await toast(page, '已复制到剪贴板');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), '/data/big/a.bin', 'the full path');
    await page.click('#duUp');
    assert.equal(await page.isHidden('#duUp'), true);
    await page.click('#duRows [data-name="big"]');
    await page.click('#duCrumbs .crumb[data-index="-1"]');
    assert.deepEqual(await texts(page, '#duCrumbs > *'), ['/data']);
    assert.equal(await page.$$eval('img', (i) => i.length), 0);
  }));

test('disk on the desktop: file and folder counts read 1,234 under a locale that groups otherwise', () => {
  const wide = dir('/wide', Array.from({ length: 1234 }, (_, i) => dir(`d${i}`, [file('f', 1)])));
  return withPage(
    { locale: 'de-DE', host: { answers: { 'dialog.pickFolder': '/wide', scan_directory: wide } } },
    async (page) => {
      assert.equal(await page.evaluate(() => (1234).toLocaleString()), '1.234', 'the browser groups with points');
      await openCard(page, 'disk');
      await page.evaluate(() => window.__hostListeners['scan-progress'].forEach((h) => h(300000)));
      assert.equal(await page.textContent('#duInfo'), '扫描中… 已处理 300,000 个文件');
      await page.click('#duPick');
      await toast(page, '扫描完成：1.2 KiB · 1,234 个文件');
      assert.equal(await page.textContent('#duInfo'), '/wide · 总计 1.2 KiB · 1,234 个文件 · 1,234 个目录');
    },
  );
});

test('disk on the desktop: a failed scan clears the info line and keeps the last tree; cancel does nothing', () =>
  withPage(
    { host: { answers: { 'dialog.pickFolder': '/nope', scan_directory: { reject: '不是有效目录：/nope' } } } },
    async (page) => {
      await openCard(page, 'disk');
      await page.click('#duPick');
      await toast(page, '扫描失败：不是有效目录：/nope');
      assert.equal(await page.textContent('#duInfo'), '');
      assert.equal(await page.isHidden('#duCrumbs'), true);
    },
  ));

test('disk on the desktop: a largest-file row copies its full path exactly, carriage return included', () =>
  withPage(
    { host: { answers: { 'dialog.pickFolder': '/d', scan_directory: dir('/d', [dir('s', [file('a\rb.log', 7)])]) } } },
    async (page) => {
      await openCard(page, 'disk');
      await page.click('#duPick');
      await toast(page, '扫描完成：7 B · 1 个文件');
      await page.click('#duTop .du-top-row');
      await toast(page, '已复制到剪贴板');
      assert.equal(await page.evaluate(() => navigator.clipboard.readText()), '/d/s/a\rb.log');
    },
  ));

test('disk in preview: a chosen folder becomes the tree, named after the folder', async () => {
  const base = mkdtempSync(join(tmpdir(), 'kb-disk-'));
  const proj = join(base, 'proj');
  try {
    mkdirSync(join(proj, 'src', 'deep'), { recursive: true });
    writeFileSync(join(proj, 'src', 'a.ts'), 'a'.repeat(300));
    writeFileSync(join(proj, 'src', 'deep', 'b.ts'), 'b'.repeat(100));
    writeFileSync(join(proj, 'readme.md'), 'r'.repeat(24));
    utimesSync(join(proj, 'readme.md'), new Date(2024, 0, 2, 12), new Date(2024, 0, 2, 12));
    await withPage({}, async (page) => {
      await openCard(page, 'disk');
      assert.equal(await page.textContent('#duRows'), '选择一个真实目录开始扫描');
      const chooser = page.waitForEvent('filechooser');
      await page.click('#duPick');
      await (await chooser).setFiles(proj);
      await toast(page, '扫描完成：424 B · 3 个文件');
      assert.equal(await page.textContent('#duInfo'), 'proj · 总计 424 B · 3 个文件 · 2 个目录');
      assert.deepEqual(await texts(page, '#duCrumbs > *'), ['proj']);
      const rows = await page.$$eval('#duRows .du-row', (rs) => rs.map((r) => [r.dataset.name, r.querySelector('.du-count')?.textContent]));
      assert.deepEqual(rows, [
        ['src', '2 个文件'],
        ['readme.md', '2024-01-02'],
      ]);
      assert.deepEqual(await texts(page, '#duTop .du-top-path'), ['src/a.ts', 'src/deep/b.ts', 'readme.md']);
    });
  } finally {
    rmSync(base, { recursive: true, force: true });
  }
});

// ---- Settings ----

test('settings in preview: unavailable fields, capture rules, and no saving', () =>
  withPage({}, async (page) => {
    await page.click('#settingsBtn');
    await page.waitForSelector('#stSc');
    assert.deepEqual(await texts(page, '#stSc, #stDb, #stDbSize, #stCfg'), ['浏览器预览不可用', '浏览器预览不可用', '—', '—']);
    await page.click('#stScEdit');
    assert.equal(await page.isHidden('#stScRow'), true);
    assert.equal(await page.evaluate(() => document.activeElement?.id), 'stCapBox');
    assert.equal(await page.textContent('#stCapBox'), '按下新的快捷键组合…（Enter 确认，Esc 取消）');
    await page.keyboard.press('Enter'); // nothing captured yet: nothing happens
    assert.equal(await page.isVisible('#stScCap'), true);

    await page.keyboard.down('Alt');
    await page.keyboard.down('Shift');
    assert.equal(await page.textContent('#stCapBox'), 'Alt + Shift');
    await page.keyboard.press('K');
    await page.keyboard.up('Shift');
    await page.keyboard.up('Alt');
    assert.equal(await page.textContent('#stCapBox'), 'Alt + Shift + K');
    await page.$eval('#stCapBox', (box) => box.dispatchEvent(new KeyboardEvent('keydown', { key: 'F13', bubbles: true })));
    for (const key of ['Tab', 'Backspace', 'Comma']) await page.keyboard.press(key);
    assert.equal(await page.textContent('#stCapBox'), 'Alt + Shift + K', 'ignored keys keep the candidate');
    assert.equal(await page.evaluate(() => document.activeElement?.id), 'stCapBox', 'Tab stays in the box');
    await page.keyboard.press('Control+ArrowUp');
    assert.equal(await page.textContent('#stCapBox'), 'Ctrl + UP');
    assert.equal(await page.isEnabled('#stScSave'), true);
    await page.keyboard.press('Enter');
    await toast(page, '浏览器预览无此功能');
    assert.equal(await page.isVisible('#stScCap'), true);
    assert.equal(await page.textContent('#stSc'), '浏览器预览不可用');

    await page.keyboard.press('Escape');
    assert.equal(await page.isHidden('#stScCap'), true);
    assert.equal(await page.textContent('.tool-header h2'), '应用设置', 'Escape in the box stays in the view');
    for (const id of ['stOpenDir', 'stMigrate']) {
      await page.evaluate(() => (/** @type {HTMLElement} */ (document.getElementById('toast')).textContent = ''));
      await page.click(`#${id}`);
      await toast(page, '浏览器预览无此功能');
    }
  }));

const SETTINGS = { shortcut: 'alt+shift+space', dbPath: '/home/u/.config/com.kitbench.app/kitbench.db', dbSize: 24576, configPath: '/home/u/.config/com.kitbench.app/settings.json', toolOrder: [] };

test('settings on the desktop: fields, saving a shortcut, reveal and moving the database', () =>
  withPage(
    { host: { answers: { get_settings: SETTINGS, 'dialog.pickFolder': '/mnt/new', migrate_db: '/mnt/new/kitbench.db', list_snippets: SNIPPETS } } },
    async (page) => {
      await page.click('#settingsBtn');
      await page.waitForFunction(() => document.getElementById('stDb')?.textContent.endsWith('kitbench.db'));
      assert.deepEqual(await texts(page, '#stSc, #stDb, #stDbSize, #stCfg'), [
        'Alt + Shift + Space', SETTINGS.dbPath, '24.0 KiB', SETTINGS.configPath,
      ]);
      await page.click('#stScEdit');
      await page.keyboard.press('Control+Alt+K');
      await page.click('#stScSave');
      await toast(page, '快捷键已更新：Ctrl + Alt + K');
      assert.equal(await page.textContent('#stSc'), 'Ctrl + Alt + K');
      assert.equal(await page.isHidden('#stScCap'), true);

      await page.click('#stOpenDir');
      await page.click('#stMigrate');
      await toast(page, '存储位置已切换，立即生效');
      await page.waitForFunction(() => window.__hostCalls.filter(([op]) => op === 'get_settings').length >= 3);
      const ops = await page.evaluate(() => window.__hostCalls.filter(([op]) => !op.startsWith('window.')));
      const after = (/** @type {string} */ op) => ops.findIndex(([o]) => o === op);
      assert.deepEqual(ops.find(([o]) => o === 'set_shortcut'), ['set_shortcut', { shortcut: 'ctrl+alt+k' }]);
      assert.deepEqual(ops.find(([o]) => o === 'opener.reveal'), ['opener.reveal', { path: SETTINGS.dbPath }]);
      assert.deepEqual(ops.find(([o]) => o === 'migrate_db'), ['migrate_db', { newDir: '/mnt/new' }]);
      const lastList = ops.map(([o]) => o).lastIndexOf('list_snippets');
      assert.ok(lastList > after('migrate_db'), 'the snippets are loaded again after the move');
    },
  ));

test('settings on the desktop: start at login shows the system state and its refusal; the close choice is saved', () =>
  withPage(
    {
      host: {
        answers: {
          get_settings: { ...SETTINGS, closeAction: 'quit' },
          'autostart.get': false,
          'autostart.set': { reject: 'Permission denied (os error 13)' },
          'tray.shown': false,
        },
      },
    },
    async (page) => {
      await page.click('#settingsBtn');
      await page.waitForSelector('#stLogin:not([disabled])');
      assert.equal(await page.isChecked('#stLogin'), false);
      assert.equal(await page.inputValue('#stClose'), 'quit');
      // No tray shows the icon: the close choice says it has no effect for now.
      assert.equal(await page.textContent('#stCloseNote'), '未检测到系统托盘：关闭窗口时将直接退出程序，此项暂不生效。');

      await page.click('#stLogin');
      await page.waitForFunction(() => document.getElementById('stLoginErr')?.textContent !== '');
      assert.equal(await page.textContent('#stLoginErr'), '设置开机启动失败：Permission denied (os error 13)');
      // The box goes back to what the system holds.
      await page.waitForFunction(() => !(/** @type {HTMLInputElement} */ (document.getElementById('stLogin'))).checked);

      await page.selectOption('#stClose', 'tray');
      await toast(page, '关闭窗口时将隐藏到托盘');
      const ops = await page.evaluate(() => window.__hostCalls);
      assert.deepEqual(ops.find(([o]) => o === 'autostart.set'), ['autostart.set', { enabled: true }]);
      assert.deepEqual(ops.find(([o]) => o === 'set_close_action'), ['set_close_action', { action: 'tray' }]);
    },
  ));

test('settings on the desktop: a refused shortcut asks for a new one; a failed move says so', () =>
  withPage(
    {
      host: {
        answers: {
          get_settings: SETTINGS,
          set_shortcut: { reject: '快捷键注册失败（可能被其他程序占用）：taken' },
          'dialog.pickFolder': '/ro',
          migrate_db: { reject: '复制数据库失败：Permission denied (os error 13)' },
          'opener.reveal': { reject: 'no file manager' },
        },
      },
    },
    async (page) => {
      await page.click('#settingsBtn');
      await page.waitForFunction(() => document.getElementById('stSc')?.textContent === 'Alt + Shift + Space');
      await page.click('#stScEdit');
      await page.keyboard.press('Meta+S');
      assert.equal(await page.textContent('#stCapBox'), 'Win + S');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => (document.getElementById('stScErr')?.textContent ?? '') !== '');
      assert.equal(await page.textContent('#stScErr'), '快捷键注册失败（可能被其他程序占用）：taken —— 请重新录入');
      assert.equal(await page.textContent('#stCapBox'), '注册失败，重新按下组合…');
      assert.equal(await page.isDisabled('#stScSave'), true);
      assert.equal(await page.textContent('#stSc'), 'Alt + Shift + Space');
      await page.keyboard.press('Enter');
      assert.equal(await page.evaluate(() => window.__hostCalls.filter(([op]) => op === 'set_shortcut').length), 1);

      await page.click('#stOpenDir');
      await toast(page, '打开目录失败');
      await page.click('#stMigrate');
      await toast(page, '切换失败：复制数据库失败：Permission denied (os error 13)');
      assert.equal(await page.textContent('#stDb'), SETTINGS.dbPath);
    },
  ));
