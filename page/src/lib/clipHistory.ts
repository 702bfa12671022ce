import { classifyClip, type ClipType } from './classifyClip';
import { grouped } from './format';
import { isJsWhiteSpace } from './whitespace';

export interface ClipboardEntry {
  /** From a page-wide counter starting at 1; never reused, not reset by clearing. */
  id: number;
  time: number;
  /** Exactly as received, not trimmed. */
  text: string;
  type: ClipType;
  pinned: boolean;
}

export type ClipFilter = 'all' | 'text' | 'json' | 'sql' | 'error';

export const MAX_ENTRIES = 200;
export const PREVIEW_CHARS = 160;

export interface ClipHistory {
  /** Newest first, in insertion order. */
  readonly entries: readonly ClipboardEntry[];
  /** The new entry, or null for a blank text or a repeat of the newest one. */
  add(text: string): ClipboardEntry | null;
  remove(id: number): void;
  togglePin(id: number): void;
  /** Empties the history; answers what it held, for an undo. */
  clear(): readonly ClipboardEntry[];
  /**
   * Puts cleared entries back behind those recorded since, without repeating a text that came
   * again meanwhile, within the size limit.
   */
  restore(cleared: readonly ClipboardEntry[]): void;
}

export function createClipHistory(now: () => number = Date.now): ClipHistory {
  let entries: ClipboardEntry[] = [];
  let nextId = 1;
  return {
    get entries() {
      return entries;
    },
    add(text) {
      if (text.trim() === '' || entries[0]?.text === text) return null;
      const entry: ClipboardEntry = { id: nextId++, time: now(), text, type: classifyClip(text), pinned: false };
      // The oldest by insertion go first, pinned or not.
      entries = [entry, ...entries].slice(0, MAX_ENTRIES);
      return entry;
    },
    remove(id) {
      entries = entries.filter((e) => e.id !== id);
    },
    togglePin(id) {
      entries = entries.map((e) => (e.id === id ? { ...e, pinned: !e.pinned } : e));
    },
    clear() {
      const cleared = entries;
      entries = [];
      return cleared;
    },
    restore(cleared) {
      const recorded = new Set(entries.map((e) => e.text));
      entries = [...entries, ...cleared.filter((e) => !recorded.has(e.text))].slice(0, MAX_ENTRIES);
    },
  };
}

/** The entries a filter shows: pinned first, then newest first; equal times keep history order. */
export function visibleEntries(entries: readonly ClipboardEntry[], filter: ClipFilter): ClipboardEntry[] {
  const shown =
    filter === 'all'
      ? [...entries]
      : entries.filter((e) => e.type.key === filter || (filter === 'text' && e.type.key === 'url'));
  return shown.sort((a, b) => Number(b.pinned) - Number(a.pinned) || b.time - a.time);
}


/**
 * The first 160 characters of the text with every run of white space as one space. It reads only
 * as far as it needs, so a text of many megabytes costs no more than a short one.
 */
export function clipPreview(text: string): string {
  let out = '';
  let count = 0;
  let inSpace = false;
  for (let i = 0; i < text.length && count < PREVIEW_CHARS; i++) {
    const code = text.charCodeAt(i);
    if (isJsWhiteSpace(code)) {
      if (!inSpace) {
        out += ' ';
        count++;
      }
      inSpace = true;
      continue;
    }
    inSpace = false;
    out += text[i];
    count++;
  }
  return out;
}

/** "共 N 条", with " · 筛出 M 条" under a filter; empty for an empty history. */
export function historyInfo(total: number, filter: ClipFilter, shown: number): string {
  if (total === 0) return '';
  return filter === 'all' ? `共 ${grouped(total)} 条` : `共 ${grouped(total)} 条 · 筛出 ${grouped(shown)} 条`;
}
