/** The search over the SQL cheat sheet: by words of its items, or by a title's pinyin. */

import { type CheatCategory, type CheatItem, cheatSheet } from '../data/cheatSheet';
import { englishWordsOf } from '../data/cheatSheetEnglish';
import { findMatch } from './pinyinSearch';

/** The lower-cased text an item is searched by: title, description (in both languages), keywords and SQL. */
const searchTexts = new Map<CheatItem, string>(
  cheatSheet.flatMap((c) => c.items).map((item) => [
    item,
    `${item.title} ${item.description} ${englishWordsOf(item)} ${item.keywords.join(' ')} ${item.sql}`.toLowerCase(),
  ]),
);

/** A plain substring of the item's searched text, or its title's pinyin (full or initials). */
function itemMatches(item: CheatItem, query: string): boolean {
  return searchTexts.get(item)?.includes(query) === true || findMatch(item.title, query) !== null;
}

/** The field's text as the search uses it. */
export function normalizeQuery(text: string): string {
  return text.trim().toLowerCase();
}

/**
 * The categories that keep at least one item, each with its matching items, in data order.
 * category is "all" or a category's index as decimal text.
 */
export function filterCheatSheet(query: string, category: string): CheatCategory[] {
  const shown: CheatCategory[] = [];
  cheatSheet.forEach((c, index) => {
    if (category !== 'all' && category !== String(index)) return;
    const items = query === '' ? c.items : c.items.filter((item) => itemMatches(item, query));
    if (items.length > 0) shown.push({ name: c.name, items });
  });
  return shown;
}
