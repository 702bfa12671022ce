// Times the data views of the built page in Debian's Chromium: snippet search keystrokes with 5,000
// snippets, copying, pinning and deleting one of 5,000 snippets, opening and searching a 100 MB
// snippet, the first drawn level of a 300,000-file scan answer and entering its folders, the
// treemap of a folder of 30,000 entries, the redraw of 200 clipboard entries of 1 MB each, and
// one paste of 50 MB recorded and opened, and search keystrokes over 10,000 kept clipboard
// entries of up to 10 KB each.
// Prints each figure beside its budget.
//
// usage: node bench/page-data/run.mjs        (builds page/dist first when it is missing)
//   KITBENCH_BENCH_FILES  files in the synthetic scan answer (default 300000)
//   KITBENCH_BENCH_ONLY   run only the parts whose name holds this word (snippet, disk, map, clipboard)
import { createServer } from 'node:http';
import { ensureBuilds, launchBrowser, startServer } from '../../page/e2e/harness.mjs';
import { median, rng } from '../page-stats.mjs';

const FILES = Number(process.env.KITBENCH_BENCH_FILES ?? 300_000);
const ONLY = process.env.KITBENCH_BENCH_ONLY ?? '';


const max = (xs) => Math.max(...xs);
const results = [];
function report(name, ms, budget) {
  results.push({ name, ms, budget });
  const verdict = ms < budget ? 'ok' : 'OVER';
  console.log(`${name.padEnd(58)} ${ms.toFixed(1).padStart(8)} ms   budget ${String(budget).padStart(5)} ms  ${verdict}`);
}

// ---- data ----

function makeSnippets(n) {
  const r = rng(7);
  const words = ['orders', 'users', 'status', 'created_at', 'amount', 'region', 'sku', 'tenant', 'deleted'];
  const pick = () => words[Math.floor(r() * words.length)];
  const now = Date.now();
  return Array.from({ length: n }, (_, i) => ({
    id: i + 1,
    title: `${pick()} 巡检 ${i} ${pick()}`,
    sql:
      `SELECT o.id, o.${pick()}, COUNT(*) AS c FROM ${pick()} o LEFT JOIN ${pick()} u ON u.id = o.user_id\n` +
      `WHERE o.${pick()} = 'x${i}' AND o.created_at >= NOW() - INTERVAL ${i % 90} DAY\n` +
      `GROUP BY o.id ORDER BY c DESC LIMIT ${(i % 50) + 1};`,
    note: i % 3 ? '' : `注意 ${pick()} 上的索引`,
    tags: i % 4 ? '' : `${pick()}, 发布`,
    pinned: i % 97 === 0,
    useCount: i % 13,
    lastUsed: i % 5 ? now - i * 60_000 : null,
    created: now - i * 120_000,
    updated: null,
  }));
}

/** A scan answer shaped like the standard synthetic trees: depth <= 8, heavy-tailed folders. */
function makeScanTree(nfiles) {
  const r = rng(1);
  const ndirs = Math.max(4, Math.floor(nfiles / 12));
  const dirs = [{ name: '/bench/tree', isFile: false, size: 0, files: 0, children: [], depth: 0, parent: -1 }];
  const open = [0];
  for (let i = 1; i < ndirs; i++) {
    const p = r() < 0.7 ? open[Math.floor(r() * open.length)] : open[Math.max(0, open.length - 1 - Math.floor(-Math.log(1 - r()) / 0.3))];
    const d = { name: `dir_${i}_${Math.floor(r() * 1e6).toString(36)}`, isFile: false, size: 0, files: 0, children: [], depth: dirs[p].depth + 1, parent: p };
    dirs.push(d);
    dirs[p].children.push(d);
    if (d.depth < 8) open.push(i);
  }
  const weights = dirs.map(() => (r() < 0.08 ? 0 : 1 / Math.pow(1 - r(), 1 / 1.2)));
  const total = weights.reduce((a, b) => a + b, 0);
  const cumulative = [];
  weights.reduce((acc, w, i) => (cumulative[i] = acc + w), 0);
  for (let f = 0; f < nfiles; f++) {
    const x = r() * total;
    let lo = 0;
    let hi = cumulative.length - 1;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (cumulative[mid] < x) lo = mid + 1;
      else hi = mid;
    }
    const size = Math.round(Math.exp(9 + 2.2 * Math.sqrt(-2 * Math.log(1 - r())) * Math.cos(2 * Math.PI * r())));
    dirs[lo].children.push({ name: `file_${f}.dat`, isFile: true, size, files: 0, mtime: 1.4e12 + f * 1000, children: [] });
  }
  for (let i = dirs.length - 1; i >= 0; i--) {
    const d = dirs[i];
    for (const c of d.children) {
      d.size += c.size;
      d.files += c.isFile ? 1 : c.files;
    }
  }
  const widest = dirs.reduce((a, b) => (b.children.length > a.children.length ? b : a));
  const pathTo = (d) => {
    const names = [];
    for (let x = d; x.parent !== -1; x = dirs[x.parent]) names.unshift(x.name);
    return names;
  };
  const json = JSON.stringify(dirs[0], (k, v) => (k === 'depth' || k === 'parent' ? undefined : v));
  return { json, widestPath: pathTo(widest), widestCount: widest.children.length };
}

// ---- page helpers ----

/** The fake host: commands answered from a table, a scan answer fetched and parsed like a real one. */
function fakeHost(scanUrl) {
  window.__answers = {};
  const host = {
    async invoke(op) {
      if (op === 'dialog.pickFolder') return '/bench/tree';
      if (op === 'scan_directory') {
        window.__scanStart = performance.now();
        const res = await fetch(scanUrl, { method: 'POST', body: '{"path":"/bench/tree"}' });
        const text = await res.text();
        window.__scanReceived = performance.now();
        const tree = JSON.parse(text);
        window.__scanParsed = performance.now();
        return tree;
      }
      return window.__answers[op] ?? null;
    },
    listen: () => Promise.resolve(() => {}),
  };
  Object.defineProperty(window, '__KITBENCH__', { value: Object.freeze(host) });
}

/** Runs an action in the page and returns the time until its work and the layout it caused are done. */
function timed(page, action, arg) {
  return page.evaluate(
    ([source, a]) => {
      const run = new Function('a', source);
      const t0 = performance.now();
      run(a);
      void document.body.offsetHeight; // the layout belongs to the redraw
      return performance.now() - t0;
    },
    [action, arg],
  );
}

async function benchSnippets(browser, origin) {
  const context = await browser.newContext({ viewport: { width: 1100, height: 760 } });
  const page = await context.newPage();
  const snippets = makeSnippets(5000);
  await page.addInitScript((list) => localStorage.setItem('kitbench_snippets', JSON.stringify(list)), snippets);
  await page.goto(origin);
  await page.click('#toolsGrid [data-id="snippet"]');
  await page.waitForSelector('.snip-item');
  // Open twenty rows so that their highlighted bodies take part in every redraw.
  await page.$$eval('.snip-item .snip-head', (heads) => heads.slice(0, 20).forEach((h) => h.click()));
  const type = "const q = document.getElementById('snQ'); q.value = a; q.dispatchEvent(new Event('input'));";
  const times = [];
  const queries = ['s', 'se', 'sel', 'sele', 'selec', 'select', 'select ', 'select o', 'select o.', 'select o.i'];
  for (const q of [...queries, ...[...queries].reverse(), '', '巡', '巡检', '巡检 1', '巡检 12', '', 'x', '']) {
    times.push(await timed(page, type, q));
  }
  report('snippets 5,000: search keystroke, median', median(times), 50);
  report('snippets 5,000: search keystroke, slowest', max(times), 50);
  console.log(`   keystroke times: ${times.map((t) => t.toFixed(0)).join(' ')}`);
  const all = await timed(page, type, '');
  report('snippets 5,000: clearing the search (all rows)', all, 50);
  await context.close();
}

/**
 * A fake desktop host for the snippet library: list_snippets answers `list` (with one snippet of
 * `bigMB` megabytes of SQL in front when asked, made in the page), save_snippet answers the record
 * as stored, the other commands null. Answers come at once, so what is timed is the page's work.
 */
function snippetHost({ list, bigMB }) {
  let snippets = list;
  if (bigMB) {
    const block =
      "INSERT INTO orders (id, name, amount, note) VALUES (1024, 'O''Neil', 3.14, NULL);\n" +
      "SELECT o.id, COUNT(*) AS c FROM orders o WHERE o.status = 'open' GROUP BY o.id ORDER BY c DESC;\n";
    const sql = block.repeat(Math.ceil((bigMB * 1024 * 1024) / block.length));
    sql.charCodeAt(sql.length - 1); // flattened before the page starts
    window.__bigLength = sql.length;
    const big = { id: 900001, title: 'huge', sql, note: '', tags: '', pinned: true, useCount: 0, lastUsed: null, created: Date.now(), updated: null };
    snippets = [big, ...list];
  }
  let nextId = 1_000_000;
  const host = {
    async invoke(op, args) {
      if (op === 'list_snippets') return snippets;
      if (op === 'save_snippet') {
        const r = args.snippet;
        return { ...r, id: r.id > 0 ? r.id : nextId++, updated: Date.now() };
      }
      return null;
    },
    listen: () => Promise.resolve(() => {}),
  };
  Object.defineProperty(window, '__KITBENCH__', { value: Object.freeze(host) });
}

/**
 * Runs an action in the page and returns the time until `done` holds (the answers of the fake
 * host arrive as microtasks) and the layout the action caused is done.
 */
function timedUntil(page, action, done, arg) {
  return page.evaluate(
    async ([source, check, a]) => {
      const run = new Function('a', source);
      const finished = new Function('a', check);
      const t0 = performance.now();
      run(a);
      for (let i = 0; !finished(a); i++) {
        if (performance.now() - t0 > 60_000) throw new Error(`never finished: ${check}`);
        await (i < 1000 ? null : new Promise((r) => setTimeout(r, 0)));
      }
      void document.body.offsetHeight;
      return performance.now() - t0;
    },
    [action, done, arg],
  );
}

async function benchSnippetChanges(browser, origin) {
  const context = await browser.newContext({ viewport: { width: 1100, height: 760 } });
  const page = await context.newPage();
  await page.addInitScript(snippetHost, { list: makeSnippets(5000) });
  await page.goto(origin);
  await page.click('#toolsGrid [data-id="snippet"]');
  await page.waitForSelector('.snip-item');
  // Rows from the middle of the list, opened first so that their buttons exist.
  const ids = await page.$$eval('.snip-item', (rows) => rows.slice(2000, 2030).map((r) => Number(r.dataset.id)));
  await page.evaluate((list) => list.forEach((id) => document.querySelector(`.snip-item[data-id="${id}"] .snip-head`).click()), ids);
  const act = "document.querySelector(`.snip-item[data-id=\"${a.id}\"] [data-act=\"${a.act}\"]`).click();";
  const copies = [];
  const pins = [];
  const deletes = [];
  for (const id of ids.slice(0, 10)) {
    const before = await page.$eval(`.snip-item[data-id="${id}"] .snip-meta`, (m) => parseInt(m.textContent.replace(/,/g, ''), 10));
    const done = `return document.querySelector('.snip-item[data-id="' + a.id + '"] .snip-meta').textContent.startsWith('${before + 1} 次');`;
    copies.push(await timedUntil(page, act, done, { id, act: 'copy' }));
  }
  for (const id of ids.slice(10, 20)) {
    const done = "return document.querySelector('.snip-item[data-id=\"' + a.id + '\"]').classList.contains('pinned');";
    pins.push(await timedUntil(page, act, done, { id, act: 'pin' }));
  }
  for (const id of ids.slice(20, 30)) {
    const done = "return !document.querySelector('.snip-item[data-id=\"' + a.id + '\"]');";
    deletes.push(await timedUntil(page, act, done, { id, act: 'del' }));
  }
  report('snippets 5,000: copy one (count, move, redraw), median', median(copies), 50);
  report('snippets 5,000: copy one, slowest', max(copies), 50);
  report('snippets 5,000: pin one, median', median(pins), 50);
  report('snippets 5,000: delete one, median', median(deletes), 50);
  report('snippets 5,000: pin or delete, slowest', max([...pins, ...deletes]), 50);
  await context.close();
}

async function benchHugeSnippet(browser, origin) {
  const context = await browser.newContext({ viewport: { width: 1100, height: 760 } });
  const page = await context.newPage();
  await page.addInitScript(snippetHost, { list: makeSnippets(200), bigMB: 100 });
  await page.goto(origin);
  await page.click('#toolsGrid [data-id="snippet"]', { timeout: 120_000 });
  await page.waitForSelector('.snip-item[data-id="900001"]', { timeout: 120_000 });
  const open = "document.querySelector('.snip-item[data-id=\"900001\"] .snip-head').click();";
  report('snippet of 100 MB: opening its row', await timed(page, open), 1000);
  const shown = await page.$eval('.snip-item[data-id="900001"] pre', (p) => p.textContent.length);
  const total = await page.evaluate(() => window.__bigLength);
  console.log(`   characters in its row once open: ${shown.toLocaleString('en-US')} of ${total.toLocaleString('en-US')}`);
  const type = "const q = document.getElementById('snQ'); q.value = a; q.dispatchEvent(new Event('input'));";
  const keys = [];
  for (const q of ['o', "o'", "o'n", 'orders', 'huge', '']) keys.push(await timed(page, type, q));
  report('snippet of 100 MB: search keystroke, first', keys[0], 1000);
  report('snippet of 100 MB: search keystroke, slowest of the rest', max(keys.slice(1)), 1000);
  report('snippet of 100 MB: closing and opening its row again', await timed(page, open + open), 1000);
  await context.close();
}

async function benchDisk(browser, origin) {
  const t = Date.now();
  const { json, widestPath, widestCount } = makeScanTree(FILES);
  console.log(`   scan answer: ${FILES.toLocaleString()} files, ${(json.length / 1e6).toFixed(1)} MB JSON (made in ${Date.now() - t} ms); widest folder ${widestCount.toLocaleString()} entries`);
  const context = await browser.newContext({ viewport: { width: 1100, height: 760 } });
  const page = await context.newPage();
  // The answer comes over a real loopback connection, as the host's own scheme would carry it.
  const body = Buffer.from(json);
  const answer = createServer((req, res) => {
    req.resume();
    req.on('end', () => {
      res.writeHead(200, { 'content-type': 'application/json', 'access-control-allow-origin': '*' });
      res.end(body);
    });
  });
  await new Promise((done) => answer.listen(0, '127.0.0.1', done));
  await page.addInitScript(fakeHost, `http://127.0.0.1:${answer.address().port}/scan`);
  await page.goto(origin);
  await page.click('#toolsGrid [data-id="disk"]');
  await page.click('#duPick');
  await page.waitForSelector('#duRows .du-row', { timeout: 60_000 });
  const [first, received, parsed] = await page.evaluate(() => {
    void document.body.offsetHeight;
    const end = performance.now();
    return [end - window.__scanStart, window.__scanReceived - window.__scanStart, end - window.__scanParsed];
  });
  report(`disk ${FILES.toLocaleString()} files: answer to first drawn level`, first, 2000);
  console.log(`   of which: transfer ${received.toFixed(0)} ms, JSON parse ${(first - received - parsed).toFixed(0)} ms, page work and drawing ${parsed.toFixed(0)} ms`);

  const enter = "const row = [...document.querySelectorAll('#duRows .du-row.is-dir')].find((r) => r.dataset.name === a); row.click();";
  const up = "document.getElementById('duUp').click();";
  const steps = [];
  for (const name of widestPath) steps.push(await timed(page, enter, name));
  report(`disk: entering the widest folder (${widestCount.toLocaleString()} entries)`, steps.at(-1), 100);
  const allRows = await page.evaluate(async (count) => {
    const t0 = performance.now();
    while (document.querySelectorAll('#duRows .du-row').length < count) await new Promise((r) => setTimeout(r, 5));
    return performance.now() - t0;
  }, widestCount);
  console.log(`   the rest of its rows followed in slices within ${allRows.toFixed(0)} ms, the page answering between them`);
  report('disk: entering a folder on the way there, slowest', max(steps), 100);
  const ups = [];
  for (let i = 0; i < widestPath.length; i++) ups.push(await timed(page, up));
  report('disk: going up a level, slowest', max(ups), 100);
  const firstDir = await page.$eval('#duRows .du-row.is-dir', (r) => r.dataset.name);
  report('disk: entering the largest top-level folder', await timed(page, enter, firstDir), 100);
  await context.close();
  answer.close();
}

/** A scan answer whose root holds one folder of `entries` entries: files of many kinds and sizes, and folders of 40 files. */
function makeWideTree(entries) {
  const r = rng(3);
  const exts = ['log', 'png', 'mp4', 'zip', 'ts', 'pdf', 'bin', 'dat', 'json', 'weird', ''];
  const file = (i) => {
    const ext = exts[Math.floor(r() * exts.length)];
    return { name: `f${i}${ext ? '.' + ext : ''}`, isFile: true, size: Math.floor(Math.exp(r() * 20)), files: 0, mtime: 1.7e12, children: [] };
  };
  const folder = (name, children) => ({
    name,
    isFile: false,
    size: children.reduce((s, c) => s + c.size, 0),
    files: children.reduce((s, c) => s + (c.isFile ? 1 : c.files), 0),
    children,
  });
  const children = Array.from({ length: entries }, (_, i) =>
    i % 100 === 0 ? folder(`d${i}`, Array.from({ length: 40 }, (_, k) => file(k))) : file(i),
  );
  return folder('/bench/map', [folder('wide', children)]);
}

async function benchDiskMap(browser, origin) {
  const ENTRIES = 30_000;
  const tree = makeWideTree(ENTRIES);
  const context = await browser.newContext({ viewport: { width: 1100, height: 760 } });
  const page = await context.newPage();
  await page.addInitScript((answer) => {
    const host = {
      invoke: async (op) => (op === 'dialog.pickFolder' ? '/bench/map' : op === 'scan_directory' ? answer : null),
      listen: () => Promise.resolve(() => {}),
    };
    Object.defineProperty(window, '__KITBENCH__', { value: Object.freeze(host) });
  }, tree);
  await page.goto(origin);
  await page.click('#toolsGrid [data-id="disk"]');
  await page.click('#duPick');
  await page.waitForSelector('#duRows .du-row');
  // Each entry into the folder draws its map once at the next frame; the map measures its own draw.
  const draws = [];
  for (let i = 0; i < 7; i++) {
    const ms = await page.evaluate(async () => {
      performance.clearMeasures('kitbench:disk-map');
      document.querySelector('#duRows .du-row[data-name="wide"]').click();
      while (performance.getEntriesByName('kitbench:disk-map').length === 0) await new Promise((r) => requestAnimationFrame(r));
      const took = performance.getEntriesByName('kitbench:disk-map')[0].duration;
      document.getElementById('duUp').click();
      return took;
    });
    draws.push(ms);
  }
  report(`disk map: layout and paint of a folder of ${ENTRIES.toLocaleString('en-US')} entries, median`, median(draws), 100);
  report('disk map: the same, slowest', max(draws), 100);
  await context.close();
}

async function benchClipboard(browser, origin) {
  const context = await browser.newContext({ viewport: { width: 1100, height: 760 } });
  const page = await context.newPage();
  await page.goto(origin);
  await page.click('#toolsGrid [data-id="clip"]');
  const adds = await page.evaluate(() => {
    const times = [];
    const kinds = ['SELECT * FROM t WHERE a = 1 ', '{"k": [', 'java.lang.Exception at Foo.bar(Foo.java:1) ', 'plain words '];
    for (let i = 0; i < 200; i++) {
      const seed = kinds[i % kinds.length] + i + ' ';
      const text = seed + 'x'.repeat(1024 * 1024 - seed.length);
      const data = new DataTransfer();
      data.setData('text/plain', text);
      const t0 = performance.now();
      document.body.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true }));
      times.push(performance.now() - t0);
    }
    return times;
  });
  report('clipboard: adding one 1 MB entry and redrawing, median', median(adds), 100);
  const redraw = "document.querySelector('#cpTabs [data-filter=\"' + a + '\"]').click();";
  const times = [];
  for (const f of ['all', 'sql', 'text', 'error', 'json', 'all', 'all', 'all']) times.push(await timed(page, redraw, f));
  report('clipboard: 200 × 1 MB entries, redraw, median', median(times), 100);
  report('clipboard: 200 × 1 MB entries, redraw, slowest', max(times), 100);
  await context.close();
}

/**
 * 10,000 kept clipboard entries of up to 10 KB each, read back at start through a stand-in
 * desktop bridge, then searched keystroke by keystroke (Latin and CJK queries).
 */
async function benchClipboardSearch(browser, origin) {
  const context = await browser.newContext({ viewport: { width: 1100, height: 760 } });
  await context.addInitScript(() => {
    let seed = 11;
    const r = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
    const words = ['select', 'orders', '用户', '订单', 'Exception', 'status', 'region', '查询', 'tenant', 'https://example.com/a'];
    const now = Date.now();
    const entries = [];
    for (let i = 10_000; i >= 1; i--) {
      const size = 200 + Math.floor(r() * 10_000);
      let text = `entry ${i} `;
      while (text.length < size) text += words[Math.floor(r() * words.length)] + (r() < 0.1 ? '\n' : ' ');
      entries.push({ id: i, time: now - (10_001 - i) * 1000, text: text.slice(0, size), kind: 'text', label: '文本', pinned: i % 500 === 0 });
    }
    const answer = { keep: true, limit: 10_000, expiryDays: 0, paused: false, nextId: 10_001, entries, skipped: 0, storeError: null };
    window.__KITBENCH__ = {
      invoke: (op) => Promise.resolve(op === 'clip_history_load' ? answer : op === 'list_snippets' ? [] : null),
      listen: () => Promise.resolve(() => {}),
    };
  });
  const page = await context.newPage();
  await page.goto(origin);
  await page.click('#toolsGrid [data-id="clip"]');
  await page.waitForFunction(() => document.querySelectorAll('#cpList .clip-item').length > 0);
  const type = "const f = document.querySelector('#cpSearch'); f.value = a; f.dispatchEvent(new Event('input'));";
  const times = [];
  let cold = 0;
  for (const round of [0, 1]) {
    for (const q of ['s', 'se', 'sel', 'sele', 'selec', 'select', 'selecT O', '', '用', '用户', '用户 ', '']) {
      const ms = await timed(page, type, q);
      if (round === 1) times.push(ms);
      else if (q === 's') cold = ms; // the first search makes each entry's lower-case copy
    }
  }
  const first = await timed(page, type, 'zz-no-such-text');
  report('clipboard: search keystroke, 10,000 entries ≤ 10 KB, median', median(times), 50);
  report('clipboard: search keystroke, 10,000 entries ≤ 10 KB, slowest', max(times), 50);
  report('clipboard: a search matching nothing, 10,000 entries', first, 50);
  console.log(`clipboard: the first keystroke after start (lower-case copies made): ${cold.toFixed(1)} ms`);
  await timed(page, type, '');
  const drawn = await page.evaluate(() => document.querySelectorAll('#cpList .clip-item').length);
  console.log(`clipboard: items drawn for 10,000 entries: ${drawn}`);
  await context.close();
}

async function benchHugePaste(browser, origin) {
  const context = await browser.newContext({ viewport: { width: 1100, height: 760 } });
  const page = await context.newPage();
  await page.goto(origin);
  await page.click('#toolsGrid [data-id="clip"]');
  const times = [];
  for (let i = 0; i < 3; i++) {
    times.push(
      await page.evaluate((n) => {
        // Made and flattened before the clock starts: the page's work is what is timed.
        const big = `{"k": "${String(n)}${'v'.repeat(50 * 1024 * 1024)}`;
        big.charCodeAt(big.length - 1);
        const data = new DataTransfer();
        data.setData('text/plain', big);
        const t0 = performance.now();
        document.body.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true }));
        document.querySelector('.clip-item .clip-head').click();
        void document.body.offsetHeight; // the layout belongs to the paste
        return performance.now() - t0;
      }, i),
    );
  }
  report('clipboard: one 50 MB paste, recorded and opened, median', median(times), 1500);
  await context.close();
}

ensureBuilds();
const { server, origin } = await startServer();
const browser = await launchBrowser();
try {
  const parts = [
    ['snippet search', benchSnippets],
    ['snippet changes', benchSnippetChanges],
    ['snippet huge', benchHugeSnippet],
    ['disk', benchDisk],
    ['disk map', benchDiskMap],
    ['clipboard', benchClipboard],
    ['clipboard paste', benchHugePaste],
    ['clipboard search', benchClipboardSearch],
  ];
  for (const [name, part] of parts) if (name.includes(ONLY)) await part(browser, origin);
} finally {
  await browser.close();
  server.close();
}
const over = results.filter((r) => r.ms >= r.budget);
console.log(over.length ? `${over.length} figure(s) over budget` : 'all figures within budget');
