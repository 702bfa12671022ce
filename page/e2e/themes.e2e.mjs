// Browser tests of the light and dark looks: every view shown in both (screenshots kept under
// test-results/themes for review), the dark one read element by element for legible text, and
// the theme setting and the desktop's preference switching the page while it runs.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { animationsDone, dir, file, nextToast, withPage } from './context.mjs';
import { PAGE_DIR } from './harness.mjs';

/** @typedef {import('./context.mjs').Page} Page */

const SHOTS = join(PAGE_DIR, 'test-results', 'themes');

const NOW = Date.UTC(2026, 2, 15, 8, 0, 0);
const SNIPPETS = [
  { id: 7, title: '订单按月汇总', sql: "SELECT DATE_FORMAT(created, '%Y-%m') AS m, COUNT(*) FROM orders -- per month\nWHERE status = 1 AND deleted IS NULL GROUP BY m;", note: '大表请加时间范围', tags: '报表,订单', pinned: true, useCount: 4, lastUsed: NOW - 60_000, created: NOW - 86_400_000, updated: null },
  { id: 3, title: 'plain', sql: 'SELECT 3', note: '', tags: 'demo', pinned: false, useCount: 0, lastUsed: null, created: NOW - 300_000, updated: null },
];
const SETTINGS = { shortcut: 'alt+shift+space', dbPath: '/home/u/.config/com.kitbench.app/kitbench.db', dbSize: 24576, configPath: '/home/u/.config/com.kitbench.app/settings.json', toolOrder: [], closeAction: 'quit', theme: 'system' };
const KINDS = ['png', 'mp4', 'mp3', 'zip', 'ts', 'pdf', 'dll', 'weird', ''];
const TREE = dir('/data', [
  dir('media', KINDS.map((ext, i) => file(ext ? `item${i}.${ext}` : `item${i}`, 4000 - i * 300))),
  dir('src', [file('main.ts', 2400), file('app.css', 900), dir('lib', [file('a.json', 800), file('b.sql', 500)])]),
  ...KINDS.map((ext, i) => file(ext ? `top${i}.${ext}` : `top${i}`, 3000 - i * 250)),
]);
const CLIPS = ['https://example.com/a?b=1', '{"id": 42, "name": "kit"}', 'select * from t where id = 1', 'java.lang.IllegalStateException: boom\n\tat Foo.bar(Foo.java:12)', 'plain words'];

/**
 * The views, each brought to a state that shows the colours it has: highlighted code, badges,
 * pinned rows, notes, the map.
 * @type {Array<[string, (page: Page) => Promise<void>]>}
 */
const VIEWS = [
  ['home', async (page) => {
    await page.fill('#globalSearch', 'sql');
  }],
  ['mybatis', async (page) => {
    await openTool(page, 'mybatis');
    await page.click('#mbExample');
    await page.waitForSelector('#mbOut .tok-kw');
    await page.click('#mbCopy'); // and its toast
    await page.waitForSelector('#toast.show');
  }],
  ['json-format', async (page) => {
    await openTool(page, 'json');
    await page.click('#jsonEx');
    await page.check('#jfmtTreeOn');
    await page.waitForSelector('.jt-row');
    await page.click('.jt-row >> nth=2');
  }],
  ['json-diff', async (page) => {
    await openTool(page, 'json');
    await page.click('[data-tab="diff"]');
    await page.fill('#jdA', '{"a":1,"b":[1,2],"gone":true,"s":"x"}');
    await page.fill('#jdB', '{"a":2,"b":[1,2,3],"s":"x","new":null}');
    await page.click('#jdRun');
    await page.waitForSelector('#jdOut .diff-row');
  }],
  ['snippet', async (page) => {
    await openTool(page, 'snippet');
    await page.click('.snip-item[data-id="7"] .snip-head');
    await page.waitForSelector('.snip-item.open .tok-kw');
  }],
  ['clip', async (page) => {
    for (const clip of CLIPS) {
      await page.evaluate((text) => window.__hostListeners['clipboard-change'].forEach((h) => h(text)), clip);
    }
    await openTool(page, 'clip');
    await page.waitForSelector('.clip-item >> nth=4');
    await page.locator('.clip-item', { hasText: 'example.com' }).locator('[data-act="pin"]').click();
    await page.click('.clip-item:first-child .clip-head');
    await page.$eval('.tool-body', (body) => body.scrollTo(0, 0));
  }],
  ['disk', async (page) => {
    await openTool(page, 'disk');
    await page.click('#duPick');
    await nextToast(page);
    await page.waitForFunction(() => performance.getEntriesByName('kitbench:disk-map').length > 0);
    await page.hover('#duRows .du-row >> nth=0');
    await page.waitForSelector('#toast:not(.show)', { state: 'attached' });
  }],
  ['disk-confirm', async (page) => {
    await openTool(page, 'disk');
    await page.click('#duPick');
    await nextToast(page);
    await page.hover('#duRows .du-row >> nth=0');
    await page.click('#duRows .du-row >> nth=0 >> .du-act[data-act="trash"]');
    await page.waitForSelector('.du-confirm-text');
    await page.waitForSelector('#toast:not(.show)', { state: 'attached' });
  }],
  ['sqlcheat', async (page) => {
    await openTool(page, 'sqlcheat');
    await page.fill('#csQ', 'join');
  }],
  ['settings', async (page) => {
    await page.click('#settingsBtn');
    await page.waitForFunction(() => document.getElementById('stDb')?.textContent?.endsWith('kitbench.db'));
    await page.locator('#stTheme').scrollIntoViewIfNeeded();
  }],
];

/**
 * @param {Page} page
 * @param {string} id
 */
async function openTool(page, id) {
  await page.click(`#toolsGrid [data-id="${id}"]`);
  await page.waitForSelector('#toolRoot > *');
}

/** A desktop host holding some data for every view. */
const HOST = {
  answers: {
    get_settings: SETTINGS,
    list_snippets: SNIPPETS,
    'dialog.pickFolder': '/data',
    scan_directory: TREE,
    'tray.shown': true,
    'autostart.get': false,
  },
};

/**
 * Every visible piece of text whose colour reads under 4.5:1 on what lies beneath it (the
 * backgrounds of the element and its ancestors laid over each other, a gradient by its first
 * colour), with the ratio. Controls that are disabled are left out, as the measure allows; text
 * of symbols only is held to the 3:1 of graphics.
 * @param {Page} page
 */
function illegibleText(page) {
  return page.evaluate(() => {
    /** @param {string} text @returns {number[] | null} */
    const parse = (text) => {
      const srgb = /color\(srgb ([\d.e-]+) ([\d.e-]+) ([\d.e-]+)(?: \/ ([\d.]+))?\)/.exec(text);
      if (srgb) return [Number(srgb[1]) * 255, Number(srgb[2]) * 255, Number(srgb[3]) * 255, srgb[4] === undefined ? 1 : Number(srgb[4])];
      const rgb = /rgba?\(([\d.]+),? ([\d.]+),? ([\d.]+)(?:,? \/? ?([\d.]+))?\)/.exec(text);
      if (rgb) return [Number(rgb[1]), Number(rgb[2]), Number(rgb[3]), rgb[4] === undefined ? 1 : Number(rgb[4])];
      return null;
    };
    /** @param {number[]} top @param {number[]} under */
    const over = (top, under) => [0, 1, 2].map((i) => top[i] * top[3] + under[i] * (1 - top[3])).concat(1);
    /** @param {number[]} c */
    const luminance = (c) =>
      [0.2126, 0.7152, 0.0722].reduce((sum, weight, i) => {
        const s = c[i] / 255;
        return sum + weight * (s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4);
      }, 0);
    /** @param {Element} el */
    const ground = (el) => {
      const layers = [];
      let opacity = 1;
      for (let at = /** @type {Element | null} */ (el); at; at = at.parentElement) {
        const style = getComputedStyle(at);
        opacity *= Number(style.opacity);
        const gradient = style.backgroundImage.startsWith('linear-gradient') ? parse(style.backgroundImage.slice(style.backgroundImage.indexOf('rgb'))) : null;
        const colour = gradient ?? parse(style.backgroundColor);
        if (colour && colour[3] > 0) layers.push(colour);
        if (colour && colour[3] >= 1) break;
      }
      const bottom = layers.pop() ?? [255, 255, 255, 1];
      return { colour: layers.reverse().reduce((under, top) => over(top, under), bottom), opacity };
    };
    const found = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    const seen = new Set();
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const el = node.parentElement;
      if (!el || seen.has(el) || !node.textContent?.trim()) continue;
      seen.add(el);
      if (!el.checkVisibility({ opacityProperty: true, visibilityProperty: true }) || el.closest(':disabled, svg')) continue;
      const rect = el.getBoundingClientRect();
      if (rect.width === 0 || rect.height === 0) continue;
      const { colour, opacity } = ground(el);
      const ink = parse(getComputedStyle(el).color);
      if (!ink) continue;
      const seenInk = over([ink[0], ink[1], ink[2], ink[3] * opacity], colour);
      const [hi, lo] = [luminance(seenInk), luminance(colour)].sort((a, b) => b - a);
      const ratio = (hi + 0.05) / (lo + 0.05);
      // A lone symbol (an arrow, a star) is a glyph, held to the 3:1 of graphics.
      const least = /[\p{L}\p{N}]/u.test(node.textContent) ? 4.45 : 3;
      if (ratio < least) found.push(`${el.className || el.tagName}: "${node.textContent.trim().slice(0, 24)}" ${ratio.toFixed(2)}`);
    }
    return found;
  });
}

/** The luminance of the page's own ground, 0 (black) to 1 (white). */
function groundLuminance(/** @type {Page} */ page) {
  return page.evaluate(() => {
    const [r, g, b] = (getComputedStyle(document.getElementById('app-window') ?? document.body).backgroundColor.match(/[\d.]+/g) ?? []).map(Number);
    return (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255;
  });
}

/** @param {Page} page @param {'light' | 'dark'} look */
function waitForLook(page, look, what = `the page to look ${look}`) {
  return page
    .waitForFunction(
      (dark) => {
        const rgb = (getComputedStyle(document.getElementById('app-window') ?? document.body).backgroundColor.match(/[\d.]+/g) ?? []).map(Number);
        const lum = (0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2]) / 255;
        return dark ? lum < 0.2 : lum > 0.8;
      },
      look === 'dark',
      { timeout: 60_000 },
    )
    .catch(async (error) => {
      throw new Error(`${what} within 60 s; the ground's luminance is ${await groundLuminance(page)}`, { cause: error });
    });
}

for (const look of /** @type {const} */ (['light', 'dark'])) {
  test(`every view in the ${look} look, screenshots kept${look === 'dark' ? ', its text legible' : ''}`, async () => {
    mkdirSync(SHOTS, { recursive: true });
    for (const [name, show] of VIEWS) {
      await withPage(
        {
          host: HOST,
          beforeLoad: (page) => page.emulateMedia({ colorScheme: look }),
        },
        async (page) => {
          await show(page);
          await waitForLook(page, look, `the ${name} view to look ${look}`);
          await animationsDone(page);
          await page.screenshot({ path: join(SHOTS, `${name}-${look}.png`) });
          if (look === 'dark') assert.deepEqual(await illegibleText(page), [], `text under 4.5:1 in the dark ${name} view`);
        },
      );
    }
  });
}

test('the theme setting switches the page at once, over the desktop either way, and is saved', () =>
  withPage(
    { host: HOST, beforeLoad: (page) => page.emulateMedia({ colorScheme: 'light' }) },
    async (page) => {
      await waitForLook(page, 'light');
      await page.click('#settingsBtn');
      await page.waitForFunction(() => document.getElementById('stDb')?.textContent?.endsWith('kitbench.db'));
      assert.equal(await page.inputValue('#stTheme'), 'system');
      assert.deepEqual(await page.$$eval('#stTheme option', (os) => os.map((o) => o.textContent)), ['跟随系统', '浅色', '深色']);

      // Held dark over a light desktop, and light over a dark one; each choice is sent once.
      await page.selectOption('#stTheme', 'dark');
      await waitForLook(page, 'dark', 'the dark choice to show over a light desktop');
      await page.emulateMedia({ colorScheme: 'dark' });
      await page.selectOption('#stTheme', 'light');
      await waitForLook(page, 'light', 'the light choice to show over a dark desktop');
      await page.selectOption('#stTheme', 'system');
      await waitForLook(page, 'dark', 'following the desktop again');
      const sent = await page.evaluate(() => window.__hostCalls.filter(([op]) => op === 'set_theme'));
      assert.deepEqual(sent, [['set_theme', { theme: 'dark' }], ['set_theme', { theme: 'light' }], ['set_theme', { theme: 'system' }]]);
    },
  ));

test('a refused theme save says why and keeps the look it had', () =>
  withPage(
    {
      host: { answers: { ...HOST.answers, set_theme: { reject: 'Permission denied (os error 13)' } } },
      beforeLoad: (page) => page.emulateMedia({ colorScheme: 'light' }),
    },
    async (page) => {
      await page.click('#settingsBtn');
      await page.waitForFunction(() => document.getElementById('stDb')?.textContent?.endsWith('kitbench.db'));
      await page.selectOption('#stTheme', 'dark');
      await page.waitForFunction(() => document.getElementById('stThemeErr')?.textContent !== '');
      assert.equal(await page.textContent('#stThemeErr'), '保存失败：Permission denied (os error 13)');
      assert.equal(await page.inputValue('#stTheme'), 'system');
      await waitForLook(page, 'light', 'the look to go back to the desktop’s after the refusal');
      assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), undefined);
    },
  ));

test('following the desktop: the page turns dark and light with it, the map included', () =>
  withPage({ host: HOST, beforeLoad: (page) => page.emulateMedia({ colorScheme: 'light' }) }, async (page) => {
    await waitForLook(page, 'light');
    await openTool(page, 'disk');
    await page.click('#duPick');
    await nextToast(page);
    const ground = () =>
      page.evaluate(() => {
        const canvas = /** @type {HTMLCanvasElement} */ (document.getElementById('duMap'));
        const ratio = window.devicePixelRatio || 1;
        // The bottom-right corner: the last, smallest tiles, or the ground between them.
        const pixel = canvas.getContext('2d')?.getImageData(canvas.width - Math.ceil(2 * ratio), canvas.height - Math.ceil(2 * ratio), 1, 1).data;
        return pixel ? [...pixel].slice(0, 3).reduce((s, v) => s + v, 0) / 3 : -1;
      });
    await page.waitForFunction(() => performance.getEntriesByName('kitbench:disk-map').length > 0);
    const light = await ground();
    await page.emulateMedia({ colorScheme: 'dark' });
    await waitForLook(page, 'dark', 'the page to follow the desktop to dark');
    await page.waitForFunction(
      (before) => {
        const canvas = /** @type {HTMLCanvasElement} */ (document.getElementById('duMap'));
        const ratio = window.devicePixelRatio || 1;
        const pixel = canvas.getContext('2d')?.getImageData(canvas.width - Math.ceil(2 * ratio), canvas.height - Math.ceil(2 * ratio), 1, 1).data;
        return pixel !== undefined && [...pixel].slice(0, 3).reduce((s, v) => s + v, 0) / 3 < before - 40;
      },
      light,
      { timeout: 60_000 },
    );
    await page.emulateMedia({ colorScheme: 'light' });
    await waitForLook(page, 'light', 'and back to light');
    await page.waitForFunction((before) => {
      const canvas = /** @type {HTMLCanvasElement} */ (document.getElementById('duMap'));
      const ratio = window.devicePixelRatio || 1;
      const pixel = canvas.getContext('2d')?.getImageData(canvas.width - Math.ceil(2 * ratio), canvas.height - Math.ceil(2 * ratio), 1, 1).data;
      return pixel !== undefined && Math.abs([...pixel].slice(0, 3).reduce((s, v) => s + v, 0) / 3 - before) < 1;
    }, light, { timeout: 60_000 });
  }));

test('a theme chosen earlier shows from the start: from the settings file on the desktop, from storage in preview', async () => {
  await withPage(
    { host: { answers: { ...HOST.answers, get_settings: { ...SETTINGS, theme: 'dark' } } }, beforeLoad: (page) => page.emulateMedia({ colorScheme: 'light' }) },
    async (page) => {
      await waitForLook(page, 'dark', 'the saved dark theme to show at start');
      await page.click('#settingsBtn');
      await page.waitForFunction(() => /** @type {HTMLSelectElement} */ (document.getElementById('stTheme')).value === 'dark');
    },
  );
  // An unknown value in the file is the default: the desktop's look.
  await withPage(
    { host: { answers: { ...HOST.answers, get_settings: { ...SETTINGS, theme: 'sepia' } } }, beforeLoad: (page) => page.emulateMedia({ colorScheme: 'dark' }) },
    async (page) => {
      await waitForLook(page, 'dark');
      await page.click('#settingsBtn');
      await page.waitForSelector('#stTheme');
      assert.equal(await page.inputValue('#stTheme'), 'system');
    },
  );
  await withPage({ beforeLoad: (page) => page.emulateMedia({ colorScheme: 'dark' }) }, async (page) => {
    await waitForLook(page, 'dark');
    await page.click('#settingsBtn');
    await page.selectOption('#stTheme', 'light');
    await waitForLook(page, 'light', 'the light choice in preview');
    await page.reload();
    await page.waitForSelector('#toolsGrid .tool-card');
    await waitForLook(page, 'light', 'the light choice to hold after a reload');
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'light');
  });
});
