// Browser tests driven by the keyboard alone: cards, row heads and rows reached with Tab and used
// with Enter or Space, where the focus lands when a tool opens, and where it goes back to when
// an editor or the shortcut capture closes; and the settings set from it.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { dir, file, nextToast, withPage } from './context.mjs';

/** @typedef {import('./context.mjs').Page} Page */

/**
 * A short description of the focused element, for checks and failure messages.
 * @param {Page} page
 */
function focused(page) {
  return page.evaluate(() => {
    const el = document.activeElement;
    if (!el || el === document.body) return 'body';
    const id = el.id ? `#${el.id}` : '';
    const data = el instanceof HTMLElement ? Object.entries(el.dataset).map(([k, v]) => `[${k}=${v}]`).join('') : '';
    return `${el.tagName.toLowerCase()}${id}.${[...el.classList].join('.')}${data}`;
  });
}

/**
 * Presses Tab (or Shift+Tab) until the focused element matches selector; fails naming every
 * element the focus passed when it never gets there.
 * @param {Page} page
 * @param {string} selector
 * @param {{ back?: boolean, max?: number }} [options]
 */
async function tabTo(page, selector, { back = false, max = 60 } = {}) {
  const passed = [];
  for (let i = 0; i < max; i++) {
    await page.keyboard.press(back ? 'Shift+Tab' : 'Tab');
    if (await page.evaluate((s) => document.activeElement?.matches(s) ?? false, selector)) return;
    passed.push(await focused(page));
  }
  assert.fail(`Tab never reached ${selector}; the focus went ${passed.join(' → ')}`);
}

/**
 * Waits until the focused element matches selector.
 * @param {Page} page
 * @param {string} selector
 * @param {string} what
 */
async function focusLandsOn(page, selector, what) {
  try {
    await page.waitForFunction((s) => document.activeElement?.matches(s) ?? false, selector, { timeout: 30_000 });
  } catch {
    assert.fail(`${what}: the focus should be on ${selector} but is on ${await focused(page)}`);
  }
}

/**
 * Whether the focused element shows the keyboard focus ring.
 * @param {Page} page
 */
function showsRing(page) {
  return page.evaluate(() => {
    const el = document.activeElement;
    return el instanceof HTMLElement && el.matches(':focus-visible') && getComputedStyle(el).outlineStyle === 'solid';
  });
}

test('keyboard: tool cards open with Enter and Space, and a tool starts in its search box or first input', () =>
  withPage({}, async (page) => {
    await tabTo(page, '#toolsGrid [data-id="mybatis"]');
    assert.equal(await showsRing(page), true, 'the focused card shows a ring');
    await page.keyboard.press('Enter');
    assert.equal(await page.textContent('.tool-header h2'), 'MyBatis SQL 回填');
    await focusLandsOn(page, '#mbIn', 'the MyBatis tool opened');

    await page.keyboard.press('Escape');
    await focusLandsOn(page, '#globalSearch', 'back home');
    await tabTo(page, '#toolsGrid [data-id="snippet"]');
    await page.keyboard.press(' ');
    assert.equal(await page.textContent('.tool-header h2'), 'SQL Snippet 库');
    await focusLandsOn(page, '#snQ', 'the snippet library opened');

    for (const [id, first] of [['json', '#jsonIn'], ['sqlcheat', '#csQ'], ['clip', '#cpSearch'], ['disk', '#duPick']]) {
      await page.keyboard.press('Escape');
      await focusLandsOn(page, '#globalSearch', 'back home');
      await tabTo(page, `#toolsGrid [data-id="${id}"]`);
      await page.keyboard.press('Enter');
      await focusLandsOn(page, first, `the ${id} tool opened`);
    }
  }));

const TREE = dir('/data', [dir('big', [file('a.bin', 600), dir('deep', [file('b.bin', 200)])]), file('small', 1)]);

test('keyboard: disk rows and crumbs are reached with Tab and used with Enter; the focus follows the level', () =>
  withPage({ host: { answers: { 'dialog.pickFolder': '/data', scan_directory: TREE } } }, async (page) => {
    await tabTo(page, '#toolsGrid [data-id="disk"]');
    await page.keyboard.press('Enter');
    await focusLandsOn(page, '#duPick', 'the disk tool opened');
    await page.keyboard.press('Enter');
    await nextToast(page, '扫描完成：801 B · 3 个文件');

    await tabTo(page, '#duRows .du-row[data-name="small"]');
    assert.equal(await showsRing(page), true, 'the focused row shows a ring');
    await page.keyboard.press('Enter');
    await nextToast(page, 'small · 1 B');
    await tabTo(page, '#duRows .du-row[data-name="big"]', { back: true });
    await page.keyboard.press(' ');
    assert.deepEqual(await page.$$eval('#duCrumbs > *', (c) => c.map((e) => e.textContent)), ['/data', '›', 'big']);
    await focusLandsOn(page, '#duRows .du-row[data-name="a.bin"]', 'a folder entered from the keyboard');

    // Past the focused row's own reveal and copy buttons to the next row.
    await tabTo(page, '#duRows .du-row[data-name="deep"]');
    await page.keyboard.press('Enter');
    await focusLandsOn(page, '#duRows .du-row[data-name="b.bin"]', 'a second folder entered');
    await tabTo(page, '#duCrumbs .crumb[data-index="-1"]', { back: true });
    await page.keyboard.press('Enter');
    assert.deepEqual(await page.$$eval('#duCrumbs > *', (c) => c.map((e) => e.textContent)), ['/data']);
    await focusLandsOn(page, '#duRows .du-row[data-name="big"]', 'back at the root through the crumb');

    await tabTo(page, '#duTop .du-top-row[data-i="1"]');
    await page.keyboard.press('Enter');
    await nextToast(page, '已复制到剪贴板');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), '/data/big/deep/b.bin');
  }));

test('keyboard: the shortcut capture hands the focus back to the button that opened it', () =>
  withPage({ host: { answers: { get_settings: { shortcut: 'alt+shift+space', toolOrder: [] } } } }, async (page) => {
    await tabTo(page, '#settingsBtn');
    await page.keyboard.press('Enter');
    await focusLandsOn(page, '#stScEdit', 'the settings opened');
    await page.keyboard.press('Enter');
    await focusLandsOn(page, '#stCapBox', 'the capture started');
    await page.keyboard.press('Escape');
    assert.equal(await page.isHidden('#stScCap'), true, 'Escape ended the capture');
    assert.equal(await page.textContent('.tool-header h2'), '应用设置', 'and stayed in the settings');
    await focusLandsOn(page, '#stScEdit', 'the capture cancelled with Escape');

    await page.keyboard.press(' ');
    await focusLandsOn(page, '#stCapBox', 'the capture started again');
    await page.keyboard.press('Control+Alt+K');
    await page.keyboard.press('Enter');
    await nextToast(page, '快捷键已更新：Ctrl + Alt + K');
    await focusLandsOn(page, '#stScEdit', 'the shortcut saved');
  }));

test('keyboard: snippet rows open, copy, edit and delete from the keyboard; the editor hands the focus back', () =>
  withPage(
    {
      beforeLoad: async (page) => {
        await page.addInitScript(() => {
          if (localStorage.getItem('kitbench_snippets')) return;
          const rec = (/** @type {number} */ id) => ({
            id, title: `t${id}`, sql: `SELECT ${id}`, note: '', tags: '', pinned: false, useCount: 0, lastUsed: null, created: id * 1000, updated: null,
          });
          localStorage.setItem('kitbench_snippets', JSON.stringify([rec(1), rec(2), rec(3)]));
        });
      },
    },
    async (page) => {
      await tabTo(page, '#toolsGrid [data-id="snippet"]');
      await page.keyboard.press('Enter');
      await focusLandsOn(page, '#snQ', 'the snippet library opened');

      await tabTo(page, '#snNew');
      await page.keyboard.press('Enter');
      await focusLandsOn(page, '#snTitle', 'the editor opened');
      await page.keyboard.type('from keys');
      await page.keyboard.press('Tab');
      await page.keyboard.type('SELECT 4');
      await tabTo(page, '#snSave');
      await page.keyboard.press('Enter');
      await nextToast(page, '已新建 Snippet');
      await focusLandsOn(page, '#snNew', 'the new snippet saved');

      // Rows in display order: 4 (new), 3, 2, 1.
      await tabTo(page, '.snip-item[data-id="1"] .snip-head');
      assert.equal(await showsRing(page), true, 'the focused row head shows a ring');
      await page.keyboard.press('Enter');
      assert.equal(await page.getAttribute('.snip-item[data-id="1"] .snip-head', 'aria-expanded'), 'true');
      await page.keyboard.press('Tab');
      await focusLandsOn(page, '.snip-item[data-id="1"] [data-act="copy"]', 'Tab from an open head');
      await page.keyboard.press('Enter');
      await nextToast(page, '已复制到剪贴板');
      assert.equal(await page.getAttribute('#snList > :first-child', 'data-id'), '1', 'the copied row moved to the top');
      await focusLandsOn(page, '.snip-item[data-id="1"] [data-act="copy"]', 'the copied row moved');

      await page.keyboard.press('Tab');
      await page.keyboard.press('Enter');
      await focusLandsOn(page, '#snTitle', 'the editor opened on the row');
      await tabTo(page, '#snCancel');
      await page.keyboard.press('Enter');
      assert.equal(await page.isHidden('#snForm'), true);
      await focusLandsOn(page, '.snip-item[data-id="1"] [data-act="edit"]', 'the editor cancelled');

      await tabTo(page, '.snip-item[data-id="1"] [data-act="del"]');
      await page.keyboard.press('Enter');
      await nextToast(page, '已删除');
      await focusLandsOn(page, '.snip-item[data-id="4"] .snip-head', 'the row deleted');
      await page.keyboard.press(' ');
      assert.equal(await page.getAttribute('.snip-item[data-id="4"] .snip-head', 'aria-expanded'), 'true');
      await page.keyboard.press(' ');
      assert.equal(await page.getAttribute('.snip-item[data-id="4"] .snip-head', 'aria-expanded'), 'false');
    },
  ));

test('keyboard: clipboard entries open with Enter; pin and delete keep the focus in the list', () =>
  withPage({}, async (page) => {
    await tabTo(page, '#toolsGrid [data-id="clip"]');
    await page.keyboard.press('Enter');
    await focusLandsOn(page, '#cpSearch', 'the clipboard history opened in its search box');
    await page.evaluate(() => {
      for (const text of ['oldest', 'middle', 'newest']) {
        const data = new DataTransfer();
        data.setData('text/plain', text);
        document.body.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true }));
      }
    });
    const ids = await page.$$eval('.clip-item', (items) => items.map((i) => i.getAttribute('data-id')));
    const [newest, middle, oldest] = ids;

    await tabTo(page, `.clip-item[data-id="${middle}"] .clip-head`);
    assert.equal(await showsRing(page), true, 'the focused entry head shows a ring');
    await page.keyboard.press('Enter');
    assert.equal(await page.getAttribute(`.clip-item[data-id="${middle}"] .clip-head`, 'aria-expanded'), 'true');
    assert.equal(await page.isVisible(`.clip-item[data-id="${middle}"] .clip-body pre`), true);

    await tabTo(page, `.clip-item[data-id="${middle}"] [data-act="pin"]`);
    await page.keyboard.press('Enter');
    assert.equal(await page.getAttribute('.clip-item:first-child', 'data-id'), middle, 'the pinned entry leads');
    await focusLandsOn(page, `.clip-item[data-id="${middle}"] [data-act="pin"]`, 'the entry pinned');
    assert.equal(await page.textContent(`.clip-item[data-id="${middle}"] [data-act="pin"]`), '取消置顶');

    await tabTo(page, `.clip-item[data-id="${newest}"] [data-act="del"]`);
    await page.keyboard.press('Enter');
    await focusLandsOn(page, `.clip-item[data-id="${oldest}"] .clip-head`, 'the entry deleted');
  }));

/**
 * The focus ring drawn on `selector`, or on the focused element without one.
 * @param {Page} page
 * @param {string} [selector]
 */
function ringOf(page, selector) {
  return page.evaluate((s) => {
    const el = s ? document.querySelector(s) : document.activeElement;
    if (!(el instanceof HTMLElement)) return null;
    const style = getComputedStyle(el);
    return { style: style.outlineStyle, width: style.outlineWidth, color: style.outlineColor };
  }, selector);
}

const RING = { style: 'solid', width: '2px', color: 'rgb(47, 107, 255)' };

test('keyboard: text fields show the same focus ring as buttons, and Ctrl+Enter runs each text tool', () =>
  withPage({}, async (page) => {
    await tabTo(page, '#toolsGrid [data-id="mybatis"]');
    await page.keyboard.press('Enter');
    await focusLandsOn(page, '#mbIn', 'the MyBatis tool opened');
    assert.deepEqual(await ringOf(page), RING, 'the log input shows the ring');
    await page.keyboard.insertText('==>  Preparing: SELECT * FROM t WHERE id = ?\n==> Parameters: 7(Integer)');
    await page.keyboard.press('Control+Enter');
    assert.equal(await page.textContent('#mbOut'), 'SELECT * FROM t WHERE id = 7');
    assert.equal(await page.inputValue('#mbIn'), '==>  Preparing: SELECT * FROM t WHERE id = ?\n==> Parameters: 7(Integer)', 'no line break was added');
    await tabTo(page, '#mbRun');
    assert.deepEqual(await ringOf(page), RING, 'a button shows the same ring');

    await page.keyboard.press('Escape');
    await focusLandsOn(page, '#globalSearch', 'back home');
    assert.deepEqual(await ringOf(page, '.search-box'), RING, 'the home search box shows the ring');
    await tabTo(page, '#toolsGrid [data-id="json"]');
    await page.keyboard.press('Enter');
    await focusLandsOn(page, '#jsonIn', 'the JSON tool opened');
    await page.keyboard.insertText('{"b":1,"a":[1]}');
    await page.keyboard.press('Control+Enter');
    assert.equal(await page.textContent('#jfmtOut'), '{\n  "b": 1,\n  "a": [\n    1\n  ]\n}');

    /** Selects a tab of the JSON tool from the keyboard, then goes on to its first input. */
    const openTab = async (/** @type {string} */ tab, /** @type {string} */ input) => {
      await tabTo(page, `#jsonTabs [data-tab="${tab}"]`, { back: true });
      await page.keyboard.press('Enter');
      await tabTo(page, input);
      assert.deepEqual(await ringOf(page), RING, `${input} shows the ring`);
    };
    // Format, minify and check share one input: each tab's text replaces the one before.
    await openTab('min', '#jsonIn');
    await page.keyboard.press('Control+A');
    await page.keyboard.insertText('{ "a" : [ 1, 2 ] }');
    await page.keyboard.press('Control+Enter');
    assert.equal(await page.textContent('#jminOut'), '{"a":[1,2]}');
    await openTab('valid', '#jsonIn');
    await page.keyboard.press('Control+A');
    await page.keyboard.insertText('{"a":1}');
    await page.keyboard.press('Control+Enter');
    assert.equal(await page.textContent('#jvalAlert'), '有效 JSON');
    await openTab('diff', '#jdA');
    await page.keyboard.insertText('{"a":1}');
    await tabTo(page, '#jdB');
    await page.keyboard.insertText('{"a":2}');
    await page.keyboard.press('Meta+Enter');
    assert.equal(await page.textContent('#jdInfo'), '共 1 处差异', 'Cmd+Enter as well');

    await page.keyboard.press('Escape');
    await focusLandsOn(page, '#globalSearch', 'back home');
    await tabTo(page, '#toolsGrid [data-id="snippet"]');
    await page.keyboard.press('Enter');
    await focusLandsOn(page, '#snQ', 'the snippet library opened');
    assert.deepEqual(await ringOf(page, '.cheat-search'), RING, 'the search box shows the ring');
    await tabTo(page, '#snNew');
    await page.keyboard.press('Enter');
    await focusLandsOn(page, '#snTitle', 'the editor opened');
    assert.deepEqual(await ringOf(page), RING, 'the title field shows the ring');
    await page.keyboard.insertText('按 id 取一行');
    await tabTo(page, '#snSql');
    await page.keyboard.insertText('SELECT 1');
    await page.keyboard.press('Control+Enter');
    await nextToast(page, '已新建 Snippet');
    await page.waitForFunction(() => document.querySelectorAll('#snList .snip-item').length > 0);
    assert.deepEqual(await page.$$eval('#snList .snip-title', (t) => t.map((e) => e.textContent)), ['按 id 取一行']);
  }));

/**
 * The arguments of every host call of operation `op` so far, oldest first.
 * @param {Page} page
 * @param {string} op
 */
function callsOf(page, op) {
  return page.evaluate((name) => window.__hostCalls.filter(([o]) => o === name).map(([, args]) => args), op);
}

/**
 * Waits until the host has been called `count` times with `op`; fails naming the calls it saw.
 * @param {Page} page
 * @param {string} op
 * @param {number} count
 */
async function hostCalled(page, op, count) {
  try {
    await page.waitForFunction(({ name, n }) => window.__hostCalls.filter(([o]) => o === name).length >= n, { name: op, n: count }, { timeout: 30_000 });
  } catch {
    assert.fail(`${op} should have been called ${count} times; the calls: ${JSON.stringify(await page.evaluate(() => window.__hostCalls))}`);
  }
}

test('keyboard: start at login, the close action, the clipboard history and excluded folders are set from the keyboard', () =>
  withPage(
    {
      host: {
        answers: {
          get_settings: { shortcut: 'alt+shift+space', toolOrder: [], closeAction: 'quit', clipHistory: { keep: false, limit: 500, expiryDays: 0 } },
          get_excluded_folders: [],
          'autostart.get': false,
          'tray.shown': true,
          'dialog.pickFolder': '/data/cache',
        },
      },
    },
    async (page) => {
      await tabTo(page, '#settingsBtn');
      await page.keyboard.press('Enter');
      await focusLandsOn(page, '#stScEdit', 'the settings opened');
      await page.waitForFunction(() => !(/** @type {HTMLInputElement} */ (document.getElementById('stLogin'))).disabled);

      // The box shows what the system holds after the change, read back from the host.
      await tabTo(page, '#stLogin');
      assert.equal(await showsRing(page), true, 'the focused box shows a ring');
      await page.evaluate(() => {
        window.__hostAnswers['autostart.get'] = true;
      });
      await page.keyboard.press(' ');
      await hostCalled(page, 'autostart.get', 2);
      assert.deepEqual(await callsOf(page, 'autostart.set'), [{ enabled: true }]);
      assert.equal(await page.isChecked('#stLogin'), true, 'start at login is on');

      await tabTo(page, '#stClose');
      assert.equal(await showsRing(page), true, 'the focused choice shows a ring');
      await page.keyboard.press('ArrowDown');
      await nextToast(page, '关闭窗口时将隐藏到托盘');
      assert.deepEqual(await callsOf(page, 'set_close_action'), [{ action: 'tray' }]);
      assert.equal(await page.inputValue('#stClose'), 'tray');

      await tabTo(page, '#stClipKeep');
      await page.keyboard.press(' ');
      await page.keyboard.press('Tab');
      await focusLandsOn(page, '#stClipLimit', 'Tab from the keep box');
      await page.keyboard.press('Control+A');
      await page.keyboard.type('800');
      await page.keyboard.press('Tab');
      await focusLandsOn(page, '#stClipExpiry', 'Tab from the limit');
      await page.keyboard.press('Control+A');
      await page.keyboard.type('30');
      await tabTo(page, '#stClipSave');
      await page.keyboard.press('Enter');
      await nextToast(page, '剪贴板历史设置已保存');
      assert.deepEqual(await callsOf(page, 'set_clip_history'), [{ keep: true, limit: 800, expiryDays: 30, dropStored: false }]);

      await tabTo(page, '#stExcludeAdd');
      await page.keyboard.press('Enter');
      await page.waitForSelector('#stExcluded [data-remove="0"]');
      assert.equal(await page.textContent('#stExcluded .set-value'), '/data/cache');
      await tabTo(page, '#stExcluded [data-remove="0"]', { back: true });
      await page.keyboard.press('Enter');
      await hostCalled(page, 'set_excluded_folders', 2);
      assert.deepEqual(await callsOf(page, 'set_excluded_folders'), [{ folders: ['/data/cache'] }, { folders: [] }]);
      assert.equal(await page.textContent('#stExcluded'), '未排除任何目录');
      await focusLandsOn(page, '#stExcludeAdd', 'the last excluded folder removed');
    },
  ));
