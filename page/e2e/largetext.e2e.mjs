// Browser flows of the text tools with large inputs: held as data with a preview, worked on in a
// Web Worker while the window keeps answering, cancelled, and refused when binary; plus the
// diff's array options and the MyBatis output's SQL formatting.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { textOf, withPage } from './context.mjs';

/** @typedef {import('./context.mjs').Page} Page */

const LONG = 300_000; // generous deadlines: the machines are shared and slow

/**
 * A JSON document of about `mb` megabytes; the same text in node and in the page.
 * @param {number} mb
 */
function makeDocument(mb) {
  const rows = [];
  let length = 0;
  for (let i = 0; length < mb * 1_000_000; i += 1) {
    const row = JSON.stringify({ id: i, name: `客户 ${i}`, tags: ['a', 'b'], price: i * 1.5, on: i % 2 === 0 });
    rows.push(row);
    length += row.length + 1;
  }
  return `{"data":[${rows.join(',')}]}`;
}

/**
 * Builds the document of `mb` megabytes in the page and pastes it into `selector` as a paste event
 * carries it.
 * @param {Page} page
 * @param {string} selector
 * @param {number} mb
 */
function pasteLargeJson(page, selector, mb) {
  return page.evaluate(
    ([sel, size, source]) => {
      const text = new Function(`return (${source})`)()(size);
      const data = new DataTransfer();
      data.setData('text/plain', text);
      document.querySelector(sel)?.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    },
    /** @type {[string, number, string]} */ ([selector, mb, makeDocument.toString()]),
  );
}

/** Records in the page when a click on `selector` is handled and when the job bar `bar` leaves "running". */
function watchOrder(/** @type {Page} */ page, /** @type {string} */ selector, /** @type {string} */ bar) {
  return page.evaluate(
    ([sel, barSel]) => {
      const w = /** @type {any} */ (window);
      w.__order = [];
      document.querySelector(sel)?.addEventListener('click', () => w.__order.push('click'), { once: true });
      const jobBar = /** @type {HTMLElement} */ (document.querySelector(barSel));
      new MutationObserver(() => {
        if (jobBar.dataset.state !== 'running' && !w.__order.includes('end')) w.__order.push('end');
      }).observe(jobBar, { attributes: true });
    },
    [selector, bar],
  );
}

test('large JSON: held with a preview, formatted in a worker while the window answers, cancelled, cleared', () =>
  withPage({}, async (page) => {
    await page.click('[data-id="json"]');
    const doc = makeDocument(50);
    await pasteLargeJson(page, '#jsonIn', 50);
    assert.equal(await page.isHidden('#jsonIn'), true, 'the text area does not take a large text');
    assert.equal(await textOf(page, '#jsonInBig .big-size'), `大文本 · ${doc.length.toLocaleString('en-US')} 字符`);
    assert.match(await textOf(page, '#jsonInBig .big-preview'), /^\{"data":\[\{"id":0,"name":"客户 0"/);

    await watchOrder(page, '[data-tab="valid"]', '#jfmtJob');
    await page.click('#jfmtRun');
    assert.equal(await page.getAttribute('#jfmtJob', 'data-state'), 'running');
    assert.match(await textOf(page, '#jfmtJob .job-stage'), /^正在格式化/);
    await page.click('[data-tab="valid"]');
    assert.equal(await page.isVisible('#jsonPaneValid'), true);
    await page.click('[data-tab="fmt"]');
    await page.waitForSelector('#jfmtJob[data-state="done"]', { state: 'attached', timeout: LONG });
    assert.deepEqual(await page.evaluate(() => /** @type {any} */ (window).__order), ['click', 'end'], 'the click is handled while the worker runs');
    const formatted = JSON.stringify(JSON.parse(doc), null, 2);
    assert.equal(await textOf(page, '#jfmtInfo'), `有效 JSON · ${formatted.length.toLocaleString('en-US')} 字符`);
    const shown = await page.$eval('#jfmtOut', (out) => (out.textContent ?? '').slice(0, 60));
    assert.equal(shown, formatted.slice(0, 60));

    // Cancel ends the run at once and leaves the view usable.
    await page.click('[data-indent="4"]');
    await page.waitForSelector('#jfmtJob[data-state="running"]', { state: 'attached' });
    await page.click('#jfmtJob .job-cancel');
    assert.equal(await page.getAttribute('#jfmtJob', 'data-state'), 'cancelled');
    assert.equal(await page.isHidden('#jfmtJob'), true);
    assert.equal(await textOf(page, '#jfmtInfo'), '已取消');

    // A second run replaces the first, whose worker ends; the second gives its result.
    await page.click('[data-tab="min"]');
    await page.click('#jminRun');
    await page.click('#jminRun');
    await page.waitForSelector('#jminJob[data-state="done"]', { state: 'attached', timeout: LONG });
    assert.equal(await textOf(page, '#jminInfo'), `${doc.length.toLocaleString('en-US')} → ${JSON.stringify(JSON.parse(doc)).length.toLocaleString('en-US')} 字符`);

    await page.click('#jsonClear');
    assert.equal(await page.isHidden('#jsonInBig'), true);
    assert.equal(await page.inputValue('#jsonIn'), '');
    assert.equal(await page.isVisible('#jsonIn'), true);
  }));
