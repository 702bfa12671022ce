import { describe, expect, it, vi } from 'vitest';
import { countStringWork } from '../testing/stringWork';
import {
  clipPreview,
  createClipHistory,
  foldAhead,
  historyInfo,
  matchesSearch,
  MAX_ENTRIES,
  MEMORY_ONLY,
  PREVIEW_CHARS,
  retainEntries,
  visibleEntries,
  type ClipboardEntry,
} from './clipHistory';

function clock(start = 1000) {
  let t = start;
  return { now: () => t, tick: (ms = 1) => (t += ms) };
}

describe('addClipEntry', () => {
  it('skips blanks and a repeat of the newest text only', () => {
    const h = createClipHistory();
    expect(h.add('')).toBeNull();
    expect(h.add(' \n\t')).toBeNull();
    h.add('A');
    expect(h.add('A')).toBeNull();
    h.add('B');
    h.add('A');
    h.add(' A'); // untrimmed comparison
    expect(h.entries.map((e) => e.text)).toEqual([' A', 'A', 'B', 'A']);
    expect(h.entries.map((e) => e.id)).toEqual([4, 3, 2, 1]);
  });

  it('keeps 200 entries, dropping the oldest even when pinned', () => {
    const h = createClipHistory();
    for (let i = 1; i <= MAX_ENTRIES; i++) h.add(`t${i}`);
    h.togglePin(1);
    expect(h.entries.at(-1)).toMatchObject({ id: 1, pinned: true });
    h.add('t201');
    expect(h.entries).toHaveLength(MAX_ENTRIES);
    expect(h.entries[0]?.id).toBe(201);
    expect(h.entries.some((e) => e.id === 1)).toBe(false);
  });

  it('puts cleared entries back behind newer ones, without repeating a text', () => {
    const h = createClipHistory(clock().now);
    h.add('a');
    h.add('b');
    h.togglePin(1);
    const cleared = h.clear();
    expect(cleared.map((e) => e.text)).toEqual(['b', 'a']);
    h.add('c');
    h.add('a');
    h.restore(cleared);
    expect(h.entries.map((e) => [e.id, e.text, e.pinned])).toEqual([
      [4, 'a', false],
      [3, 'c', false],
      [2, 'b', false],
    ]);
    // Within the size limit, newest kept.
    const full = createClipHistory(clock().now);
    full.add('old');
    const old = full.clear();
    for (let i = 0; i < MAX_ENTRIES; i++) full.add(`n${i}`);
    full.restore(old);
    expect(full.entries).toHaveLength(MAX_ENTRIES);
    expect(full.entries.some((e) => e.text === 'old')).toBe(false);
  });

  it('classifies once, keeps the id count across clearing, removes and pins by id', () => {
    const c = clock();
    const h = createClipHistory(c.now);
    const first = h.add('SELECT 1');
    expect(first).toMatchObject({ id: 1, time: 1000, pinned: false, type: { key: 'sql', label: 'SQL' } });
    h.add('x');
    h.clear();
    expect(h.entries).toEqual([]);
    expect(h.add('y')?.id).toBe(3);
    h.add('z');
    h.remove(3);
    h.togglePin(4);
    expect(h.entries).toMatchObject([{ id: 4, pinned: true }]);
  });
});

describe('visibleEntries', () => {
  const c = clock();
  const h = createClipHistory(c.now);
  for (const text of ['plain', 'https://a', '{"a":1}', 'SELECT 1', 'Error x', 'older plain']) {
    h.add(text);
    c.tick(10);
  }
  h.add('same time'); // same time as the next one
  h.add('same time 2');

  it('"text" also lists URLs; the other filters their own kind', () => {
    expect(visibleEntries(h.entries, 'text').map((e) => e.text)).toEqual([
      'same time 2',
      'same time',
      'older plain',
      'https://a',
      'plain',
    ]);
    expect(visibleEntries(h.entries, 'json').map((e) => e.text)).toEqual(['{"a":1}']);
    expect(visibleEntries(h.entries, 'error').map((e) => e.text)).toEqual(['Error x']);
  });

  it('puts pinned first, newest pinned first', () => {
    const p = createClipHistory(c.now);
    for (const t of ['a', 'b', 'c', 'd']) {
      p.add(t);
      c.tick();
    }
    p.togglePin(1);
    p.togglePin(3);
    expect(visibleEntries(p.entries, 'all').map((e) => e.text)).toEqual(['c', 'a', 'd', 'b']);
  });
});

describe('clipPreview', () => {
  it.each([
    ['a \n\t b', 'a b'],
    ['\n\n  lead', ' lead'],
    ['tail  \r\n', 'tail '],
    ['x\u3000\u00a0y', 'x y'],
  ])('%j → %j', (text, preview) => {
    expect(clipPreview(text)).toBe(preview);
  });

  it('cuts at 160 characters and reads only a bounded prefix', () => {
    expect(clipPreview('x'.repeat(500))).toHaveLength(160);
    expect(clipPreview('ab '.repeat(100))).toBe('ab '.repeat(100).slice(0, 160));
    // A text of 8 MiB is read exactly as far as one of 1 KiB: the preview's prefix and no further.
    const short = 'y'.repeat(1024);
    const huge = 'y'.repeat(8 * 1024 * 1024);
    const shortRead = countStringWork(() => clipPreview(short));
    const hugeRead = countStringWork(() => clipPreview(huge));
    expect(hugeRead.result).toBe('y'.repeat(PREVIEW_CHARS));
    expect(hugeRead.work).toBe(shortRead.work);
    expect(hugeRead.work).toBeLessThanOrEqual(PREVIEW_CHARS + 1);
  });
});

describe('historyInfo', () => {
  it.each([
    [0, 'all', 0, ''],
    [3, 'all', 3, '共 3 条'],
    [3, 'sql', 1, '共 3 条 · 筛出 1 条'],
    [3, 'json', 0, '共 3 条 · 筛出 0 条'],
  ] as const)('%d %s %d → %j', (total, filter, shown, text) => {
    expect(historyInfo(total, filter, shown)).toBe(text);
  });
});

describe('a history kept on disk', () => {
  const DAY = 24 * 60 * 60 * 1000;
  const entry = (id: number, time: number, pinned = false): ClipboardEntry => ({
    id,
    time,
    text: `t${id}`,
    type: { key: 'text', label: '文本' },
    pinned,
  });

  it.each([
    // [limit, expiry days, ids kept]
    [2, 0, [5, 4, 2, 1]],
    [200, 0, [5, 4, 3, 2, 1]],
    [200, 2, [5, 4, 2, 1]],
    [1, 2, [5, 2, 1]],
  ])('limit %i and expiry %i days keep %j, every pin among them', (limit, expiryDays, ids) => {
    const now = 100 * DAY;
    const entries = [entry(5, now), entry(4, now - DAY), entry(3, now - 3 * DAY), entry(2, now - 9 * DAY, true), entry(1, 0, true)];
    expect(retainEntries(entries, { kept: true, limit, expiryDays }, now).map((e) => e.id)).toEqual(ids);
  });

  it('drops pinned ones too while memory only', () => {
    const entries = Array.from({ length: MAX_ENTRIES + 1 }, (_, i) => entry(MAX_ENTRIES + 1 - i, 0, true));
    expect(retainEntries(entries, MEMORY_ONLY, 0)).toHaveLength(MAX_ENTRIES);
  });

  it('reads back behind what came meanwhile, and counts ids on from the stored ones', () => {
    const h = createClipHistory(clock(5000).now);
    h.setRetention({ kept: true, limit: 200, expiryDays: 0 });
    h.add('during start'); // id 1, taken on disk
    h.load([entry(3, 10, true), entry(1, 5)], 4);
    expect(h.entries.map((e) => [e.id, e.text])).toEqual([
      [4, 'during start'],
      [3, 't3'],
      [1, 't1'],
    ]);
    expect(h.add('next')?.id).toBe(5);
    const skipped = createClipHistory();
    skipped.load([entry(9, 1)], 2); // a row damaged or an id above the counter
    expect(skipped.add('x')?.id).toBe(10);
  });

  it('keeps more than 200 unpinned entries up to the limit', () => {
    const h = createClipHistory();
    h.setRetention({ kept: true, limit: 300, expiryDays: 0 });
    for (let i = 0; i < 301; i++) h.add(`n${i}`);
    expect(h.entries).toHaveLength(300);
    h.setRetention(MEMORY_ONLY);
    expect(h.entries).toHaveLength(MAX_ENTRIES);
  });
});

describe('search', () => {
  it.each([
    ['select', ['SELECT * FROM t', 'x select y']],
    ['SeLeCt', ['SELECT * FROM t', 'x select y']],
    ['用户', ['查询用户表']],
    ['ÄB', ['äbc']],
    ['', ['SELECT * FROM t', 'x select y', '查询用户表', 'äbc']],
    ['nothing', []],
  ])('%j finds %j', (query, texts) => {
    const h = createClipHistory(clock().now);
    for (const t of ['äbc', '查询用户表', 'x select y', 'SELECT * FROM t']) h.add(t);
    expect(visibleEntries(h.entries, 'all', query).map((e) => e.text)).toEqual(texts);
    expect(h.entries.filter((e) => matchesSearch(e, query)).map((e) => e.text)).toEqual(texts);
  });

  it('narrows the selected filter only', () => {
    const h = createClipHistory(clock().now);
    for (const t of ['select 1', 'plain select', '{"select": 1}']) h.add(t);
    expect(visibleEntries(h.entries, 'sql', 'SELECT').map((e) => e.text)).toEqual(['select 1']);
    expect(visibleEntries(h.entries, 'json', 'select').map((e) => e.text)).toEqual(['{"select": 1}']);
  });
});

describe('foldAhead', () => {
  it('folds every entry a slice at a time, so a search needs no folding of its own', () => {
    const h = createClipHistory(clock().now);
    for (let i = 0; i < 50; i++) h.add(`Entry ${i} ÄÖ`);
    const slices: Array<() => void> = [];
    const lowered = vi.spyOn(String.prototype, 'toLowerCase');
    foldAhead(h.entries, (next) => slices.push(next), 0); // every slice folds one entry
    expect(slices).toHaveLength(1);
    while (slices.length) slices.shift()!();
    const folds = lowered.mock.calls.length;
    expect(folds).toBeGreaterThanOrEqual(50);
    lowered.mockClear();
    expect(visibleEntries(h.entries, 'all', 'ENTRY 7 äö').map((e) => e.text)).toEqual(['Entry 7 ÄÖ']);
    expect(lowered.mock.calls.length).toBeLessThan(10); // the query, not the texts
    lowered.mockRestore();
  });

  it('searches texts without folding them when the query has no letter with a case', () => {
    const h = createClipHistory(clock().now);
    h.add('查询用户表 ABC');
    const lowered = vi.spyOn(String.prototype, 'toLowerCase');
    expect(visibleEntries(h.entries, 'all', '用户').map((e) => e.text)).toEqual(['查询用户表 ABC']);
    expect(lowered.mock.calls.every((call) => call.length === 0)).toBe(true);
    expect(lowered.mock.contexts.includes('查询用户表 ABC')).toBe(false);
    lowered.mockRestore();
  });
});
