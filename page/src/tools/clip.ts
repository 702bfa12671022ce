import '../styles/tools-data.css';
import { callBackend, currentClipboard, isDesktop, onBackendEvent } from '../bridge';
import { icons } from '../icons';
import {
  clipPreview,
  createClipHistory,
  foldAhead,
  historyInfo,
  searcher,
  MAX_ENTRIES,
  MEMORY_ONLY,
  visibleEntries,
  type ClipboardEntry,
  type ClipFilter,
} from '../lib/clipHistory';
import { clipTypeLabel, isClipKey } from '../lib/classifyClip';
import { escapeHtml } from '../lib/escapeHtml';
import { formatRelativeTime, grouped } from '../lib/format';
import { openTool } from '../frame/navigation';
import { copyText } from '../ui/copyText';
import { queryAll, queryOne } from '../ui/query';
import { installTabList, selectTab } from '../ui/tabList';
import { showToast, showToastWithAction } from '../ui/toast';
import type { ToolDescriptor } from './types';
import { keywords, t } from '../i18n';

/** The page-wide clipboard history: newest first; memory only unless the settings keep it. */
export const clipHistory = createClipHistory();

export const CLIP_CHANGED = 'clip-history-changed';

/** Whether the history is kept on this computer, and what the view says about it. */
export interface ClipKeeping {
  kept: boolean;
  limit: number;
  expiryDays: number;
  /** Why the history cannot be written: one line in the view; the history goes on in memory. */
  problem: string;
  /** Damaged rows left out at start, said once in the view. */
  damaged: number;
  /** Recording is paused: nothing is added from any source. */
  paused: boolean;
}

export const clipKeeping: ClipKeeping = { kept: false, limit: MAX_ENTRIES, expiryDays: 0, problem: '', damaged: 0, paused: false };

function changed(): void {
  window.dispatchEvent(new Event(CLIP_CHANGED));
}

interface StoredEntry {
  id: number;
  time: number;
  text: string;
  kind: string;
  label: string;
  pinned: boolean;
}

function toStored(entry: ClipboardEntry): StoredEntry {
  return { id: entry.id, time: entry.time, text: entry.text, kind: entry.type.key, label: entry.type.label, pinned: entry.pinned };
}

/** An entry as the back end answers it, or null when it is not one. */
export function fromStored(raw: unknown): ClipboardEntry | null {
  if (!raw || typeof raw !== 'object') return null;
  const { id, time, text, kind, label, pinned } = raw as Record<string, unknown>;
  if (!Number.isSafeInteger(id) || typeof time !== 'number' || typeof text !== 'string') return null;
  if (typeof kind !== 'string' || !isClipKey(kind) || typeof label !== 'string' || typeof pinned !== 'boolean') return null;
  return { id: id as number, time, text, type: { key: kind, label }, pinned };
}

/** Sends a change of the history to the database while it is kept there. */
async function persist(command: 'clip_history_store' | 'clip_history_pin' | 'clip_history_delete' | 'clip_history_clear', args: Record<string, unknown>): Promise<void> {
  if (!isDesktop || !clipKeeping.kept) return;
  try {
    await callBackend(command, args);
  } catch (message) {
    if (clipKeeping.problem) return; // said once
    clipKeeping.problem = t('clip.storeFailed', { message: String(message) });
    changed();
  }
}

/** Records a text; null when it is blank, repeats the newest entry or recording is paused. */
export function addClipEntry(text: string): ClipboardEntry | null {
  if (clipKeeping.paused) return null;
  const entry = clipHistory.add(text);
  if (entry) void persist('clip_history_store', { entries: [toStored(entry)] });
  return entry;
}

export function toggleClipPin(id: number): void {
  clipHistory.togglePin(id);
  const entry = clipHistory.entries.find((e) => e.id === id);
  if (entry) void persist('clip_history_pin', { id, pinned: entry.pinned });
}

export function removeClipEntry(id: number): void {
  clipHistory.remove(id);
  void persist('clip_history_delete', { id });
}

function clearClipHistory(): readonly ClipboardEntry[] {
  const cleared = clipHistory.clear();
  void persist('clip_history_clear', {});
  return cleared;
}

function restoreClipHistory(cleared: readonly ClipboardEntry[]): void {
  clipHistory.restore(cleared);
  const back = new Set(clipHistory.entries.map((e) => e.id));
  void persist('clip_history_store', { entries: cleared.filter((e) => back.has(e.id)).map(toStored) });
}

/** The setting as the back end answers it. */
export interface ClipSetting {
  keep: boolean;
  limit: number;
  expiryDays: number;
}

/**
 * Applies a setting just saved: the retention at once, and when keeping starts, what is in
 * memory now is stored too.
 */
export function applyClipSetting(setting: ClipSetting): void {
  const starts = setting.keep && !clipKeeping.kept;
  clipKeeping.kept = setting.keep;
  clipKeeping.limit = setting.limit;
  clipKeeping.expiryDays = setting.expiryDays;
  if (!setting.keep) clipKeeping.problem = '';
  clipHistory.setRetention(setting.keep ? { kept: true, limit: setting.limit, expiryDays: setting.expiryDays } : MEMORY_ONLY);
  if (starts) void persist('clip_history_store', { entries: clipHistory.entries.map(toStored) });
  changed();
}

export function setClipPaused(paused: boolean): void {
  clipKeeping.paused = paused;
  changed();
}

/** Pauses or resumes recording everywhere (tray included); the back end's event confirms it. */
export async function requestClipPause(paused: boolean): Promise<void> {
  if (!isDesktop) {
    setClipPaused(paused);
    return;
  }
  try {
    setClipPaused((await callBackend('set_clipboard_paused', { paused })) === true);
  } catch (message) {
    showToast(t('common.actionFailed', { message: String(message) }));
  }
}

function captured(text: unknown): void {
  if (typeof text === 'string') addClipEntry(text);
  changed();
}

/** Reads the kept history back; what fails is said in the view and the page goes on. */
async function loadStored(): Promise<void> {
  let answer: Record<string, unknown>;
  try {
    answer = ((await callBackend('clip_history_load')) ?? {}) as Record<string, unknown>;
  } catch (message) {
    clipKeeping.problem = t('clip.loadFailed', { message: String(message) });
    return;
  }
  const number = (v: unknown, fallback: number): number => (Number.isSafeInteger(v) ? (v as number) : fallback);
  clipKeeping.paused = answer.paused === true;
  const keep = answer.keep === true;
  applyClipSetting({ keep, limit: number(answer.limit, MAX_ENTRIES), expiryDays: number(answer.expiryDays, 0) });
  const raw = Array.isArray(answer.entries) ? answer.entries : [];
  const stored = raw.map(fromStored).filter((e): e is ClipboardEntry => e !== null);
  clipHistory.load(stored, number(answer.nextId, 1));
  foldAhead(clipHistory.entries);
  clipKeeping.damaged = number(answer.skipped, 0) + raw.length - stored.length;
  if (typeof answer.storeError === 'string' && keep) {
    clipKeeping.problem = t('clip.storeFailed', { message: answer.storeError });
  }
}

/**
 * Starts recording: the back end's clipboard event, or page pastes in browser preview. On the
 * desktop the kept history is read first; texts that arrive meanwhile wait and follow it.
 */
export async function startClipCapture(): Promise<void> {
  if (!isDesktop) {
    document.addEventListener('paste', (event) => captured(event.clipboardData?.getData('text/plain') ?? ''));
    await onBackendEvent('clipboard-change', captured);
    return;
  }
  let waiting: unknown[] | null = [];
  await onBackendEvent('clipboard-change', (text) => (waiting ? waiting.push(text) : captured(text)));
  await onBackendEvent('clipboard-paused', (paused) => setClipPaused(paused === true));
  // The home view does not wait for a long kept history: it is read meanwhile, and the texts
  // that arrive before it is in wait for it.
  clipHistoryReady = loadStored().then(() => {
    const arrived = waiting ?? [];
    waiting = null;
    for (const text of arrived) captured(text);
    changed();
  });
}

/** Settles once the kept history has been read back (at once in browser preview). */
export let clipHistoryReady: Promise<void> = Promise.resolve();

/**
 * How much of a text the opened item shows. A longer text (a log of many megabytes) would stall
 * the page while it is laid out; the whole text stays available through "复制".
 */
export const BODY_LIMIT = 100_000;

const tabs = (): ReadonlyArray<[ClipFilter, string]> => [
  ['all', t('common.all')],
  ['text', t('clip.type.text')],
  ['json', 'JSON'],
  ['sql', 'SQL'],
  ['error', t('clip.type.error')],
];

/** How many items are drawn at a time; more follow as the list is scrolled to its end. */
export const DRAW_CHUNK = 50;

const viewMarkup = (): string =>
  '<div class="clip-note" id="cpNote"></div>' +
  `<div class="clip-state" id="cpPaused" hidden>${t('clip.pausedLine')}</div>` +
  '<div class="clip-state" id="cpProblem" hidden></div>' +
  `<div class="toolbar"><button type="button" class="btn primary" id="cpCap">${t('clip.capture')}</button>` +
  `<button type="button" class="btn" id="cpClearAll">${t('clip.clearAll')}</button>` +
  `<button type="button" class="btn" id="cpPause">${t('clip.pause')}</button>` +
  `<input type="search" class="clip-search" id="cpSearch" placeholder="${t('clip.searchPlaceholder')}" aria-label="${t('clip.searchLabel')}">` +
  '<span class="info" id="cpInfo"></span></div>' +
  `<div class="sub-tabs" id="cpTabs">${tabs().map(
    ([value, label]) => `<button type="button" data-filter="${value}"${value === 'all' ? ' class="on"' : ''}>${label}</button>`,
  ).join('')}</div>` +
  `<div class="clip-list" id="cpList" role="list" aria-label="${t('clip.listLabel')}"></div>`;

// Entries never change their text, so the escaped preview of one is computed once.
const previews = new WeakMap<ClipboardEntry, string>();

function previewOf(entry: ClipboardEntry): string {
  let preview = previews.get(entry);
  if (preview === undefined) {
    preview = escapeHtml(clipPreview(entry.text));
    previews.set(entry, preview);
  }
  return preview;
}

function itemMarkup(entry: ClipboardEntry, now: number): string {
  const pinTag = entry.pinned ? `<span class="clip-pin-tag">${t('clip.pinnedTag')}</span>` : '';
  return (
    `<div class="clip-item${entry.pinned ? ' pinned' : ''}" role="listitem" data-id="${entry.id}">` +
    `<div class="clip-head" role="button" tabindex="0" aria-expanded="false" title="${t('clip.expandTitle')}"><span class="clip-badge ${entry.type.key}">${escapeHtml(clipTypeLabel(entry.type))}</span>` +
    `${pinTag}<span class="clip-preview">${previewOf(entry)}</span>` +
    `<span class="clip-time">${formatRelativeTime(entry.time, now)}</span></div>` +
    '<div class="clip-body"><pre></pre></div>' +
    '<div class="clip-actions">' +
    `<button type="button" class="btn sm" data-act="copy">${t('common.copy')}</button>` +
    `<button type="button" class="btn sm" data-act="snip">${t('common.saveAsSnippet')}</button>` +
    `<button type="button" class="btn sm" data-act="pin">${entry.pinned ? t('common.unpin') : t('common.pin')}</button>` +
    `<button type="button" class="btn sm" data-act="del">${t('common.delete')}</button>` +
    `<span class="meta">${t('common.characters', { count: grouped(entry.text.length) })}</span></div></div>`
  );
}

/** The opened item's text, cut to BODY_LIMIT characters with a note saying so. */
function fillBody(item: HTMLElement, entry: ClipboardEntry): void {
  const pre = item.querySelector('.clip-body pre') as HTMLElement;
  if (pre.dataset.filled) return;
  pre.dataset.filled = '1';
  if (entry.text.length <= BODY_LIMIT) {
    pre.textContent = entry.text;
    return;
  }
  pre.textContent = entry.text.slice(0, BODY_LIMIT);
  const more = document.createElement('div');
  more.className = 'clip-more';
  more.textContent = t('clip.bodyCut', { shown: grouped(BODY_LIMIT), total: grouped(entry.text.length) });
  pre.after(more);
}

/**
 * Drawing replaces every item. When the focus is on one, this notes which (and which of its
 * buttons) so that the returned function can put it on the same control of the new item, or,
 * when that entry is gone, on the head of the item now at its place, else on `fallback`.
 */
function focusInList(list: HTMLElement): ((fallback: HTMLElement) => void) | null {
  const focused = document.activeElement;
  const item = focused instanceof HTMLElement && list.contains(focused) ? focused.closest<HTMLElement>('.clip-item') : null;
  if (!item || !(focused instanceof HTMLElement)) return null;
  const id = item.dataset.id;
  const act = focused.dataset.act;
  const index = Array.from(list.children).indexOf(item);
  return (fallback) => {
    const again = queryAll<HTMLElement>('.clip-item', list).find((i) => i.dataset.id === id);
    const near = list.children[Math.min(index, list.children.length - 1)];
    const target = again
      ? (act ? queryOne(`[data-act="${act}"]`, again) : queryOne('.clip-head', again))
      : near && queryOne('.clip-head', near);
    (target ?? fallback).focus();
  };
}

/** The view's lines about keeping, pausing and problems, from the page-wide state. */
function drawState(el: (id: string) => HTMLElement): void {
  el('cpNote').textContent = clipKeeping.kept ? t('clip.noteKept') : t('clip.noteMemory');
  el('cpPaused').hidden = !clipKeeping.paused;
  el('cpPause').textContent = clipKeeping.paused ? t('clip.resume') : t('clip.pause');
  el('cpPause').classList.toggle('on', clipKeeping.paused);
  el('cpPause').setAttribute('aria-pressed', String(clipKeeping.paused));
  const lines = [clipKeeping.problem];
  if (clipKeeping.damaged > 0) lines.push(t('clip.damaged', { count: grouped(clipKeeping.damaged) }));
  const problem = lines.filter((l) => l !== '').join(t('clip.lineSeparator'));
  el('cpProblem').textContent = problem;
  el('cpProblem').hidden = problem === '';
}

function mountClip(root: HTMLElement): void {
  root.innerHTML = viewMarkup();
  let filter: ClipFilter = 'all';
  let query = '';
  let shown: ClipboardEntry[] = [];
  let drawn = 0;
  // What the last drawing showed, so that a longer query searches only among those.
  let last: { entries: readonly ClipboardEntry[]; filter: ClipFilter; query: string } = {
    entries: clipHistory.entries,
    filter,
    query,
  };
  const el = (id: string): HTMLElement => queryOne(`#${id}`, root) as HTMLElement;

  // Items are drawn a chunk at a time: the next chunk once the end of the list comes into view,
  // so a history of thousands of entries costs no more to draw than the part on screen.
  const sentinel = document.createElement('div');
  sentinel.className = 'clip-sentinel';
  const drawMore = (): void => {
    const list = el('cpList');
    const now = Date.now();
    const next = shown.slice(drawn, drawn + DRAW_CHUNK);
    drawn += next.length;
    sentinel.remove();
    list.insertAdjacentHTML('beforeend', next.map((e) => itemMarkup(e, now)).join(''));
    if (drawn < shown.length) list.append(sentinel);
  };
  const observer =
    typeof IntersectionObserver === 'undefined'
      ? null
      : new IntersectionObserver((seen) => {
          if (seen.some((s) => s.isIntersecting) && sentinel.isConnected) drawMore();
        });
  observer?.observe(sentinel);

  const draw = (): void => {
    drawState(el);
    const entries = clipHistory.entries;
    const narrower =
      last.entries === entries && last.filter === filter && last.query !== '' && query.startsWith(last.query);
    shown = narrower ? shown.filter(searcher(query)) : visibleEntries(entries, filter, query);
    last = { entries, filter, query };
    el('cpInfo').textContent = historyInfo(entries.length, filter, shown.length, query !== '');
    const list = el('cpList');
    const focus = focusInList(list);
    drawn = 0;
    if (shown.length === 0) {
      list.innerHTML = entries.length
        ? `<div class="clip-empty">${t('clip.noneFiltered')}</div>`
        : `<div class="clip-empty">${t('clip.empty')}</div>`;
    } else {
      list.innerHTML = '';
      drawMore();
      if (!observer) while (drawn < shown.length) drawMore();
    }
    focus?.(el('cpCap'));
  };

  const entryOf = (item: HTMLElement): ClipboardEntry | undefined =>
    clipHistory.entries.find((e) => e.id === Number(item.dataset.id));

  el('cpList').addEventListener('click', (event) => {
    const target = event.target as Element;
    const item = target.closest<HTMLElement>('.clip-item');
    const entry = item ? entryOf(item) : undefined;
    if (!item || !entry) return;
    const action = target.closest<HTMLElement>('[data-act]')?.dataset.act;
    if (action === 'copy') copyText(entry.text);
    else if (action === 'snip') openTool('snippet', { sql: entry.text });
    else if (action === 'pin') {
      toggleClipPin(entry.id);
      draw();
    } else if (action === 'del') {
      removeClipEntry(entry.id);
      draw();
    } else if (target.closest('.clip-head')) {
      fillBody(item, entry);
      const open = item.classList.toggle('open');
      item.querySelector('.clip-head')?.setAttribute('aria-expanded', String(open));
    }
  });

  const tabs = installTabList(el('cpTabs'), t('clip.tabsLabel'), 'cpList');
  el('cpTabs').addEventListener('click', (event) => {
    const tab = (event.target as Element).closest<HTMLElement>('[data-filter]');
    if (!tab) return;
    selectTab(tabs, tab);
    filter = tab.dataset.filter as ClipFilter;
    draw();
  });

  el('cpSearch').addEventListener('input', () => {
    query = (el('cpSearch') as HTMLInputElement).value;
    draw();
  });

  el('cpClearAll').addEventListener('click', () => {
    const cleared = clearClipHistory();
    draw();
    if (cleared.length === 0) {
      showToast(t('clip.cleared'));
      return;
    }
    showToastWithAction(t('clip.cleared'), t('common.undo'), () => {
      restoreClipHistory(cleared);
      draw();
      showToast(t('common.restored'));
    });
  });

  el('cpCap').addEventListener('click', () => void captureNow(draw));
  el('cpPause').addEventListener('click', () => void requestClipPause(!clipKeeping.paused));

  // Redraws while this view is in the page (also behind the home view); a replaced view lets go.
  const onChanged = (): void => {
    if (root.isConnected) draw();
    else {
      window.removeEventListener(CLIP_CHANGED, onChanged);
      observer?.disconnect();
    }
  };
  window.addEventListener(CLIP_CHANGED, onChanged);
  draw();
}

async function captureNow(draw: () => void): Promise<void> {
  if (clipKeeping.paused) {
    showToast(t('clip.pausedNotRecorded'));
    return;
  }
  const text = isDesktop ? await readThroughHost() : await readThroughPage();
  if (text === null) return;
  if (text.trim() === '') {
    showToast(t('clip.emptyClipboard'));
    return;
  }
  addClipEntry(text);
  draw();
  showToast(t('clip.captured'));
}

/**
 * The desktop reads through the host's watcher, which sees the marks a password manager puts on
 * its copies; the web view's own clipboard cannot, so it is never asked there.
 */
async function readThroughHost(): Promise<string | null> {
  const now = await currentClipboard().catch(() => null);
  if (now?.kind === 'text') return now.text;
  if (now?.kind === 'none') return '';
  if (now?.kind === 'secret') showToast(t('clip.secretNotRecorded'));
  else showToast(t('clip.watcherNotReady'));
  return null;
}

async function readThroughPage(): Promise<string | null> {
  const clipboard = navigator.clipboard as Clipboard | undefined;
  if (!clipboard || typeof clipboard.readText !== 'function') {
    showToast(t('clip.cannotRead'));
    return null;
  }
  try {
    return await clipboard.readText();
  } catch {
    showToast(t('clip.readRefused'));
    return null;
  }
}

export const tool: ToolDescriptor = {
  id: 'clip',
  get name() {
    return t('tool.clip.name');
  },
  color: '#7c5cf0',
  icon: icons.clipboard,
  get desc() {
    return t('tool.clip.desc');
  },
  get kw() {
    return keywords('tool.clip.kw');
  },
  mount: mountClip,
  start: startClipCapture,
};
