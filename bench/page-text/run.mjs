// Times the text tools of the built page in Debian's Chromium, beside their budgets and beside
// `node` and `jq` doing the same JSON work on the same file in the same run:
//   - for JSON documents of 20 MB and 100 MB: the paste until the window is ready for the next
//     click; format (2 spaces) and minify as ratios to node's JSON.stringify(JSON.parse(s), null, 2)
//     and to `jq .`; validate as a ratio to node's JSON.parse; an error at the very end located;
//     the tree opened; the input cleared. Large inputs run in the page's worker, so each figure
//     runs from the click to the first frame with the result shown, hand-over included, and the
//     longest gap between two animation frames meanwhile says whether the window kept answering;
//   - the diff of two 20 MB documents with 50,000 differences, its first rows and then all drawn;
//   - the MyBatis fill-in of a batch insert with 50,000 values, and of 1 MB hostile lines;
//   - the cheat sheet's re-render per keystroke.
// All data is generated at run time into a temporary folder that is removed afterwards.
//
// usage: node bench/page-text/run.mjs        (builds page/dist first when it is missing)
//   KITBENCH_BENCH_JSON_MB  sizes of the JSON documents in MB, comma-separated (default 20,100)
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { ensureBuilds, launchBrowser, startServer } from '../../page/e2e/harness.mjs';
import { median, rng } from '../page-stats.mjs';

const JSON_SIZES = (process.env.KITBENCH_BENCH_JSON_MB ?? '20,100').split(',').map(Number);
const RUNS = 3;


const line = (name, ms, extra) => console.log(`${name.padEnd(52)} ${ms.toFixed(1).padStart(9)} ms   ${extra}`);
const budget = (ms, limit) => `budget ${limit} ms  ${ms < limit ? 'ok' : 'OVER'}`;

// ---- data ----

/** A JSON document of about `mb` megabytes: orders with nested items, text, numbers, nulls. */
function makeDocument(mb) {
  const r = rng(20);
  const orders = [];
  let size = 0;
  for (let i = 0; size < mb * 1_000_000; i += 1) {
    const order = {
      id: i,
      code: `QT2026${String(i).padStart(8, '0')}`,
      customer: { name: `客户 ${Math.floor(r() * 1e6)} 有限公司`, province: r() < 0.5 ? '浙江' : 'Jiangsu', vip: r() < 0.1 },
      total: Math.round(r() * 1e8) / 100,
      remark: r() < 0.3 ? null : 'line "one"\n\tline two \\ end',
      items: Array.from({ length: 1 + Math.floor(r() * 4) }, (_, k) => ({
        goodsId: 1000 + k,
        qty: 1 + Math.floor(r() * 9),
        price: Math.round(r() * 1e6) / 100,
        tags: ['新品', 'x'.repeat(1 + Math.floor(r() * 8))],
      })),
    };
    orders.push(order);
    size += JSON.stringify(order).length + 1;
  }
  return JSON.stringify({ code: 0, msg: 'success', data: orders });
}

/** Two documents of `records` records each (about 100 characters a record) that differ in exactly `count` places. */
function makeDiffPair(records, count) {
  const r = rng(5);
  const a = [];
  const b = [];
  const every = Math.floor(records / count);
  for (let i = 0; i < records; i += 1) {
    const rec = { id: i, name: `item-${i}`, note: 'n'.repeat(40 + Math.floor(r() * 20)), price: i * 1.5, on: true };
    a.push(rec);
    if (i % every !== 0 || i / every >= count) {
      b.push(rec);
      continue;
    }
    const kind = (i / every) % 3;
    if (kind === 0) b.push({ ...rec, price: rec.price + 1 }); // changed
    else if (kind === 1) b.push({ ...rec, on: 'yes' }); // changed, other kind
    else {
      const copy = { ...rec };
      delete copy.note; // removed
      b.push(copy);
    }
  }
  return [JSON.stringify({ list: a }), JSON.stringify({ list: b })];
}

/** A MyBatis log of a batch insert: 12,500 rows × 4 values. */
function makeBatchLog(values) {
  const rows = values / 4;
  const statement = `INSERT INTO t_order_item (order_id, goods_name, qty, price) VALUES ${Array(rows).fill('(?, ?, ?, ?)').join(', ')}`;
  const params = [];
  for (let i = 0; i < rows; i += 1) {
    params.push(`${i}(Long)`, `商品 ${i}, 规格 A(String)`, `${i % 9}(Integer)`, `${i}.50(BigDecimal)`);
  }
  return `2026-03-15 10:30:00.123 DEBUG [main] c.k.OrderItemMapper.insertBatch - ==>  Preparing: ${statement}\n` +
    `2026-03-15 10:30:00.124 DEBUG [main] c.k.OrderItemMapper.insertBatch - ==> Parameters: ${params.join(', ')}`;
}

// ---- outside references ----

function nodeReference(file) {
  const script =
    `const s=require('fs').readFileSync(${JSON.stringify(file)},'utf8');const t=[];` +
    `for(let i=0;i<${RUNS};i++){const a=performance.now();JSON.stringify(JSON.parse(s),null,2);t.push(performance.now()-a);}` +
    `t.sort((x,y)=>x-y);console.log(t[Math.floor(t.length/2)]);`;
  const out = spawnSync(process.execPath, ['-e', script], { encoding: 'utf8' });
  if (out.status !== 0) throw new Error(out.stderr);
  return Number(out.stdout.trim());
}

function nodeParseReference(file) {
  const script =
    `const s=require('fs').readFileSync(${JSON.stringify(file)},'utf8');const t=[];` +
    `for(let i=0;i<${RUNS};i++){const a=performance.now();JSON.parse(s);t.push(performance.now()-a);}` +
    `t.sort((x,y)=>x-y);console.log(t[Math.floor(t.length/2)]);`;
  const out = spawnSync(process.execPath, ['-e', script], { encoding: 'utf8' });
  if (out.status !== 0) throw new Error(out.stderr);
  return Number(out.stdout.trim());
}

function jqReference(file) {
  const times = [];
  for (let i = 0; i < RUNS; i += 1) {
    const start = performance.now();
    const out = spawnSync('jq', ['.', file], { stdio: ['ignore', 'ignore', 'pipe'] });
    if (out.status !== 0) return null;
    times.push(performance.now() - start);
  }
  return median(times);
}

// ---- in the page ----

/** Clicks a button in the page and times the handler plus the next frame; returns milliseconds. */
function timeClick(page, selector) {
  return page.evaluate(async (sel) => {
    const button = document.querySelector(sel);
    const start = performance.now();
    button.click();
    await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
    return performance.now() - start;
  }, selector);
}

/**
 * Clicks a button that starts a job and times it to the first frame after its result is shown:
 * at once for a small input, else when the job bar leaves "running". Also answers the longest gap
 * between two animation frames meanwhile.
 */
function timeJob(page, selector, bar) {
  return page.evaluate(async ([sel, barSel]) => {
    const jobBar = document.querySelector(barSel);
    const frame = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
    let worst = 0;
    let last = performance.now();
    let running = true;
    const tick = () => {
      const now = performance.now();
      worst = Math.max(worst, now - last);
      last = now;
      if (running) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
    const start = performance.now();
    document.querySelector(sel).click();
    if (jobBar.dataset.state === 'running') {
      await new Promise((done) => {
        const watch = new MutationObserver(() => {
          if (jobBar.dataset.state === 'running') return;
          watch.disconnect();
          done();
        });
        watch.observe(jobBar, { attributes: true });
      });
    }
    await frame();
    running = false;
    return { ms: performance.now() - start, gap: worst };
  }, [selector, bar]);
}

/**
 * Clicks a button and times it to the first frame after at least `count` elements match `shown`;
 * also answers the longest gap between two animation frames meanwhile.
 */
function timeUntilShown(page, selector, shown, count) {
  return page.evaluate(async ([sel, what, least]) => {
    const frame = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
    let worst = 0;
    let last = performance.now();
    let running = true;
    const tick = () => {
      const now = performance.now();
      worst = Math.max(worst, now - last);
      last = now;
      if (running) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
    const start = performance.now();
    document.querySelector(sel).click();
    while (document.querySelectorAll(what).length < least) {
      if (performance.now() - start > 300_000) throw new Error(`${what} did not show`);
      await new Promise((done) => setTimeout(done, 2));
    }
    await frame();
    running = false;
    return { ms: performance.now() - start, gap: worst };
  }, [selector, shown, count]);
}

/** Hands a text to an input as a paste carries it; times the handler plus the next frame. */
function pasteText(page, selector, makeSource, arg) {
  return page.evaluate(async ([sel, source, rngSource, a]) => {
    const rng = new Function(`return (${rngSource})`)();
    const text = new Function('rng', 'arg', `return (${source})(arg)`)(rng, a);
    const data = new DataTransfer();
    data.setData('text/plain', text);
    const start = performance.now();
    document.querySelector(sel).dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
    return performance.now() - start;
  }, [selector, makeSource, rng.toString(), arg]);
}

/** Puts a text into an input and lets the page lay it out before anything is timed. */
async function setValue(page, selector, value) {
  await page.evaluate(async ([sel, v]) => {
    document.querySelector(sel).value = v;
    document.body.offsetHeight;
    await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
  }, [selector, value]);
}

async function openTool(page, id) {
  await page.evaluate(() => document.getElementById('backBtn')?.click());
  await page.click(`[data-id="${id}"]`);
}

async function timeRuns(page, selector, bar, check) {
  const times = [];
  const gaps = [];
  for (let i = 0; i < RUNS; i += 1) {
    const { ms, gap } = await timeJob(page, selector, bar);
    times.push(ms);
    gaps.push(gap);
    await check();
  }
  return { ms: median(times), gap: Math.max(...gaps) };
}

const gapText = (gap) => `longest frame gap ${gap.toFixed(0)} ms`;

/** The JSON figures for one document size. */
async function benchJson(browser, origin, dir, mb) {
  const doc = makeDocument(mb);
  const file = join(dir, `doc-${mb}.json`);
  writeFileSync(file, doc);
  console.log(`\nJSON document: ${(doc.length / 1e6).toFixed(1)} M characters`);
  // The references run before and after the page's runs, and the faster of the two counts: on a
  // shared machine a busy spell during one of them would otherwise flatter the page.
  let nodeMs = nodeReference(file);
  let nodeParseMs = nodeParseReference(file);
  const jqMs = jqReference(file);
  line('node JSON.stringify(JSON.parse(s), null, 2)', nodeMs, 'reference');
  line('node JSON.parse(s)', nodeParseMs, 'reference for validate');
  if (jqMs === null) console.log('jq .: not available');
  else line('jq . (process, read and print)', jqMs, `${(jqMs / nodeMs).toFixed(2)}× node`);
  const ratio = (ms, ref, limit) =>
    `${(ms / ref).toFixed(2)}× node (limit ${limit}×) ${ms < limit * ref ? 'ok' : 'OVER'}` +
    (jqMs === null ? '' : `, ${(ms / jqMs).toFixed(2)}× jq`);
  const results = [];
  const report = (name, ms, ref, limit, gap) => results.push([name, ms, ref, limit, gap]);

  // A fresh page per size, so that the garbage of one size is not collected in the other's frames.
  const page = await browser.newPage({ viewport: { width: 1100, height: 800 } });
  try {
    await page.goto(origin + '/');
    await page.waitForSelector('#toolsGrid .tool-card');
    await openTool(page, 'json');
    const paste = await pasteText(page, '#jsonIn', makeDocument.toString(), mb);
    line(`page paste of ${mb} MB, ready for the next click`, paste, budget(paste, 1000));
    const fmt = await timeRuns(page, '#jfmtRun', '#jfmtJob', async () => {
      const info = await page.textContent('#jfmtInfo');
      if (!info.startsWith('有效 JSON')) throw new Error(`format failed: ${info}`);
    });
    report('page format, 2 spaces, result shown', fmt.ms, 'format', 1.2, fmt.gap);
    const tree = await timeUntilShown(page, '#jfmtTreeOn', '#jtBox .jt-row', 2);
    line('page tree opened, first rows drawn', tree.ms, `${budget(tree.ms, 2000)}; ${gapText(tree.gap)}`);
    await page.click('#jfmtTreeOn');
    await page.click('[data-tab="min"]');
    const min = await timeRuns(page, '#jminRun', '#jminJob', async () => {
      if (!(await page.textContent('#jminInfo')).includes('→')) throw new Error('minify failed');
    });
    report('page minify, result shown', min.ms, 'format', 1.2, min.gap);
    await page.click('[data-tab="valid"]');
    const val = await timeRuns(page, '#jvalRun', '#jvalJob', async () => {
      if ((await page.textContent('#jvalAlert')) !== '有效 JSON') throw new Error('validate failed');
    });
    report('page validate', val.ms, 'parse', 1.2, val.gap);
    const clear = await timeClick(page, '#jsonClear');
    line('page clear', clear, budget(clear, 100));
    const brokenSource = `(mb) => { const d = (${makeDocument.toString()})(mb); return d.slice(0, -2) + ',}'; }`;
    await pasteText(page, '#jsonIn', brokenSource, mb);
    const valBad = await timeRuns(page, '#jvalRun', '#jvalJob', async () => {
      if (!(await page.textContent('#jvalAlert')).startsWith('JSON 无效')) throw new Error('error not found');
    });
    line('page validate, error at the very end located', valBad.ms, `${budget(valBad.ms, 1000)}; ${gapText(valBad.gap)}`);
  } finally {
    await page.close();
  }
  const nodeAfter = nodeReference(file);
  const parseAfter = nodeParseReference(file);
  line('node JSON.stringify(JSON.parse(s), null, 2), again', nodeAfter, 'reference');
  line('node JSON.parse(s), again', parseAfter, 'reference for validate');
  nodeMs = Math.min(nodeMs, nodeAfter);
  nodeParseMs = Math.min(nodeParseMs, parseAfter);
  for (const [name, ms, ref, limit, gap] of results) {
    line(name, ms, `${ratio(ms, ref === 'format' ? nodeMs : nodeParseMs, limit)}; ${gapText(gap)}`);
  }
}

async function main() {
  ensureBuilds();
  const dir = mkdtempSync(join(tmpdir(), 'kitbench-text-bench-'));
  const { server, origin } = await startServer();
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage({ viewport: { width: 1100, height: 800 } });
    await page.goto(origin + '/');
    await page.waitForSelector('#toolsGrid .tool-card');

    for (const mb of JSON_SIZES) await benchJson(browser, origin, dir, mb);

    // JSON diff
    const [a, b] = makeDiffPair(200_000, 50_000);
    console.log(`\nDiff documents: ${(a.length / 1e6).toFixed(1)} M and ${(b.length / 1e6).toFixed(1)} M characters`);
    await openTool(page, 'json');
    await page.click('[data-tab="diff"]');
    const diffPair = `(which) => { const pair = (${makeDiffPair.toString()})(200000, 50000); return pair[which]; }`;
    await pasteText(page, '#jdA', diffPair, 0);
    await pasteText(page, '#jdB', diffPair, 1);
    const diff = await timeRuns(page, '#jdRun', '#jdJob', async () => {
      const info = await page.textContent('#jdInfo');
      if (info !== '共 50,000 处差异') throw new Error(`diff gave ${info}`);
    });
    line('page diff, 50,000 differences, all found', diff.ms, `${budget(diff.ms, 3000)}; ${gapText(diff.gap)}`);

    const allRows = await page.evaluate(async () => {
      const start = performance.now();
      while (document.querySelectorAll('#jdOut .diff-row').length < 50_000) {
        await new Promise((done) => setTimeout(done, 20));
      }
      return performance.now() - start;
    });
    line('page diff, the remaining rows drawn after that', allRows, 'between frames');
    // The worker hands the differences over in batches as it finds them; the first rows are drawn
    // from the first batch. The rows of the run before are taken away first.
    const firsts = [];
    for (let i = 0; i < RUNS; i += 1) {
      await page.evaluate(() => {
        document.querySelector('#jdOut').textContent = '';
      });
      const first = await timeUntilShown(page, '#jdRun', '#jdOut .diff-row', 1);
      firsts.push(first.ms);
      try {
        await page.waitForSelector('#jdJob[data-state="done"]', { state: 'attached', timeout: 300_000 });
      } catch {
        throw new Error(`the diff did not finish: job bar ${await page.getAttribute('#jdJob', 'data-state')}, "${await page.textContent('#jdJob')}"`);
      }
      await page.waitForFunction(() => document.querySelectorAll('#jdOut .diff-row').length === 50_000, null, { timeout: 300_000 });
    }
    line('page diff, first differences drawn', median(firsts), budget(median(firsts), 300));

    // MyBatis
    const log = makeBatchLog(50_000);
    console.log(`\nMyBatis log: ${(log.length / 1e6).toFixed(2)} M characters, 50,000 values`);
    await openTool(page, 'mybatis');
    await setValue(page, '#mbIn', log);
    const mb = await timeRuns(page, '#mbRun', '#mbJob', async () => {
      const info = await page.textContent('#mbInfo');
      if (info !== '已回填 50,000 个参数') throw new Error(`fill-in gave ${info}`);
    });
    line('page fill-in, 50,000 values', mb.ms, `${budget(mb.ms, 200)}; ${gapText(mb.gap)}`);
    const hostile = `Preparing: SELECT ?\nParameters: ${'(,'.repeat(250_000)}${'),'.repeat(250_000)}`;
    await setValue(page, '#mbIn', hostile);
    const mbHostile = await timeRuns(page, '#mbRun', '#mbJob', async () => {});
    line('page fill-in, 1 MB of commas and parentheses', mbHostile.ms, budget(mbHostile.ms, 200));
    // Lines that a scan going back over the rest of the line would read in quadratic time, with a
    // "?" in the statement for each comma.
    for (const unit of ['(,', '((', '),', '(a,', '(a)x,', 'null(', '(a),']) {
      const text = unit.repeat(Math.ceil(1_000_000 / unit.length));
      await setValue(page, '#mbIn', `Preparing: ${text.replaceAll(',', '?')}\nParameters: ${text}`);
      const { ms } = await timeRuns(page, '#mbRun', '#mbJob', async () => {
        if (!(await page.textContent('#mbInfo')).startsWith('已回填')) throw new Error(`fill-in of ${unit} failed`);
      });
      line(`page fill-in, 1 MB of ${JSON.stringify(unit)}`, ms, budget(ms, 5000));
    }

    // Cheat sheet, in a fresh page so that the collection of the big documents above does not
    // land in its frames: each query typed ten times after a query that shows nothing.
    const fresh = await browser.newPage({ viewport: { width: 1100, height: 800 } });
    await fresh.goto(origin + '/');
    await fresh.waitForSelector('#toolsGrid .tool-card');
    await fresh.click('[data-id="sqlcheat"]');
    const keystrokes = await fresh.evaluate(async () => {
      const input = document.getElementById('csQ');
      const frame = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
      const type = (value) => {
        input.value = value;
        const start = performance.now();
        input.dispatchEvent(new Event('input'));
        document.body.offsetHeight; // the layout belongs to the keystroke
        return performance.now() - start;
      };
      const times = [];
      for (const value of ['', 'select', 'json', 'x', 'partition by']) {
        for (let k = 0; k < 10; k += 1) {
          type('zzzz');
          await frame();
          times.push(type(value));
          await frame();
        }
      }
      return times;
    });
    console.log('');
    line('cheat sheet keystroke, handler + layout (median)', median(keystrokes), budget(median(keystrokes), 16));
    line('cheat sheet keystroke, handler + layout (worst of 50)', Math.max(...keystrokes), budget(Math.max(...keystrokes), 16));
  } finally {
    await browser.close();
    server.close();
    rmSync(dir, { recursive: true, force: true });
  }
}

await main();
