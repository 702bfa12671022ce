import '../styles/tools-data.css';
import { callBackend, isDesktop, type BackendCommand } from '../bridge';
import { icons } from '../icons';
import { escapeHtml } from '../lib/escapeHtml';
import { formatRelativeTime, grouped } from '../lib/format';
import { highlightSql } from '../lib/highlightSql';
import {
  createSnippetCache,
  emptySnippet,
  libraryInfo,
  normalizeTags,
  snippetMatches,
  sortSnippets,
  splitTags,
  type Snippet,
} from '../lib/snippetCache';
import { copyText } from '../ui/copyText';
import { queryOne } from '../ui/query';
import { showToast } from '../ui/toast';
import type { ToolDescriptor, ToolPayload } from './types';

/** The page's one snippet list: the back end on the desktop, local storage in browser preview. */
export const snippetCache = createSnippetCache({
  backend: isDesktop ? (command, args) => callBackend(command as BackendCommand, args) : undefined,
  storage: isDesktop
    ? undefined
    : {
        getItem: (key) => window.localStorage.getItem(key),
        setItem: (key, value) => window.localStorage.setItem(key, value),
      },
  now: () => Date.now(),
  log: (prefix, error) => console.warn(`${prefix}：`, error),
});

export const loadSnippets = (): Promise<void> => snippetCache.loadSnippets();

const EMPTY_LIBRARY = '还没有 Snippet —— 点「新建 Snippet」写一条，或在剪贴板历史 / MyBatis 工具里收藏';
const NO_MATCH = '当前搜索没有匹配的 Snippet';

const VIEW_MARKUP =
  `<div class="cheat-search">${icons.search}` +
  '<input id="snQ" type="text" autocomplete="off" spellcheck="false" placeholder="搜标题 / SQL 内容 / 备注 / 标签…">' +
  '<span class="cnt" id="snCnt"></span></div>' +
  '<div class="toolbar"><button type="button" class="btn primary" id="snNew">新建 Snippet</button>' +
  '<span class="info" id="snInfo"></span></div>' +
  '<div class="panel snip-form" id="snForm" hidden>' +
  '<div class="panel-head" id="snFormTitle">新建 Snippet</div>' +
  '<div class="snip-form-body">' +
  '<input id="snTitle" type="text" autocomplete="off" placeholder="标题：这条 SQL 是干嘛的（必填）">' +
  '<textarea id="snSql" spellcheck="false" placeholder="SQL 内容（必填）"></textarea>' +
  '<input id="snNote" type="text" autocomplete="off" placeholder="备注：什么时候用 / 踩过什么坑（可选）">' +
  '<input id="snTags" type="text" autocomplete="off" placeholder="标签，逗号分隔（可选）如：巡检, 发布">' +
  '<div class="snip-form-btns"><button type="button" class="btn primary" id="snSave">保存</button>' +
  '<button type="button" class="btn" id="snCancel">取消</button></div>' +
  '</div></div>' +
  '<div class="snip-list" id="snList"></div>';

function metaText(s: Snippet, now: number): string {
  return `${grouped(s.useCount || 0)} 次 · ${formatRelativeTime(s.lastUsed ?? s.created, now)}`;
}

/** The head of a row; the body is built only when the row is opened. */
function rowMarkup(s: Snippet, now: number): string {
  const pin = s.pinned ? '<span class="snip-pin">★</span>' : '';
  return (
    `<div class="snip-item${s.pinned ? ' pinned' : ''}" data-id="${s.id}">` +
    `<div class="snip-head">${pin}<span class="snip-title">${escapeHtml(s.title)}</span>` +
    `<span class="snip-meta">${escapeHtml(metaText(s, now))}</span></div>` +
    '<div class="snip-body"></div></div>'
  );
}

function bodyMarkup(s: Snippet): string {
  const note = s.note ? `<div class="snip-note">${escapeHtml(s.note)}</div>` : '';
  const tags = splitTags(s.tags);
  const chips = tags.length ? `<div class="snip-tags">${tags.map((t) => `<span>${escapeHtml(t)}</span>`).join('')}</div>` : '';
  return (
    `<pre>${highlightSql(s.sql)}</pre>${note}${chips}` +
    '<div class="snip-actions">' +
    '<button type="button" class="btn sm primary" data-act="copy">复制</button>' +
    '<button type="button" class="btn sm" data-act="edit">编辑</button>' +
    `<button type="button" class="btn sm" data-act="pin">${s.pinned ? '取消置顶' : '置顶'}</button>` +
    '<button type="button" class="btn sm" data-act="del">删除</button></div>'
  );
}

interface Row {
  el: HTMLElement;
  meta: HTMLElement;
  body: HTMLElement;
  metaText: string;
  built: boolean;
}

/** One mounted view: its elements, the query, the editor target and the open rows. */
class SnippetView {
  private query = '';
  /** Id of the snippet in the editor; null while it holds a new one. */
  private editingId: number | null = null;
  private readonly expanded = new Set<number>();
  /**
   * Rows kept per record for this mount. Records are replaced on every change, so a kept row is
   * always current, and a keystroke only re-orders existing rows instead of rebuilding them.
   */
  private readonly rows = new WeakMap<Snippet, Row>();
  private readonly template = document.createElement('template');
  /** The records whose rows are in the list, in display order, and the cache list they came from. */
  private attached: Snippet[] = [];
  private attachedCache: readonly Snippet[] | null = null;

  constructor(private readonly root: HTMLElement) {
    root.innerHTML = VIEW_MARKUP;
    this.field('snQ').addEventListener('input', () => {
      this.query = this.field('snQ').value.trim().toLowerCase();
      this.render();
    });
    this.el('snNew').addEventListener('click', () => this.openEditor(null));
    this.el('snCancel').addEventListener('click', () => this.closeEditor());
    this.el('snSave').addEventListener('click', () => void this.save());
    this.el('snList').addEventListener('click', (event) => this.onListClick(event));
  }

  private el(id: string): HTMLElement {
    return queryOne(`#${id}`, this.root) as HTMLElement;
  }

  private field(id: string): HTMLInputElement {
    return this.el(id) as HTMLInputElement;
  }

  private rowFor(s: Snippet): Row | undefined {
    return this.rows.get(s);
  }

  /** Makes the rows of records that have none yet, parsing their markup in one go. */
  private buildRows(records: readonly Snippet[], now: number): void {
    const missing = records.filter((s) => !this.rows.has(s));
    if (missing.length === 0) return;
    this.template.innerHTML = missing.map((s) => rowMarkup(s, now)).join('');
    const made = Array.from(this.template.content.children) as HTMLElement[];
    missing.forEach((s, i) => {
      const el = made[i] as HTMLElement;
      this.rows.set(s, {
        el,
        meta: el.querySelector('.snip-meta') as HTMLElement,
        body: el.querySelector('.snip-body') as HTMLElement,
        metaText: metaText(s, now),
        built: false,
      });
    });
  }

  private setOpen(s: Snippet, row: Row, open: boolean): void {
    if (open && !row.built) {
      row.body.innerHTML = bodyMarkup(s);
      row.built = true;
    }
    row.el.classList.toggle('open', open);
  }

  /**
   * Draws the list. The display order does not depend on the query, so the rows of every snippet
   * stay in the list in that order and a keystroke only hides or shows rows; the list is
   * re-ordered only after the cache changed.
   */
  render(): void {
    const all = snippetCache.list;
    const list = this.el('snList');
    const shown = all.filter((s) => snippetMatches(s, this.query));
    this.el('snCnt').textContent = shown.length ? `${grouped(shown.length)} 条` : '';
    this.el('snInfo').textContent = libraryInfo(all);
    if (shown.length === 0) {
      list.innerHTML = `<div class="clip-empty">${all.length ? NO_MATCH : EMPTY_LIBRARY}</div>`;
      this.attached = [];
      return;
    }
    const now = Date.now();
    if (this.attachedCache !== all || this.attached.length === 0) this.attach(sortSnippets(all), now);
    for (const s of this.attached) {
      const row = this.rowFor(s) as Row;
      const hide = !snippetMatches(s, this.query);
      if (row.el.hidden !== hide) row.el.hidden = hide;
      if (hide) continue;
      const meta = metaText(s, now);
      if (meta !== row.metaText) {
        row.meta.textContent = meta;
        row.metaText = meta;
      }
      this.setOpen(s, row, this.expanded.has(s.id));
    }
  }

  /** Puts the rows of every snippet into the list in display order. */
  private attach(sorted: Snippet[], now: number): void {
    this.buildRows(sorted, now);
    const fragment = document.createDocumentFragment();
    for (const s of sorted) fragment.appendChild((this.rowFor(s) as Row).el);
    this.el('snList').replaceChildren(fragment);
    this.attached = sorted;
    this.attachedCache = snippetCache.list;
  }

  private find(id: number): Snippet | undefined {
    return snippetCache.list.find((s) => s.id === id);
  }

  private onListClick(event: Event): void {
    const target = event.target as Element;
    const item = target.closest<HTMLElement>('.snip-item');
    const s = item ? this.find(Number(item.dataset.id)) : undefined;
    if (!item || !s) return;
    const button = target.closest<HTMLElement>('[data-act]');
    if (button) {
      void this.act(button.dataset.act ?? '', s);
      return;
    }
    if (!target.closest('.snip-head')) return;
    const open = !this.expanded.has(s.id);
    if (open) this.expanded.add(s.id);
    else this.expanded.delete(s.id);
    const row = this.rowFor(s);
    if (row) this.setOpen(s, row, open);
  }

  private async act(action: string, s: Snippet): Promise<void> {
    switch (action) {
      case 'copy': {
        copyText(s.sql);
        const counted = snippetCache.markSnippetUsed(s.id);
        this.render(); // the cache has already changed; the back end's answer is not awaited
        await counted;
        return;
      }
      case 'edit':
        this.openEditor(s);
        return;
      case 'pin': {
        const stored = await snippetCache.saveSnippet({ ...s, pinned: !s.pinned });
        if (stored) this.render();
        else showToast('保存失败，请重试');
        return;
      }
      case 'del':
        if (await snippetCache.deleteSnippet(s.id)) {
          this.expanded.delete(s.id);
          this.render();
          showToast('已删除');
        }
        return;
    }
  }

  openEditor(s: Snippet | null, sql = ''): void {
    this.editingId = s ? s.id : null;
    const form = this.el('snForm');
    form.hidden = false;
    this.el('snFormTitle').textContent = s ? '编辑 Snippet' : '新建 Snippet';
    this.field('snTitle').value = s?.title ?? '';
    this.field('snSql').value = s?.sql ?? sql;
    this.field('snNote').value = s?.note ?? '';
    this.field('snTags').value = s?.tags ?? '';
    form.scrollIntoView({ behavior: 'smooth', block: 'start' });
    this.field('snTitle').focus();
  }

  private closeEditor(): void {
    this.editingId = null;
    this.el('snForm').hidden = true;
  }

  private async save(): Promise<void> {
    const title = this.field('snTitle').value.trim();
    if (!title) {
      showToast('标题必填');
      this.field('snTitle').focus();
      return;
    }
    const sql = this.field('snSql').value.trim();
    if (!sql) {
      showToast('SQL 内容必填');
      this.field('snSql').focus();
      return;
    }
    const fields = { title, sql, note: this.field('snNote').value.trim(), tags: normalizeTags(this.field('snTags').value) };
    const editingId = this.editingId;
    const base = editingId === null ? emptySnippet() : (this.find(editingId) ?? { ...emptySnippet(), id: editingId });
    const record: Snippet = editingId === null ? { ...base, ...fields } : { ...base, ...fields, updated: Date.now() };
    const stored = await snippetCache.saveSnippet(record);
    if (!stored) {
      showToast('保存失败，请重试');
      return;
    }
    showToast(editingId === null ? '已新建 Snippet' : '已保存修改');
    this.closeEditor();
    this.render();
  }
}

function sqlPayload(payload: ToolPayload): string | null {
  if (typeof payload !== 'object' || payload === null || !('sql' in payload)) return null;
  return typeof payload.sql === 'string' ? payload.sql : '';
}

export const tool: ToolDescriptor = {
  id: 'snippet',
  name: 'SQL Snippet 库',
  color: '#e0447c',
  icon: icons.star,
  desc: '高频 SQL 私有收藏：秒搜 / 一键复制 / 踩坑备注，DBeaver 脚本的快速检索层',
  kw: ['snippet', '收藏', 'sql', '代码片段', '常用sql', '片段'],
  mount(root, payload) {
    const view = new SnippetView(root);
    view.render();
    const sql = sqlPayload(payload);
    if (sql !== null) view.openEditor(null, sql);
  },
  start: loadSnippets,
};
