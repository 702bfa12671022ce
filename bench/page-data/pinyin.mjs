// Times the snippet search with 5,000 snippets whose titles are Chinese, in Debian's Chromium:
// queries typed in full pinyin, by initials and mixed, letter by letter and back, beside plain-text
// queries over the same list.
// - The search itself, as each keystroke runs it: the list filtered (text, then title pinyin) and
//   the matched stretch of every shown title found; budget one frame (16 ms).
// - The whole keystroke in the library view: that search, the title marks and the rows shown or
//   hidden (script), then the layout it causes. Where thousands of rows appear or disappear at once
//   the layout takes longer than a frame with plain-text queries as well; the figures say so.
// Prints each figure beside its budget.
//
// usage: node bench/page-data/pinyin.mjs        (builds page/dist first when it is missing)
import { ensureBuilds, launchBrowser, startServer } from '../../page/e2e/harness.mjs';
import { median, rng } from '../page-stats.mjs';

const SNIPPETS = 5000;
const FRAME_MS = 16;

const WORDS = [
  '索引', '失效', '排查', '慢查询', '订单', '用户', '分页', '巡检', '统计', '报表', '库存', '支付',
  '退款', '日志', '清理', '归档', '权限', '同步', '迁移', '备份', '重复', '银行', '绿色', '行情',
];

function makeSnippets(n) {
  const r = rng(11);
  const word = () => WORDS[Math.floor(r() * WORDS.length)];
  const now = Date.now();
  return Array.from({ length: n }, (_, i) => ({
    id: i + 1,
    title: `${word()}${word()}${r() < 0.5 ? word() : ''} ${i}`,
    sql:
      `SELECT o.id, o.status, COUNT(*) AS c FROM t_order o LEFT JOIN t_user u ON u.id = o.user_id\n` +
      `WHERE o.created_at >= NOW() - INTERVAL ${i % 90} DAY GROUP BY o.id ORDER BY c DESC LIMIT ${(i % 50) + 1};`,
    note: i % 3 ? '' : `注意 ${word()}`,
    tags: i % 4 ? '' : `${word()}, 发布`,
    pinned: i % 97 === 0,
    useCount: i % 13,
    lastUsed: i % 5 ? now - i * 60_000 : null,
    created: now - i * 120_000,
    updated: null,
  }));
}

/** The query after each keystroke of typing `word` and then deleting it again. */
function typedAndDeleted(word) {
  const forward = Array.from({ length: word.length }, (_, i) => word.slice(0, i + 1));
  return [...forward, ...forward.slice(0, -1).reverse(), ''];
}

const SERIES = {
  'full pinyin (suoyin, manchaxun)': [...typedAndDeleted('suoyin'), ...typedAndDeleted('manchaxun')],
  'initials (sysx, ddtj, qyb)': [...typedAndDeleted('sysx'), ...typedAndDeleted('ddtj'), ...typedAndDeleted('qyb')],
  'mixed (suoyshix, 索yin, yinh)': [...typedAndDeleted('suoyshix'), ...typedAndDeleted('索yin'), ...typedAndDeleted('yinh')],
  'plain text (select, 巡检)': [...typedAndDeleted('select'), ...typedAndDeleted('巡检')],
};

/** The search of one keystroke on the test page: the list filtered and the shown titles matched. */
function searchOnce(page, query) {
  return page.evaluate((q) => {
    const { visibleSnippets, findMatch } = window.helpers;
    const t0 = performance.now();
    const shown = visibleSnippets(window.__snippets, q);
    for (const s of shown) findMatch(s.title, q);
    return performance.now() - t0;
  }, query);
}

/**
 * Sets the library's search field; answers the time of the page's script (search, marks, rows
 * shown or hidden), of the layout that follows, and the rows shown.
 */
function keystroke(page, query) {
  return page.evaluate((q) => {
    const input = document.getElementById('snQ');
    const t0 = performance.now();
    input.value = q;
    input.dispatchEvent(new Event('input'));
    const t1 = performance.now();
    void document.body.offsetHeight; // the layout belongs to the redraw
    const t2 = performance.now();
    return { q, script: t1 - t0, layout: t2 - t1, total: t2 - t0, shown: document.querySelectorAll('#snList .snip-item:not([hidden])').length };
  }, query);
}

const results = [];
function report(name, ms, budget) {
  results.push({ name, ms, budget });
  const verdict = ms < budget ? 'ok' : 'OVER';
  console.log(`${name.padEnd(62)} ${ms.toFixed(1).padStart(8)} ms   budget ${String(budget).padStart(5)} ms  ${verdict}`);
}

async function benchSearch(browser, origin, snippets) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(`${origin}/harness/`);
  await page.waitForFunction(() => window.helpers !== undefined);
  await page.evaluate((list) => {
    window.__snippets = list;
    window.helpers.readAhead(list.map((s) => s.title)); // as the view does while idle
  }, snippets);
  console.log(`search of ${SNIPPETS.toLocaleString('en-US')} snippets, per keystroke (filter and title matches):`);
  for (const [name, queries] of Object.entries(SERIES)) {
    await searchOnce(page, queries[0]); // warm
    const times = [];
    for (const q of queries) times.push(await searchOnce(page, q));
    report(`  ${name}, median`, median(times), FRAME_MS);
    report(`  ${name}, slowest`, Math.max(...times), FRAME_MS);
  }
  await context.close();
}

async function benchView(browser, origin, snippets) {
  const context = await browser.newContext({ viewport: { width: 1160, height: 760 } });
  const page = await context.newPage();
  await page.addInitScript((list) => localStorage.setItem('kitbench_snippets', JSON.stringify(list)), snippets);
  await page.goto(origin);
  await page.click('#toolsGrid [data-id="snippet"]');
  await page.waitForSelector('.snip-item');
  // Twenty open rows take part in every redraw, as in a library in use.
  await page.$$eval('.snip-item .snip-head', (heads) => heads.slice(0, 20).forEach((h) => h.click()));
  // The titles are read ahead while the view is idle.
  await page.waitForTimeout(1000);
  console.log(`the library view, ${SNIPPETS.toLocaleString('en-US')} snippets, per keystroke:`);
  const every = [];
  for (const [name, queries] of Object.entries(SERIES)) {
    const keys = [];
    for (const q of queries) keys.push(await keystroke(page, q));
    every.push(...keys);
    report(`  ${name}: script, median`, median(keys.map((k) => k.script)), FRAME_MS);
    report(`  ${name}: script, slowest`, Math.max(...keys.map((k) => k.script)), FRAME_MS);
    report(`  ${name}: with layout, median`, median(keys.map((k) => k.total)), FRAME_MS);
    report(`  ${name}: with layout, slowest`, Math.max(...keys.map((k) => k.total)), FRAME_MS);
  }
  for (const k of every.filter((key) => key.total >= FRAME_MS)) {
    console.log(`   over a frame: "${k.q}" script ${k.script.toFixed(1)} ms, layout ${k.layout.toFixed(1)} ms, ${k.shown} rows shown`);
  }
  await context.close();
}

ensureBuilds();
const { server, origin } = await startServer();
const browser = await launchBrowser();
try {
  const snippets = makeSnippets(SNIPPETS);
  await benchSearch(browser, origin, snippets);
  await benchView(browser, origin, snippets);
} finally {
  await browser.close();
  server.close();
}
const over = results.filter((r) => r.ms >= r.budget);
console.log(over.length ? `${over.length} figure(s) over budget` : 'all figures within budget');
