import { classifyClip, type ClipType } from './classifyClip';
import { grouped } from './format';
import { isJsWhiteSpace } from './whitespace';
import { t } from '../i18n';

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
const DAY_MS = 24 * 60 * 60 * 1000;

/**
 * How much is kept. Unkept (memory only): the newest 200 entries, pinned or not. Kept on disk:
 * the newest `limit` unpinned entries, none older than `expiryDays` (0: never), and every pin.
 */
export interface ClipRetention {
  kept: boolean;
  limit: number;
  expiryDays: number;
}

export const MEMORY_ONLY: ClipRetention = { kept: false, limit: MAX_ENTRIES, expiryDays: 0 };

/** The entries `retention` keeps at `now`, in their order. */
export function retainEntries(
  entries: readonly ClipboardEntry[],
  retention: ClipRetention,
  now: number,
): ClipboardEntry[] {
  if (!retention.kept) return entries.slice(0, MAX_ENTRIES);
  const oldest = retention.expiryDays > 0 ? now - retention.expiryDays * DAY_MS : -Infinity;
  let unpinned = 0;
  return entries.filter((e) => e.pinned || (e.time >= oldest && ++unpinned <= retention.limit));
}

export interface ClipHistory {
  /** Newest first, in insertion order. */
  readonly entries: readonly ClipboardEntry[];
  /** The new entry, or null for a blank text or a repeat of the newest one. */
  add(text: string): ClipboardEntry | null;
  /** How much is kept from now on; applied at once. */
  setRetention(retention: ClipRetention): void;
  /** Puts entries read back at start behind those recorded since; ids count on from `nextId`. */
  load(stored: readonly ClipboardEntry[], nextId: number): void;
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
  let retention = MEMORY_ONLY;
  return {
    get entries() {
      return entries;
    },
    add(text) {
      if (text.trim() === '' || entries[0]?.text === text) return null;
      const entry: ClipboardEntry = { id: nextId++, time: now(), text, type: classifyClip(text), pinned: false };
      // The oldest by insertion go first (pinned ones too, unless the history is kept).
      entries = retainEntries([entry, ...entries], retention, now());
      return entry;
    },
    setRetention(next) {
      retention = next;
      entries = retainEntries(entries, retention, now());
    },
    load(stored, firstId) {
      nextId = stored.reduce((high, e) => Math.max(high, e.id + 1), Math.max(nextId, firstId));
      // What was recorded before the read got ids that may be taken on disk: renumbered above.
      const recorded = entries.map((e) => ({ ...e, id: nextId++ }));
      entries = retainEntries([...recorded, ...stored], retention, now());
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
      entries = retainEntries([...entries, ...cleared.filter((e) => !recorded.has(e.text))], retention, now());
    },
  };
}

// Each entry's text in lower case, made once: entries never change their text. Folding is slow
// for long texts with CJK in them, so it is done ahead in the background (foldAhead), and only a
// query with letters that have a case needs it at all.
const folded = new WeakMap<ClipboardEntry, string>();

function foldedText(entry: ClipboardEntry): string {
  let text = folded.get(entry);
  if (text === undefined) {
    text = entry.text.toLowerCase();
    folded.set(entry, text);
  }
  return text;
}

/** Whether `query` holds a character that has a case (so the search must fold case). */
function hasCase(query: string): boolean {
  return query.toLowerCase() !== query.toUpperCase();
}

/** A test of whether an entry's text holds `query`, letter case aside; '' matches all. */
export function searcher(query: string): (entry: ClipboardEntry) => boolean {
  if (query === '') return () => true;
  if (!hasCase(query)) return (entry) => entry.text.includes(query);
  const needle = query.toLowerCase();
  return (entry) => foldedText(entry).includes(needle);
}

export function matchesSearch(entry: ClipboardEntry, query: string): boolean {
  return searcher(query)(entry);
}

/**
 * Folds the entries' texts a slice at a time between other work, so that the first search after
 * a start with thousands of entries finds them ready. `later` schedules the next slice.
 */
export function foldAhead(
  entries: readonly ClipboardEntry[],
  later: (next: () => void) => void = (next) => setTimeout(next, 0),
  sliceMs = 8,
): void {
  let i = 0;
  if (entries.length === 0) return;
  const slice = (): void => {
    const end = performance.now() + sliceMs;
    // At least one entry per slice, so the work ends however short the slices are.
    do foldedText(entries[i++]!);
    while (i < entries.length && performance.now() < end);
    if (i < entries.length) later(slice);
  };
  later(slice);
}

/**
 * The entries a filter and a search show: pinned first, then newest first; equal times keep
 * history order.
 */
export function visibleEntries(entries: readonly ClipboardEntry[], filter: ClipFilter, query = ''): ClipboardEntry[] {
  const matches = searcher(query);
  const shown = entries.filter(
    (e) => (filter === 'all' || e.type.key === filter || (filter === 'text' && e.type.key === 'url')) && matches(e),
  );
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

/** "共 N 条", with " · 筛出 M 条" under a filter or a search; empty for an empty history. */
export function historyInfo(total: number, filter: ClipFilter, shown: number, searching = false): string {
  if (total === 0) return '';
  const all = t('clip.total', { total: grouped(total) });
  return filter === 'all' && !searching ? all : t('clip.totalShown', { all, shown: grouped(shown) });
}
