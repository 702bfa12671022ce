import { describe, expect, it, vi } from 'vitest';
import { countStringWork } from '../testing/stringWork';
import {
  STORAGE_KEY,
  createSnippetCache,
  emptySnippet,
  firstSqlLine,
  libraryInfo,
  normalizeTags,
  orderKeyChanged,
  parseStoredSnippets,
  snippetMatches,
  splitTags,
  visibleSnippets,
  type BackendCall,
  type Snippet,
} from './snippetCache';

function snip(id: number, extra: Partial<Snippet> = {}): Snippet {
  return { ...emptySnippet(), id, title: `t${id}`, sql: `SELECT ${id}`, created: id * 1000, ...extra };
}

function memoryStore(initial?: string) {
  const data = new Map<string, string>();
  if (initial !== undefined) data.set(STORAGE_KEY, initial);
  return {
    data,
    getItem: (k: string) => data.get(k) ?? null,
    setItem: (k: string, v: string) => void data.set(k, v),
  };
}

function previewCache(initial?: Snippet[], now = 5_000_000) {
  const store = memoryStore(initial ? JSON.stringify(initial) : undefined);
  const cache = createSnippetCache({ storage: store, now: () => now, log: () => {} });
  return { store, cache, stored: () => JSON.parse(store.data.get(STORAGE_KEY) ?? 'null') as Snippet[] };
}

describe('tags', () => {
  it.each([
    ['巡检，发布,, 上线 ', '巡检, 发布, 上线', ['巡检', '发布', '上线']],
    ['', '', []],
    [' ,， , ', '', []],
    ['a', 'a', ['a']],
  ])('%j is stored as %j', (input, stored, chips) => {
    expect(normalizeTags(input)).toBe(stored);
    expect(splitTags(stored)).toEqual(chips);
  });
});

describe('first line of a collapsed row', () => {
  it.each([
    ['SELECT 1\nFROM t', 'SELECT 1'],
    ['\n\n  -- 巡检\nSELECT', '-- 巡检'],
    ['\r\n\tSELECT a \r\nFROM t', 'SELECT a'],
    ['\rSELECT b\rFROM t', 'SELECT b'],
    ['  \n \t ', ''],
    ['', ''],
  ])('%j → %j', (sql, line) => {
    expect(firstSqlLine(sql)).toBe(line);
  });

  it('reads only the start of a huge one-line text', () => {
    const huge = `SELECT ${'x'.repeat(5_000_000)}`;
    const { result, work } = countStringWork(() => firstSqlLine(huge));
    expect(result).toBe(`SELECT ${'x'.repeat(393)}`);
    expect(work).toBeLessThan(5_000);
  });
});

describe('search and order', () => {
  const list = [
    snip(1, { created: 100 }),
    snip(2, { created: 300, note: 'Slow Query' }),
    snip(3, { created: 200, pinned: true, lastUsed: 50 }),
    snip(4, { created: 100, tags: '巡检' }),
    snip(5, { created: 900, pinned: true }),
  ];

  it('sorts pinned first, then by last use or creation, ties in cache order', () => {
    expect(visibleSnippets(list, '').map((s) => s.id)).toEqual([5, 3, 2, 1, 4]);
  });

  it('matches a plain substring of title, sql, note and tags', () => {
    expect(visibleSnippets(list, 'slow q').map((s) => s.id)).toEqual([2]);
    expect(visibleSnippets(list, '巡检').map((s) => s.id)).toEqual([4]);
    expect(visibleSnippets(list, 'select').length).toBe(5);
    expect(visibleSnippets(list, 'select 3').map((s) => s.id)).toEqual([3]);
    // The separator spaces belong to the searched text, wildcards do not exist.
    expect(visibleSnippets(list, 't1 select 1').map((s) => s.id)).toEqual([1]);
    expect(visibleSnippets(list, 'sel*').length).toBe(0);
  });

  it.each([
    ['suoyin', [6]],
    ['sysx', [6]],
    ['suoyinshixiao', [6]],
    ['xunjian', []], // 巡检 stands only in the tags, which are matched as written
    ['xj', []],
  ])('matches the title in pinyin: %j', (query, ids) => {
    const withChinese = [...list, snip(6, { title: '索引失效排查', created: 50 })];
    expect(visibleSnippets(withChinese, query).map((s) => s.id)).toEqual(ids);
  });

  it('counts snippets and uses, empty for an empty library', () => {
    expect(libraryInfo([])).toBe('');
    expect(libraryInfo([snip(1, { useCount: 3 }), { ...snip(2), useCount: undefined as unknown as number }])).toBe(
      '本地已存 2 条 · 累计复制 3 次',
    );
  });
});

describe('order key', () => {
  const base = snip(1, { created: 100 });
  it.each([
    [{ title: 'renamed', sql: 'SELECT 2', updated: 5 }, false],
    [{ useCount: 9 }, false],
    [{ lastUsed: 100 }, false], // the time it sorts by is the same
    [{ pinned: true }, true],
    [{ lastUsed: 200 }, true],
    [{ created: 101 }, true],
  ])('%j moves the row: %s', (change, moves) => {
    expect(orderKeyChanged(base, { ...base, ...change })).toBe(moves);
  });
});

describe('stored list', () => {
  it.each([
    [null, 0],
    ['null', 0],
    ['{not json', 0],
    ['{"id":1}', 0],
    ['[{"id":1,"title":"a"}, 7, null, {"title":"no id"}]', 1],
  ])('%j gives %d records', (text, count) => {
    expect(parseStoredSnippets(text)).toHaveLength(count);
  });
});

describe('browser preview cache', () => {
  it('gives new snippets the next id above the largest, reused after a delete', async () => {
    const { cache, stored } = previewCache([snip(1), snip(2), snip(5)]);
    await cache.loadSnippets();
    const made = await cache.saveSnippet({ ...emptySnippet(), title: 'n', sql: 'x' });
    expect(made).toMatchObject({ id: 6, created: 5_000_000, updated: null });
    expect(cache.list[0]?.id).toBe(6);
    expect(stored().map((s) => s.id)).toEqual([6, 1, 2, 5]);
    expect(await cache.deleteSnippet(6)).toBe(true);
    expect((await cache.saveSnippet({ ...emptySnippet(), title: 'm', sql: 'y' }))?.id).toBe(6);
  });

  it('updates in place with a new updated time and never inserts an unknown id', async () => {
    const { cache, stored } = previewCache([snip(1), snip(2)], 777);
    await cache.loadSnippets();
    const edited = await cache.saveSnippet({ ...snip(2), title: 'changed' });
    expect(edited).toMatchObject({ id: 2, title: 'changed', updated: 777 });
    expect(cache.list.map((s) => s.title)).toEqual(['t1', 'changed']);
    await cache.saveSnippet({ ...snip(9) });
    expect(stored().map((s) => s.id)).toEqual([1, 2]);
  });

  it('counts a use in the cache and in storage', async () => {
    const { cache, stored } = previewCache([snip(1, { useCount: 2 })], 4242);
    await cache.loadSnippets();
    await cache.markSnippetUsed(1);
    await cache.markSnippetUsed(99);
    expect(cache.list[0]).toMatchObject({ useCount: 3, lastUsed: 4242 });
    expect(stored()[0]).toMatchObject({ useCount: 3, lastUsed: 4242 });
  });

  it('keeps working when storage refuses writes', async () => {
    const cache = createSnippetCache({
      storage: {
        getItem: () => {
          throw new Error('denied');
        },
        setItem: () => {
          throw new Error('quota');
        },
      },
      now: () => 1,
      log: () => {},
    });
    await cache.loadSnippets();
    expect(cache.list).toEqual([]);
    expect((await cache.saveSnippet({ ...emptySnippet(), title: 'a', sql: 'b' }))?.id).toBe(1);
    expect(cache.list).toHaveLength(1);
  });
});

describe('desktop cache', () => {
  function desktop(answers: Record<string, (args?: Record<string, unknown>) => unknown>) {
    const calls: Array<[string, unknown]> = [];
    const log = vi.fn();
    const backend: BackendCall = async (command, args) => {
      calls.push([command, args]);
      const answer = answers[command];
      return answer ? answer(args) : null;
    };
    const cache = createSnippetCache({ backend, now: () => 999, log });
    return { cache, calls, log };
  }
  const fail = (message: string) => () => {
    throw message;
  };

  it('loads the list; a failure empties it and logs', async () => {
    const ok = desktop({ list_snippets: () => [snip(1), snip(2)] });
    await ok.cache.loadSnippets();
    expect(ok.cache.list.map((s) => s.id)).toEqual([1, 2]);

    const nullAnswer = desktop({ list_snippets: () => null });
    await nullAnswer.cache.loadSnippets();
    expect(nullAnswer.cache.list).toEqual([]);

    const broken = desktop({ list_snippets: fail('disk I/O error') });
    await broken.cache.loadSnippets();
    expect(broken.cache.list).toEqual([]);
    expect(broken.log).toHaveBeenCalledWith('加载 Snippet 失败', 'disk I/O error');
  });

  it('sends the whole record and stores the answer: replace by id or insert at the front', async () => {
    let next = 10;
    const { cache, calls } = desktop({
      list_snippets: () => [snip(1)],
      save_snippet: (args) => {
        const s = (args as { snippet: Snippet }).snippet;
        return { ...s, id: s.id > 0 ? s.id : next++, created: 5 };
      },
    });
    await cache.loadSnippets();
    const fresh = { ...emptySnippet(), title: 'a', sql: 'b' };
    expect((await cache.saveSnippet(fresh))?.id).toBe(10);
    expect(calls.at(-1)).toEqual(['save_snippet', { snippet: fresh }]);
    await cache.saveSnippet({ ...snip(1), pinned: true });
    expect(cache.list.map((s) => [s.id, s.pinned])).toEqual([
      [10, false],
      [1, true],
    ]);
  });

  it('a null answer or a failure changes nothing and yields null', async () => {
    const nullSave = desktop({ list_snippets: () => [snip(1)], save_snippet: () => null });
    await nullSave.cache.loadSnippets();
    expect(await nullSave.cache.saveSnippet({ ...snip(1), title: 'x' })).toBeNull();
    expect(nullSave.cache.list[0]?.title).toBe('t1');

    const failing = desktop({ list_snippets: () => [snip(1)], save_snippet: fail('Query returned no rows') });
    await failing.cache.loadSnippets();
    expect(await failing.cache.saveSnippet({ ...snip(1), title: 'x' })).toBeNull();
    expect(failing.log).toHaveBeenCalledWith('保存 Snippet 失败', 'Query returned no rows');
  });

  it('deletes only after the back end agreed', async () => {
    const ok = desktop({ list_snippets: () => [snip(1), snip(2)] });
    await ok.cache.loadSnippets();
    expect(await ok.cache.deleteSnippet(1)).toBe(true);
    expect(ok.calls.at(-1)).toEqual(['delete_snippet', { id: 1 }]);
    expect(ok.cache.list.map((s) => s.id)).toEqual([2]);

    const refused = desktop({ list_snippets: () => [snip(1)], delete_snippet: fail('locked') });
    await refused.cache.loadSnippets();
    expect(await refused.cache.deleteSnippet(1)).toBe(false);
    expect(refused.cache.list.map((s) => s.id)).toEqual([1]);
    expect(refused.log).toHaveBeenCalledWith('删除失败', 'locked');
  });

  it('restores a deleted snippet as the back end stored it, and keeps it on a failure', async () => {
    const deleted = snip(1, { pinned: true, useCount: 4, lastUsed: 700, updated: 600 });
    const ok = desktop({
      list_snippets: () => [deleted, snip(2)],
      restore_snippet: (args) => (args as { snippet: Snippet }).snippet,
    });
    await ok.cache.loadSnippets();
    await ok.cache.deleteSnippet(1);
    expect(await ok.cache.restoreSnippet(deleted)).toBe(true);
    expect(ok.calls.at(-1)).toEqual(['restore_snippet', { snippet: deleted }]);
    expect(ok.cache.list.find((s) => s.id === 1)).toEqual(deleted);
    expect(ok.cache.list).toHaveLength(2);

    const refused = desktop({ list_snippets: () => [snip(2)], restore_snippet: fail('disk full') });
    await refused.cache.loadSnippets();
    expect(await refused.cache.restoreSnippet(deleted)).toBe(false);
    expect(refused.cache.list.map((s) => s.id)).toEqual([2]);
    expect(refused.log).toHaveBeenCalledWith('恢复失败', 'disk full');
  });

  it('searches a copied or pinned snippet without lower-casing its text again', async () => {
    const big = snip(1, { sql: 'SELECT x FROM t;\n'.repeat(50_000) });
    const { cache } = desktop({
      list_snippets: () => [big],
      save_snippet: (args) => ({ ...(args as { snippet: Snippet }).snippet }),
    });
    await cache.loadSnippets();
    const search = () => countStringWork(() => snippetMatches(cache.list[0] as Snippet, 'no such text')).work;
    // The first search lower-cases the text and reads it; later ones only read it.
    const first = search();
    expect(first).toBeGreaterThan(2 * big.sql.length);
    expect(search()).toBeLessThan(0.6 * first);
    await cache.markSnippetUsed(1);
    expect(search()).toBeLessThan(0.6 * first);
    await cache.saveSnippet({ ...(cache.list[0] as Snippet), pinned: true });
    expect(search()).toBeLessThan(0.6 * first);
    await cache.saveSnippet({ ...(cache.list[0] as Snippet), title: 'renamed' });
    expect(search()).toBeGreaterThan(2 * big.sql.length);
  });

  it('counts a use at once and keeps it when the back end fails', async () => {
    const { cache, calls } = desktop({ list_snippets: () => [snip(1)], snippet_used: fail('gone') });
    await cache.loadSnippets();
    await cache.markSnippetUsed(1);
    expect(cache.list[0]).toMatchObject({ useCount: 1, lastUsed: 999 });
    expect(calls.at(-1)).toEqual(['snippet_used', { id: 1 }]);
    await cache.markSnippetUsed(42);
    expect(calls.filter(([c]) => c === 'snippet_used')).toHaveLength(1);
  });
});
