// State shared by the e2e files: filled in by run.mjs before the first test.
import { fakeHostScript } from './harness.mjs';

export const env = { origin: '', browser: null };

/**
 * A fresh browser context with the page loaded and started (its grid drawn). With `host`, a
 * fake desktop host is injected first, answering from `host.answers`; `beforeLoad` runs before
 * the page is opened (to install a fake clock, say).
 */
export async function openPage({ host, path = '/', beforeLoad } = {}) {
  const context = await env.browser.newContext({ viewport: { width: 1100, height: 760 } });
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: env.origin });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  if (host) await page.addInitScript(fakeHostScript, { answers: host.answers ?? {} });
  if (beforeLoad) await beforeLoad(page);
  await page.goto(env.origin + path);
  if (path === '/') await page.waitForSelector('#toolsGrid .tool-card');
  return { page, context, errors };
}

/** Ids of the cards in grid order, optionally only the visible ones. */
export function cardIds(page, { visibleOnly = false } = {}) {
  return page.$$eval(
    '#toolsGrid .tool-card',
    (cards, onlyVisible) => cards.filter((c) => !onlyVisible || !c.hidden).map((c) => c.dataset.id),
    visibleOnly,
  );
}

/**
 * Waits for a promise, failing with `what` when it has not settled within `ms`. Only a guard
 * against a hang: `page.evaluate` has no time-out of its own.
 */
export async function withDeadline(promise, ms, what) {
  let timer;
  const deadline = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} within ${ms / 1000} s`)), ms);
  });
  try {
    return await Promise.race([promise, deadline]);
  } finally {
    clearTimeout(timer);
  }
}

/** Waits until the page's running animations and transitions have ended (or been cancelled). */
export function animationsDone(page) {
  return page.evaluate(() => Promise.allSettled(document.getAnimations().map((a) => a.finished)));
}

/**
 * The text of the next toast: waits until the toast holds a text, then empties it, so that the
 * next call waits for a new toast rather than reading this one again. `expected`, when given,
 * must be what it says; on the deadline the error names the toast that never came.
 */
export async function nextToast(page, expected, ms = 60_000) {
  try {
    const handle = await page.waitForFunction(
      (want) => {
        const toast = document.getElementById('toast');
        const text = toast?.textContent ?? '';
        if (text === '' || (want !== null && text !== want)) return false;
        toast.textContent = '';
        return text;
      },
      expected ?? null,
      { timeout: ms },
    );
    return await handle.jsonValue();
  } catch (error) {
    const shown = await page.textContent('#toast').catch(() => '(unreadable)');
    const wanted = expected === undefined ? 'a toast' : `the toast "${expected}"`;
    throw new Error(`${wanted} did not appear within ${ms / 1000} s; the toast reads "${shown}"`, { cause: error });
  }
}
