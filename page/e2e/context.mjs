// State shared by the e2e files: filled in by run.mjs before the first test.
import { fakeHostScript } from './harness.mjs';

export const env = { origin: '', browser: null };

/**
 * A fresh browser context with the page loaded and started (its grid drawn). With `host`, a
 * fake desktop host is injected first, answering from `host.answers`.
 */
export async function openPage({ host, path = '/' } = {}) {
  const context = await env.browser.newContext({ viewport: { width: 1100, height: 760 } });
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: env.origin });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  if (host) await page.addInitScript(fakeHostScript, { answers: host.answers ?? {} });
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
