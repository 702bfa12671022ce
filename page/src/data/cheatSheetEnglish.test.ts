import { afterEach, describe, expect, it } from 'vitest';
import { setLanguage } from '../i18n';
import { filterCheatSheet } from '../lib/cheatSheetSearch';
import { cheatSheet } from './cheatSheet';
import { cheatCategoryName, cheatSheetEnglish, cheatWords } from './cheatSheetEnglish';

const CJK = /[\u3000-\u303f\u3400-\u9fff\uff00-\uffef]/u;

afterEach(() => setLanguage('zh'));

describe('the cheat sheet in English', () => {
  it('has a category for each category, an item for each item, a caution exactly where the Chinese has one', () => {
    expect(cheatSheetEnglish.map((c) => c.items.length)).toEqual(cheatSheet.map((c) => c.items.length));
    const tips = (sheet: readonly { items: ReadonlyArray<{ tip?: string }> }[]) => sheet.map((c) => c.items.map((i) => i.tip !== undefined));
    expect(tips(cheatSheetEnglish)).toEqual(tips(cheatSheet));
  });

  it('holds one-line English texts only', () => {
    const texts = cheatSheetEnglish.flatMap((c) => [c.name, ...c.items.flatMap((i) => [i.title, i.description, i.tip ?? 'x'])]);
    expect(texts.filter((text) => CJK.test(text) || text.trim() === '' || /[\n\r]/.test(text))).toEqual([]);
  });

  it('is what the sheet shows in English, and the Chinese otherwise; the SQL is the same', () => {
    const first = cheatSheet[0]!.items[0]!;
    expect(cheatWords(first)).toBe(first);
    expect(cheatCategoryName('查询基础')).toBe('查询基础');
    setLanguage('en');
    expect(cheatWords(first).title).toBe('Paging with LIMIT / OFFSET');
    expect(cheatCategoryName('查询基础')).toBe('Query basics');
  });

  it('finds items by their English words and by their Chinese ones', () => {
    const titles = (query: string) => filterCheatSheet(query, 'all').flatMap((c) => c.items.map((i) => i.title));
    expect(titles('lose an index')).toEqual(['索引失效的常见写法']);
    expect(titles('索引失效')).toEqual(['索引失效的常见写法']);
  });
});
