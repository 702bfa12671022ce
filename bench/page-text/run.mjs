// Times the text tools of the built page in Debian's Chromium, beside their budgets and beside
// `node` and `jq` doing the same JSON work on the same file in the same run:
//   - JSON format (2 spaces), minify and validate of a 20 MB document, as ratios to node's
//     JSON.stringify(JSON.parse(s), null, 2) and to `jq .`;
//   - the MyBatis fill-in of a batch insert with 50,000 values, and of 1 MB hostile lines;
//   - the diff of two 5 MB documents with 50,000 differences, rows drawn;
//   - the cheat sheet's re-render per keystroke.
// Page figures are the click handler's time plus the next frame (layout and paint included).
// All data is generated at run time into a temporary folder that is removed afterwards.
//
// usage: node bench/page-text/run.mjs        (builds page/dist first when it is missing)
//   KITBENCH_BENCH_JSON_MB  size of the JSON document in MB (default 20)
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { ensureBuilds, launchBrowser, startServer } from '../../page/e2e/harness.mjs';
import { median, rng } from '../page-stats.mjs';

const JSON_MB = Number(process.env.KITBENCH_BENCH_JSON_MB ?? 20);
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

/** Two documents of about 5 MB each that differ in exactly `count` places. */
function makeDiffPair(count) {
  const r = rng(5);
  const a = [];
  const b = [];
  for (let i = 0; i < count; i += 1) {
    const rec = { id: i, name: `item-${i}`, note: 'n'.repeat(40 + Math.floor(r() * 20)), price: i * 1.5, on: true };
    a.push(rec);
    const kind = i % 3;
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

async function timeRuns(page, selector, check) {
  const times = [];
  for (let i = 0; i < RUNS; i += 1) {
    times.push(await timeClick(page, selector));
    await check();
  }
  return median(times);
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

    // JSON toolbox
    const doc = makeDocument(JSON_MB);
    const file = join(dir, 'doc.json');
    writeFileSync(file, doc);
    console.log(`JSON document: ${(doc.length / 1e6).toFixed(1)} M characters`);
    const nodeMs = nodeReference(file);
    const jqMs = jqReference(file);
    line('node JSON.stringify(JSON.parse(s), null, 2)', nodeMs, 'reference');
    if (jqMs === null) console.log('jq .: not available');
    else line('jq . (process, read and print)', jqMs, `${(jqMs / nodeMs).toFixed(2)}× node`);

    await openTool(page, 'json');
    const ratio = (ms) => `${(ms / nodeMs).toFixed(2)}× node (limit 3×) ${ms < 3 * nodeMs ? 'ok' : 'OVER'}` +
      (jqMs === null ? '' : `, ${(ms / jqMs).toFixed(2)}× jq`);
    await setValue(page, '#jfmtIn', doc);
    const fmt = await timeRuns(page, '#jfmtRun', async () => {
      const info = await page.textContent('#jfmtInfo');
      if (!info.startsWith('有效 JSON')) throw new Error(`format failed: ${info}`);
    });
    line('page format, 2 spaces', fmt, ratio(fmt));
    await page.click('[data-tab="min"]');
    await setValue(page, '#jminIn', doc);
    const min = await timeRuns(page, '#jminRun', async () => {
      if (!(await page.textContent('#jminInfo')).includes('→')) throw new Error('minify failed');
    });
    line('page minify', min, ratio(min));
    await page.click('[data-tab="valid"]');
    await setValue(page, '#jvalIn', doc);
    const val = await timeRuns(page, '#jvalRun', async () => {
      if ((await page.textContent('#jvalAlert')) !== '有效 JSON') throw new Error('validate failed');
    });
    line('page validate', val, ratio(val));
    const broken = `${doc.slice(0, -2)},}`;
    await setValue(page, '#jvalIn', broken);
    const valBad = await timeRuns(page, '#jvalRun', async () => {
      if (!(await page.textContent('#jvalAlert')).startsWith('JSON 无效')) throw new Error('error not found');
    });
    line('page validate, error at the very end', valBad, ratio(valBad));

    // JSON diff
    const [a, b] = makeDiffPair(50_000);
    console.log(`\nDiff documents: ${(a.length / 1e6).toFixed(1)} M and ${(b.length / 1e6).toFixed(1)} M characters`);
    await page.click('[data-tab="diff"]');
    await setValue(page, '#jdA', a);
    await setValue(page, '#jdB', b);
    const diff = await timeRuns(page, '#jdRun', async () => {
      const info = await page.textContent('#jdInfo');
      if (info !== '共 50000 处差异') throw new Error(`diff gave ${info}`);
    });
    line('page diff, 50,000 differences drawn', diff, budget(diff, 2000));

    // MyBatis
    const log = makeBatchLog(50_000);
    console.log(`\nMyBatis log: ${(log.length / 1e6).toFixed(2)} M characters, 50,000 values`);
    await openTool(page, 'mybatis');
    await setValue(page, '#mbIn', log);
    const mb = await timeRuns(page, '#mbRun', async () => {
      const info = await page.textContent('#mbInfo');
      if (info !== '已回填 50000 个参数') throw new Error(`fill-in gave ${info}`);
    });
    line('page fill-in, 50,000 values', mb, budget(mb, 200));
    const hostile = `Preparing: SELECT ?\nParameters: ${'(,'.repeat(250_000)}${'),'.repeat(250_000)}`;
    await setValue(page, '#mbIn', hostile);
    const mbHostile = await timeRuns(page, '#mbRun', async () => {});
    line('page fill-in, 1 MB of commas and parentheses', mbHostile, budget(mbHostile, 200));
    // Lines that a scan going back over the rest of the line would read in quadratic time, with a
    // "?" in the statement for each comma.
    for (const unit of ['(,', '((', '),', '(a,', '(a)x,', 'null(', '(a),']) {
      const text = unit.repeat(Math.ceil(1_000_000 / unit.length));
      await setValue(page, '#mbIn', `Preparing: ${text.replaceAll(',', '?')}\nParameters: ${text}`);
      const ms = await timeRuns(page, '#mbRun', async () => {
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
