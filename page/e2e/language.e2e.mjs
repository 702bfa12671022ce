// Browser tests of the interface language: every view, drawn in English, shows only texts of the
// English table (and the test's own data), and switching in the settings redraws the page live.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { runInNewContext } from 'node:vm';
import { dir, file, nextToast, withPage } from './context.mjs';
import { PAGE_DIR } from './harness.mjs';

/** @typedef {import('./context.mjs').Page} Page */

/**
 * A message table as the page holds it, read from its source: the object literal after `=`.
 * @param {'zh' | 'en'} language
 * @returns {Record<string, string>}
 */
function table(language) {
  const source = readFileSync(join(PAGE_DIR, 'src', 'i18n', `${language}.ts`), 'utf8');
  const body = source.slice(source.indexOf('{', source.indexOf('=')), source.lastIndexOf('}') + 1);
  return runInNewContext(`(${body})`);
}

/**
 * The cheat sheet's own words in English (its second table): every string of its data.
 * @returns {string[]}
 */
function englishCheatSheet() {
  const source = readFileSync(join(PAGE_DIR, 'src', 'data', 'cheatSheetEnglish.ts'), 'utf8');
  const start = source.indexOf('[', source.indexOf('cheatSheetEnglish'));
  const body = source.slice(start, source.indexOf('\n];', start) + 2);
  /** @type {Array<{ name: string, items: Array<Record<string, string>> }>} */
  const sheet = runInNewContext(body);
  return sheet.flatMap((c) => [c.name, ...c.items.flatMap((i) => Object.values(i))]);
}

/**
 * The pieces a shown text may be made of: each message's stretches between its placeholders and
 * its markup, longest first.
 * @param {Record<string, string>} messages
 */
function fragmentsOf(messages) {
  const pieces = new Set();
  for (const message of Object.values(messages)) {
    for (const piece of message.split(/\{\w+\}|<[^>]+>|\n/)) {
      if (piece.trim() !== '') pieces.add(piece.trim());
    }
    // A list message (a tool's keywords) is shown item by item.
    for (const item of message.split(',')) if (item.trim() !== '') pieces.add(item.trim());
  }
  return [...pieces].sort((a, b) => b.length - a.length);
}

/** Names that read the same in every language: formats, the product, units. */
const NEUTRAL = ['MyBatis SQL', 'Kitbench', 'JSON', 'SQL', 'URL', 'Tab', 'CSV', 'KiB', 'MiB', 'GiB', 'TiB', 'v0.1.0'];
/** What is left once table texts, data and neutral names are taken out: figures and punctuation. */
const LEFTOVER = /^[\s\d.,:;·/()%+\-–—…→×★▶|#=?'"[\]{}_!<>&*$@B]*$/u;
const CJK = /[\u3000-\u303f\u3400-\u9fff\uff00-\uffef]/u;

/**
 * Every text the page shows now, hidden ones included (they may show any moment): text nodes,
 * placeholders, tooltips, accessible names, generated content and the document title. Elements
 * marked with a language of their own (each language's name in the list, in that language) and the regions
 * given in `skip` (code shown as written) are left out.
 * @param {Page} page
 * @param {string[]} skip
 * @returns {Promise<Array<{ where: string, text: string }>>}
 */
function shownTexts(page, skip) {
  return page.evaluate((skipped) => {
    /** @type {Array<{ where: string, text: string }>} */
    const out = [{ where: 'title', text: document.title }];
    const name = (/** @type {Element} */ el) => `${el.tagName.toLowerCase()}${el.id ? `#${el.id}` : ''}${el.className && typeof el.className === 'string' ? `.${el.className.split(' ')[0]}` : ''}`;
    const leftOut = (/** @type {Element} */ el) =>
      skipped.some((s) => el.closest(s) !== null) || el.closest('[lang]:not(html)') !== null;
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const parent = node.parentElement;
      const text = node.textContent ?? '';
      if (!parent || text.trim() === '' || parent.closest('script, style') || leftOut(parent)) continue;
      out.push({ where: name(parent), text });
    }
    for (const el of document.body.querySelectorAll('*')) {
      if (leftOut(el)) continue;
      for (const attribute of ['placeholder', 'title', 'aria-label']) {
        const value = el.getAttribute(attribute);
        if (value) out.push({ where: `${name(el)}[${attribute}]`, text: value });
      }
      for (const pseudo of ['::before', '::after']) {
        const content = getComputedStyle(el, pseudo).content;
        if (content.startsWith('"')) out.push({ where: `${name(el)}${pseudo}`, text: JSON.parse(content) });
      }
    }
    return out;
  }, skip);
}

/**
 * The shown texts that are not made of `language`'s table texts, the data given and neutral names;
 * in English also any text with a Chinese character.
 * @param {Page} page
 * @param {'zh' | 'en'} language
 * @param {{ data?: string[], skip?: string[] }} [options]
 */
async function foreignTexts(page, language, { data = [], skip = [] } = {}) {
  // Data counts only as whole words, so that a short name cannot hide part of a foreign text.
  const escape = (/** @type {string} */ s) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  const dataWords = data
    .filter((d) => d !== '')
    .sort((a, b) => b.length - a.length)
    .map((d) => new RegExp(`(?<![\\p{L}\\d])${escape(d)}(?![\\p{L}\\d])`, 'gu'));
  const words = language === 'en' ? englishCheatSheet() : [];
  const pieces = [...fragmentsOf(table(language)), ...words, ...NEUTRAL].sort((a, b) => b.length - a.length);
  const foreign = [];
  for (const { where, text } of await shownTexts(page, skip)) {
    if (language === 'en' && CJK.test(text)) {
      foreign.push(`${where}: ${text}`);
      continue;
    }
    const withoutTable = (/** @type {string} */ t) => pieces.reduce((rest, piece) => rest.split(piece).join(' '), t);
    const withoutData = (/** @type {string} */ t) => dataWords.reduce((rest, word) => rest.replace(word, ' '), t);
    // Either may hold the other (a path with a table word in it, a message with a data word).
    const made = LEFTOVER.test(withoutData(withoutTable(text))) || LEFTOVER.test(withoutTable(withoutData(text)));
    if (!made) foreign.push(`${where}: ${text}`);
  }
  return foreign;
}

/**
 * Fails naming every text of the view that is not the language's own.
 * @param {Page} page
 * @param {string} view
 * @param {{ data?: string[], skip?: string[], language?: 'zh' | 'en' }} [options]
 */
async function assertOnlyTableTexts(page, view, { language = 'en', ...options } = {}) {
  assert.deepEqual(await foreignTexts(page, language, options), [], `texts of ${view} not from the ${language} table`);
}

const NOW = Date.UTC(2026, 5, 1, 12);
const SNIPPETS = [
  { id: 7, title: 'daily audit', sql: 'SELECT 7', note: 'run before noon', tags: 'audit, ops', pinned: true, useCount: 2, lastUsed: NOW - 7_200_000, created: 500, updated: null },
  { id: 3, title: 'plain', sql: 'SELECT 3', note: '', tags: '', pinned: false, useCount: 0, lastUsed: null, created: NOW - 300_000, updated: null },
];
const CLIPS = [
  { id: 1, time: NOW - 60_000, text: 'java.lang.IllegalStateException: boom', kind: 'error', label: '堆栈', pinned: true },
  { id: 2, time: NOW - 90_000_000, text: 'plain words', kind: 'text', label: '文本', pinned: false },
  { id: 3, time: NOW - 5_000, text: '{"a":1}', kind: 'json', label: 'JSON', pinned: false },
];
const TREE = dir('/data', [
  dir('app', [file('package.json', 40), dir('node_modules', [file('lib.js', 900, NOW)])]),
  dir('big', [file('a.bin', 600, NOW), dir('deep', [file('b.bin', 200)])]),
  dir('void', []),
]);
/** Names and values of the data above, shown as they are in every language. */
const DATA = [
  'daily audit', 'run before noon', 'audit', 'ops', 'plain', 'SELECT 7', 'SELECT 3',
  'java.lang.IllegalStateException: boom', 'plain words', '{"a":1}',
  '/data/app/node_modules', '/data', 'app/node_modules', 'node_modules', 'package.json', 'lib.js', 'app', 'big', 'deep', 'void', 'a.bin', 'b.bin', 'big/a.bin', 'app/node_modules/lib.js', 'big/deep/b.bin',
  '/data/kitbench.db', '/cfg/settings.json', '/data/skip', 'Ctrl + Alt + K', 'Alt + Shift + Space',
  'id', 'code', 'data', 'name', 'a',
];

/** A desktop host with something in every view, the settings saying `language`. */
function answers(language = 'en') {
  return {
    get_settings: {
      shortcut: 'ctrl+alt+k',
      dbPath: '/data/kitbench.db',
      dbSize: 2048,
      configPath: '/cfg/settings.json',
      toolOrder: [],
      closeAction: 'quit',
      ...(language === 'zh' ? {} : { language }),
      clipHistory: { keep: true, limit: 500, expiryDays: 7 },
    },
    get_excluded_folders: ['/data/skip'],
    list_snippets: SNIPPETS,
    clip_history_load: { keep: true, paused: true, entries: CLIPS, nextId: 4, skipped: 1, limit: 500, expiryDays: 7 },
    'shortcut.registered': ['alt+shift+space'],
    'window.controls': { minimize: false, maximize: false, framedByDesktop: false },
    'tray.shown': false,
    'autostart.get': false,
    'dialog.pickFolder': '/data',
    scan_directory: TREE,
    set_language: null,
  };
}

/** @param {Page} page @param {string} id */
async function openCard(page, id) {
  await page.click(`#toolsGrid [data-id="${id}"]`);
  await page.waitForSelector('#toolRoot > *');
}

/** @param {Page} page */
async function goHome(page) {
  await page.click('#backBtn');
  await page.waitForSelector('#view-home.active');
}

test('every view drawn in English shows only texts of the English table', () =>
  withPage({ host: { answers: answers('en') }, beforeLoad: (page) => page.clock.setFixedTime(NOW) }, async (page) => {
    assert.equal(await page.getAttribute('html', 'lang'), 'en');
    assert.equal(await page.textContent('#section-title'), 'All tools');
    await assertOnlyTableTexts(page, 'the home view', { data: DATA });
    // A recognised paste in the search box.
    await page.focus('#globalSearch');
    await page.evaluate(() => navigator.clipboard.writeText('{"code":0}'));
    await page.keyboard.press('Control+V');
    await page.waitForSelector('#smartDetect:not([hidden])');
    await assertOnlyTableTexts(page, 'the paste hint', { data: DATA });
    await page.click('#settingsBtn');
    await page.waitForSelector('#stExcluded .set-row');
    await page.waitForSelector('#stScNote:not([hidden])');
    await page.waitForSelector('#stCloseNote:not([hidden])');
    await assertOnlyTableTexts(page, 'the settings', { data: DATA });
    await page.click('#stScEdit');
    await page.keyboard.press('KeyK');
    await assertOnlyTableTexts(page, 'the shortcut capture', { data: [...DATA, 'K'] });
    await page.keyboard.press('Escape');
    await goHome(page);

    await openCard(page, 'clip');
    await page.click('.clip-item[data-id="1"] .clip-head');
    await assertOnlyTableTexts(page, 'the clipboard history', { data: DATA, skip: ['pre'] });
    await page.fill('#cpSearch', 'nothing like it');
    await assertOnlyTableTexts(page, 'the filtered clipboard history', { data: [...DATA, 'nothing like it'] });
    await goHome(page);

    await openCard(page, 'snippet');
    await page.click('.snip-item[data-id="7"] .snip-head');
    await page.click('#snNew');
    await assertOnlyTableTexts(page, 'the snippet library', { data: DATA, skip: ['pre'] });
    await goHome(page);

    await openCard(page, 'json');
    await page.fill('#jsonIn', '{"code":0,"data":{"id":1,"name":"x"}}');
    await page.click('#jfmtRun');
    await page.check('#jfmtTreeOn');
    await page.waitForSelector('#jtPanel:not([hidden])');
    await assertOnlyTableTexts(page, 'the JSON formatter', { data: [...DATA, '"x"', 'x', '$'], skip: ['pre', '.json-tree'] });
    await page.fill('#jsonIn', '{"code":0,}');
    await page.click('[data-tab="valid"]');
    await page.click('#jvalRun');
    await page.waitForSelector('#jvalAlert .alert');
    // The checker's own message is English in every language, as the parsers' messages are.
    const checker = "Trailing comma before '}' is not allowed";
    await assertOnlyTableTexts(page, 'the JSON validator', { data: [...DATA, checker], skip: ['pre', '.json-tree'] });
    await page.click('[data-tab="diff"]');
    await page.fill('#jdA', '{"code":0,"data":{"id":1}}');
    await page.fill('#jdB', '{"code":"0","data":{"id":2,"name":"x"}}');
    await page.click('#jdRun');
    await page.waitForSelector('#jdOut .diff-row');
    await assertOnlyTableTexts(page, 'the JSON diff', { data: [...DATA, checker, '$.code', '$.data.id', '$.data.name', '"0"', '"x"'], skip: ['pre', '.json-tree', '.diff-val'] });
    await goHome(page);

    await openCard(page, 'mybatis');
    await page.fill('#mbIn', '==>  Preparing: SELECT * FROM t WHERE id = ? AND k = ?\n==> Parameters: 5(Integer)');
    await page.click('#mbRun');
    await page.waitForSelector('#mbOut:not(:empty)');
    await assertOnlyTableTexts(page, 'the MyBatis fill-in', { data: DATA, skip: ['pre'] });
    await goHome(page);

    await openCard(page, 'disk');
    await page.click('#duPick');
    await nextToast(page);
    await page.waitForSelector('#duWinsPanel:not([hidden])');
    await assertOnlyTableTexts(page, 'the disk usage', { data: DATA });
    await page.click('.du-row[data-name="big"]');
    await page.waitForSelector('#duCrumbs:not([hidden])');
    await assertOnlyTableTexts(page, 'a folder of the disk usage', { data: DATA });
    await goHome(page);

    await openCard(page, 'sqlcheat');
    await page.waitForSelector('.cheat-item');
    // The examples are SQL, shown as written (comments included) in every language.
    await assertOnlyTableTexts(page, 'the SQL cheat sheet', { data: DATA, skip: ['.cheat-code'] });
  }));

test('choosing English in the settings saves it and redraws the open view and the home view at once', () =>
  withPage({ host: { answers: answers('zh') } }, async (page) => {
    assert.equal(await page.textContent('#section-title'), '全部工具');
    assert.equal(await page.getAttribute('html', 'lang'), 'zh-CN');
    await page.click('#settingsBtn');
    await page.waitForSelector('#stLanguage');
    assert.equal(await page.inputValue('#stLanguage'), 'zh');
    await page.selectOption('#stLanguage', 'en');
    await page.waitForFunction(() => document.querySelector('#toolPage h2')?.textContent === 'Settings');
    const calls = await page.evaluate(() => window.__hostCalls.filter(([op]) => op === 'set_language'));
    assert.deepEqual(calls, [['set_language', { language: 'en' }]]);
    assert.equal(await page.inputValue('#stLanguage'), 'en');
    await page.waitForSelector('#stExcluded .set-row');
    await assertOnlyTableTexts(page, 'the settings after the switch', { data: DATA });
    await goHome(page);
    assert.equal(await page.textContent('#toolsGrid [data-id="json"] .t-name'), 'JSON toolbox');
    await assertOnlyTableTexts(page, 'the home view after the switch', { data: DATA });

    // And back: the Chinese texts exactly as before.
    await page.click('#settingsBtn');
    await page.selectOption('#stLanguage', 'zh');
    await page.waitForFunction(() => document.querySelector('#toolPage h2')?.textContent === '应用设置');
    await goHome(page);
    assert.equal(await page.textContent('#section-title'), '全部工具');
    assert.equal(await page.getAttribute('#globalSearch', 'placeholder'), '搜索工具，或直接粘贴 JSON / MyBatis 日志自动识别…');
    await assertOnlyTableTexts(page, 'the home view back in Chinese', { data: DATA, language: 'zh' });
  }));

test('a language the settings could not save stays unchosen and says why', () =>
  withPage({ host: { answers: { ...answers('zh'), set_language: { reject: 'disk full (os error 28)' } } } }, async (page) => {
    await page.click('#settingsBtn');
    await page.selectOption('#stLanguage', 'en');
    await page.waitForFunction(() => document.getElementById('stLanguageErr')?.textContent !== '');
    assert.equal(await page.textContent('#stLanguageErr'), '切换语言失败：disk full (os error 28)');
    assert.equal(await page.inputValue('#stLanguage'), 'zh');
    assert.equal(await page.textContent('#toolPage h2'), '应用设置');
  }));

test('browser preview keeps the language in its storage across a reload; an unknown one is Chinese', () =>
  withPage({}, async (page) => {
    await page.click('#settingsBtn');
    await page.selectOption('#stLanguage', 'en');
    await page.waitForFunction(() => document.querySelector('#toolPage h2')?.textContent === 'Settings');
    await page.reload();
    await page.waitForSelector('#toolsGrid .tool-card');
    assert.equal(await page.textContent('#section-title'), 'All tools');
    await assertOnlyTableTexts(page, 'the preview home view', { data: DATA });
    await page.evaluate(() => localStorage.setItem('kitbench.language', 'fr'));
    await page.reload();
    await page.waitForSelector('#toolsGrid .tool-card');
    assert.equal(await page.textContent('#section-title'), '全部工具');
  }));
