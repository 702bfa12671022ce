import '../styles/tools-data.css';
import { isDesktop, onBackendEvent } from '../bridge';
import { icons } from '../icons';
import { clipPreview, createClipHistory, historyInfo, visibleEntries, type ClipboardEntry, type ClipFilter } from '../lib/clipHistory';
import { escapeHtml } from '../lib/escapeHtml';
import { formatRelativeTime, grouped } from '../lib/format';
import { openTool } from '../frame/navigation';
import { copyText } from '../ui/copyText';
import { queryAll, queryOne } from '../ui/query';
import { showToast, showToastWithAction } from '../ui/toast';
import type { ToolDescriptor } from './types';

/** The page-wide clipboard history: memory only, newest first, at most 200 entries. */
export const clipHistory = createClipHistory();

export const CLIP_CHANGED = 'clip-history-changed';

/** Records a text; null when it is blank or repeats the newest entry. */
export function addClipEntry(text: string): ClipboardEntry | null {
  return clipHistory.add(text);
}

function captured(text: unknown): void {
  if (typeof text === 'string') addClipEntry(text);
  window.dispatchEvent(new Event(CLIP_CHANGED));
}

/** Starts recording: the back end's clipboard event, or page pastes in browser preview. */
export async function startClipCapture(): Promise<void> {
  if (!isDesktop) {
    document.addEventListener('paste', (event) => captured(event.clipboardData?.getData('text/plain') ?? ''));
  }
  await onBackendEvent('clipboard-change', captured);
}

/**
 * How much of a text the opened item shows. A longer text (a log of many megabytes) would stall
 * the page while it is laid out; the whole text stays available through "复制".
 */
export const BODY_LIMIT = 100_000;

const TABS: ReadonlyArray<[ClipFilter, string]> = [
  ['all', '全部'],
  ['text', '文本'],
  ['json', 'JSON'],
  ['sql', 'SQL'],
  ['error', '堆栈'],
];

const VIEW_MARKUP =
  '<div class="clip-note">桌面版由原生后端常驻监听系统剪贴板，任何地方复制都会自动收录；数据只存内存，重启清空 —— 值得留的转成 Snippet。</div>' +
  '<div class="toolbar"><button type="button" class="btn primary" id="cpCap">捕获当前剪贴板</button>' +
  '<button type="button" class="btn" id="cpClearAll">清空历史</button><span class="info" id="cpInfo"></span></div>' +
  `<div class="sub-tabs" id="cpTabs">${TABS.map(
    ([value, label]) => `<button type="button" data-filter="${value}"${value === 'all' ? ' class="on"' : ''}>${label}</button>`,
  ).join('')}</div>` +
  '<div class="clip-list" id="cpList"></div>';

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
  const pinTag = entry.pinned ? '<span class="clip-pin-tag">置顶</span>' : '';
  return (
    `<div class="clip-item${entry.pinned ? ' pinned' : ''}" data-id="${entry.id}">` +
    `<div class="clip-head" role="button" tabindex="0" aria-expanded="false" title="点击展开完整内容"><span class="clip-badge ${entry.type.key}">${escapeHtml(entry.type.label)}</span>` +
    `${pinTag}<span class="clip-preview">${previewOf(entry)}</span>` +
    `<span class="clip-time">${formatRelativeTime(entry.time, now)}</span></div>` +
    '<div class="clip-body"><pre></pre></div>' +
    '<div class="clip-actions">' +
    '<button type="button" class="btn sm" data-act="copy">复制</button>' +
    '<button type="button" class="btn sm" data-act="snip">存为 Snippet</button>' +
    `<button type="button" class="btn sm" data-act="pin">${entry.pinned ? '取消置顶' : '置顶'}</button>` +
    '<button type="button" class="btn sm" data-act="del">删除</button>' +
    `<span class="meta">${grouped(entry.text.length)} 字符</span></div></div>`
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
  more.textContent = `…… 仅显示前 ${grouped(BODY_LIMIT)} 字符（共 ${grouped(entry.text.length)} 字符），「复制」可取回全文`;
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

function mountClip(root: HTMLElement): void {
  root.innerHTML = VIEW_MARKUP;
  let filter: ClipFilter = 'all';
  const el = (id: string): HTMLElement => queryOne(`#${id}`, root) as HTMLElement;

  const draw = (): void => {
    const entries = clipHistory.entries;
    const shown = visibleEntries(entries, filter);
    el('cpInfo').textContent = historyInfo(entries.length, filter, shown.length);
    const list = el('cpList');
    const focus = focusInList(list);
    if (shown.length === 0) {
      list.innerHTML = entries.length
        ? '<div class="clip-empty">当前筛选下没有记录</div>'
        : '<div class="clip-empty">暂无记录 —— 复制任何内容都会自动收录（全局监听）<br>或点上方「捕获当前剪贴板」</div>';
    } else {
      const now = Date.now();
      list.innerHTML = shown.map((e) => itemMarkup(e, now)).join('');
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
      clipHistory.togglePin(entry.id);
      draw();
    } else if (action === 'del') {
      clipHistory.remove(entry.id);
      draw();
    } else if (target.closest('.clip-head')) {
      fillBody(item, entry);
      const open = item.classList.toggle('open');
      item.querySelector('.clip-head')?.setAttribute('aria-expanded', String(open));
    }
  });

  el('cpTabs').addEventListener('click', (event) => {
    const tab = (event.target as Element).closest<HTMLElement>('[data-filter]');
    if (!tab) return;
    for (const t of queryAll('[data-filter]', el('cpTabs'))) t.classList.toggle('on', t === tab);
    filter = tab.dataset.filter as ClipFilter;
    draw();
  });

  el('cpClearAll').addEventListener('click', () => {
    const cleared = clipHistory.clear();
    draw();
    if (cleared.length === 0) {
      showToast('已清空');
      return;
    }
    showToastWithAction('已清空', '撤销', () => {
      clipHistory.restore(cleared);
      draw();
      showToast('已恢复');
    });
  });

  el('cpCap').addEventListener('click', () => void captureNow(draw));

  // Redraws while this view is in the page (also behind the home view); a replaced view lets go.
  const onChanged = (): void => {
    if (root.isConnected) draw();
    else window.removeEventListener(CLIP_CHANGED, onChanged);
  };
  window.addEventListener(CLIP_CHANGED, onChanged);
  draw();
}

async function captureNow(draw: () => void): Promise<void> {
  const clipboard = navigator.clipboard as Clipboard | undefined;
  if (!clipboard || typeof clipboard.readText !== 'function') {
    showToast('当前环境不支持读取剪贴板');
    return;
  }
  let text: string;
  try {
    text = await clipboard.readText();
  } catch {
    showToast('读取剪贴板被拒绝，可等待全局监听自动收录');
    return;
  }
  if (text.trim() === '') {
    showToast('剪贴板为空');
    return;
  }
  addClipEntry(text);
  draw();
  showToast('已捕获剪贴板内容');
}

export const tool: ToolDescriptor = {
  id: 'clip',
  name: '剪贴板历史',
  color: '#7c5cf0',
  icon: icons.clipboard,
  desc: '自动记录每次复制的内容，类型过滤 / 置顶 / 一键取回',
  kw: ['剪贴板', 'clipboard', '粘贴', '历史', '复制', 'paste', '记录'],
  mount: mountClip,
  start: startClipCapture,
};
