import { icons } from '../icons';
import { escapeHtml } from '../lib/escapeHtml';
import { grouped } from '../lib/format';
import { differenceListText, type JsonDifference } from '../lib/jsonDiff';
import { compactJson, indentUnit, sampleJson } from '../lib/jsonFormat';
import { unitsText, type WrittenText } from '../lib/jsonRewrite';
import type { TextJob } from '../lib/textJobs';
import '../styles/tools-text.css';
import { copyText } from '../ui/copyText';
import { JsonTree } from '../ui/jsonTree';
import { JobRunner } from '../ui/jobRunner';
import { queryAll, queryOne } from '../ui/query';
import { runOnCtrlEnter } from '../ui/runKey';
import { textInputMarkup, TextInput } from '../ui/textInput';
import { installTabList, selectTab } from '../ui/tabList';
import { openTreeSource } from '../ui/treeSource';
import { showToast } from '../ui/toast';
import { clearOutput, showWrittenText } from './outputBlock';
import type { ToolDescriptor, ToolPayload } from './types';
import { keywords, t } from '../i18n';

const DIFF_PLACEHOLDER_A = '{"code":0,"data":{"a":1}}';
const DIFF_PLACEHOLDER_B = '{"code":0,"data":{"a":2}}';
const BADGES = { added: 'json.badge.added', removed: 'json.badge.removed', changed: 'json.badge.changed' } as const;

const outputPanel = (title: string, id: string): string =>
  `<div class="panel"><div class="panel-head">${escapeHtml(title)}</div><pre class="code-out" id="${id}"></pre></div>`;

const jobBar = (id: string): string => `<div id="${id}"></div>`;

const markup = (): string =>
  '<div class="sub-tabs" id="jsonTabs">' +
  `<button type="button" class="on" data-tab="fmt">${t('json.tab.format')}</button>` +
  `<button type="button" data-tab="min">${t('json.tab.minify')}</button>` +
  `<button type="button" data-tab="valid">${t('json.tab.validate')}</button>` +
  `<button type="button" data-tab="diff">${t('json.tab.diff')}</button></div>` +
  '<div id="jsonShared">' +
  textInputMarkup(
    'jsonIn',
    t('json.inputTitle'),
    t('json.inputPlaceholder'),
    `<button type="button" class="btn sm ghost" id="jsonEx">${t('common.fillExample')}</button>` +
      `<button type="button" class="btn sm ghost" id="jsonClear">${t('common.clear')}</button>`,
  ) +
  '</div>' +
  '<div id="jsonPaneFmt" data-pane="fmt">' +
  `<div class="toolbar"><span class="toolbar-label">${t('json.indent')}</span>` +
  `<button type="button" class="btn sm primary" data-indent="2" aria-pressed="true">${t('json.spaces', { n: 2 })}</button>` +
  `<button type="button" class="btn sm" data-indent="4" aria-pressed="false">${t('json.spaces', { n: 4 })}</button>` +
  '<button type="button" class="btn sm" data-indent="tab" aria-pressed="false">Tab</button>' +
  `<button type="button" class="btn primary" id="jfmtRun">${t('json.tab.format')}</button>` +
  `<button type="button" class="btn" id="jfmtCopy">${t('json.copyResult')}</button>` +
  `<label class="check tree-switch"><input type="checkbox" id="jfmtTreeOn">${t('json.treeView')}</label>` +
  '<span class="info" id="jfmtInfo"></span></div>' +
  jobBar('jfmtJob') +
  '<div class="fmt-views" id="jfmtViews">' +
  outputPanel(t('json.formatOutput'), 'jfmtOut') +
  `<div class="panel tree-panel" id="jtPanel" hidden><div class="panel-head">${t('json.tree')}<span class="sp"></span>` +
  `<button type="button" class="btn sm ghost" id="jtPath">${t('json.copyPath')}</button>` +
  `<button type="button" class="btn sm ghost" id="jtJs">${t('json.copyJs')}</button>` +
  `<button type="button" class="btn sm ghost" id="jtValue">${t('json.copyValue')}</button></div>` +
  `<div class="tree-search"><input type="search" id="jtQuery" spellcheck="false" placeholder="${t('json.treeSearch')}">` +
  '<span class="info" id="jtInfo"></span></div>' +
  `<div class="json-tree" id="jtBox" aria-label="${t('json.treeLabel')}"></div></div></div>` +
  '<div id="jfmtAlert"></div></div>' +
  '<div id="jsonPaneMin" data-pane="min" hidden>' +
  `<div class="toolbar"><button type="button" class="btn primary" id="jminRun">${t('json.minifyRun')}</button>` +
  `<button type="button" class="btn" id="jminCopy">${t('json.copyResult')}</button>` +
  '<span class="info" id="jminInfo"></span></div>' +
  jobBar('jminJob') +
  outputPanel(t('json.minifyOutput'), 'jminOut') +
  '<div id="jminAlert"></div></div>' +
  '<div id="jsonPaneValid" data-pane="valid" hidden>' +
  `<div class="toolbar"><button type="button" class="btn primary" id="jvalRun">${t('json.tab.validate')}</button>` +
  '<span class="info" id="jvalInfo"></span></div>' +
  jobBar('jvalJob') +
  '<div id="jvalAlert"></div></div>' +
  '<div id="jsonPaneDiff" data-pane="diff" hidden>' +
  '<div class="diff-inputs">' +
  textInputMarkup('jdA', t('json.sideA'), DIFF_PLACEHOLDER_A) +
  textInputMarkup('jdB', t('json.sideB'), DIFF_PLACEHOLDER_B) +
  '</div>' +
  '<div class="toolbar diff-options">' +
  `<label class="check"><input type="checkbox" id="jdUnordered">${t('json.ignoreOrder')}</label>` +
  `<label class="check"><input type="checkbox" id="jdByKey">${t('json.byKey')}</label>` +
  `<input type="text" class="key-name" id="jdKey" value="id" spellcheck="false" aria-label="${t('json.keyName')}"></div>` +
  `<div class="toolbar"><button type="button" class="btn primary" id="jdRun">${t('json.compare')}</button>` +
  `<button type="button" class="btn" id="jdCopy">${t('json.copyDiff')}</button>` +
  '<span class="info" id="jdInfo"></span></div>' +
  jobBar('jdJob') +
  `<div class="panel"><div class="panel-head">${t('json.diffListTitle')}</div>` +
  `<div class="diff-list" id="jdOut"><div class="dg-empty">${t('json.diffEmpty')}</div></div></div>` +
  '<div id="jdAlert"></div></div>';

const errorBox = (text: string): string => `<div class="alert err">${text}</div>`;

/** "JSON 无效：" with the parser's message and, when given, its place in full-width brackets. */
function invalidBox(msg: string, where: string): string {
  const message = escapeHtml(msg);
  return errorBox(where ? t('json.invalidAt', { message, where: escapeHtml(where) }) : t('json.invalid', { message }));
}

/** One pane that turns the shared input into a written-out text (format or minify). */
interface WritePane {
  input: TextInput;
  out: HTMLElement;
  info: HTMLElement;
  alert: HTMLElement;
  runner: JobRunner;
  /** The last result, kept as the worker handed it over; made a string only to be copied. */
  last: WrittenText | null;
}

function writePane(root: HTMLElement, prefix: string, input: TextInput): WritePane {
  const el = (suffix: string) => queryOne(`#${prefix}${suffix}`, root) as HTMLElement;
  const pane: WritePane = {
    input,
    out: el('Out'),
    info: el('Info'),
    alert: el('Alert'),
    runner: new JobRunner(el('Job'), () => {
      pane.info.textContent = t('common.cancelled');
    }),
    last: null,
  };
  return pane;
}

/**
 * Runs one format or minify: trims, checks, writes; a large input in a worker. A document too deep
 * to indent within the engine's longest string is reported instead of hanging the page.
 */
function runWrite(pane: WritePane, job: TextJob, label: string, withLocation: boolean, info: (inputLength: number) => string): void {
  const clear = (): void => {
    clearOutput(pane.out);
    pane.info.textContent = '';
    pane.last = null;
  };
  if (pane.input.value.trim() === '') {
    pane.runner.end();
    clear();
    return;
  }
  pane.runner.run(job, label, (result) => {
    clear();
    if (result.kind === 'written') {
      pane.alert.innerHTML = '';
      pane.last = result.written;
      showWrittenText(pane.out, result.written);
      pane.info.textContent = info(result.inputLength);
    } else if (result.kind === 'invalid') {
      pane.alert.innerHTML = invalidBox(result.msg, withLocation ? result.where : '');
    } else if (result.kind === 'tooLarge') {
      pane.alert.innerHTML = errorBox(t('json.tooLarge', { message: escapeHtml(result.msg) }));
    } else if (result.kind === 'failed') {
      pane.alert.innerHTML = errorBox(escapeHtml(result.msg));
    }
  });
}

/** The run and copy buttons that the format and minify panes share. */
function wireWriteButtons(root: HTMLElement, prefix: string, pane: WritePane, run: () => void, nothingYet: string): void {
  (queryOne(`#${prefix}Run`, root) as HTMLElement).addEventListener('click', run);
  (queryOne(`#${prefix}Copy`, root) as HTMLElement).addEventListener('click', () =>
    pane.last ? copyText(unitsText(pane.last.units, 0, pane.last.length)) : showToast(nothingYet),
  );
}

/**
 * The tree beside the formatted text. It is built from the input when shown, and again only when
 * the input has changed since; a large document is parsed and walked in a worker.
 */
function mountTree(root: HTMLElement, input: TextInput): { refresh: () => void; clear: () => void } {
  const el = (id: string) => queryOne(`#${id}`, root) as HTMLElement;
  const on = el('jfmtTreeOn') as HTMLInputElement;
  const panel = el('jtPanel');
  const views = el('jfmtViews');
  const query = el('jtQuery') as HTMLInputElement;
  const info = el('jtInfo');
  let source: string | null = null;
  const tree = new JsonTree(el('jtBox'), (error) => {
    info.textContent = error.message;
    source = null; // shown again, the tree tries again
  });
  let search: { query: string; found: number } | null = null;
  let searching = false;

  const clear = (): void => {
    tree.clear();
    source = null;
    search = null;
    info.textContent = '';
  };
  const refresh = (): void => {
    if (!on.checked) return;
    const text = input.value.trim();
    if (text === source) return;
    clear();
    if (text === '') return;
    source = text;
    // An invalid text shows no tree: the format pane says what is wrong.
    void tree.show(openTreeSource(text));
  };
  on.addEventListener('change', () => {
    panel.hidden = !on.checked;
    views.classList.toggle('with-tree', on.checked);
    refresh();
  });
  const copySelected = (pick: (s: NonNullable<JsonTree['selection']>) => string | Promise<string>) => () => {
    const selection = tree.selection;
    if (!selection) {
      showToast(t('json.selectNode'));
      return;
    }
    Promise.resolve(pick(selection)).then(copyText, (error: Error) => (info.textContent = error.message));
  };
  el('jtPath').addEventListener('click', copySelected((s) => s.path));
  el('jtJs').addEventListener('click', copySelected((s) => s.accessor));
  el('jtValue').addEventListener('click', copySelected((s) => s.value()));
  query.addEventListener('input', () => {
    search = null;
    info.textContent = '';
  });
  const findNext = async (): Promise<void> => {
    if (search === null) search = { query: query.value, found: 0 };
    const current = search;
    let place;
    try {
      place = await tree.nextMatch(current.query);
    } catch (e) {
      info.textContent = (e as Error).message;
      return;
    }
    if (search !== current) return;
    if (place === null) {
      info.textContent = current.found === 0 ? t('json.noMatch') : t('json.matchesEnd', { count: grouped(current.found) });
      search = null; // the next Enter starts again from the top
      return;
    }
    current.found += 1;
    info.textContent = t('json.matchAt', { n: grouped(current.found) });
    await tree.reveal(place);
    query.focus();
  };
  query.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' || event.isComposing || source === null || query.value === '' || searching) return;
    event.preventDefault();
    searching = true;
    void findNext().finally(() => (searching = false));
  });
  return { refresh, clear };
}

function mountFormat(root: HTMLElement, input: TextInput): () => void {
  const pane = writePane(root, 'jfmt', input);
  const tree = mountTree(root, input);
  let indent = '2';
  const run = (): void =>
    runWrite(pane, { kind: 'format', text: input.value, indent: indentUnit(indent) }, t('json.formatting'), true, () => {
      tree.refresh();
      return t('json.validInfo', { count: grouped(pane.last?.length ?? 0) });
    });
  const indentButtons = queryAll<HTMLButtonElement>('[data-indent]', root);
  for (const button of indentButtons) {
    button.addEventListener('click', () => {
      indent = button.dataset.indent ?? '2';
      for (const b of indentButtons) {
        b.classList.toggle('primary', b === button);
        b.setAttribute('aria-pressed', String(b === button));
      }
      run();
    });
  }
  wireWriteButtons(root, 'jfmt', pane, run, t('json.formatFirst'));
  return run;
}

function mountMinify(root: HTMLElement, input: TextInput): () => void {
  const pane = writePane(root, 'jmin', input);
  const run = (): void =>
    runWrite(pane, { kind: 'minify', text: input.value }, t('json.minifying'), false, (length) =>
      t('json.minifyInfo', { from: grouped(length), to: grouped(pane.last?.length ?? 0) }),
    );
  wireWriteButtons(root, 'jmin', pane, run, t('json.minifyFirst'));
  return run;
}

function mountValidate(root: HTMLElement, input: TextInput): () => void {
  const alert = queryOne('#jvalAlert', root) as HTMLElement;
  const info = queryOne('#jvalInfo', root) as HTMLElement;
  const runner = new JobRunner(queryOne('#jvalJob', root) as HTMLElement, () => (info.textContent = t('common.cancelled')));
  const run = (): void => {
    info.textContent = '';
    if (input.value.trim() === '') {
      runner.end();
      alert.innerHTML = '';
      return;
    }
    runner.run({ kind: 'validate', text: input.value }, t('json.validating'), (result) => {
      if (result.kind === 'valid') alert.innerHTML = `<div class="alert ok">${t('json.valid')}</div>`;
      else if (result.kind === 'invalid') alert.innerHTML = invalidBox(result.msg, result.where);
      else if (result.kind === 'failed') alert.innerHTML = errorBox(escapeHtml(result.msg));
    });
  };
  (queryOne('#jvalRun', root) as HTMLElement).addEventListener('click', run);
  return run;
}

/** One row of the difference list; every text from the documents is escaped. */
function diffRow(d: JsonDifference, index: number): string {
  let value: string;
  if (d.kind === 'changed') {
    const note = d.note ? ` <span class="note">(${escapeHtml(d.note)})</span>` : '';
    value =
      `<span class="from">${escapeHtml(compactJson(d.from))}</span> <span class="arrow">→</span> ` +
      `<span class="to">${escapeHtml(compactJson(d.to))}</span>${note}`;
  } else {
    const side = d.kind === 'added' ? 'to' : 'from';
    value = `<span class="${side}">${escapeHtml(compactJson(d.val))}</span>`;
  }
  const path = escapeHtml(d.path);
  return (
    `<div class="diff-row" data-path="${path}" data-i="${index}" title="${t('json.clickCopyPath')}">` +
    `<span class="diff-badge ${d.kind}">${t(BADGES[d.kind])}</span>` +
    `<span class="diff-path">${path}</span><span class="diff-val">${value}</span></div>`
  );
}

const ROW_GROUP = 200;
const GROUPS_PER_TURN = 10;

/** One group of up to ROW_GROUP rows from index `from`, laid out by the engine only near the visible part. */
function rowGroup(list: readonly JsonDifference[], from: number): string {
  const rows = list.slice(from, from + ROW_GROUP);
  return (
    `<div class="diff-group" style="contain-intrinsic-size:auto ${rows.length * 34}px">` +
    `${rows.map((d, k) => diffRow(d, from + k)).join('')}</div>`
  );
}

const drawing = new WeakMap<HTMLElement, { at: number; timer: number }>();

/**
 * Draws the rows of a comparison that are not drawn yet; a list may grow while a comparison runs.
 * The first group goes at once, the rest a few groups at a time between other work, so the first
 * differences show at once and the window keeps answering while tens of thousands are drawn.
 */
function drawRows(out: HTMLElement, list: readonly JsonDifference[]): void {
  let state = drawing.get(out);
  if (!state) {
    out.innerHTML = '';
    state = { at: 0, timer: 0 };
    drawing.set(out, state);
  }
  const drawn = state;
  if (drawn.at === 0 && list.length > 0) {
    if (list.length <= ROW_GROUP) {
      out.innerHTML = list.map(diffRow).join('');
      drawn.at = list.length;
      return;
    }
    out.innerHTML = rowGroup(list, 0);
    drawn.at = ROW_GROUP;
  }
  if (drawn.timer !== 0 || drawn.at >= list.length) return;
  const more = (): void => {
    let html = '';
    for (let n = 0; n < GROUPS_PER_TURN && drawn.at < list.length; n += 1, drawn.at += ROW_GROUP) html += rowGroup(list, drawn.at);
    drawn.at = Math.min(drawn.at, list.length);
    out.insertAdjacentHTML('beforeend', html);
    drawn.timer = drawn.at < list.length ? window.setTimeout(more, 0) : 0;
  };
  drawn.timer = window.setTimeout(more, 0);
}

/** Stops drawing rows and forgets what was drawn; the next rows start a new list. */
function resetRows(out: HTMLElement): void {
  clearTimeout(drawing.get(out)?.timer);
  drawing.delete(out);
}

function mountDiff(root: HTMLElement): void {
  const el = (id: string) => queryOne(`#${id}`, root) as HTMLElement;
  const a = new TextInput(root, 'jdA');
  const b = new TextInput(root, 'jdB');
  const out = el('jdOut');
  const info = el('jdInfo');
  const alert = el('jdAlert');
  const unordered = el('jdUnordered') as HTMLInputElement;
  const byKey = el('jdByKey') as HTMLInputElement;
  const keyName = el('jdKey') as HTMLInputElement;
  const runner = new JobRunner(el('jdJob'), () => (info.textContent = t('common.cancelled')));
  // The differences of the last successful comparison; their list text is written on copy.
  let lastList: JsonDifference[] = [];

  // Errors leave the previous comparison on display: only the alert area changes.
  const compare = (): void => {
    if (a.value.trim() === '' || b.value.trim() === '') {
      alert.innerHTML = errorBox(t('json.bothSides'));
      return;
    }
    const options = { ignoreArrayOrder: unordered.checked, matchKey: byKey.checked ? keyName.value : '' };
    // Differences found so far by a comparison that tells them in batches; shown as they come.
    let found: JsonDifference[] | null = null;
    const shown = (list: JsonDifference[]): void => {
      if (found === null) {
        found = [];
        resetRows(out);
        alert.innerHTML = '';
        lastList = found;
      }
      for (const d of list) found.push(d);
      drawRows(out, found);
      info.textContent = t('json.foundSoFar', { count: grouped(found.length) });
    };
    runner.run(
      { kind: 'diff', a: a.value, b: b.value, options },
      t('json.comparing'),
      (result) => {
        if (result.kind === 'invalid') {
          alert.innerHTML = errorBox(t('json.sideInvalid', { side: result.side ?? '', message: escapeHtml(result.msg) }));
          return;
        }
        if (result.kind === 'failed') {
          alert.innerHTML = errorBox(escapeHtml(result.msg));
          if (found !== null) info.textContent = '';
          return;
        }
        if (result.kind !== 'differences') return;
        alert.innerHTML = '';
        if (result.streamed && found !== null) {
          shown(result.list);
        } else {
          resetRows(out);
          lastList = result.list;
          drawRows(out, lastList);
        }
        if (lastList.length === 0) {
          resetRows(out);
          out.innerHTML = `<div class="dg-empty same">${t('json.same')}</div>`;
          info.textContent = '';
          return;
        }
        info.textContent = t('json.diffCount', { count: grouped(lastList.length) });
      },
      shown,
    );
  };

  el('jdRun').addEventListener('click', compare);
  runOnCtrlEnter([a.area, b.area], compare);
  el('jdCopy').addEventListener('click', () =>
    lastList.length > 0 ? copyText(differenceListText(lastList)) : showToast(t('json.compareFirst')),
  );
  out.addEventListener('click', (event) => {
    const row = (event.target as Element).closest<HTMLElement>('.diff-row');
    // The path is taken from the list itself: markup attributes cannot hold every character
    // a member name may have (a NUL comes back as U+FFFD).
    const difference = row && out.contains(row) ? lastList[Number(row.dataset.i)] : undefined;
    if (difference !== undefined) copyText(difference.path);
  });
}

type Tab = 'fmt' | 'min' | 'valid' | 'diff';

function mountTabs(root: HTMLElement, changed: (tab: Tab) => void): void {
  const panes = queryAll('[data-pane]', root);
  const paneOf = (tab: HTMLElement): string => panes.find((p) => p.dataset.pane === tab.dataset.tab)?.id ?? '';
  const tabs = installTabList(queryOne('#jsonTabs', root) as HTMLElement, t('json.tabsLabel'), paneOf);
  for (const pane of panes) pane.setAttribute('role', 'tabpanel');
  const shared = queryOne('#jsonShared', root) as HTMLElement;
  for (const tab of tabs) {
    tab.addEventListener('click', () => {
      selectTab(tabs, tab);
      for (const pane of panes) pane.hidden = pane.dataset.pane !== tab.dataset.tab;
      shared.hidden = tab.dataset.tab === 'diff';
      changed(tab.dataset.tab as Tab);
    });
  }
}

function mount(root: HTMLElement, payload: ToolPayload): void {
  root.innerHTML = markup();
  const alerts = ['#jfmtAlert', '#jminAlert', '#jvalAlert'].map((s) => queryOne(s, root) as HTMLElement);
  const input = new TextInput(root, 'jsonIn', () => {
    for (const alert of alerts) alert.innerHTML = '';
  });
  input.area.addEventListener('input', () => {
    for (const alert of alerts) alert.innerHTML = '';
  });
  const runs = { fmt: mountFormat(root, input), min: mountMinify(root, input), valid: mountValidate(root, input) };
  let tab: Tab = 'fmt';
  mountTabs(root, (next) => (tab = next));
  const runCurrent = (): void => {
    if (tab !== 'diff') runs[tab]();
  };
  runOnCtrlEnter([input.area], runCurrent);
  (queryOne('#jsonEx', root) as HTMLElement).addEventListener('click', () => {
    input.set(sampleJson);
    runCurrent();
  });
  (queryOne('#jsonClear', root) as HTMLElement).addEventListener('click', () => input.clear());
  mountDiff(root);
  if (typeof payload === 'string' && payload !== '') {
    input.set(payload);
    runs.fmt();
  }
}

export const tool: ToolDescriptor = {
  id: 'json',
  get name() {
    return t('tool.json.name');
  },
  color: '#c98a00',
  icon: icons.text('{ }'),
  get desc() {
    return t('tool.json.desc');
  },
  get kw() {
    return keywords('tool.json.kw');
  },
  mount,
};
