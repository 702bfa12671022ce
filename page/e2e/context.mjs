// What the e2e files share: the browser and origin run.mjs fills in before the first test, a
// fresh page per test, scan answers to feed the disk view, and helpers that read the page.
import assert from 'node:assert/strict';
import { fakeHostScript } from './harness.mjs';

/** @typedef {import('playwright-core').Page} Page */
/** @typedef {import('playwright-core').BrowserContext} BrowserContext */
/** @typedef {import('./harness.mjs').HostAnswers} HostAnswers */

/** @type {{ origin: string, browser: import('playwright-core').Browser | null }} */
export const env = { origin: '', browser: null };

/**
 * @typedef {object} PageOptions
 * @property {{ answers?: HostAnswers }} [host]
 * @property {string} [path]
 * @property {(page: Page) => Promise<void>} [beforeLoad]
 * @property {string} [locale] the browser's locale (its language and number formats)
 */

/**
 * A fresh browser context with the page loaded and started (its grid drawn). With `host`, a
 * fake desktop host is injected first, answering from `host.answers`; `beforeLoad` runs before
 * the page is opened (to install a fake clock, say).
 * @param {PageOptions} [options]
 * @returns {Promise<{ page: Page, context: BrowserContext, errors: Error[] }>}
 */
export async function openPage({ host, path = '/', beforeLoad, locale } = {}) {
  if (!env.browser) throw new Error('no browser: run the browser tests through e2e/run.mjs');
  const context = await env.browser.newContext({ viewport: { width: 1100, height: 760 }, ...(locale ? { locale } : {}) });
  // Generous waits: on a busy shared machine the page can take far longer than usual to start.
  context.setDefaultTimeout(120_000);
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: env.origin });
  const page = await context.newPage();
  /** @type {Error[]} */
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  if (host) await page.addInitScript(fakeHostScript, { answers: host.answers ?? {} });
  if (beforeLoad) await beforeLoad(page);
  await page.goto(env.origin + path);
  if (path === '/') await page.waitForSelector('#toolsGrid .tool-card');
  return { page, context, errors };
}

/**
 * Markup that sets `window.__xss` if the page ever runs it; `withPage` checks that it never did.
 */
export const XSS = '<img src=x onerror="window.__xss=1">';

/**
 * Opens a fresh page (as `openPage`) and runs body on it, then closes it; no markup from data may
 * have run and no script error have happened meanwhile.
 * @param {PageOptions} options
 * @param {(page: Page) => Promise<void>} body
 */
export async function withPage(options, body) {
  const { page, context, errors } = await openPage(options);
  try {
    await body(page);
    assert.equal(await page.evaluate(() => window.__xss), undefined, 'no markup from data ran');
    assert.deepEqual(errors, [], 'no script errors on the page');
  } finally {
    await context.close();
  }
}

/**
 * A node of a scan answer, as the desktop host sends it.
 * @typedef {{ name: string, isFile: boolean, size: number, files: number, mtime?: number, children: ScanNode[] }} ScanNode
 */

/**
 * A file of a scan answer; `mtime` (milliseconds since the epoch) only when given.
 * @type {(name: string, size: number, mtime?: number) => ScanNode}
 */
export const file = (name, size, mtime) => ({ name, isFile: true, size, files: 0, ...(mtime ? { mtime } : {}), children: [] });

/**
 * A folder of a scan answer, its size and file count summed from its children.
 * @type {(name: string, children: ScanNode[]) => ScanNode}
 */
export const dir = (name, children) => ({
  name,
  isFile: false,
  size: children.reduce((s, c) => s + c.size, 0),
  files: children.reduce((s, c) => s + (c.isFile ? 1 : c.files), 0),
  children,
});

/**
 * Ids of the cards in grid order, optionally only the visible ones.
 * @param {Page} page
 * @returns {Promise<(string | undefined)[]>}
 */
export function cardIds(page, { visibleOnly = false } = {}) {
  return page.$$eval(
    '#toolsGrid .tool-card',
    (/** @type {HTMLElement[]} */ cards, onlyVisible) =>
      cards.filter((c) => !onlyVisible || !c.hidden).map((c) => c.dataset.id),
    visibleOnly,
  );
}

/**
 * The text of the element `selector`, for checks that need a string.
 * @param {Page} page
 * @param {string} selector
 */
export async function textOf(page, selector) {
  const content = await page.textContent(selector);
  if (content === null) throw new Error(`${selector} has no text content`);
  return content;
}

/**
 * Waits for a promise, failing with `what` when it has not settled within `ms`. Only a guard
 * against a hang: `page.evaluate` has no time-out of its own.
 * @template T
 * @param {Promise<T>} promise
 * @param {number} ms
 * @param {string} what
 * @returns {Promise<T>}
 */
export async function withDeadline(promise, ms, what) {
  /** @type {NodeJS.Timeout | undefined} */
  let timer;
  /** @type {Promise<never>} */
  const deadline = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} within ${ms / 1000} s`)), ms);
  });
  try {
    return await Promise.race([promise, deadline]);
  } finally {
    clearTimeout(timer);
  }
}

/**
 * Waits until the page's running animations and transitions have ended (or been cancelled).
 * @param {Page} page
 */
export function animationsDone(page) {
  return page.evaluate(() => Promise.allSettled(document.getAnimations().map((a) => a.finished)));
}

/**
 * The text of the next toast: waits until the toast holds a text, then empties it, so that the
 * next call waits for a new toast rather than reading this one again. An action button (such as
 * "撤销") is no part of the text and stays for the test to press. `expected`, when given, must be
 * what it says; on the deadline the error names the toast that never came.
 * @param {Page} page
 * @param {string} [expected]
 * @returns {Promise<string>}
 */
export async function nextToast(page, expected, ms = 60_000) {
  try {
    const handle = await page.waitForFunction(
      (want) => {
        const toast = document.getElementById('toast');
        if (toast === null) return false;
        const words = [...toast.childNodes].filter((node) => node.nodeType === Node.TEXT_NODE);
        const text = words.map((node) => node.textContent).join('').trim();
        if (text === '' || (want !== null && text !== want)) return false;
        for (const node of words) node.remove();
        return text;
      },
      expected ?? null,
      { timeout: ms },
    );
    return /** @type {string} */ (await handle.jsonValue());
  } catch (error) {
    const shown = await page.textContent('#toast').catch(() => '(unreadable)');
    const wanted = expected === undefined ? 'a toast' : `the toast "${expected}"`;
    throw new Error(`${wanted} did not appear within ${ms / 1000} s; the toast reads "${shown}"`, { cause: error });
  }
}

/**
 * What the search marks through the named highlight, for each element matching `selector`: its
 * text and the marked stretch of it (null when unmarked).
 * @param {Page} page
 * @param {string} highlight the highlight's name
 * @param {string} selector
 * @returns {Promise<[string | null, string | null][]>}
 */
export function searchMarks(page, highlight, selector) {
  return page.evaluate(
    ([name, sel]) => {
      const ranges = [...(CSS.highlights.get(name) ?? [])];
      return [...document.querySelectorAll(sel)].map((el) => {
        const range = ranges.find((r) => r.startContainer.parentNode === el);
        const text = range?.startContainer.textContent;
        return [el.textContent, range && text ? text.slice(range.startOffset, range.endOffset) : null];
      });
    },
    [highlight, selector],
  );
}
