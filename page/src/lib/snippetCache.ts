/**
 * The page's one list of SQL snippets and the four operations on it. The back end (desktop) or
 * the browser's local storage (preview) is handed in, so the rules here run without either.
 */

import { grouped } from './format';
import { findMatch } from './pinyinSearch';
import { t } from '../i18n';

export interface Snippet {
  /** 0 = not stored yet. */
  id: number;
  title: string;
  sql: string;
  note: string;
  /** One text; pieces separated by "," or "，". */
  tags: string;
  pinned: boolean;
  useCount: number;
  /** Milliseconds since the epoch, or null when never copied. */
  lastUsed: number | null;
  created: number;
  updated: number | null;
}

export const STORAGE_KEY = 'kitbench_snippets';

export function emptySnippet(): Snippet {
  return {
    id: 0,
    title: '',
    sql: '',
    note: '',
    tags: '',
    pinned: false,
    useCount: 0,
    lastUsed: null,
    created: 0,
    updated: null,
  };
}

const TAG_SEPARATOR = /[,，]/;

/** The stored tag pieces: split at both comma forms, trimmed, empty pieces dropped. */
export function splitTags(tags: string): string[] {
  return tags
    .split(TAG_SEPARATOR)
    .map((t) => t.trim())
    .filter((t) => t !== '');
}

/** The editor's tag text as it is stored: "巡检，发布,, 上线 " → "巡检, 发布, 上线". */
export function normalizeTags(tags: string): string {
  return splitTags(tags).join(', ');
}

/** Characters of SQL read for a row's first line: far more than a row can show. */
const FIRST_LINE_READ = 400;

/**
 * The first line of SQL that holds more than white space, trimmed, for a collapsed row; only the
 * start of the text is read, so a snippet of many megabytes costs no more than a short one.
 */
export function firstSqlLine(sql: string): string {
  const start = sql.slice(0, FIRST_LINE_READ);
  const line = start.split(/\r\n|\r|\n/).find((l) => l.trim() !== '') ?? '';
  return line.trim();
}

function timeKey(s: Snippet): number {
  return s.lastUsed ?? s.created ?? 0;
}

/** Pinned first, then by last use (creation when never used), newest first; ties keep list order. */
export function sortSnippets(list: readonly Snippet[]): Snippet[] {
  return [...list].sort((a, b) => Number(b.pinned) - Number(a.pinned) || timeKey(b) - timeKey(a));
}

/** Whether a new version of a record may stand elsewhere in the display order than the old one. */
export function orderKeyChanged(before: Snippet, after: Snippet): boolean {
  return before.pinned !== after.pinned || timeKey(before) !== timeKey(after);
}

// Records are replaced, never changed in place, so the lower-cased search text of one can be kept.
const haystacks = new WeakMap<Snippet, string>();

/**
 * Hands the search text of a record on to its new version when the searched fields are the same
 * (a copy or a pin), so that a snippet of many megabytes is not lower-cased again.
 */
function keepSearchText(before: Snippet | undefined, after: Snippet): void {
  const text = before && haystacks.get(before);
  if (text === undefined || !before) return;
  if (before.title === after.title && before.sql === after.sql && before.note === after.note && before.tags === after.tags) {
    haystacks.set(after, text);
  }
}

function haystackOf(s: Snippet): string {
  let text = haystacks.get(s);
  if (text === undefined) {
    text = `${s.title} ${s.sql} ${s.note} ${s.tags}`.toLowerCase();
    haystacks.set(s, text);
  }
  return text;
}

/**
 * Whether a snippet matches a query that is already trimmed and lower-cased: a plain substring of
 * title, SQL, note or tags, or the title's pinyin (full or initials).
 */
export function snippetMatches(s: Snippet, query: string): boolean {
  return query === '' || haystackOf(s).includes(query) || findMatch(s.title, query) !== null;
}

/** The rows to draw: matching snippets in display order. */
export function visibleSnippets(list: readonly Snippet[], query: string): Snippet[] {
  return sortSnippets(query === '' ? list : list.filter((s) => snippetMatches(s, query)));
}

/** "本地已存 N 条 · 累计复制 M 次", or nothing for an empty library. */
export function libraryInfo(list: readonly Snippet[]): string {
  if (list.length === 0) return '';
  const uses = list.reduce((sum, s) => sum + (s.useCount || 0), 0);
  return t('snippet.libraryInfo', { count: grouped(list.length), uses: grouped(uses) });
}

function asText(v: unknown): string {
  return typeof v === 'string' ? v : '';
}

function asNumberOrNull(v: unknown): number | null {
  return typeof v === 'number' && Number.isFinite(v) ? v : null;
}

/** One stored record with every member of the expected type; anything else is not a snippet. */
function toSnippet(v: unknown): Snippet | null {
  if (typeof v !== 'object' || v === null || Array.isArray(v)) return null;
  const r = v as Record<string, unknown>;
  const id = asNumberOrNull(r.id);
  if (id === null) return null;
  return {
    id,
    title: asText(r.title),
    sql: asText(r.sql),
    note: asText(r.note),
    tags: asText(r.tags),
    pinned: r.pinned === true,
    useCount: asNumberOrNull(r.useCount) ?? 0,
    lastUsed: asNumberOrNull(r.lastUsed),
    created: asNumberOrNull(r.created) ?? 0,
    updated: asNumberOrNull(r.updated),
  };
}

/** A list read from storage or the back end; a missing, null or unparsable value is empty. */
export function toSnippetList(value: unknown): Snippet[] {
  if (!Array.isArray(value)) return [];
  return value.map(toSnippet).filter((s): s is Snippet => s !== null);
}

export function parseStoredSnippets(text: string | null): Snippet[] {
  if (text === null) return [];
  try {
    return toSnippetList(JSON.parse(text));
  } catch {
    return [];
  }
}

/** The preview's id rule: one above the largest id in the list (1 for an empty list). */
export function nextPreviewId(list: readonly Snippet[]): number {
  return list.reduce((max, s) => Math.max(max, s.id), 0) + 1;
}

export type BackendCall = (command: string, args?: Record<string, unknown>) => Promise<unknown>;

export interface KeyValueStore {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

export interface SnippetCacheDeps {
  /** The back end on the desktop; absent in browser preview. */
  backend?: BackendCall;
  /** Local storage in browser preview. */
  storage?: KeyValueStore;
  now(): number;
  /** The diagnostic log: a short Chinese prefix and the error. */
  log(prefix: string, error?: unknown): void;
}

export interface SnippetCache {
  readonly list: readonly Snippet[];
  loadSnippets(): Promise<void>;
  saveSnippet(record: Snippet): Promise<Snippet | null>;
  deleteSnippet(id: number): Promise<boolean>;
  /** Puts a deleted snippet back with its id, times, use count and pin; false on failure. */
  restoreSnippet(record: Snippet): Promise<boolean>;
  markSnippetUsed(id: number): Promise<void>;
}

export function createSnippetCache(deps: SnippetCacheDeps): SnippetCache {
  let list: Snippet[] = [];

  function readStorage(): Snippet[] {
    try {
      return parseStoredSnippets(deps.storage?.getItem(STORAGE_KEY) ?? null);
    } catch {
      return [];
    }
  }

  function writeStorage(): void {
    try {
      deps.storage?.setItem(STORAGE_KEY, JSON.stringify(list));
    } catch {
      // Storage full or not allowed: the change lasts until the page closes.
    }
  }

  function replaceOrFront(record: Snippet): void {
    const at = list.findIndex((s) => s.id === record.id);
    keepSearchText(list[at], record);
    list = at >= 0 ? list.map((s, i) => (i === at ? record : s)) : [record, ...list];
  }

  async function savePreview(record: Snippet): Promise<Snippet> {
    const now = deps.now();
    if (record.id > 0) {
      const stored = { ...record, updated: now };
      keepSearchText(list.find((s) => s.id === record.id), stored);
      list = list.map((s) => (s.id === record.id ? stored : s));
      writeStorage();
      return stored;
    }
    const stored = { ...record, id: nextPreviewId(list), created: now, updated: null };
    list = [stored, ...list];
    writeStorage();
    return stored;
  }

  async function saveDesktop(backend: BackendCall, record: Snippet): Promise<Snippet | null> {
    let answer: unknown;
    try {
      answer = await backend('save_snippet', { snippet: record });
    } catch (error) {
      deps.log('保存 Snippet 失败', error);
      return null;
    }
    if (answer === null || answer === undefined) return null;
    const stored = toSnippet(answer);
    if (!stored) {
      deps.log('保存 Snippet 失败', answer);
      return null;
    }
    replaceOrFront(stored);
    return stored;
  }

  return {
    get list() {
      return list;
    },
    async loadSnippets() {
      if (!deps.backend) {
        list = readStorage();
      } else {
        try {
          list = toSnippetList(await deps.backend('list_snippets'));
        } catch (error) {
          list = [];
          deps.log('加载 Snippet 失败', error);
        }
      }
    },
    async saveSnippet(record) {
      return deps.backend ? saveDesktop(deps.backend, record) : savePreview(record);
    },
    async deleteSnippet(id) {
      if (deps.backend) {
        try {
          await deps.backend('delete_snippet', { id });
        } catch (error) {
          deps.log('删除失败', error);
          return false;
        }
        list = list.filter((s) => s.id !== id);
      } else {
        list = list.filter((s) => s.id !== id);
        writeStorage();
      }
      return true;
    },
    async restoreSnippet(record) {
      let restored: Snippet | null = record;
      if (deps.backend) {
        try {
          restored = toSnippet(await deps.backend('restore_snippet', { snippet: record }));
        } catch (error) {
          deps.log('恢复失败', error);
          return false;
        }
        if (!restored) return false;
      }
      // The row as stored; the display sorts it into its place.
      replaceOrFront(restored);
      if (!deps.backend) writeStorage();
      return true;
    },
    async markSnippetUsed(id) {
      const cached = list.find((s) => s.id === id);
      if (!cached) return;
      const used = { ...cached, useCount: (cached.useCount || 0) + 1, lastUsed: deps.now() };
      keepSearchText(cached, used);
      list = list.map((s) => (s === cached ? used : s));
      if (!deps.backend) {
        writeStorage();
        return;
      }
      // The page's count has already risen; a failed count in the back end is not taken back.
      await deps.backend('snippet_used', { id }).catch(() => undefined);
    },
  };
}
