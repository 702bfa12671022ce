import '../styles/tools-data.css';
import { callBackend, isDesktop, type BackendCommand } from '../bridge';
import { icons } from '../icons';
import { escapeHtml } from '../lib/escapeHtml';
import { formatRelativeTime, grouped, relativeTimeChangesAt } from '../lib/format';
import { createSqlHighlighter, type SqlHighlighter } from '../lib/highlightSql';
import { findMatch, readAhead } from '../lib/pinyinSearch';
import { formatSql } from '../lib/sqlFormat';
import {
  createSnippetCache,
  emptySnippet,
  firstSqlLine,
  libraryInfo,
  normalizeTags,
  orderKeyChanged,
  snippetMatches,
  sortSnippets,
  splitTags,
  type Snippet,
} from '../lib/snippetCache';
import { copyText } from '../ui/copyText';
import { rememberFocus } from '../ui/keyActivation';
import { MatchMarks } from '../ui/matchMarks';
import { queryOne } from '../ui/query';
import { runOnCtrlEnter } from '../ui/runKey';
import { showToast, showToastWithAction } from '../ui/toast';
import type { ToolDescriptor, ToolPayload } from './types';
import { keywords, t } from '../i18n';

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

const viewMarkup = (): string =>
  `<div class="cheat-search">${icons.search}` +
  `<input id="snQ" type="text" autocomplete="off" spellcheck="false" placeholder="${t('snippet.searchPlaceholder')}">` +
  '<span class="cnt" id="snCnt"></span></div>' +
  `<div class="toolbar"><button type="button" class="btn primary" id="snNew">${t('snippet.new')}</button>` +
  '<span class="info" id="snInfo"></span></div>' +
  '<div class="panel snip-form" id="snForm" role="group" aria-labelledby="snFormTitle" hidden>' +
  `<div class="panel-head" id="snFormTitle">${t('snippet.new')}</div>` +
  '<div class="snip-form-body">' +
  `<input id="snTitle" type="text" autocomplete="off" placeholder="${t('snippet.titlePlaceholder')}">` +
  `<textarea id="snSql" spellcheck="false" placeholder="${t('snippet.sqlPlaceholder')}"></textarea>` +
  `<input id="snNote" type="text" autocomplete="off" placeholder="${t('snippet.notePlaceholder')}">` +
  `<input id="snTags" type="text" autocomplete="off" placeholder="${t('snippet.tagsPlaceholder')}">` +
  `<div class="snip-form-btns"><button type="button" class="btn primary" id="snSave">${t('common.save')}</button>` +
  `<button type="button" class="btn" id="snCancel">${t('common.cancel')}</button>` +
  `<button type="button" class="btn" id="snFormat">${t('common.formatSql')}</button></div>` +
  '</div></div>' +
  `<div class="snip-list" id="snList" role="list" aria-label="${t('snippet.listLabel')}"></div>`;

function metaText(s: Snippet, now: number): string {
  return t('snippet.meta', { count: grouped(s.useCount || 0), when: formatRelativeTime(s.lastUsed ?? s.created, now) });
}

/**
 * Characters of SQL an opened row shows at first. The rest is highlighted and added piece by
 * piece as the reader scrolls to the end of what is shown, so that a snippet of a hundred
 * megabytes opens (and lays out) as fast as a short one; copy and edit always take the whole text.
 */
export const SQL_PIECE = 16_384;

/** Titles read for the pinyin search in one task. */
const TITLES_READ_AT_ONCE = 500;

const PIN = '<span class="snip-pin">★</span>';

function tagChips(s: Snippet): string {
  return splitTags(s.tags)
    .map((t) => `<span>${escapeHtml(t)}</span>`)
    .join('');
}

/**
 * What a collapsed row shows under its title, so that a list can be scanned without opening
 * rows: the first line of the SQL and the tags.
 */
function peekMarkup(s: Snippet): string {
  return `<code class="snip-first">${escapeHtml(firstSqlLine(s.sql))}</code><span class="snip-peek-tags">${tagChips(s)}</span>`;
}

/** The head of a row; the body is built only when the row is opened. */
function rowMarkup(s: Snippet, now: number): string {
  return (
    `<div class="snip-item${s.pinned ? ' pinned' : ''}" role="listitem" data-id="${s.id}">` +
    `<div class="snip-head" role="button" tabindex="0" aria-expanded="false">${s.pinned ? PIN : ''}` +
    `<span class="snip-title">${escapeHtml(s.title)}</span>` +
    `<span class="snip-meta">${escapeHtml(metaText(s, now))}</span>` +
    `<div class="snip-peek">${peekMarkup(s)}</div></div>` +
    '<div class="snip-body"></div></div>'
  );
}

/** Note and tags of an opened row, after its SQL. */
function extrasMarkup(s: Snippet): string {
  const note = s.note ? `<div class="snip-note">${escapeHtml(s.note)}</div>` : '';
  const chips = tagChips(s);
  return note + (chips ? `<div class="snip-tags">${chips}</div>` : '');
}

const pinLabel = (s: Snippet): string => (s.pinned ? t('common.unpin') : t('common.pin'));

function actionsMarkup(s: Snippet): string {
  return (
    '<div class="snip-actions">' +
    `<button type="button" class="btn sm primary" data-act="copy">${t('common.copy')}</button>` +
    `<button type="button" class="btn sm" data-act="edit">${t('snippet.edit')}</button>` +
    `<button type="button" class="btn sm" data-act="pin">${pinLabel(s)}</button>` +
    `<button type="button" class="btn sm" data-act="del">${t('common.delete')}</button></div>`
  );
}

/** One list row, kept for the whole mount and changed in place when its record changes. */
interface Row {
  record: Snippet;
  el: HTMLElement;
  head: HTMLElement;
  title: HTMLElement;
  meta: HTMLElement;
  /** The first SQL line and tags a collapsed row shows. */
  peek: HTMLElement;
  /** The title as the page shows it (markup reading may have changed line breaks in it). */
  titleText: string;
  /** The stretch of the title marked as matching the query, as "start:end"; '' for none. */
  marked: string;
  body: HTMLElement;
  metaText: string;
  /** When the relative time in the meta text next reads differently. */
  metaUntil: number;
  /** Whether the body has been filled (the first time the row opened). */
  built: boolean;
  /** The row's state as last set, kept here so that a redraw of thousands of rows reads no DOM. */
  open: boolean;
  hidden: boolean;
}

/** One mounted view: its elements, the query, the editor target and the open rows. */
class SnippetView {
  private query = '';
  /** Id of the snippet in the editor; null while it holds a new one. */
  private editingId: number | null = null;
  /** Gives the focus back to where it was when the editor opened. */
  private restoreFocus: ReturnType<typeof rememberFocus> | null = null;
  private readonly expanded = new Set<number>();
  /** Rows by snippet id, for this mount. */
  private readonly rows = new Map<number, Row>();
  private readonly template = document.createElement('template');
  /** The records whose rows are in the list, in display order, and the cache list they came from. */
  private attached: Snippet[] = [];
  private attachedCache: readonly Snippet[] | null = null;
  /** The SQL still to be shown of each opened row, by the marker at the end of what is shown. */
  private readonly pending = new Map<Element, SqlHighlighter>();
  private readonly pieces: IntersectionObserver;
  /** Where the search matched each shown row's title. */
  private readonly marks = new MatchMarks('search-snippets');

  constructor(private readonly root: HTMLElement) {
    root.innerHTML = viewMarkup();
    this.field('snQ').addEventListener('input', () => {
      this.query = this.field('snQ').value.trim().toLowerCase();
      this.render();
    });
    this.el('snNew').addEventListener('click', () => this.openEditor(null));
    this.el('snCancel').addEventListener('click', () => this.closeEditor());
    this.el('snSave').addEventListener('click', () => void this.save());
    this.el('snFormat').addEventListener('click', () => this.formatSqlField());
    runOnCtrlEnter(['snTitle', 'snSql', 'snNote', 'snTags'].map((id) => this.el(id)), () => void this.save());
    this.el('snList').addEventListener('click', (event) => this.onListClick(event));
    this.pieces = new IntersectionObserver((entries) => this.showMore(entries), {
      root: root.closest('.tool-body'),
      rootMargin: '0px 0px 400px 0px',
    });
  }

  /** Reads the titles for the search in slices after the view is drawn, while the page is idle. */
  readTitlesAhead(): void {
    const titles = snippetCache.list.map((s) => s.title);
    const slice = (from: number): void => {
      if (!this.root.isConnected || from >= titles.length) return;
      readAhead(titles.slice(from, from + TITLES_READ_AT_ONCE));
      setTimeout(() => slice(from + TITLES_READ_AT_ONCE), 0);
    };
    setTimeout(() => slice(0), 0);
  }

  private el(id: string): HTMLElement {
    return queryOne(`#${id}`, this.root) as HTMLElement;
  }

  /** Lays the SQL field out over lines; text that cannot be read as SQL is left as it is. */
  private formatSqlField(): void {
    const field = this.field('snSql');
    if (field.value.trim() === '') return;
    const result = formatSql(field.value);
    if (!result.ok) {
      showToast(result.msg);
      return;
    }
    field.value = result.sql;
    field.focus();
  }

  private field(id: string): HTMLInputElement {
    return this.el(id) as HTMLInputElement;
  }

  /** Makes the rows of records that have none yet, parsing their markup in one go. */
  private buildRows(records: readonly Snippet[], now: number): void {
    if (records.length === 0) return;
    this.template.innerHTML = records.map((s) => rowMarkup(s, now)).join('');
    const made = Array.from(this.template.content.children) as HTMLElement[];
    records.forEach((s, i) => {
      const el = made[i] as HTMLElement;
      const head = el.firstElementChild as HTMLElement;
      this.rows.set(s.id, {
        record: s,
        el,
        head,
        title: head.querySelector('.snip-title') as HTMLElement,
        meta: head.querySelector('.snip-meta') as HTMLElement,
        peek: head.querySelector('.snip-peek') as HTMLElement,
        titleText: head.querySelector('.snip-title')?.textContent ?? '',
        marked: '',
        body: el.lastElementChild as HTMLElement,
        metaText: metaText(s, now),
        metaUntil: relativeTimeChangesAt(s.lastUsed ?? s.created, now),
        built: false,
        open: false,
        hidden: false,
      });
    });
  }

  private refreshMeta(row: Row, now: number): void {
    const s = row.record;
    const text = metaText(s, now);
    row.metaUntil = relativeTimeChangesAt(s.lastUsed ?? s.created, now);
    if (text === row.metaText) return;
    row.meta.textContent = text;
    row.metaText = text;
  }

  /** Brings a kept row up to a new version of its record, touching only what differs. */
  private updateRow(row: Row, s: Snippet, now: number): void {
    const before = row.record;
    row.record = s;
    if (before.pinned !== s.pinned) {
      row.el.classList.toggle('pinned', s.pinned);
      if (s.pinned) row.head.insertAdjacentHTML('afterbegin', PIN);
      else row.head.querySelector('.snip-pin')?.remove();
      const pin = row.body.querySelector('[data-act="pin"]');
      if (pin) pin.textContent = pinLabel(s);
    }
    if (before.title !== s.title) {
      row.title.textContent = s.title;
      row.titleText = row.title.textContent;
      row.marked = '';
      this.marks.mark(row.title, null);
    }
    if (before.sql !== s.sql || before.tags !== s.tags) row.peek.innerHTML = peekMarkup(s);
    if (row.built && (before.sql !== s.sql || before.note !== s.note || before.tags !== s.tags)) this.fillContent(row);
    this.refreshMeta(row, now);
  }

  /** The SQL, note and tags of an opened row, before its buttons (which keep the focus). */
  private fillContent(row: Row): void {
    const actions = row.body.querySelector('.snip-actions');
    for (const child of Array.from(row.body.children)) {
      if (child === actions) continue;
      this.forgetPieces(child);
      child.remove();
    }
    const s = row.record;
    const pre = document.createElement('pre');
    const sql = createSqlHighlighter(s.sql);
    pre.innerHTML = sql.next(SQL_PIECE);
    if (!sql.done) {
      const more = document.createElement('span');
      more.className = 'snip-more';
      more.setAttribute('aria-hidden', 'true');
      pre.append(more);
      this.pending.set(more, sql);
      this.pieces.observe(more);
    }
    row.body.prepend(pre);
    pre.insertAdjacentHTML('afterend', extrasMarkup(s));
  }

  /** Adds the next piece of SQL to each row whose end came into view. */
  private showMore(entries: IntersectionObserverEntry[]): void {
    for (const entry of entries) {
      const more = entry.target;
      const sql = this.pending.get(more);
      if (!entry.isIntersecting || !sql) continue;
      more.insertAdjacentHTML('beforebegin', sql.next(SQL_PIECE));
      this.pieces.unobserve(more);
      if (sql.done) {
        this.pending.delete(more);
        more.remove();
      } else {
        this.pieces.observe(more); // asks again: the end may still be in view after this piece
      }
    }
  }

  private forgetPieces(container: Element): void {
    for (const more of Array.from(container.querySelectorAll('.snip-more'))) {
      this.pieces.unobserve(more);
      this.pending.delete(more);
    }
  }

  private setOpen(row: Row, open: boolean): void {
    if (open && !row.built) {
      row.body.innerHTML = actionsMarkup(row.record);
      this.fillContent(row);
      row.built = true;
    }
    if (row.open === open) return;
    row.open = open;
    row.el.classList.toggle('open', open);
    row.head.setAttribute('aria-expanded', String(open));
  }

  /**
   * Draws the list. The display order does not depend on the query, so the rows of every snippet
   * stay in the list in that order and a keystroke only hides or shows rows; after the cache
   * changed only the rows of changed records are touched.
   */
  render(): void {
    const all = snippetCache.list;
    const list = this.el('snList');
    const shown = new Set(this.query === '' ? all : all.filter((s) => snippetMatches(s, this.query)));
    this.el('snCnt').textContent = shown.size ? t('common.count', { count: grouped(shown.size) }) : '';
    this.el('snInfo').textContent = libraryInfo(all);
    if (shown.size === 0) {
      list.innerHTML = `<div class="clip-empty">${all.length ? t('snippet.noMatch') : t('snippet.emptyLibrary')}</div>`;
      this.attached = [];
      return;
    }
    const now = Date.now();
    if (this.attachedCache !== all || this.attached.length === 0) this.sync(all, now);
    for (const s of this.attached) {
      const row = this.rows.get(s.id) as Row;
      const hide = !shown.has(s);
      if (row.hidden !== hide) {
        row.hidden = hide;
        row.el.hidden = hide;
      }
      if (hide) continue;
      this.markTitle(row);
      if (now >= row.metaUntil) this.refreshMeta(row, now);
      this.setOpen(row, this.expanded.has(s.id));
    }
  }

  /** Marks the stretch of a shown row's title that the query matched, touching it only on a change. */
  private markTitle(row: Row): void {
    const range = findMatch(row.titleText, this.query);
    const marked = range ? `${range.start}:${range.end}` : '';
    if (marked === row.marked) return;
    row.marked = marked;
    this.marks.mark(row.title, range);
  }

  /** Makes the list hold a row for every cached record, in display order. */
  private sync(all: readonly Snippet[], now: number): void {
    const sorted = sortSnippets(all);
    const list = this.el('snList');
    const present = new Set(sorted.map((s) => s.id));
    for (const [id, row] of this.rows) {
      if (present.has(id)) continue;
      this.forgetPieces(row.el);
      row.el.remove();
      this.rows.delete(id);
    }
    const fresh: Snippet[] = [];
    const placed = new Set<number>();
    for (const s of sorted) {
      const row = this.rows.get(s.id);
      if (!row) {
        fresh.push(s);
        placed.add(s.id);
      } else if (row.record !== s) {
        if (orderKeyChanged(row.record, s)) placed.add(s.id);
        this.updateRow(row, s, now);
      }
    }
    this.buildRows(fresh, now);
    if (this.attached.length === 0 || !list.contains(this.rows.get(sorted[0]?.id ?? -1)?.el ?? null)) {
      this.attachAll(sorted);
    } else {
      this.place(sorted, placed);
    }
    this.attached = sorted;
    this.attachedCache = all;
  }

  /** Puts the rows of every snippet into the list in display order. */
  private attachAll(sorted: readonly Snippet[]): void {
    const fragment = document.createDocumentFragment();
    for (const s of sorted) fragment.appendChild((this.rows.get(s.id) as Row).el);
    this.el('snList').replaceChildren(fragment);
  }

  /**
   * Moves only the rows of new or re-ordered records. The others keep their order among
   * themselves (their keys and cache order did not change), so each moved row goes right before
   * the row that follows it, working from the end. A row that had the focus gets it back.
   */
  private place(sorted: readonly Snippet[], placed: ReadonlySet<number>): void {
    if (placed.size === 0) return;
    const list = this.el('snList');
    const focused = document.activeElement;
    const byKeyboard = focused instanceof HTMLElement && focused.matches(':focus-visible');
    let next: HTMLElement | null = null;
    for (let i = sorted.length - 1; i >= 0; i--) {
      const row = this.rows.get((sorted[i] as Snippet).id) as Row;
      const inPlace = row.el.parentNode === list && row.el.nextElementSibling === next;
      if (placed.has(row.record.id) && !inPlace) list.insertBefore(row.el, next);
      next = row.el;
    }
    // Should the kept rows not have been in order after all, the list is rebuilt in full.
    let el = list.firstElementChild;
    for (const s of sorted) {
      if (el !== (this.rows.get(s.id) as Row).el) {
        this.attachAll(sorted);
        break;
      }
      el = el.nextElementSibling;
    }
    if (focused instanceof HTMLElement && focused !== document.activeElement && focused.isConnected) {
      focused.focus({ preventScroll: !byKeyboard });
    }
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
    const row = this.rows.get(s.id);
    if (row) this.setOpen(row, open);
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
        else showToast(t('snippet.saveFailed'));
        return;
      }
      case 'del': {
        const row = this.rows.get(s.id);
        const hadFocus = row !== undefined && row.el.contains(document.activeElement);
        const after = this.visibleNeighbour(s.id);
        if (await snippetCache.deleteSnippet(s.id)) {
          this.expanded.delete(s.id);
          this.render();
          // The focus goes on to the row that took this one's place (or the one before it).
          if (hadFocus) (after ? this.rows.get(after)?.head : this.field('snQ'))?.focus();
          showToastWithAction(t('snippet.deleted'), t('common.undo'), () => void this.restore(s));
        }
        return;
      }
    }
  }

  /** The id of the shown row after the given one, else the one before it, else null. */
  private visibleNeighbour(id: number): number | null {
    const row = this.rows.get(id);
    if (!row) return null;
    const shown = (el: Element | null): el is HTMLElement => el instanceof HTMLElement && !el.hidden;
    let el = row.el.nextElementSibling;
    while (el && !shown(el)) el = el.nextElementSibling;
    if (!el) for (el = row.el.previousElementSibling; el && !shown(el); ) el = el.previousElementSibling;
    return el instanceof HTMLElement ? Number(el.dataset.id) : null;
  }

  openEditor(s: Snippet | null, sql = ''): void {
    // Opening again while open keeps the first place to return to, unless the focus came from
    // outside the editor (the "编辑" of another row).
    const form = this.el('snForm');
    if (!form.contains(document.activeElement)) this.restoreFocus = rememberFocus();
    this.editingId = s ? s.id : null;
    form.hidden = false;
    this.el('snFormTitle').textContent = s ? t('snippet.editTitle') : t('snippet.new');
    this.field('snTitle').value = s?.title ?? '';
    this.field('snSql').value = s?.sql ?? sql;
    this.field('snNote').value = s?.note ?? '';
    this.field('snTags').value = s?.tags ?? '';
    form.scrollIntoView({ behavior: 'smooth', block: 'start' });
    this.field('snTitle').focus();
  }

  /** Hides the editor and gives the focus back to where it was when it opened. */
  private closeEditor(): void {
    const id = this.editingId;
    this.editingId = null;
    this.el('snForm').hidden = true;
    const restore = this.restoreFocus;
    this.restoreFocus = null;
    restore?.(() => {
      const row = id === null ? undefined : this.rows.get(id);
      if (!row) return this.el('snNew');
      return row.open ? row.body.querySelector<HTMLElement>('[data-act="edit"]') : row.head;
    });
  }

  /** Puts a snippet deleted moments ago back, as it was. */
  private async restore(s: Snippet): Promise<void> {
    if (await snippetCache.restoreSnippet(s)) {
      this.render();
      showToast(t('common.restored'));
    } else {
      showToast(t('snippet.restoreFailed'));
    }
  }

  private async save(): Promise<void> {
    const title = this.field('snTitle').value.trim();
    if (!title) {
      showToast(t('snippet.titleRequired'));
      this.field('snTitle').focus();
      return;
    }
    const sql = this.field('snSql').value.trim();
    if (!sql) {
      showToast(t('snippet.sqlRequired'));
      this.field('snSql').focus();
      return;
    }
    const fields = { title, sql, note: this.field('snNote').value.trim(), tags: normalizeTags(this.field('snTags').value) };
    const editingId = this.editingId;
    const base = editingId === null ? emptySnippet() : (this.find(editingId) ?? { ...emptySnippet(), id: editingId });
    const record: Snippet = editingId === null ? { ...base, ...fields } : { ...base, ...fields, updated: Date.now() };
    const stored = await snippetCache.saveSnippet(record);
    if (!stored) {
      showToast(t('snippet.saveFailed'));
      return;
    }
    showToast(editingId === null ? t('snippet.created') : t('snippet.saved'));
    this.render();
    this.closeEditor();
  }
}

function sqlPayload(payload: ToolPayload): string | null {
  if (typeof payload !== 'object' || payload === null || !('sql' in payload)) return null;
  return typeof payload.sql === 'string' ? payload.sql : '';
}

export const tool: ToolDescriptor = {
  id: 'snippet',
  get name() {
    return t('tool.snippet.name');
  },
  color: '#e0447c',
  icon: icons.star,
  get desc() {
    return t('tool.snippet.desc');
  },
  get kw() {
    return keywords('tool.snippet.kw');
  },
  mount(root, payload) {
    const view = new SnippetView(root);
    view.render();
    view.readTitlesAhead();
    const sql = sqlPayload(payload);
    if (sql !== null) view.openEditor(null, sql);
  },
  start: loadSnippets,
};
