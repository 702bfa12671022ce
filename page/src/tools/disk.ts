import '../styles/tools-data.css';
import { callBackend, callBackendText, isDesktop, onBackendEvent, pickDirectory, revealInFolder, saveFile } from '../bridge';
import { SHARED_TEXTS } from '../bridgeOperations';
import { icons } from '../icons';
import {
  absolutePath,
  barWidth,
  buildTreeFromFiles,
  countFolders,
  folderAt,
  largestFiles,
  leftOutText,
  measureOf,
  removeEntry,
  replaceFolder,
  shareOf,
  sortedChildren,
  type LargeFile,
  type Measure,
  type ScanNode,
} from '../lib/diskTree';
import { escapeHtml } from '../lib/escapeHtml';
import { formatDate, formatSize, grouped } from '../lib/format';
import { exportFileName, trashQuestion } from '../lib/diskActions';
import { findQuickWins, type QuickWin } from '../lib/quickWins';
import { readFirstLevel } from '../lib/scanAnswer';
import { copyText } from '../ui/copyText';
import { canTakeFocus } from '../ui/keyActivation';
import { trapFocus } from '../ui/modalDialog';
import { queryOne } from '../ui/query';
import { showToast } from '../ui/toast';
import { DiskTreemap, type MapClick, type Pointer } from './diskTreemap';
import type { ToolDescriptor } from './types';
import { keywords, t, type MessageKey } from '../i18n';

const startText = (): string =>
  isDesktop ? `${t('disk.start')}<br><span class="du-hint">${t('disk.startHint')}</span>` : t('disk.start');

/** The failure of a scan that the user stopped; the back end answers it to the stopped call. */
export const SCAN_STOPPED = SHARED_TEXTS.scanStopped;

/** Answers at least this long show their first level before the whole tree is parsed. */
const FIRST_LEVEL_FROM_CHARS = 1_000_000;

/**
 * Resolves once the page has had a chance to paint what was just drawn: a frame and a task
 * later, or after a short wait when no frame comes (a hidden window draws none).
 */
function afterPaint(): Promise<void> {
  return new Promise((resolve) => {
    const fallback = setTimeout(resolve, 100);
    requestAnimationFrame(() =>
      setTimeout(() => {
        clearTimeout(fallback);
        resolve();
      }, 0),
    );
  });
}

const viewMarkup = (): string =>
  `<div class="toolbar du-toolbar"><button type="button" class="btn primary" id="duPick">${t('disk.pick')}</button>` +
  `<button type="button" class="btn" id="duUp" hidden>${t('disk.up')}</button>` +
  '<span class="info" id="duInfo"></span>' +
  // The stop button keeps its place in the bar while no scan runs, so that nothing in the bar
  // moves under the pointer when a scan starts or stops.
  `<button type="button" class="btn du-stop du-idle" id="duStop">${t('disk.stop')}</button>` +
  // After the stop button, so that Tab from the scan button reaches the stop first.
  (isDesktop
    ? `<label class="du-onefs" title="${t('disk.oneFsTitle')}"><input type="checkbox" id="duOneFs">${t('disk.oneFs')}</label>`
    : '') +
  // Shown once a result knows its files' space on disk: the rows and the map follow the choice.
  `<select id="duMeasure" class="du-measure" title="${t('disk.measureTitle')}" hidden>` +
  `<option value="size">${t('disk.bySize')}</option><option value="disk">${t('disk.byDisk')}</option></select>` +
  (isDesktop
    ? `<span class="du-export" id="duExport" hidden><select id="duExportScope" title="${t('disk.exportScope')}">` +
      `<option value="shown">${t('disk.exportShown')}</option><option value="all">${t('disk.exportAll')}</option></select>` +
      `<button type="button" class="btn" data-format="csv">${t('disk.exportAs', { format: 'CSV' })}</button>` +
      `<button type="button" class="btn" data-format="json">${t('disk.exportAs', { format: 'JSON' })}</button></span>`
    : '') +
  '</div>' +
  '<div class="crumbs" id="duCrumbs" hidden></div>' +
  '<div class="du-split">' +
  `<div class="panel du-list-panel"><div class="du-list" id="duRows"><div class="clip-empty">${startText()}</div></div></div>` +
  `<div class="panel du-map-panel" id="duMapPanel" hidden><canvas class="du-map" id="duMap" role="img" aria-label="${t('disk.mapLabel')}" aria-describedby="duMapAlt"></canvas>` +
  // What the map shows, in words: the largest entries of the folder, for those who cannot see it.
  '<ul class="sr-only" id="duMapAlt"></ul>' +
  '<div class="du-map-tip" id="duMapTip" hidden></div></div></div>' +
  `<div class="panel"><div class="panel-head"><span id="duTopTitle">${t('disk.largest')}</span><span class="sp"></span>` +
  `<span class="du-top-note">${t('disk.clickCopyPath')}</span></div>` +
  `<div class="du-list" id="duTop"><div class="clip-empty">${t('disk.afterScan')}</div></div></div>` +
  `<div class="panel" id="duWinsPanel" hidden><div class="panel-head"><span id="duWinsTitle">${t('disk.wins')}</span>` +
  `<span class="sp"></span><span class="du-top-note">${t('disk.winsNote')}</span></div>` +
  '<div class="du-list" id="duWins"></div></div>';

/** Entries the map's text alternative names, largest first. */
const MAP_ALT_ENTRIES = 10;

/** Build and cache folders listed at most; the total counts them all. */
const WINS_SHOWN = 100;

/**
 * The two icons as masks painted in the text colour: a folder of many thousand entries then
 * draws plain boxes instead of as many inline vector drawings.
 */
function iconMasks(): string {
  const url = (svg: string): string => {
    // As an image of its own the drawing needs its namespace; only its shape matters for a mask.
    const standalone = svg.replace('<svg ', '<svg xmlns="http://www.w3.org/2000/svg" ').replace('currentColor', '#000');
    return `url("data:image/svg+xml,${encodeURIComponent(standalone)}")`;
  };
  return `--du-folder:${url(icons.folder)};--du-file:${url(icons.file)}`;
}

/** The folder picked for the last scan, where the picker opens the next time. */
let lastPicked: string | undefined;

function looksLikeNode(value: unknown): value is ScanNode {
  return typeof value === 'object' && value !== null && typeof (value as ScanNode).name === 'string';
}

/** Rows drawn at once when a folder opens; the rest follow in slices of SLICE_ROWS. */
const FIRST_ROWS = 400;
const SLICE_ROWS = 1500;

/** Reveal, copy-full-path and trash buttons, on the desktop where the scanned folder's path is known. */
function actions(isFolder: boolean): string {
  if (!isDesktop) return '';
  return (
    `<span class="du-acts"><button type="button" class="du-act" data-act="reveal" title="${t('disk.revealTitle')}">${t('disk.reveal')}</button>` +
    `<button type="button" class="du-act" data-act="copy" title="${t('disk.copyFullPath')}">${t('disk.copyPath')}</button>` +
    (isFolder ? `<button type="button" class="du-act" data-act="rescan" title="${t('disk.rescanTitle')}">${t('disk.rescan')}</button>` : '') +
    `<button type="button" class="du-act du-act-trash" data-act="trash" title="${t('disk.trash')}">${t('disk.trash')}</button></span>`
  );
}

/**
 * Asks in the view itself, over everything else in it; resolves true only for the confirming
 * button. A modal dialog named by its question: the keyboard stays inside until it is answered,
 * and the focus then goes back to where it was. The texts are set as text, never as markup.
 */
function confirmInView(host: HTMLElement, question: string, confirm: string): Promise<boolean> {
  return new Promise((resolve) => {
    const shade = document.createElement('div');
    shade.className = 'du-confirm';
    shade.innerHTML =
      '<div class="du-confirm-box" role="dialog" aria-modal="true" aria-labelledby="duConfirmText">' +
      '<p class="du-confirm-text" id="duConfirmText"></p>' +
      `<div class="du-confirm-buttons"><button type="button" class="btn" data-answer="no">${t('common.cancel')}</button>` +
      '<button type="button" class="btn danger" data-answer="yes"></button></div></div>';
    (shade.querySelector('.du-confirm-text') as HTMLElement).textContent = question;
    const yes = shade.querySelector('[data-answer="yes"]') as HTMLButtonElement;
    yes.textContent = confirm;
    const box = shade.querySelector('[role="dialog"]') as HTMLElement;
    // Answers the question only, not closing the view as Escape elsewhere does.
    const release = trapFocus(box, () => done(false));
    const done = (answer: boolean): void => {
      shade.remove();
      release();
      resolve(answer);
    };
    shade.addEventListener('click', (event) => {
      const button = (event.target as Element).closest<HTMLElement>('[data-answer]');
      if (button) done(button.dataset.answer === 'yes');
    });
    // A press on the shade around the box would take the focus from the dialog.
    shade.addEventListener('mousedown', (event) => {
      if (!box.contains(event.target as Node)) event.preventDefault();
    });
    host.appendChild(shade);
    (shade.querySelector('[data-answer="no"]') as HTMLElement).focus();
  });
}

/**
 * A message whose placeholders named in `paths` are folder paths, as the parts of the info line
 * (a path is set apart so that a long one can be cut short); the other placeholders take `params`.
 */
function withPaths(key: MessageKey, paths: Readonly<Record<string, string>>, params: Readonly<Record<string, string>> = {}): InfoPart[] {
  return t(key, params)
    .split(/(\{\w+\})/)
    .filter((part) => part !== '')
    .map((part) => {
      const name = /^\{(\w+)\}$/.exec(part)?.[1];
      return name !== undefined && Object.hasOwn(paths, name) ? { path: paths[name] as string } : part;
    });
}

function rowMarkup(node: ScanNode, index: number, scale: number, measure: Measure): string {
  const name = escapeHtml(node.name);
  const count = node.isFile
    ? node.mtime
      ? formatDate(node.mtime)
      : '—'
    : t('disk.files', { count: grouped(node.files) });
  return (
    `<div class="du-row ${node.isFile ? 'is-file' : 'is-dir'}" role="button" tabindex="0" data-name="${name}" data-i="${index}">` +
    `<span class="du-arrow" aria-hidden="true">${node.isFile ? '' : '▶'}</span>` +
    `<span class="du-name"><i class="${node.isFile ? 'fi' : 'di'}"></i><span>${name}</span></span>` +
    `<span class="du-count">${count}</span>` +
    `<span class="du-bar-wrap"><span class="du-bar" style="width:${barWidth(measureOf(node, measure), scale)}%"></span></span>` +
    `<span class="du-size" title="${t('disk.sizeTitle')}">${formatSize(node.size)}</span>` +
    (node.disk === undefined ? '' : `<span class="du-disk" title="${t('disk.diskTitle')}">${formatSize(node.disk)}</span>`) +
    `${actions(!node.isFile)}</div>`
  );
}

/** A scan the page is waiting for; a stopped one's answer is dropped unseen. */
interface PendingScan {
  /** The folder being scanned. */
  path: string;
  stopped: boolean;
}

/** A piece of the info line: plain text, or a path that is cut with an ellipsis when long. */
type InfoPart = string | { path: string };

class DiskView {
  private root: ScanNode | null = null;
  private path: string[] = [];
  private folders = 0;
  /** The children of the folder shown, in drawn order, for row clicks. */
  private rows: ScanNode[] = [];
  /** The largest files listed, for row clicks. */
  private top: LargeFile[] = [];
  /** Counts draws, so that the slices of a replaced folder stop. */
  private generation = 0;
  /** The scanned folder's own path (desktop), for full paths; null in browser preview. */
  private rootPath: string | null = null;
  /** Scans asked for and not yet answered, oldest first (the back end runs them in that order). */
  private pending: PendingScan[] = [];
  private readonly map: DiskTreemap;
  /** The tree shown is only the first level of a scan answer still being read. */
  private firstLevelOnly = false;
  /** Files the running scan has reported so far; undefined before its first report. */
  private progress: number | undefined;
  /** The build and cache folders of the tree shown; null until worked out for it. */
  private wins: QuickWin[] | null = null;
  /** Whether the user has set "only this file system" by hand; until then it follows the folder. */
  private oneFsSet = false;
  /** What the rows are sorted by and the map's tiles sized by. */
  private measure: Measure = 'size';

  constructor(private readonly host: HTMLElement) {
    host.innerHTML = viewMarkup();
    host.setAttribute('style', iconMasks());
    this.el('duPick').addEventListener('click', () => void this.pick());
    this.el('duStop').addEventListener('click', () => void this.stop());
    this.host.querySelector('#duExport')?.addEventListener('click', (event) => {
      const button = (event.target as Element).closest<HTMLElement>('[data-format]');
      if (button) void this.exportResult(button.dataset.format === 'json' ? 'json' : 'csv');
    });
    this.host.querySelector('#duOneFs')?.addEventListener('change', () => {
      this.oneFsSet = true;
    });
    this.el('duMeasure').addEventListener('change', (event) => {
      this.measure = (event.target as HTMLSelectElement).value === 'disk' ? 'disk' : 'size';
      this.draw();
    });
    this.map = new DiskTreemap(
      this.el('duMap') as HTMLCanvasElement,
      this.el('duMapTip'),
      (click) => this.onMapClick(click),
      isDesktop ? (names, at) => this.showTileMenu(names, at) : undefined,
    );
    this.el('duUp').addEventListener('click', () => {
      this.path.pop();
      this.draw();
    });
    this.el('duCrumbs').addEventListener('click', (event) => {
      const crumb = (event.target as Element).closest<HTMLElement>('.crumb');
      if (!crumb) return;
      const index = Number(crumb.dataset.index);
      this.path = index < 0 ? [] : this.path.slice(0, index + 1);
      this.draw();
    });
    // On the panel: the row list itself is replaced at every draw.
    (this.el('duRows').parentElement as HTMLElement).addEventListener('click', (event) => this.onRowClick(event));
    this.el('duTop').addEventListener('click', (event) => {
      // The path is taken from the list itself: markup turns a carriage return in a file name
      // into a line feed, so the attribute would not give the name back.
      const row = (event.target as Element).closest<HTMLElement>('.du-top-row');
      const file = row ? this.top[Number(row.dataset.i)] : undefined;
      if (!file) return;
      const act = (event.target as Element).closest<HTMLElement>('.du-act');
      // The row copies what its copy button does: the full path, where the scanned folder's is known.
      this.act(act ? act.dataset.act : 'copy', file.parts, file.path);
    });
    this.el('duWins').addEventListener('click', (event) => {
      const row = (event.target as Element).closest<HTMLElement>('.du-top-row');
      const win = row ? this.wins?.[Number(row.dataset.i)] : undefined;
      if (!win) return;
      const act = (event.target as Element).closest<HTMLElement>('.du-act');
      // Its names lead from the scanned folder, not from the folder shown.
      this.actFromRoot(act ? act.dataset.act : 'copy', win.names);
    });
    void this.listenProgress();
  }

  private el(id: string): HTMLElement {
    return queryOne(`#${id}`, this.host) as HTMLElement;
  }

  private async listenProgress(): Promise<void> {
    const stop = await onBackendEvent('scan-progress', (count) => {
      if (!this.host.isConnected) {
        stop();
        return;
      }
      if (typeof count !== 'number') return;
      const oldest = this.pending[0];
      if (oldest?.stopped) {
        // A stopped scan still pending means the back end is still at it: a scan queued behind
        // the stopped one has started. Stop it too, and show nothing of it.
        void this.askStop();
        return;
      }
      this.progress = count;
      this.showRunning();
    });
  }

  /** The info line: the parts in a row, the whole line also as the tooltip. */
  private setInfo(...parts: InfoPart[]): void {
    const info = this.el('duInfo');
    info.replaceChildren(
      ...parts.map((part) => {
        if (typeof part === 'string') return part;
        const path = document.createElement('span');
        path.className = 'du-info-path';
        path.textContent = part.path;
        return path;
      }),
    );
    info.title = info.textContent ?? '';
  }

  /**
   * "扫描中…" with the folder the back end is at and, once reported, its count of files. A scan
   * asked for by an earlier visit to this view reports its count alone.
   */
  private showRunning(): void {
    const running = this.pending.find((p) => !p.stopped);
    const count = this.progress === undefined ? '' : t('disk.filesDone', { count: grouped(this.progress) });
    if (running) this.setInfo(...withPaths('disk.scanningAt', { path: running.path }, { count: count && ` · ${count}` }));
    else this.setInfo(t('disk.scanning', { count }));
  }

  /** Says which scan was stopped and which folder's result is still shown. */
  private showStopped(path: string): void {
    const root = this.root;
    if (!root) this.setInfo(...withPaths('disk.stopped', { path }));
    else this.setInfo(...withPaths('disk.stoppedShowing', { path, shown: this.rootPath ?? root.name }));
  }

  /**
   * The tree of a scan answer. A large one's first level is drawn straight from the text while
   * the whole tree is parsed; the whole tree then replaces it.
   */
  private async readAnswer(text: string, rootPath: string): Promise<unknown> {
    const firstLevel = text.length >= FIRST_LEVEL_FROM_CHARS ? readFirstLevel(text) : null;
    if (firstLevel) {
      this.showFirstLevel(firstLevel, rootPath);
      await afterPaint();
    }
    try {
      return JSON.parse(text) as unknown;
    } catch {
      return null;
    } finally {
      this.firstLevelOnly = false;
    }
  }

  /** Rows and map of the first level; its folders open once the whole tree is in. */
  private showFirstLevel(firstLevel: ScanNode, rootPath: string): void {
    this.root = firstLevel;
    this.rootPath = rootPath;
    this.path = [];
    this.firstLevelOnly = true;
    this.draw();
    this.setInfo(
      t('disk.firstLevel', { name: firstLevel.name, size: formatSize(firstLevel.size), files: grouped(firstLevel.files) }),
    );
  }

  private show(root: ScanNode, rootPath: string | null): void {
    this.firstLevelOnly = false;
    this.root = root;
    this.rootPath = rootPath;
    this.path = [];
    this.wins = null;
    this.folders = countFolders(root);
    this.draw();
    showToast(t('disk.scanDone', { size: formatSize(root.size), files: grouped(root.files) }));
  }

  private async pick(): Promise<void> {
    if (!isDesktop) {
      this.pickInPage();
      return;
    }
    let chosen: string | null;
    try {
      chosen = await pickDirectory(lastPicked);
    } catch (message) {
      this.setInfo();
      showToast(t('disk.scanFailed', { message: String(message) }));
      return;
    }
    if (chosen === null) return;
    lastPicked = chosen;
    // A scan of "/" keeps to its own file system unless the user said otherwise.
    const oneFs = this.host.querySelector<HTMLInputElement>('#duOneFs');
    if (oneFs && !this.oneFsSet) oneFs.checked = chosen === '/';
    const scan: PendingScan = { path: chosen, stopped: false };
    this.pending.push(scan);
    this.showStop();
    this.showRunning();
    let answer: string | null = null;
    let failure: string | null = null;
    try {
      answer = await callBackendText('scan_directory', { path: chosen, oneFileSystem: oneFs?.checked ?? false });
    } catch (message) {
      failure = String(message);
    }
    this.pending.splice(this.pending.indexOf(scan), 1);
    this.progress = undefined; // the next scan in line reports from its own start
    this.showStop();
    // A stopped scan's answer is dropped: the last result stays as it was, and the info line,
    // which said so when the stop was asked for, stays too.
    if (scan.stopped || failure === SCAN_STOPPED) {
      if (!scan.stopped && !this.pending.some((p) => !p.stopped)) this.showStopped(scan.path);
      if (this.pending[0]?.stopped) void this.askStop();
      return;
    }
    const result = answer === null ? null : await this.readAnswer(answer, chosen);
    if (failure !== null || !looksLikeNode(result)) {
      this.setInfo();
      showToast(t('disk.scanFailed', { message: failure ?? t('disk.unreadable') }));
      return;
    }
    this.show(result, chosen);
  }

  /** The stop button shows while a scan that has not been stopped is under way. */
  private showStop(): void {
    const stop = this.el('duStop');
    const show = this.pending.some((p) => !p.stopped);
    if (!show && document.activeElement === stop) this.el('duPick').focus();
    stop.classList.toggle('du-idle', !show);
  }

  /** Stops every scan under way; the view stays as the last result left it, and says so. */
  private async stop(): Promise<void> {
    const running = this.pending.find((p) => !p.stopped);
    if (!running) return;
    for (const scan of this.pending) scan.stopped = true;
    this.showStop();
    this.showStopped(running.path);
    await this.askStop();
  }

  private async askStop(): Promise<void> {
    try {
      await callBackend('stop_scan');
    } catch (message) {
      showToast(t('disk.stopFailed', { message: String(message) }));
    }
  }

  /** The summary line of the result shown, or nothing before the first result. */
  private summary(): string {
    const root = this.root;
    if (!root) return '';
    const leftOut = leftOutText(root);
    return (
      (root.disk === undefined
        ? t('disk.summary', { name: root.name, size: formatSize(root.size), files: grouped(root.files), folders: grouped(this.folders) })
        : t('disk.summaryWithDisk', {
            name: root.name,
            size: formatSize(root.size),
            disk: formatSize(root.disk),
            files: grouped(root.files),
            folders: grouped(this.folders),
          })) +
      (leftOut ? ` · ${leftOut}` : '')
    );
  }

  /**
   * Reveals an entry in the file manager or copies its full path; `names` lead from the folder
   * shown. In browser preview, where no full path is known, a copy takes `shownPath` when given.
   */
  private act(action: string | undefined, names: readonly string[], shownPath?: string): void {
    if (this.rootPath === null) {
      if (action === 'copy' && shownPath !== undefined) copyText(shownPath);
      return;
    }
    this.actFromRoot(action, [...this.path, ...names]);
  }

  /** As act, for an entry named from the scanned folder down. */
  private actFromRoot(action: string | undefined, all: string[]): void {
    if (this.rootPath === null) return;
    const path = absolutePath(this.rootPath, all);
    if (action === 'copy') copyText(path);
    if (action === 'reveal') revealInFolder(path).catch((message: unknown) => showToast(t('disk.revealFailed', { message: String(message) })));
    if (action === 'trash') void this.trash(all, path);
    if (action === 'rescan') void this.rescan(all, path);
  }

  /** The entry `names` lead to from the scanned folder, or null. */
  private nodeAt(names: readonly string[]): ScanNode | null {
    const root = this.root;
    if (!root || names.length === 0) return null;
    const dir = folderAt(root, names.slice(0, -1));
    return dir?.children?.find((c) => c.name === names[names.length - 1]) ?? null;
  }

  /**
   * Moves an entry to the trash once the user confirms; the back end checks it again just before
   * and the totals drop without a new scan. A refusal or failure changes nothing.
   */
  private async trash(names: string[], path: string): Promise<void> {
    const node = this.nodeAt(names);
    const rootPath = this.rootPath;
    if (!node || rootPath === null || this.firstLevelOnly) return;
    if (!(await confirmInView(this.host, trashQuestion(node, path), t('disk.trash')))) return;
    try {
      await callBackend('trash_item', { root: rootPath, names });
    } catch (message) {
      showToast(t('disk.trashFailed', { message: String(message) }));
      return;
    }
    if (this.root && this.rootPath === rootPath && removeEntry(this.root, names)) {
      this.wins = null;
      this.folders = countFolders(this.root);
      this.draw();
    }
    showToast(t('disk.trashed', { name: node.name, size: formatSize(node.size) }));
  }

  /** Writes the folder shown, or the whole result, to a file the user picks. */
  private async exportResult(format: 'csv' | 'json'): Promise<void> {
    const root = this.root;
    const rootPath = this.rootPath;
    if (!root || rootPath === null || this.firstLevelOnly) return;
    const scope = this.host.querySelector<HTMLSelectElement>('#duExportScope');
    const names = scope?.value === 'all' ? [] : [...this.path];
    const base = names.length ? (names[names.length - 1] as string) : root.name;
    let target: string | null;
    try {
      target = await saveFile(exportFileName(base, format));
    } catch (message) {
      showToast(t('disk.exportFailed', { message: String(message) }));
      return;
    }
    if (target === null) return;
    try {
      await callBackend('export_scan', { root: rootPath, names, format, target });
    } catch (message) {
      showToast(t('disk.exportFailed', { message: String(message) }));
      return;
    }
    showToast(t('disk.exported', { path: target }));
  }

  /** Walks one folder again; its new tree replaces the old one and the totals above it follow. */
  private async rescan(names: string[], path: string): Promise<void> {
    const rootPath = this.rootPath;
    if (rootPath === null || this.firstLevelOnly) return;
    const scan: PendingScan = { path, stopped: false };
    this.pending.push(scan);
    this.showStop();
    this.showRunning();
    let answer: unknown = null;
    let failure: string | null = null;
    try {
      answer = JSON.parse(await callBackendText('rescan_folder', { root: rootPath, names })) as unknown;
    } catch (message) {
      failure = String(message);
    }
    this.pending.splice(this.pending.indexOf(scan), 1);
    this.progress = undefined;
    this.showStop();
    if (scan.stopped || failure === SCAN_STOPPED) {
      if (!scan.stopped && !this.pending.some((p) => !p.stopped)) this.showStopped(path);
      if (this.pending[0]?.stopped) void this.askStop();
      return;
    }
    if (failure !== null || !looksLikeNode(answer) || !this.root || this.rootPath !== rootPath) {
      if (failure !== null) showToast(t('disk.rescanFailed', { message: failure }));
      this.draw();
      return;
    }
    replaceFolder(this.root, names, answer);
    this.wins = null;
    this.folders = countFolders(this.root);
    this.draw();
    showToast(t('disk.rescanDone', { name: answer.name, size: formatSize(answer.size) }));
  }

  private onMapClick(click: MapClick): void {
    if (click.kind === 'file') {
      showToast(`${click.node.name} · ${formatSize(click.node.size)}`);
      return;
    }
    if (this.firstLevelOnly) return;
    this.path.push(...click.names);
    this.draw();
  }

  /**
   * The map's context menu for a tile: reveal, copy the full path, move to the trash. It goes
   * with the next click or key press anywhere.
   */
  private showTileMenu(names: string[], at: Pointer): void {
    if (this.rootPath === null || this.firstLevelOnly) return;
    this.host.querySelector('.du-menu')?.remove();
    const menu = document.createElement('div');
    menu.className = 'du-menu';
    menu.setAttribute('role', 'menu');
    menu.setAttribute('aria-label', names[names.length - 1] ?? '');
    menu.innerHTML =
      `<button type="button" role="menuitem" data-act="reveal">${t('disk.revealTitle')}</button>` +
      `<button type="button" role="menuitem" data-act="copy">${t('disk.copyFullPath')}</button>` +
      `<button type="button" role="menuitem" data-act="trash">${t('disk.trashMenu')}</button>`;
    menu.style.left = `${at.clientX}px`;
    menu.style.top = `${at.clientY}px`;
    const close = (): void => {
      menu.remove();
      document.removeEventListener('mousedown', outside, true);
      document.removeEventListener('keydown', onKey, true);
    };
    const outside = (event: Event): void => {
      if (!menu.contains(event.target as Node)) close();
    };
    const onKey = (event: KeyboardEvent): void => {
      if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
        // The items in a ring, as a menu's arrow keys go.
        const items = Array.from(menu.querySelectorAll<HTMLElement>('[role="menuitem"]'));
        const at = items.indexOf(document.activeElement as HTMLElement);
        const step = event.key === 'ArrowDown' ? 1 : -1;
        event.preventDefault();
        items[(at + step + items.length) % items.length]?.focus();
        return;
      }
      if (event.key !== 'Escape') return;
      // Closes the menu only, not the view as Escape elsewhere does.
      event.stopPropagation();
      close();
    };
    menu.addEventListener('click', (event) => {
      const item = (event.target as Element).closest<HTMLElement>('[data-act]');
      if (!item) return;
      close();
      this.act(item.dataset.act, names);
    });
    document.addEventListener('mousedown', outside, true);
    document.addEventListener('keydown', onKey, true);
    this.host.appendChild(menu);
    (menu.querySelector('button') as HTMLElement).focus();
  }

  /** Browser preview: the folder-upload picker; the tree is built from the chosen files. */
  private pickInPage(): void {
    const input = document.createElement('input');
    input.type = 'file';
    input.multiple = true;
    input.webkitdirectory = true;
    input.hidden = true;
    input.addEventListener('change', () => {
      const files = input.files;
      input.remove();
      if (files && files.length > 0) this.show(buildTreeFromFiles(files), null);
    });
    input.addEventListener('cancel', () => input.remove());
    this.host.appendChild(input);
    input.click();
  }

  private onRowClick(event: Event): void {
    const row = (event.target as Element).closest<HTMLElement>('.du-row');
    const node = row ? this.rows[Number(row.dataset.i)] : undefined;
    if (!node) return;
    const act = (event.target as Element).closest<HTMLElement>('.du-act');
    if (act) {
      this.act(act.dataset.act, [node.name]);
      return;
    }
    if (node.isFile) {
      showToast(`${node.name} · ${formatSize(node.size)}`);
      return;
    }
    if (this.firstLevelOnly) return;
    this.path.push(node.name);
    this.draw();
  }

  private draw(): void {
    const root = this.root;
    if (!root) return;
    const dir = folderAt(root, this.path);
    if (!dir) return;
    // A row, crumb or the up button that had the focus is replaced or hidden by the new level.
    const focused = document.activeElement;
    const hadFocus = focused !== this.el('duPick') && this.host.contains(focused);
    const crumbs = this.el('duCrumbs');
    crumbs.hidden = false;
    this.el('duUp').hidden = this.path.length === 0;
    crumbs.innerHTML =
      `<span class="crumb" role="button" tabindex="0" data-index="-1">${escapeHtml(root.name)}</span>` +
      this.path
        .map((name, i) =>
          i === this.path.length - 1
            ? `<span class="sep">›</span><span class="cur">${escapeHtml(name)}</span>`
            : `<span class="sep">›</span><span class="crumb" role="button" tabindex="0" data-index="${i}">${escapeHtml(name)}</span>`,
        )
        .join('');

    (this.el('duMeasure') as HTMLSelectElement).hidden = root.disk === undefined;
    this.rows = sortedChildren(dir, this.measure);
    this.drawRows();

    // While a scan runs the line keeps saying so; the result drawn is the last one.
    if (this.pending.some((p) => !p.stopped)) this.showRunning();
    else this.setInfo(this.summary());
    if (this.firstLevelOnly) {
      this.top = [];
      this.el('duTop').innerHTML = `<div class="clip-empty">${t('disk.reading')}</div>`;
      this.el('duWinsPanel').hidden = true;
    } else {
      this.drawLargest(dir, root);
      this.drawQuickWins(root);
    }
    this.el('duMapPanel').hidden = false;
    const exporting = this.host.querySelector<HTMLElement>('#duExport');
    if (exporting) exporting.hidden = this.rootPath === null || this.firstLevelOnly;
    this.map.show(dir, this.measure);
    this.describeMap(dir);
    if (hadFocus && !canTakeFocus(document.activeElement)) {
      const next = [queryOne('#duRows .du-row', this.host), this.el('duUp'), this.el('duPick')].find(canTakeFocus);
      next?.focus();
    }
  }

  /** The map's text alternative: the largest entries of the folder shown, with their shares. */
  private describeMap(dir: ScanNode): void {
    this.el('duMapAlt').replaceChildren(
      ...this.rows.slice(0, MAP_ALT_ENTRIES).map((node) => {
        const item = document.createElement('li');
        const amount = measureOf(node, this.measure);
        item.textContent = t(node.isFile ? 'disk.mapAltFile' : 'disk.mapAltFolder', {
          name: node.name,
          size: formatSize(amount),
          share: shareOf(amount, measureOf(dir, this.measure)),
        });
        return item;
      }),
    );
  }

  /**
   * Every entry gets its row. A folder of many thousand entries gets its first rows at once and
   * the rest in slices after it, so that opening it never holds the page for long; a newer draw
   * stops the slices of an older one.
   */
  private drawRows(): void {
    // A fresh list element: dropping the old one whole is far cheaper than emptying thousands of rows.
    const old = this.el('duRows');
    const list = old.cloneNode(false) as HTMLElement;
    old.replaceWith(list);
    const rows = this.rows;
    const generation = ++this.generation;
    if (rows.length === 0) {
      list.innerHTML = `<div class="clip-empty">${t('disk.emptyFolder')}</div>`;
      return;
    }
    const measure = this.measure;
    const scale = Math.max(rows[0] ? measureOf(rows[0], measure) : 0, 1);
    const slice = (from: number, to: number): string => {
      let html = '';
      for (let i = from; i < to; i++) html += rowMarkup(rows[i] as ScanNode, i, scale, measure);
      return html;
    };
    const first = Math.min(rows.length, FIRST_ROWS);
    list.innerHTML = slice(0, first);
    const more = (from: number): void => {
      if (generation !== this.generation || from >= rows.length) return;
      const to = Math.min(rows.length, from + SLICE_ROWS);
      list.insertAdjacentHTML('beforeend', slice(from, to));
      setTimeout(() => more(to), 0);
    };
    setTimeout(() => more(first), 0);
  }

  /** The build and cache folders of the whole scan, largest first, with their total. */
  private drawQuickWins(root: ScanNode): void {
    if (this.wins === null) {
      const found = findQuickWins(root);
      this.wins = found.wins;
    }
    const wins = this.wins;
    const total = wins.reduce((sum, w) => sum + w.size, 0);
    this.el('duWinsPanel').hidden = false;
    this.el('duWinsTitle').textContent = wins.length
      ? t('disk.winsCount', { count: grouped(wins.length), size: formatSize(total) })
      : t('disk.wins');
    const desktop = this.rootPath !== null;
    this.el('duWins').innerHTML = wins.length
      ? wins
          .slice(0, WINS_SHOWN)
          .map((w, i) => {
            const path = escapeHtml(w.names.join('/'));
            return (
              `<div class="du-top-row du-win-row" role="button" tabindex="0" title="${escapeHtml(w.reason)}" data-i="${i}">` +
              `<span class="du-top-path">${path}</span><span class="du-win-reason">${escapeHtml(w.reason)}</span>` +
              `<span class="du-top-size">${formatSize(w.size)}</span>${desktop ? actions(false) : ''}</div>`
            );
          })
          .join('')
      : `<div class="clip-empty">${t('disk.noWins')}</div>`;
  }

  private drawLargest(dir: ScanNode, root: ScanNode): void {
    const here = this.path.length ? (this.path[this.path.length - 1] as string) : root.name;
    this.el('duTopTitle').textContent = t('disk.largestIn', { folder: here });
    const top = largestFiles(dir, 10);
    this.top = top;
    this.el('duTop').innerHTML = top.length
      ? top
          .map((f, i) => {
            const path = escapeHtml(f.path);
            return (
              `<div class="du-top-row" role="button" tabindex="0" title="${t('disk.clickCopy')}" data-path="${path}" data-i="${i}">` +
              `<span class="du-top-path">${path}</span><span class="du-top-size">${formatSize(f.size)}</span>` +
              `<span class="du-top-pct">${shareOf(f.size, dir.size)}</span>${this.rootPath === null ? '' : actions(false)}</div>`
            );
          })
          .join('')
      : `<div class="clip-empty">${t('disk.noFiles')}</div>`;
  }
}

export const tool: ToolDescriptor = {
  id: 'disk',
  get name() {
    return t('tool.disk.name');
  },
  color: '#0d9d94',
  icon: icons.disk,
  get desc() {
    return t('tool.disk.desc');
  },
  get kw() {
    return keywords('tool.disk.kw');
  },
  mount(root) {
    new DiskView(root);
  },
};
