// Browser tests of the disk view's stop button, full-path actions and map, against a fake
// desktop host whose scans stay open until the test answers them.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { XSS, dir, file, nextToast, withPage } from './context.mjs';

/** @typedef {import('./context.mjs').Page} Page */
/** @typedef {import('./context.mjs').ScanNode} ScanNode */

const TREE = dir('data', [dir('big', [file('a.bin', 600), dir('deep', [file('b.bin', 200)]), dir('void', [])]), file(XSS, 1)]);

/**
 * A desktop host whose scan calls wait in window.__scans until the test settles them; every
 * call is recorded in window.__hostCalls and listeners in window.__hostListeners.
 * The folder picker answers `picks` in turn, the last one again and again.
 * @param {{ picks: string[] }} options
 */
function pendingScanHost({ picks }) {
  let picked = 0;
  /** @type {Array<[string, unknown]>} */
  const calls = [];
  /** @type {Record<string, Array<(payload: unknown) => void>>} */
  const listeners = {};
  /** @type {Array<{ resolve: (v: unknown) => void, reject: (m: string) => void }>} */
  const scans = [];
  Object.assign(window, { __hostCalls: calls, __hostListeners: listeners, __scans: scans });
  const host = {
    /** @param {string} op @param {unknown} args */
    invoke(op, args) {
      calls.push([op, args]);
      if (op === 'dialog.pickFolder') return Promise.resolve(picks[Math.min(picked++, picks.length - 1)]);
      if (op === 'scan_directory') return new Promise((resolve, reject) => scans.push({ resolve, reject }));
      if (op === 'stop_scan') return Promise.resolve(true);
      // The save dialog answers window.__saveAs; a move to the trash fails with window.__refusal.
      if (op === 'dialog.saveFile') return Promise.resolve(/** @type {any} */ (window).__saveAs ?? null);
      const refusal = /** @type {any} */ (window).__refusal;
      if (op === 'trash_item' && refusal) return Promise.reject(refusal);
      return Promise.resolve(null);
    },
    /** @param {string} event @param {(payload: unknown) => void} handler */
    listen(event, handler) {
      (listeners[event] ??= []).push(handler);
      return Promise.resolve(() => {});
    },
  };
  Object.defineProperty(window, '__KITBENCH__', { value: Object.freeze(host) });
}

/**
 * Opens the disk view in a fresh page, on the desktop through pendingScanHost unless `desktop` is
 * false, and runs body on it (as `withPage`).
 * @param {{ desktop?: boolean, picks?: string[] }} options
 * @param {(page: Page) => Promise<void>} body
 */
function withDiskView({ desktop = true, picks = ['/home/u/data'] }, body) {
  const beforeLoad = desktop
    ? async (/** @type {Page} */ p) => {
        await p.addInitScript(pendingScanHost, { picks });
      }
    : undefined;
  return withPage({ beforeLoad }, async (page) => {
    await page.click('#toolsGrid [data-id="disk"]');
    await page.waitForSelector('#duPick');
    await body(page);
  });
}

/** Settles the oldest open scan, then lets the page's own handlers run. */
function settleScan(/** @type {Page} */ page, /** @type {{ tree?: ScanNode, reject?: string }} */ how) {
  return page.evaluate(async ({ tree, reject }) => {
    const scan = window.__scans.shift();
    if (!scan) throw new Error('no scan is open');
    if (reject !== undefined) scan.reject(reject);
    else scan.resolve(tree);
    await new Promise((done) => setTimeout(done, 0));
  }, how);
}

const progress = (/** @type {Page} */ page, /** @type {number} */ n) =>
  page.evaluate((count) => window.__hostListeners['scan-progress'].forEach((h) => h(count)), n);
const stopCalls = (/** @type {Page} */ page) =>
  page.evaluate(() => window.__hostCalls.filter(([op]) => op === 'stop_scan').length);

const SUMMARY = 'data · 总计 801 B · 3 个文件 · 3 个目录';

/**
 * Waits until the map's tip shows `text`.
 * @param {Page} page @param {string} text
 */
async function tipReads(page, text) {
  try {
    await page.waitForFunction(
      (want) => {
        const tip = document.querySelector('#duMapTip');
        return tip instanceof HTMLElement && !tip.hidden && tip.textContent === want;
      },
      text,
      { timeout: 60_000 },
    );
  } catch {
    assert.equal(await page.textContent('#duMapTip'), text, 'the map tip within 60 s');
  }
}

test('disk: the stop button shows only while a scan runs, is reached by Tab, and a stop keeps the last result', () =>
  withDiskView({ picks: ['/home/u/data', '/home/u/other'] }, async (page) => {
    assert.equal(await page.isHidden('#duStop'), true, 'no stop button before any scan');
    await page.click('#duPick');
    await page.waitForFunction(() => window.__scans.length === 1);
    assert.equal(await page.isVisible('#duStop'), true, 'the stop button shows while the scan runs');
    assert.equal(await page.textContent('#duInfo'), '扫描中… /home/u/data', 'the folder being scanned is named');
    await settleScan(page, { tree: TREE });
    await nextToast(page, '扫描完成：801 B · 3 个文件');
    assert.equal(await page.isHidden('#duStop'), true, 'the stop button goes with the scan');
    assert.equal(await page.textContent('#duInfo'), SUMMARY);

    // A second scan, of another folder, stopped from the keyboard.
    await page.click('#duPick');
    await page.waitForFunction(() => window.__scans.length === 1);
    await progress(page, 5000);
    assert.equal(await page.textContent('#duInfo'), '扫描中… /home/u/other · 已处理 5,000 个文件');
    await page.focus('#duPick');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement?.id), 'duStop', 'Tab reaches the stop button');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.__hostCalls.some(([op]) => op === 'stop_scan'));
    assert.equal(await page.isHidden('#duStop'), true);
    assert.equal(await page.evaluate(() => document.activeElement?.id), 'duPick', 'the focus moves to the pick button');
    const STOPPED = '已停止扫描 /home/u/other · 仍显示 /home/u/data 的结果';
    assert.equal(await page.textContent('#duInfo'), STOPPED, 'the stop and the folder still shown are named at once');
    // An event that was already on its way shows nothing.
    await progress(page, 10000);
    assert.equal(await page.textContent('#duInfo'), STOPPED);
    await settleScan(page, { reject: '扫描已停止' });
    assert.equal(await page.textContent('#toast'), '', 'no failure is shown for a stopped scan');
    assert.equal(await page.textContent('#duInfo'), STOPPED);
    assert.deepEqual(
      await page.$$eval('#duRows .du-row', (rows) => rows.map((r) => r.dataset.name)),
      ['big', XSS],
      'the last result stays drawn',
    );
  }));

test('disk: starting or stopping a scan moves no button, and a long path is cut short in the info line', () =>
  withDiskView({ picks: ['/home/u/data', `/home/u/${'很长的目录名/'.repeat(40)}end`] }, async (page) => {
    const boxes = () =>
      page.$$eval('#duPick, #duUp, #duStop', (buttons) =>
        Object.fromEntries(
          buttons.map((b) => {
            const r = b.getBoundingClientRect();
            return [b.id, [r.left, r.top, r.width, r.height].map(Math.round)];
          }),
        ),
      );
    await page.click('#duPick');
    await page.waitForFunction(() => window.__scans.length === 1);
    await settleScan(page, { tree: TREE });
    await nextToast(page, '扫描完成：801 B · 3 个文件');
    await page.click('#duRows [data-name="big"]');
    assert.equal(await page.isVisible('#duUp'), true);
    const idle = await boxes();

    await page.click('#duPick');
    await page.waitForFunction(() => window.__scans.length === 1);
    await progress(page, 5000);
    assert.equal(await page.isVisible('#duStop'), true);
    assert.deepEqual(await boxes(), idle, 'the buttons stand where they stood before the scan');
    const info = await page.$eval('#duInfo', (el) => ({ text: el.textContent ?? '', height: el.getBoundingClientRect().height, title: el.getAttribute('title') }));
    assert.match(info.text, /^扫描中… \/home\/u\/很长的目录名.+end · 已处理 5,000 个文件$/);
    assert.equal(info.title, info.text, 'the whole line shows as the tooltip');
    assert.ok(info.height < 24, `the info line stays one line high: ${info.height}`);
    assert.deepEqual(await boxes(), idle, 'a long path moves nothing either');

    // A double click on the stop button stops the scan and goes no folder up.
    await page.dblclick('#duStop');
    await page.waitForFunction(() => window.__hostCalls.some(([op]) => op === 'stop_scan'));
    assert.deepEqual(await boxes(), idle, 'the buttons stand where they stood during the scan');
    assert.equal(await page.textContent('#duCrumbs .cur'), 'big', 'still in the folder shown');
    assert.match((await page.textContent('#duInfo')) ?? '', /^已停止扫描 \/home\/u\/很长的目录名.+end · 仍显示 \/home\/u\/data 的结果$/);
    await settleScan(page, { reject: '扫描已停止' });
  }));

test('disk: a stopped answer that arrives whole is dropped, and scans queued behind a stop are stopped too', () =>
  withDiskView({}, async (page) => {
    await page.click('#duPick');
    await page.waitForFunction(() => window.__scans.length === 1);
    await page.click('#duPick');
    await page.waitForFunction(() => window.__scans.length === 2);
    await page.click('#duStop');
    await page.waitForFunction(() => window.__hostCalls.some(([op]) => op === 'stop_scan'));
    // The first scan had finished before the stop reached it; its answer is not shown.
    await settleScan(page, { tree: TREE });
    assert.equal(await page.isHidden('#duCrumbs'), true, 'the stopped result is not drawn');
    // The second scan starts once the first is done: it is stopped as well.
    await page.waitForFunction(() => window.__hostCalls.filter(([op]) => op === 'stop_scan').length === 2);
    await progress(page, 0);
    assert.equal(await page.textContent('#duInfo'), '已停止扫描 /home/u/data', 'no result was shown before');
    await settleScan(page, { reject: '扫描已停止' });
    assert.equal(await page.textContent('#toast'), '');
    assert.equal(await page.isHidden('#duStop'), true);
    assert.ok((await stopCalls(page)) >= 2);
  }));

test("disk: a large answer's first level is drawn before the whole tree is parsed", () =>
  withDiskView({}, async (page) => {
    await page.click('#duPick');
    await page.waitForFunction(() => window.__scans.length === 1);
    // 12 folders of 1500 files with long names: an answer of well over a million characters.
    // The page's parse of it notes what was on the screen at that moment.
    await page.evaluate(() => {
      const parse = JSON.parse;
      JSON.parse = (text, reviver) => {
        if (typeof text === 'string' && text.length > 1_000_000) {
          window.__atWholeParse = {
            rows: [...document.querySelectorAll('#duRows .du-row')].map((r) => r.getAttribute('data-name') ?? undefined),
            info: document.querySelector('#duInfo')?.textContent,
            largest: document.querySelector('#duTop')?.textContent,
          };
        }
        return parse(text, reviver);
      };
      const name = (/** @type {number} */ i) => `文件 <b>${i}</b> `.padEnd(60, '·');
      const folders = Array.from({ length: 12 }, (_, f) => {
        const children = Array.from({ length: 1500 }, (_, i) => ({ name: name(i), isFile: true, size: f + 1, files: 0, children: [] }));
        return { name: `d${f}`, isFile: false, size: 1500 * (f + 1), files: 1500, children };
      });
      const size = folders.reduce((sum, f) => sum + f.size, 0);
      window.__bigTree = { name: 'data', isFile: false, size, files: 18000, children: folders };
    });
    await page.evaluate(() => window.__scans.shift()?.resolve(window.__bigTree));
    assert.match(await nextToast(page), /^扫描完成：.+ · 18,000 个文件$/);
    const seen = await page.evaluate(() => window.__atWholeParse);
    assert.ok(seen, 'the whole answer was parsed');
    assert.deepEqual(seen.rows, ['d11', 'd10', 'd9', 'd8', 'd7', 'd6', 'd5', 'd4', 'd3', 'd2', 'd1', 'd0'], 'the first level was drawn, largest first');
    assert.match(seen.info ?? '', /^data · 总计 .+ · 18,000 个文件 · 正在读取各子目录…$/);
    assert.equal(seen.largest, '读取中…', 'no largest files from a partial tree');
    // The whole tree replaces it: folders open and the largest files are listed.
    assert.match((await page.textContent('#duInfo')) ?? '', /^data · 总计 .+ · 18,000 个文件 · 12 个目录$/);
    await page.click('#duRows [data-name="d3"]');
    assert.equal(await page.$$eval('#duRows .du-row', (rows) => rows.length), 1500);
    assert.equal(await page.$$eval('#duTop .du-top-row', (rows) => rows.length), 10);
  }));

test('disk: rows and largest files reveal the item and copy its full path', () =>
  withDiskView({}, async (page) => {
    await page.click('#duPick');
    await page.waitForFunction(() => window.__scans.length === 1);
    await settleScan(page, { tree: TREE });
    await nextToast(page, '扫描完成：801 B · 3 个文件');

    await page.hover('#duRows [data-name="big"]');
    await page.click('#duRows [data-name="big"] .du-act[data-act="copy"]');
    await nextToast(page, '已复制到剪贴板');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), '/home/u/data/big');
    assert.deepEqual(await page.$$eval('#duCrumbs > *', (c) => c.map((e) => e.textContent)), ['data'], 'an action does not enter the folder');

    await page.click('#duRows [data-name="big"]');
    await page.hover('#duRows [data-name="a.bin"]');
    await page.click('#duRows [data-name="a.bin"] .du-act[data-act="reveal"]');
    await page.waitForFunction(() => window.__hostCalls.some(([op]) => op === 'opener.reveal'));
    assert.deepEqual(await page.evaluate(() => window.__hostCalls.find(([op]) => op === 'opener.reveal')), [
      'opener.reveal',
      { path: '/home/u/data/big/a.bin' },
    ]);

    // The largest files: a click on the row copies the same full path as its copy button.
    await page.click('#duTop .du-top-row >> nth=1 >> .du-top-path');
    await nextToast(page, '已复制到剪贴板');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), '/home/u/data/big/deep/b.bin');
    await page.evaluate(() => navigator.clipboard.writeText(''));
    await page.focus('#duTop .du-top-row >> nth=1');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), '定位', 'Tab reaches the row buttons');
    await page.click('#duTop .du-top-row >> nth=1 >> .du-act[data-act="copy"]');
    await nextToast(page, '已复制到剪贴板');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()), '/home/u/data/big/deep/b.bin');
  }));

const PROJECTS = dir('code', [
  dir('web', [file('package.json', 1), dir('node_modules', [file('dep.js', 4096)])]),
  dir('notes', [dir('node_modules', [file('n', 2048)]), file('todo.txt', 10)]),
  dir('py', [dir('__pycache__', [file('m.pyc', 100)])]),
]);

test('disk: build folders listed, a move to the trash asked first and reflected, an export sent with its choices', () =>
  withDiskView({ picks: ['/home/u/code'] }, async (page) => {
    await page.click('#duPick');
    await page.waitForFunction(() => window.__scans.length === 1);
    assert.deepEqual(await page.evaluate(() => window.__hostCalls.find(([op]) => op === 'scan_directory')), [
      'scan_directory',
      { path: '/home/u/code', oneFileSystem: false },
    ]);
    await settleScan(page, { tree: PROJECTS });
    await nextToast(page, '扫描完成：6.1 KiB · 5 个文件');

    // Only folders whose tool is known by a file beside them or by their name alone.
    assert.equal(await page.textContent('#duWinsTitle'), '可清理的构建与缓存目录 · 2 个 · 共 4.1 KiB');
    assert.deepEqual(await page.$$eval('#duWins .du-top-path', (r) => r.map((e) => e.textContent)), [
      'web/node_modules',
      'py/__pycache__',
    ]);

    // The map's context menu on a tile leads to the same question; a cancel asks nothing.
    const map = await page.$eval('#duMap', (c) => {
      const r = c.getBoundingClientRect();
      return { x: r.left, y: r.top };
    });
    await page.mouse.click(map.x + 6, map.y + 6, { button: 'right' });
    assert.deepEqual(await page.$$eval('.du-menu button', (b) => b.map((e) => e.textContent)), [
      '在文件管理器中显示',
      '复制完整路径',
      '移到回收站…',
    ]);
    await page.click('.du-menu [data-act="trash"]');
    assert.equal(
      await page.textContent('.du-confirm-text'),
      '将目录（含 2 个文件）“web”移到回收站？\n大小：4.0 KiB\n完整路径：/home/u/code/web',
    );
    await page.keyboard.press('Escape');
    assert.equal(await page.isVisible('.du-confirm'), false, 'Escape answers no');
    assert.equal(await page.isVisible('#duMap'), true, 'and leaves the view open');

        // A refused move changes nothing and says why.
    await page.evaluate(() => Object.assign(window, { __refusal: '此项在扫描后已被改动或移走，请重新扫描后再试' }));
    await page.hover('#duWins .du-top-row >> nth=0');
    await page.click('#duWins .du-top-row >> nth=0 >> .du-act[data-act="trash"]');
    assert.equal(
      await page.textContent('.du-confirm-text'),
      '将目录（含 1 个文件）“node_modules”移到回收站？\n大小：4.0 KiB\n完整路径：/home/u/code/web/node_modules',
    );
    await page.click('.du-confirm [data-answer="yes"]');
    await nextToast(page, '移到回收站失败：此项在扫描后已被改动或移走，请重新扫描后再试');
    assert.equal(await page.textContent('#duInfo'), 'code · 总计 6.1 KiB · 5 个文件 · 6 个目录');

    // A cancelled question asks the back end nothing.
    await page.hover('#duWins .du-top-row >> nth=0');
    await page.click('#duWins .du-top-row >> nth=0 >> .du-act[data-act="trash"]');
    await page.click('.du-confirm [data-answer="no"]');
    assert.equal(await page.evaluate(() => window.__hostCalls.filter(([op]) => op === 'trash_item').length), 1);

    await page.evaluate(() => Object.assign(window, { __refusal: null }));
    await page.hover('#duWins .du-top-row >> nth=0');
    await page.click('#duWins .du-top-row >> nth=0 >> .du-act[data-act="trash"]');
    await page.click('.du-confirm [data-answer="yes"]');
    await nextToast(page, '已移到回收站：node_modules · 4.0 KiB');
    assert.deepEqual(await page.evaluate(() => window.__hostCalls.filter(([op]) => op === 'trash_item').pop()), [
      'trash_item',
      { root: '/home/u/code', names: ['web', 'node_modules'] },
    ]);
    assert.equal(await page.textContent('#duInfo'), 'code · 总计 2.1 KiB · 4 个文件 · 5 个目录');
    assert.deepEqual(await page.$$eval('#duWins .du-top-path', (r) => r.map((e) => e.textContent)), ['py/__pycache__']);

    // Export: the folder shown by default, the whole result when chosen; a cancelled dialog writes nothing.
    await page.click('#duRows [data-name="notes"]');
    await page.click('#duExport [data-format="csv"]');
    await page.waitForFunction(() => window.__hostCalls.some(([op]) => op === 'dialog.saveFile'));
    assert.deepEqual(await page.evaluate(() => window.__hostCalls.find(([op]) => op === 'dialog.saveFile')), [
      'dialog.saveFile',
      { suggestedName: 'notes-磁盘占用.csv' },
    ]);
    await page.evaluate(() => Object.assign(window, { __saveAs: '/home/u/out.json' }));
    await page.selectOption('#duExportScope', 'all');
    await page.click('#duExport [data-format="json"]');
    await nextToast(page, '已导出：/home/u/out.json');
    assert.deepEqual(await page.evaluate(() => window.__hostCalls.filter(([op]) => op === 'export_scan')), [
      ['export_scan', { root: '/home/u/code', names: [], format: 'json', target: '/home/u/out.json' }],
    ]);
  }));

/** A folder holding a chain of `depth` folders, each with one file beside the next folder. */
function deepTree(/** @type {number} */ depth) {
  let node = dir(`level${depth}`, [file('bottom.bin', 5)]);
  for (let i = depth - 1; i >= 1; i--) node = dir(`level${i}`, [node, file(`f${i}.bin`, 100 + i)]);
  return dir('data', [dir('deep', [node, file('a.bin', 600)]), file('x', 1)]);
}

test('disk: a folder row stays drawn after the focus moves from it to the largest files', () =>
  withDiskView({}, async (page) => {
    await page.click('#duPick');
    await page.waitForFunction(() => window.__scans.length === 1);
    await settleScan(page, { tree: deepTree(24) });
    await nextToast(page);
    await page.click('#duRows [data-name="deep"]');
    await page.waitForFunction(() => document.querySelector('#duCrumbs .cur')?.textContent === 'deep');
    // Opening the folder hands the focus to its first row as that row is drawn. WebKitGTK stops
    // painting such a row for good once the focus leaves it, while rows skip layout out of sight;
    // a focused row is therefore always drawn in full.
    const focused = await page.evaluate(() => {
      const row = document.activeElement;
      return row instanceof HTMLElement ? { name: row.dataset.name, drawing: getComputedStyle(row).contentVisibility } : null;
    });
    assert.deepEqual(focused, { name: 'level1', drawing: 'visible' }, 'the focused first row is drawn in full');

    await page.click('#duTop .du-top-row >> nth=0');
    await nextToast(page, '已复制到剪贴板');
    const row = await page.$eval('#duRows [data-name="level1"]', (el) => ({
      drawn: el.checkVisibility({ contentVisibilityAuto: true }),
      text: el.querySelector('.du-name')?.textContent,
      height: el.getBoundingClientRect().height,
    }));
    assert.deepEqual({ drawn: row.drawn, text: row.text }, { drawn: true, text: 'level1' }, 'the folder row is still drawn');
    assert.ok(row.height > 20, `the folder row keeps its height: ${row.height}`);
  }));

test('disk: the map draws the folder shown; hover names a tile and a click enters its folder', () =>
  withDiskView({}, async (page) => {
    assert.equal(await page.isHidden('#duMapPanel'), true, 'no map before a result');
    await page.click('#duPick');
    await page.waitForFunction(() => window.__scans.length === 1);
    await settleScan(page, { tree: TREE });
    await page.waitForSelector('#duMap', { state: 'visible' });
    const box = await page.$eval('#duMap', (c) => {
      const r = c.getBoundingClientRect();
      return { x: r.left, y: r.top, w: r.width, h: r.height };
    });
    assert.ok(box.w > 100 && box.h > 100, `the map has room: ${JSON.stringify(box)}`);
    // Something is painted.
    const painted = await page.$eval('#duMap', (c) => {
      const canvas = /** @type {HTMLCanvasElement} */ (c);
      const pixels = canvas.getContext('2d')?.getImageData(0, 0, canvas.width, canvas.height).data ?? [];
      let opaque = 0;
      for (let i = 3; i < pixels.length; i += 4) if (pixels[i] > 0) opaque++;
      return opaque / (pixels.length / 4);
    });
    assert.ok(painted > 0.9, `the map is painted: ${painted}`);

    // "big" holds nearly all bytes: its name strip runs along the top.
    await page.mouse.move(box.x + 6, box.y + 6);
    await page.waitForSelector('#duMapTip', { state: 'visible' });
    assert.equal(await page.textContent('#duMapTip'), 'big · 800 B · 99.9%');
    await page.mouse.click(box.x + 6, box.y + 6);
    await page.waitForFunction(() => document.querySelector('#duCrumbs .cur')?.textContent === 'big');
    // Inside big the largest file comes first, in the corner: the tip names it under the pointer
    // that has not moved since the click.
    await tipReads(page, 'a.bin · 600 B · 75.0%');
    // The crumbs lead back, and the map follows; a move while it is redrawn is answered for the
    // folder drawn.
    await page.click('#duCrumbs .crumb[data-index="-1"]');
    await page.mouse.move(box.x + 7, box.y + 7);
    await tipReads(page, 'big · 800 B · 99.9%');
  }));

/** A file as a desktop scan answers it, with its space on disk. */
const onDisk = (/** @type {string} */ name, /** @type {number} */ size, /** @type {number} */ disk) => ({ ...file(name, size), disk });
// A sparse file that takes nothing on disk, small files a block each, and a file between.
const SMALLS = { ...dir('smalls', [onDisk('s1', 10, 4096), onDisk('s2', 10, 4096), onDisk('s3', 10, 4096)]), disk: 12288 };
const ON_DISK = { ...dir('data', [onDisk('sparse.img', 9000, 0), SMALLS, onDisk('mid.bin', 5000, 8192)]), disk: 20480 };

test('disk: rows show size and space on disk; the measure orders the rows and sizes the map', () =>
  withDiskView({}, async (page) => {
    assert.equal(await page.isHidden('#duMeasure'), true, 'no choice before a result');
    await page.click('#duPick');
    await page.waitForFunction(() => window.__scans.length === 1);
    await settleScan(page, { tree: ON_DISK });
    await nextToast(page, '扫描完成：13.7 KiB · 5 个文件');
    assert.equal(await page.textContent('#duInfo'), 'data · 总计 13.7 KiB · 磁盘占用 20.0 KiB · 5 个文件 · 1 个目录');
    const rows = () =>
      page.$$eval('#duRows .du-row', (r) =>
        r.map((e) => [e.getAttribute('data-name'), e.querySelector('.du-size')?.textContent, e.querySelector('.du-disk')?.textContent]),
      );
    assert.deepEqual(await rows(), [
      ['sparse.img', '8.8 KiB', '0 B'],
      ['mid.bin', '4.9 KiB', '8.0 KiB'],
      ['smalls', '30 B', '12.0 KiB'],
    ]);
    const box = await page.$eval('#duMap', (c) => {
      const r = c.getBoundingClientRect();
      return { x: r.left, y: r.top };
    });
    await page.mouse.move(box.x + 6, box.y + 6);
    await tipReads(page, 'sparse.img · 8.8 KiB · 64.1%');

    await page.selectOption('#duMeasure', 'disk');
    assert.deepEqual(await rows(), [
      ['smalls', '30 B', '12.0 KiB'],
      ['mid.bin', '4.9 KiB', '8.0 KiB'],
      ['sparse.img', '8.8 KiB', '0 B'],
    ]);
    await page.mouse.move(box.x + 7, box.y + 7);
    await tipReads(page, 'smalls · 占用 12.0 KiB · 60.0%');
  }));

test('disk in preview: rows and map, but no stop button and no full-path actions', async () => {
  const base = mkdtempSync(join(tmpdir(), 'kb-disk-map-'));
  try {
    mkdirSync(join(base, 'proj', 'src'), { recursive: true });
    writeFileSync(join(base, 'proj', 'src', 'a.ts'), 'a'.repeat(300));
    writeFileSync(join(base, 'proj', 'readme.md'), 'r'.repeat(24));
    await withDiskView({ desktop: false }, async (page) => {
      const chooser = page.waitForEvent('filechooser');
      await page.click('#duPick');
      assert.equal(await page.isHidden('#duStop'), true);
      await (await chooser).setFiles(join(base, 'proj'));
      await nextToast(page, '扫描完成：324 B · 2 个文件');
      assert.equal(await page.$$eval('#duRows .du-row', (r) => r.length), 2);
      assert.equal(await page.$$eval('.du-act', (b) => b.length), 0, 'no path outside the page is known');
      assert.equal(await page.isHidden('#duMeasure'), true, 'the space on disk is not known here');
      assert.equal(await page.isVisible('#duMap'), true);
      // No full path is known here: a largest file's row copies its path below the folder.
      await page.click('#duTop .du-top-row >> nth=0');
      await nextToast(page, '已复制到剪贴板');
      assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'src/a.ts');
    });
  } finally {
    rmSync(base, { recursive: true, force: true });
  }
});
