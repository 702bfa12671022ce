import { findMatch } from './pinyinSearch';

/** The searchable texts of a tool. */
export interface SearchableTool {
  name: string;
  desc: string;
  kw: readonly string[];
}

/** The search box text as it is compared: trimmed and lower-cased. */
export function normalizeQuery(text: string): string {
  return text.trim().toLowerCase();
}

/**
 * Whether a tool matches a normalized query by name, any keyword or description (never its id),
 * or by its name's pinyin (full or initials).
 */
export function toolMatches(tool: SearchableTool, query: string): boolean {
  if (query === '') return true;
  return (
    tool.name.toLowerCase().includes(query) ||
    tool.kw.some((k) => k.toLowerCase().includes(query)) ||
    tool.desc.toLowerCase().includes(query) ||
    findMatch(tool.name, query) !== null
  );
}
