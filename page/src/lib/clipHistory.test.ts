import { describe, expect, it } from 'vitest';
import { countStringWork } from '../testing/stringWork';
import { clipPreview, createClipHistory, historyInfo, MAX_ENTRIES, PREVIEW_CHARS, visibleEntries } from './clipHistory';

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
