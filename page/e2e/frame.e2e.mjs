// Browser tests of the page's frame: the build, the home grid with its search, order and drag
// reordering, smart paste, the title and status bars, the toast and the clipboard helper.
import assert from 'node:assert/strict';
import { readdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { animationsDone, cardIds, searchMarks, textOf, withPage } from './context.mjs';
import { DIST } from './harness.mjs';

/** @typedef {import('./context.mjs').Page} Page */

const REGISTRY_ORDER = ['snippet', 'mybatis', 'json', 'clip', 'disk', 'sqlcheat'];

/**
 * Pastes text into the element `selector` through the clipboard and the keyboard.
 * @param {Page} page
 * @param {string} selector
 * @param {string} text
 */
async function pasteInto(page, selector, text) {
  await page.focus(selector);
  await page.evaluate((t) => navigator.clipboard.writeText(t), text);
  await page.keyboard.press('Control+V');
}

const isActive = (/** @type {Page} */ page, /** @type {string} */ id) => page.$eval(`#${id}`, (el) => el.classList.contains('active'));

test('the build is exactly five files with hashed names under /assets', () => {
  const files = readdirSync(DIST, { recursive: true })
    .map(String)
    .filter((f) => f.includes('.'))
    .sort();
  assert.equal(files.length, 5, files.join(', '));
  assert.ok(files.includes('index.html'));
  for (const pattern of [/^assets\/index-[\w-]{8}\.js$/, /^assets\/window-[\w-]{8}\.js$/, /^assets\/textWorker-[\w-]{8}\.js$/, /^assets\/\w+-[\w-]{8}\.css$/]) {
    assert.ok(files.some((f) => pattern.test(f)), `${pattern} in ${files.join(', ')}`);
  }
});

test('browser preview: frame, registry order and inert window buttons', () =>
  withPage({}, async (page) => {
    assert.equal(await page.title(), 'Kitbench - 开发工具箱');
    assert.deepEqual(await cardIds(page), REGISTRY_ORDER);
    assert.equal(await page.textContent('#statusEnv'), '浏览器预览');
    assert.match(await textOf(page, '#statusNow'), /^\d{4}\/\d{1,2}\/\d{1,2} \d\d:\d\d:\d\d$/);
    assert.equal(await page.isHidden('#noResult'), true);
    assert.equal(await page.isHidden('#smartDetect'), true);
    assert.equal(await page.getAttribute('#titlebar', 'data-drag-region'), '');
    const chips = await page.$$eval('[data-id="sqlcheat"] .t-kw span', (s) => s.map((e) => e.textContent));
    assert.deepEqual(chips, ['sql', '手册', 'cheatsheet']);
    await page.click('#winClose');
    await page.click('#winMin');
    assert.equal(await isActive(page, 'view-home'), true);
  }));

test('search filters by name, keyword and description; Enter opens the first match', () =>
  withPage({}, async (page) => {
    await page.fill('#globalSearch', '  SqL ');
    assert.deepEqual(await cardIds(page, { visibleOnly: true }), ['snippet', 'mybatis', 'sqlcheat']);
    await page.fill('#globalSearch', '窗口函数');
    assert.deepEqual(await cardIds(page, { visibleOnly: true }), ['sqlcheat']);
    await page.fill('#globalSearch', 'clip'); // an id alone is not searched, the keyword is
    assert.deepEqual(await cardIds(page, { visibleOnly: true }), ['clip']);
    await page.fill('#globalSearch', '设置');
    assert.deepEqual(await cardIds(page, { visibleOnly: true }), []);
    assert.equal(await page.isVisible('#noResult'), true);
    await page.press('#globalSearch', 'Enter');
    assert.equal(await isActive(page, 'view-home'), true, 'Enter with no match does nothing');

    await page.fill('#globalSearch', 'sql');
    await page.press('#globalSearch', 'Enter');
    assert.equal(await isActive(page, 'view-tool'), true);
    assert.equal(await page.textContent('.tool-header h2'), 'SQL Snippet 库');
    assert.equal(await page.isVisible('#toolRoot #snQ'), true, 'the snippet view is mounted into the root');
  }));

test('Escape goes home from a tool, except in the shortcut capture box; goHome resets the search', () =>
  withPage({}, async (page) => {
    await page.keyboard.press('Escape');
    assert.equal(await isActive(page, 'view-home'), true, 'Escape on the home view does nothing');

    await page.fill('#globalSearch', 'json');
    await page.click('[data-id="json"]');
    assert.equal(await page.textContent('.tool-header h2'), 'JSON 工具箱');
    assert.equal(await page.$eval('.tool-header', (el) => el.style.getPropertyValue('--tc')), '#c98a00');

    await page.evaluate(() => {
      /** @type {HTMLElement} */ (document.getElementById('toolRoot')).innerHTML =
        '<input id="probe"><div id="stCapBox" class="cap-box" tabindex="0"></div>';
    });
    await page.focus('#stCapBox');
    await page.keyboard.press('Escape');
    assert.equal(await isActive(page, 'view-tool'), true, 'the capture box keeps Escape');

    await page.focus('#probe');
    await page.keyboard.press('Escape');
    assert.equal(await isActive(page, 'view-home'), true);
    assert.equal(await page.inputValue('#globalSearch'), '');
    assert.deepEqual(await cardIds(page, { visibleOnly: true }), REGISTRY_ORDER);
    await page.waitForFunction(() => document.activeElement?.id === 'globalSearch');

    await page.press('#globalSearch', 'Enter');
    assert.equal(await page.textContent('.tool-header h2'), 'SQL Snippet 库', 'empty search opens the first card');
    await page.click('#backBtn');
    assert.equal(await isActive(page, 'view-home'), true);

    await page.click('#settingsBtn');
    assert.equal(await page.textContent('.tool-header h2'), '应用设置');
  }));

test('home search: tool names match by pinyin, full or initials, and the match is marked', () =>
  withPage({}, async (page) => {
    const marks = async () =>
      (await searchMarks(page, 'search-home', '#toolsGrid .tool-card:not([hidden]) .t-name')).map(([, mark]) => mark);
    await page.fill('#globalSearch', 'cp');
    assert.deepEqual(await cardIds(page, { visibleOnly: true }), ['disk']);
    assert.deepEqual(await marks(), ['磁盘']);
    await page.fill('#globalSearch', 'jianqie');
    assert.deepEqual(await cardIds(page, { visibleOnly: true }), [], 'no tool name reads so');
    assert.equal(await page.isVisible('#noResult'), true);
    await page.fill('#globalSearch', 'jiantieban');
    assert.deepEqual(await cardIds(page, { visibleOnly: true }), ['clip']);
    assert.deepEqual(await marks(), ['剪贴板']);
    await page.fill('#globalSearch', 'json');
    // The JSON tool by its name, the cheat sheet by its description: only a name is marked.
    assert.deepEqual(await cardIds(page, { visibleOnly: true }), ['json', 'sqlcheat']);
    assert.deepEqual(await marks(), ['JSON', null], 'a plain match in a name is marked too');
    await page.fill('#globalSearch', '');
    const all = await searchMarks(page, 'search-home', '#toolsGrid .t-name');
    assert.deepEqual(all.filter(([, mark]) => mark !== null), [], 'no marks without a search');
    assert.equal(await page.textContent('#toolsGrid [data-id="disk"] .t-name'), '磁盘空间分析');
  }));

test('keyword chips: Latin and CJK chips hold their text at one height; monospace prefers the Linux faces', () =>
  withPage({}, async (page) => {
    // The clipboard card's chips: 剪贴板, clipboard, 粘贴.
    const middles = await page.$$eval('[data-id="clip"] .t-kw span', (chips) =>
      chips.map((chip) => {
        const text = document.createRange();
        text.selectNodeContents(chip);
        const r = text.getBoundingClientRect();
        return { chip: chip.textContent, middle: Math.round((r.top + r.height / 2) * 2) / 2 };
      }),
    );
    assert.equal(middles.length, 3);
    const first = middles[0]?.middle;
    assert.deepEqual(middles, middles.map(({ chip }) => ({ chip, middle: first })), 'one text height across the chips');

    const stack = await page.$eval('[data-id="clip"] .t-kw span', (chip) => getComputedStyle(chip).fontFamily.split(',').map((f) => f.trim().replace(/"/g, '')));
    const at = (/** @type {string} */ face) => stack.indexOf(face);
    for (const face of ['DejaVu Sans Mono', 'Noto Sans Mono', 'Liberation Mono']) {
      assert.ok(at(face) >= 0 && at(face) < at('Courier New'), `${face} comes before Courier New in ${stack.join(', ')}`);
    }
    assert.equal(stack[stack.length - 1], 'monospace');
  }));

test('smart paste: hint on a recognised paste only, Enter and click hand over, goHome clears', () =>
  withPage({}, async (page) => {
    await page.type('#globalSearch', '{"a":1}');
    assert.equal(await page.isHidden('#smartDetect'), true, 'typing never detects');
    await page.fill('#globalSearch', '');

    await pasteInto(page, '#globalSearch', '[1,2');
    assert.equal(await page.isHidden('#smartDetect'), true);

    await pasteInto(page, '#globalSearch', '{"html":"<img src=x onerror=window.__xss=1>"}');
    assert.equal(await page.isVisible('#smartDetect'), true);
    assert.equal(await page.textContent('#smartDetect'), '识别粘贴内容检测到 JSON 数据，回车直接前往处理');
    assert.equal(await page.textContent('#smartDetect b'), 'JSON 数据');
    assert.deepEqual(await cardIds(page, { visibleOnly: true }), [], 'the pasted text filters the grid');
    assert.equal(await page.isHidden('#noResult'), true, 'no "no matching tool" under a hint that offers one');

    await pasteInto(page, '#globalSearch', 'just words');
    assert.equal(await page.textContent('#smartDetect b'), 'JSON 数据', 'an unrecognised paste keeps the hint');

    await page.fill('#globalSearch', 'zzz');
    assert.equal(await page.isHidden('#noResult'), true, 'nor while the hint stays over typed text');
    await page.fill('#globalSearch', 'mybatis'); // typed over: Enter still uses the pending paste
    await page.press('#globalSearch', 'Enter');
    assert.equal(await page.textContent('.tool-header h2'), 'JSON 工具箱');
    await page.keyboard.press('Escape');
    assert.equal(await page.isHidden('#smartDetect'), true);
    assert.equal(await page.inputValue('#globalSearch'), '');
    await page.fill('#globalSearch', 'zzz');
    assert.equal(await page.isVisible('#noResult'), true, 'without a hint an unmatched search says so');
    await page.fill('#globalSearch', '');

    const log = '==>  Preparing: SELECT 1 WHERE a = ?\n==> Parameters: 1(Integer)';
    await pasteInto(page, '#globalSearch', log);
    assert.equal(await page.textContent('#smartDetect b'), 'MyBatis SQL 日志');
    await page.click('#smartDetect');
    assert.equal(await page.textContent('.tool-header h2'), 'MyBatis SQL 回填');
    assert.equal(await page.isHidden('#smartDetect'), true);
    assert.equal(await page.evaluate(() => window.__xss), undefined);
    assert.equal(await page.$$eval('img', (imgs) => imgs.length), 0);
  }));

/**
 * Drags card fromId onto card toId, dropping at `fraction` of the target's width; returns the
 * cards' marks while over the target, their order and their classes afterwards.
 * @param {Page} page
 * @param {string} fromId
 * @param {string} toId
 * @param {number} fraction
 */
async function dragMarks(page, fromId, toId, fraction) {
  return page.evaluate(
    ([from, to, f]) => {
      const grid = document.getElementById('toolsGrid');
      const source = grid?.querySelector(`[data-id="${from}"]`);
      const target = grid?.querySelector(`[data-id="${to}"] .t-name`);
      const card = target?.closest('.tool-card');
      if (!grid || !source || !target || !card) throw new Error(`no card ${from} or ${to} in the grid`);
      const cards = () => /** @type {HTMLElement[]} */ ([...grid.children]);
      const rect = card.getBoundingClientRect();
      const dataTransfer = new DataTransfer();
      const at = { clientX: rect.left + rect.width * f, clientY: rect.top + 2 };
      source.dispatchEvent(new DragEvent('dragstart', { bubbles: true, dataTransfer }));
      target.dispatchEvent(new DragEvent('dragover', { bubbles: true, cancelable: true, dataTransfer, ...at }));
      const marks = cards().map((c) => `${c.dataset.id}:${[...c.classList].slice(1).join('+')}`);
      target.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer, ...at }));
      source.dispatchEvent(new DragEvent('dragend', { bubbles: true, dataTransfer }));
      const after = cards().map((c) => c.className);
      return { marks, order: cards().map((c) => c.dataset.id), after };
    },
    /** @type {[string, string, number]} */ ([fromId, toId, fraction]),
  );
}

test('drag reordering marks the drop side by x only and moves the card there', () =>
  withPage({}, async (page) => {
    const left = await dragMarks(page, 'snippet', 'disk', 0.3);
    assert.ok(left.marks.includes('snippet:dragging'), left.marks.join());
    assert.ok(left.marks.includes('disk:drop-before'), left.marks.join());
    assert.deepEqual(left.order, ['mybatis', 'json', 'clip', 'snippet', 'disk', 'sqlcheat']);
    assert.ok(left.after.every((c) => c === 'tool-card'), 'marks and dragging are removed');

    const right = await dragMarks(page, 'mybatis', 'sqlcheat', 0.9);
    assert.ok(right.marks.includes('sqlcheat:drop-after'), right.marks.join());
    assert.deepEqual(right.order, ['json', 'clip', 'snippet', 'disk', 'sqlcheat', 'mybatis']);

    const onItself = await dragMarks(page, 'json', 'json', 0.9);
    assert.deepEqual(onItself.order, right.order);

    // A real pointer drag through the browser's own drag-and-drop.
    const box = await page.locator('[data-id="json"]').boundingBox();
    assert.ok(box, 'the json card is on screen');
    await page.dragAndDrop('[data-id="mybatis"]', '[data-id="json"]', {
      targetPosition: { x: 10, y: box.height / 2 },
    });
    assert.deepEqual(await cardIds(page), ['mybatis', 'json', 'clip', 'snippet', 'disk', 'sqlcheat']);
  }));

/**
 * The colour [r, g, b] on screen 1 px inside the given edge of a card, half-way down.
 * @param {Page} page
 * @param {string} id
 * @param {string} side 'left' or 'right'
 */
async function edgeColour(page, id, side) {
  const r = await page.locator(`#toolsGrid [data-id="${id}"]`).boundingBox();
  assert.ok(r, `card ${id} is on screen`);
  const x = Math.floor(side === 'left' ? r.x + 2 : r.x + r.width - 3);
  const png = await page.screenshot({ clip: { x, y: Math.floor(r.y + r.height / 2), width: 1, height: 1 } });
  return page.evaluate(async (b64) => {
    const img = new Image();
    img.src = `data:image/png;base64,${b64}`;
    await img.decode();
    const g = Object.assign(document.createElement('canvas'), { width: 1, height: 1 }).getContext('2d');
    if (!g) throw new Error('no 2d canvas');
    g.drawImage(img, 0, 0);
    return [...g.getImageData(0, 0, 1, 1).data.slice(0, 3)];
  }, png.toString('base64'));
}

test('the drop marks are accent bars, also over a card colour stripe', () =>
  withPage({}, async (page) => {
    await page.evaluate(() => Promise.all(document.getAnimations().map((a) => a.finished)));
    const accent = [0x2f, 0x6b, 0xff];
    const near = (/** @type {number[]} */ c) => c.every((v, i) => Math.abs(v - accent[i]) <= 8);
    // Purple and teal cards: their own left stripe must not hide the mark.
    for (const [id, mark, side] of [
      ['clip', 'drop-before', 'left'],
      ['disk', 'drop-after', 'right'],
    ]) {
      const before = await edgeColour(page, id, side);
      assert.ok(!near(before), `${id} ${side} edge is not accent without a mark: ${before}`);
      await page.$eval(`#toolsGrid [data-id="${id}"]`, (card, m) => card.classList.add(m), mark);
      await page.evaluate(() => Promise.all(document.getAnimations().map((a) => a.finished)));
      const marked = await edgeColour(page, id, side);
      assert.ok(near(marked), `${id} ${mark} shows the accent bar, got ${marked}`);
    }
  }));

test('desktop: saved order, the save rule of set_tool_order, window buttons', () =>
  withPage(
    { host: { answers: { get_settings: { toolOrder: ['disk', 'nope', 'clip', 'settings'] } } } },
    async (page) => {
      assert.deepEqual(await cardIds(page), ['disk', 'clip', 'snippet', 'mybatis', 'json', 'sqlcheat']);
      assert.equal(await page.textContent('#statusEnv'), '桌面版');

      // The first drag stores the full order even when nothing moved, since only two ids were saved.
      await dragMarks(page, 'json', 'json', 0.5);
      const full = ['disk', 'clip', 'snippet', 'mybatis', 'json', 'sqlcheat'];
      const orderCalls = () =>
        page.evaluate(() => window.__hostCalls.filter(([op]) => op === 'set_tool_order'));
      assert.deepEqual(await orderCalls(), [['set_tool_order', { order: full }]]);

      await dragMarks(page, 'json', 'json', 0.5); // same order again: nothing is sent
      await page.fill('#globalSearch', 'sql'); // hidden cards still count in the order
      await dragMarks(page, 'sqlcheat', 'snippet', 0.1);
      assert.deepEqual(await orderCalls(), [
        ['set_tool_order', { order: full }],
        ['set_tool_order', { order: ['disk', 'clip', 'sqlcheat', 'snippet', 'mybatis', 'json'] }],
      ]);

      for (const id of ['winMin', 'winMax', 'winClose']) await page.click(`#${id}`);
      await page.waitForFunction(() => window.__hostCalls.some(([op]) => op === 'window.close'));
      const windowOps = await page.evaluate(() =>
        window.__hostCalls.map(([op]) => op).filter((op) => op.startsWith('window.')),
      );
      // The page asks once which controls the desktop carries out, then each click is its call.
      assert.deepEqual(windowOps, [
        'window.controls',
        'window.minimize',
        'window.toggleMaximize',
        'window.close',
      ]);
      assert.equal(await page.getAttribute('#winMin', 'title'), '最小化');
    },
  ));

test('desktop: where the compositor draws the title bar, the page leaves its own out', () =>
  withPage(
    { host: { answers: { 'window.controls': { minimize: false, maximize: false, framedByDesktop: true } } } },
    async (page) => {
      await page.waitForSelector('#titlebar', { state: 'hidden' });
      /** @param {boolean} framedByDesktop */
      const tell = (framedByDesktop) =>
        page.evaluate((framed) => {
          for (const heard of window.__hostListeners['window-frame'] ?? []) heard({ framedByDesktop: framed });
        }, framedByDesktop);
      // Floating again: the page's title bar with its controls comes back, and goes when tiled.
      await tell(false);
      await page.waitForSelector('#titlebar', { state: 'visible' });
      assert.equal(await page.getAttribute('#winMin', 'title'), '最小化（当前桌面不支持）');
      await tell(true);
      await page.waitForSelector('#titlebar', { state: 'hidden' });
    },
  ));

test('desktop: a failing get_settings or set_tool_order leaves the page working', () =>
  withPage(
    { host: { answers: { get_settings: { reject: 'boom' }, set_tool_order: { reject: '写入失败' } } } },
    async (page) => {
      assert.deepEqual(await cardIds(page), REGISTRY_ORDER);
      await dragMarks(page, 'disk', 'snippet', 0.1);
      await dragMarks(page, 'disk', 'snippet', 0.1); // unchanged since the failed save: not resent
      const sent = await page.evaluate(() => window.__hostCalls.filter(([op]) => op === 'set_tool_order').length);
      assert.equal(sent, 1);
      assert.equal(await page.isHidden('#toast'), false); // the element exists but shows nothing
      assert.equal(await page.$eval('#toast', (t) => t.classList.contains('show')), false);
    },
  ));

const CLOCK_START = Date.UTC(2026, 2, 15, 8, 0, 0);

test('the toast shows at once, is replaced by a newer one and hides 1600 ms after the last', () =>
  // The page's timers run on a fake clock, paused so that only the test moves it: a busy machine
  // cannot stretch or squeeze the 1600 ms.
  withPage({ path: '/harness/', beforeLoad: (page) => page.clock.install({ time: CLOCK_START }) }, async (page) => {
    await page.waitForFunction(() => 'helpers' in window);
    await page.clock.pauseAt(CLOCK_START + 3_600_000); // well past any time the loading took
    const state = () => page.$eval('#toast', (t) => [t.textContent, t.classList.contains('show')]);
    await page.evaluate(() => window.helpers.showToast('<b>first</b>'));
    assert.deepEqual(await state(), ['<b>first</b>', true]);
    assert.equal(await page.$$eval('#toast b', (b) => b.length), 0);
    await page.clock.runFor(500);
    await page.evaluate(() => window.helpers.showToast('second'));
    assert.deepEqual(await state(), ['second', true]);
    await page.clock.runFor(1599); // past the first toast's own 1600 ms: the second restarted them
    assert.deepEqual(await state(), ['second', true]);
    await page.clock.runFor(1);
    assert.deepEqual(await state(), ['second', false]);
    const style = await page.$eval('#toast', (t) => getComputedStyle(t).pointerEvents);
    assert.equal(style, 'none');
  }));

test('copyText writes the clipboard, falls back to the copy command, and cleans up', () =>
  withPage({ path: '/harness/' }, async (page) => {
    await page.waitForFunction(() => 'helpers' in window);
    await page.evaluate(() => window.helpers.copyText('复制 me'));
    await page.waitForFunction(() => document.getElementById('toast')?.textContent === '已复制到剪贴板');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), '复制 me');

    const refused = await page.evaluate(async () => {
      Object.defineProperty(navigator, 'clipboard', { value: undefined, configurable: true });
      document.execCommand = () => false;
      const toast = /** @type {HTMLElement} */ (document.getElementById('toast'));
      toast.textContent = '';
      window.helpers.copyText('x');
      return {
        toast: toast.textContent,
        leftovers: document.querySelectorAll('textarea').length,
      };
    });
    assert.deepEqual(refused, { toast: '复制失败，请手动选择复制', leftovers: 0 });

    const queried = await page.evaluate(() => ({
      all: window.helpers.queryAll('.x', /** @type {HTMLElement} */ (document.getElementById('scope'))).map((e) => e.textContent),
      one: window.helpers.queryOne('.x')?.textContent,
      none: window.helpers.queryOne('.missing'),
    }));
    assert.deepEqual(queried, { all: ['a', 'b'], one: 'a', none: null });
  }));

test('the frame follows the design sizes; a screenshot is kept for review', () =>
  withPage({}, async (page) => {
    // Sizes are read once the opening transitions have ended; mid-animation boxes are scaled.
    await page.evaluate(() => Promise.all(document.getAnimations().map((a) => a.finished)));
    const sizes = await page.evaluate(() => {
      // Rounded to 1/100 px: a scaled or sub-pixel box reads as 38.00001 for 38.
      const element = (/** @type {string} */ sel) => {
        const found = document.querySelector(sel);
        if (!found) throw new Error(`no ${sel} on the page`);
        return found;
      };
      const box = (/** @type {string} */ sel) => {
        const r = element(sel).getBoundingClientRect();
        const round = (/** @type {number} */ v) => Math.round(v * 100) / 100;
        return { width: round(r.width), height: round(r.height), right: round(r.right) };
      };
      const css = (/** @type {string} */ sel, /** @type {string} */ prop) => getComputedStyle(element(sel)).getPropertyValue(prop);
      return {
        titlebar: box('#titlebar').height,
        statusbar: box('#statusbar').height,
        search: box('#search-box').height,
        winBtn: [box('#winClose').width, box('#winClose').height],
        winBtnsFlushRight: box('#winClose').right === window.innerWidth,
        homeWidth: box('#home-wrap').width,
        cardRadius: css('.tool-card', 'border-radius'),
        iconTile: [box('.t-icon').width, box('.t-icon').height],
        toastBottom: css('#toast', 'bottom'),
        toastZ: css('#toast', 'z-index'),
        accent: css('.logo', 'color'),
        bodyOverflow: css('body', 'overflow'),
        lang: document.documentElement.lang,
      };
    });
    assert.deepEqual(sizes, {
      titlebar: 42,
      statusbar: 30,
      search: 56,
      winBtn: [44, 42],
      winBtnsFlushRight: true,
      homeWidth: 920,
      cardRadius: '12px',
      iconTile: [38, 38],
      toastBottom: '52px',
      toastZ: '99',
      accent: 'rgb(47, 107, 255)', // --accent as the light palette has it
      bodyOverflow: 'hidden',
      lang: 'zh-CN',
    });
    await page.screenshot({ path: join(tmpdir(), 'kitbench-home.png') });
    await pasteInto(page, '#globalSearch', '{"a":1}');
    await page.waitForSelector('#smartDetect', { state: 'visible' });
    await animationsDone(page); // let the fade-ins finish
    await page.screenshot({ path: join(tmpdir(), 'kitbench-hint.png') });
    await page.keyboard.press('Enter');
    await page.waitForSelector('#view-tool.active #toolRoot > *');
    await animationsDone(page);
    await page.screenshot({ path: join(tmpdir(), 'kitbench-tool.png') });
  }));
