// Browser tests of what a screen reader is told: every control of every view (and of the states a
// few key presses reach) has a name, found by walking Chromium's whole accessibility tree; the
// frame's parts have the roles they act as; the confirm dialog keeps the focus inside and gives
// it back; tabs answer the arrow keys.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { dir, file, nextToast, withPage } from './context.mjs';

/** @typedef {import('./context.mjs').Page} Page */
/** @typedef {{ role: string, name: string, description: string, properties: Record<string, unknown>, ignored: boolean }} AxNode */

/** Roles a user acts on, or that name a part of the page a screen reader moves between. */
const NAMED_ROLES = new Set([
  'button', 'link', 'textbox', 'searchbox', 'checkbox', 'radio', 'combobox', 'listbox', 'option',
  'tab', 'tablist', 'tree', 'treeitem', 'menu', 'menuitem', 'menuitemcheckbox', 'menuitemradio',
  'slider', 'spinbutton', 'switch', 'dialog', 'alertdialog', 'image', 'img',
]);

/**
 * Every node of the page's whole accessibility tree that a user can act on (its role is one of
 * NAMED_ROLES, or it takes the focus) and that has no name, each as a short description of its
 * element. The page itself (whose name is the document title) is no control.
 * @param {Page} page
 */
async function unnamedControls(page) {
  const cdp = await page.context().newCDPSession(page);
  try {
    await cdp.send('DOM.enable');
    await cdp.send('Accessibility.enable');
    const { nodes } = await cdp.send('Accessibility.getFullAXTree');
    const offenders = [];
    for (const node of nodes) {
      if (node.ignored) continue;
      const role = String(node.role?.value ?? '');
      if (role === 'RootWebArea' || role === 'WebArea') continue;
      const focusable = (node.properties ?? []).some((p) => p.name === 'focusable' && p.value?.value === true);
      if (!NAMED_ROLES.has(role) && !focusable) continue;
      if (String(node.name?.value ?? '').trim() !== '') continue;
      offenders.push(`${role}: ${await describe(cdp, node.backendDOMNodeId)}`);
    }
    return offenders;
  } finally {
    await cdp.detach();
  }
}

/**
 * The element behind an accessibility node as tag#id.class[attr=value], for failure messages.
 * @param {import('playwright-core').CDPSession} cdp
 * @param {number | undefined} backendNodeId
 */
async function describe(cdp, backendNodeId) {
  if (backendNodeId === undefined) return '(no element)';
  const { node } = await cdp.send('DOM.describeNode', { backendNodeId });
  const attrs = node.attributes ?? [];
  let text = node.localName || node.nodeName;
  for (let i = 0; i + 1 < attrs.length; i += 2) {
    const [name, value] = [attrs[i], attrs[i + 1]];
    if (name === 'id') text += `#${value}`;
    else if (name === 'class') text += `.${value.trim().split(/\s+/).join('.')}`;
    else if (name !== 'style') text += `[${name}=${value.slice(0, 40)}]`;
  }
  return text;
}

/**
 * Fails naming every unnamed control of the page as it stands; `where` says which view or state.
 * @param {Page} page
 * @param {string} where
 */
async function assertAllNamed(page, where) {
  const offenders = await unnamedControls(page);
  assert.deepEqual(offenders, [], `${where}: controls without an accessible name:\n  ${offenders.join('\n  ')}`);
}

/**
 * What the accessibility tree says of the element `selector`: its role, name and properties.
 * @param {Page} page
 * @param {string} selector
 * @returns {Promise<AxNode>}
 */
async function axOf(page, selector) {
  const cdp = await page.context().newCDPSession(page);
  try {
    await cdp.send('DOM.enable');
    await cdp.send('Accessibility.enable');
    const { root } = await cdp.send('DOM.getDocument', { depth: 0 });
    const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector });
    if (!nodeId) assert.fail(`no element matches ${selector}`);
    const { nodes } = await cdp.send('Accessibility.getPartialAXTree', { nodeId, fetchRelatives: false });
    const node = nodes[0];
    if (!node) assert.fail(`${selector} has no accessibility node`);
    /** @type {Record<string, unknown>} */
    const properties = {};
    for (const p of node.properties ?? []) properties[p.name] = p.value?.value;
    return {
      role: String(node.role?.value ?? ''),
      name: String(node.name?.value ?? ''),
      description: String(node.description?.value ?? ''),
      properties,
      ignored: node.ignored,
    };
  } finally {
    await cdp.detach();
  }
}

/**
 * Opens the tool `id` from its card on the home view.
 * @param {Page} page
 * @param {string} id
 */
async function openCard(page, id) {
  if (await page.isVisible('#backBtn')) await page.click('#backBtn');
  await page.click(`#toolsGrid [data-id="${id}"]`);
  await page.waitForSelector('#toolRoot > *');
}

const SCAN = dir('/data', [
  dir('big', [file('a.bin', 600), dir('deep', [file('b.bin', 200)])]),
  dir('node_modules', [file('pkg.js', 300)]),
  file('small', 1),
]);

/** A desktop host that knows a little of everything the views ask for. */
const HOST = {
  answers: {
    get_settings: { shortcut: 'alt+shift+space', toolOrder: [], dbPath: '/cfg/kitbench.db', dbSize: 4096, configPath: '/cfg/settings.json', closeAction: 'quit', clipHistory: { keep: true, limit: 500, expiryDays: 0 } },
    get_excluded_folders: ['/data/skip'],
    'autostart.get': false,
    'tray.shown': true,
    'shortcut.registered': ['alt+shift+space'],
    'window.controls': { minimize: true, maximize: true, framedByDesktop: false },
    'dialog.pickFolder': '/data',
    scan_directory: SCAN,
    set_clipboard_paused: true,
  },
};

test('accessibility: every control of the home view and of the text tools has a name', () =>
  withPage({}, async (page) => {
    await assertAllNamed(page, 'home');

    await openCard(page, 'mybatis');
    await page.fill('#mbIn', '==>  Preparing: SELECT ?\n==> Parameters: 1(Integer)');
    await page.click('#mbRun');
    await page.waitForFunction(() => document.querySelector('#mbOut')?.textContent === 'SELECT 1');
    await assertAllNamed(page, 'MyBatis');

    await openCard(page, 'json');
    await page.fill('#jsonIn', '{"a":[1,{"b":null}],"c":"x"}');
    await page.click('#jfmtRun');
    await page.check('#jfmtTreeOn');
    await page.waitForSelector('#jtBox .jt-row');
    await assertAllNamed(page, 'JSON format with the tree');
    for (const tab of ['min', 'valid', 'diff']) {
      await page.click(`#jsonTabs [data-tab="${tab}"]`);
      await assertAllNamed(page, `JSON tab ${tab}`);
    }
    await page.fill('#jdA', '{"a":1}');
    await page.fill('#jdB', '{"a":2}');
    await page.click('#jdRun');
    await page.waitForSelector('#jdOut .diff-row');
    await assertAllNamed(page, 'JSON differences');
    // A large paste is held as data and shown as a preview the keyboard can scroll.
    await page.evaluate(() => {
      const data = new DataTransfer();
      data.setData('text/plain', `[${'1,'.repeat(200_000)}1]`);
      document.querySelector('#jdA')?.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    });
    await page.waitForSelector('#jdABig .big-preview');
    await assertAllNamed(page, 'JSON with a large text held');

    await openCard(page, 'sqlcheat');
    await page.waitForSelector('#csList .cheat-item');
    await assertAllNamed(page, 'SQL cheat sheet');
  }));

test('accessibility: every control of the snippet library, the clipboard history and their states has a name', () =>
  withPage({}, async (page) => {
    await openCard(page, 'snippet');
    await page.click('#snNew');
    await assertAllNamed(page, 'snippet editor');
    await page.fill('#snTitle', 'one');
    await page.fill('#snSql', 'SELECT 1');
    await page.click('#snSave');
    await nextToast(page, '已新建 Snippet');
    await page.click('.snip-item .snip-head');
    await assertAllNamed(page, 'snippet row opened');
    await page.click('.snip-item [data-act="del"]');
    await page.waitForSelector('#toast .toast-action');
    await assertAllNamed(page, 'toast with its undo button');

    await openCard(page, 'clip');
    await page.evaluate(() => {
      for (const text of ['https://example.com', '{"a":1}', 'plain words']) {
        const data = new DataTransfer();
        data.setData('text/plain', text);
        document.body.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true }));
      }
    });
    await page.waitForSelector('.clip-item');
    await page.click('.clip-item .clip-head');
    await assertAllNamed(page, 'clipboard history with an entry opened');
  }));

test('accessibility: every control of the disk view, its menu and its dialog, and of the settings has a name', () =>
  withPage({ host: HOST }, async (page) => {
    await assertAllNamed(page, 'home on the desktop');
    await openCard(page, 'disk');
    await assertAllNamed(page, 'disk before a scan');
    await page.click('#duPick');
    await page.waitForSelector('#duRows .du-row');
    await page.waitForSelector('#duWinsPanel:not([hidden])');
    await assertAllNamed(page, 'disk with a result');
    await page.click('#duRows .du-row[data-name="big"]');
    await page.waitForSelector('#duCrumbs .cur');
    await assertAllNamed(page, 'disk inside a folder');

    const box = await page.locator('#duMap').boundingBox();
    if (!box) assert.fail('the map is not drawn');
    await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2, { button: 'right' });
    await page.waitForSelector('.du-menu');
    await assertAllNamed(page, 'the map tile menu');
    const menuItem = () => page.evaluate(() => /** @type {HTMLElement} */ (document.activeElement).dataset.act);
    assert.equal(await menuItem(), 'reveal', 'the menu opens on its first item');
    for (const [key, item] of [['ArrowDown', 'copy'], ['ArrowDown', 'trash'], ['ArrowDown', 'reveal'], ['ArrowUp', 'trash']]) {
      await page.keyboard.press(key);
      assert.equal(await menuItem(), item, `the menu after ${key}`);
    }
    await page.keyboard.press('Escape');
    await page.waitForSelector('.du-menu', { state: 'detached' });

    await page.hover('#duRows .du-row');
    await page.click('#duRows .du-row [data-act="trash"]');
    await page.waitForSelector('.du-confirm [role="dialog"]');
    await assertAllNamed(page, 'the trash confirmation');
    await page.keyboard.press('Escape');

    await page.click('#settingsBtn');
    await page.waitForSelector('#stExcluded [data-remove]');
    await page.waitForFunction(() => !(/** @type {HTMLInputElement} */ (document.getElementById('stLogin'))).disabled);
    await assertAllNamed(page, 'settings');
    await page.click('#stScEdit');
    await page.uncheck('#stClipKeep');
    await page.click('#stClipSave');
    await page.waitForSelector('#stClipAsk:not([hidden])');
    await assertAllNamed(page, 'settings with the capture and the clipboard question open');
  }));

test('accessibility: the frame, the cards, rows, toasts, tabs, toggles and the JSON tree have their roles', () =>
  withPage({ host: HOST }, async (page) => {
    /**
     * Each expected [selector, role, name (a RegExp to match, or the exact text), properties].
     * @param {[string, string, string | RegExp, Record<string, unknown>?][]} table
     */
    const expectRoles = async (table) => {
      for (const [selector, role, name, properties = {}] of table) {
        const node = await axOf(page, selector);
        assert.equal(node.role, role, `${selector}: role`);
        if (name instanceof RegExp) assert.match(node.name, name, `${selector}: name`);
        else assert.equal(node.name, name, `${selector}: name`);
        for (const [key, value] of Object.entries(properties)) {
          assert.deepEqual(node.properties[key], value, `${selector}: ${key}`);
        }
      }
    };
    await expectRoles([
      ['#winMin', 'button', '最小化'],
      ['#winMax', 'button', '最大化'],
      ['#winClose', 'button', '关闭'],
      ['#settingsBtn', 'button', '应用设置'],
      ['#globalSearch', 'textbox', /搜索工具/],
      ['#toolsGrid [data-id="json"]', 'button', 'JSON 工具箱'],
      ['#toolsGrid [data-id="disk"]', 'button', '磁盘空间分析'],
      ['#toast', 'status', '', { live: 'polite' }],
    ]);

    await openCard(page, 'json');
    await page.fill('#jsonIn', '{"a":[1,2],"b":true}');
    await page.click('#jfmtRun');
    await page.check('#jfmtTreeOn');
    await page.waitForSelector('#jtBox .jt-row');
    await expectRoles([
      ['#backBtn', 'button', '返回'],
      ['#jsonTabs', 'tablist', /JSON/],
      ['#jsonTabs [data-tab="fmt"]', 'tab', '格式化', { selected: true }],
      ['#jsonTabs [data-tab="diff"]', 'tab', 'Diff 对比', { selected: false }],
      ['[data-indent="2"]', 'button', '2 空格', { pressed: 'true' }],
      ['[data-indent="4"]', 'button', '4 空格', { pressed: 'false' }],
      ['#jfmtTreeOn', 'checkbox', '树形视图', { checked: 'true' }],
      ['#jtBox', 'tree', 'JSON 树'],
      ['#jtBox > .jt-row', 'treeitem', /^\$/, { level: 1, expanded: true }],
      ['#jtBox [role="group"] > .jt-row', 'treeitem', /^"a"/, { level: 2, expanded: false }],
    ]);
    await page.click('[data-indent="4"]');
    await expectRoles([
      ['[data-indent="2"]', 'button', '2 空格', { pressed: 'false' }],
      ['[data-indent="4"]', 'button', '4 空格', { pressed: 'true' }],
    ]);

    await openCard(page, 'clip');
    await expectRoles([
      ['#cpTabs', 'tablist', /剪贴板/],
      ['#cpTabs [data-filter="all"]', 'tab', '全部', { selected: true }],
      ['#cpPause', 'button', '暂停记录', { pressed: 'false' }],
    ]);
    await page.click('#cpPause');
    await page.waitForFunction(() => document.getElementById('cpPause')?.textContent === '继续记录');
    await expectRoles([['#cpPause', 'button', '继续记录', { pressed: 'true' }]]);

    await openCard(page, 'disk');
    await page.click('#duPick');
    await page.waitForSelector('#duRows .du-row');
    // The map's text names the largest entries of the folder shown, largest first.
    const map = await axOf(page, '#duMap');
    assert.equal(map.role, 'image');
    assert.match(map.name, /占用分布图/);
    assert.match(map.description, /^big（目录）800 B · 72\.7%.*node_modules（目录）300 B · 27\.2%.*small（文件）1 B · 0\.1%$/, 'the map is described by its largest entries');
    // A row's own buttons show, and are told as buttons, while the row has the focus.
    await page.focus('#duRows .du-row[data-name="big"]');
    await expectRoles([
      ['#duRows .du-row[data-name="big"]', 'button', /^big/],
      ['#duRows .du-row[data-name="big"] [data-act="trash"]', 'button', '移到回收站'],
    ]);

    // A failed setting is said at once, as an alert beside the setting.
    await page.evaluate(() => {
      window.__hostAnswers['autostart.set'] = { reject: '权限不足' };
    });
    await page.click('#settingsBtn');
    await page.waitForFunction(() => !(/** @type {HTMLInputElement} */ (document.getElementById('stLogin'))).disabled);
    await page.click('#stLogin');
    await page.waitForFunction(() => document.getElementById('stLoginErr')?.textContent === '设置开机启动失败：权限不足');
    await page.click('#stScEdit');
    await expectRoles([
      ['#stLoginErr', 'alert', ''],
      ['#stLogin', 'checkbox', /^开机自动启动/, { checked: 'false' }],
      ['#stClose', 'combobox', /^关闭窗口时/],
      ['#stCapBox', 'textbox', '新的快捷键'],
      ['#stExcluded [data-remove="0"]', 'button', '移除 /data/skip'],
    ]);
  }));

test('accessibility: the trash confirmation keeps the focus inside, closes on Escape and gives the focus back', () =>
  withPage({ host: HOST }, async (page) => {
    await openCard(page, 'disk');
    await page.click('#duPick');
    await page.waitForSelector('#duRows .du-row');
    const opener = '#duRows .du-row[data-name="small"] [data-act="trash"]';
    // A row's buttons show while the row has the focus.
    await page.focus('#duRows .du-row[data-name="small"]');
    await page.focus(opener);
    await page.keyboard.press('Enter');
    await page.waitForSelector('.du-confirm [role="dialog"]');
    const dialog = await axOf(page, '.du-confirm [role="dialog"]');
    assert.equal(dialog.role, 'dialog');
    assert.equal(dialog.properties.modal, true, 'the dialog is modal');
    assert.match(dialog.name, /small/, 'the dialog is named by its question');

    const focusedAnswer = () =>
      page.evaluate(() => {
        const el = document.activeElement;
        return el instanceof HTMLElement && el.closest('.du-confirm') ? (el.dataset.answer ?? el.className) : `outside: ${el?.outerHTML.slice(0, 80)}`;
      });
    assert.equal(await focusedAnswer(), 'no', 'the dialog opens on its safe answer');
    // Tab and Shift+Tab go round the two answers, never out of the dialog.
    for (const [key, expected] of [['Tab', 'yes'], ['Tab', 'no'], ['Tab', 'yes'], ['Shift+Tab', 'no'], ['Shift+Tab', 'yes'], ['Shift+Tab', 'no']]) {
      await page.keyboard.press(key);
      assert.equal(await focusedAnswer(), expected, `after ${key}`);
    }
    // A click elsewhere in the shade does not take the focus out either.
    await page.click('.du-confirm', { position: { x: 3, y: 3 } });
    await page.keyboard.press('Tab');
    assert.match(await focusedAnswer(), /^(yes|no)$/, 'Tab after a click on the shade');

    await page.keyboard.press('Escape');
    await page.waitForSelector('.du-confirm', { state: 'detached' });
    assert.equal(await page.textContent('.tool-header h2'), '磁盘空间分析', 'Escape answered the dialog only');
    assert.equal(await page.evaluate((s) => document.activeElement === document.querySelector(s), opener), true, 'the focus is back on the button that opened it');
    assert.deepEqual(await page.evaluate(() => window.__hostCalls.filter(([op]) => op === 'trash_item')), [], 'nothing was moved to the trash');

    await page.keyboard.press(' ');
    await page.waitForSelector('.du-confirm [role="dialog"]');
    await page.keyboard.press('Enter');
    await page.waitForSelector('.du-confirm', { state: 'detached' });
    assert.equal(await page.evaluate((s) => document.activeElement === document.querySelector(s), opener), true, 'the focus is back after 取消');
  }));

test('accessibility: tabs move and select with the arrow keys, Home and End', () =>
  withPage({}, async (page) => {
    await openCard(page, 'json');
    const state = () =>
      page.evaluate(() => ({
        focused: /** @type {HTMLElement | null} */ (document.activeElement)?.dataset.tab ?? null,
        selected: [...document.querySelectorAll('#jsonTabs [role="tab"]')].filter((t) => t.getAttribute('aria-selected') === 'true').map((t) => /** @type {HTMLElement} */ (t).dataset.tab),
        pane: [...document.querySelectorAll('[data-pane]')].filter((p) => !(/** @type {HTMLElement} */ (p)).hidden).map((p) => /** @type {HTMLElement} */ (p).dataset.pane),
      }));
    await page.focus('#jsonTabs [data-tab="fmt"]');
    for (const [key, tab] of [['ArrowRight', 'min'], ['ArrowRight', 'valid'], ['End', 'diff'], ['ArrowRight', 'fmt'], ['ArrowLeft', 'diff'], ['Home', 'fmt'], ['ArrowLeft', 'diff']]) {
      await page.keyboard.press(key);
      assert.deepEqual(await state(), { focused: tab, selected: [tab], pane: [tab] }, `after ${key}`);
    }
    const diffTab = await axOf(page, '#jsonTabs [data-tab="diff"]');
    assert.equal(diffTab.properties.selected, true);

    await openCard(page, 'sqlcheat');
    await page.focus('#csTabs [data-c="all"]');
    await page.keyboard.press('ArrowRight');
    const picked = await page.evaluate(() => {
      const el = /** @type {HTMLElement} */ (document.activeElement);
      return { c: el.dataset.c, selected: el.getAttribute('aria-selected'), on: el.classList.contains('on') };
    });
    assert.deepEqual(picked, { c: '0', selected: 'true', on: true }, 'the cheat sheet categories follow the arrows');
  }));
