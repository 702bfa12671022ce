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

const DIFF_PLACEHOLDER_A = '{"code":0,"data":{"a":1}}';
const DIFF_PLACEHOLDER_B = '{"code":0,"data":{"a":2}}';
const BADGES = { added: '新增', removed: '删除', changed: '变更' } as const;

const outputPanel = (title: string, id: string): string =>
  `<div class="panel"><div class="panel-head">${title}</div><pre class="code-out" id="${id}"></pre></div>`;

const jobBar = (id: string): string => `<div id="${id}"></div>`;

const MARKUP =
  '<div class="sub-tabs" id="jsonTabs">' +
  '<button type="button" class="on" data-tab="fmt">格式化</button>' +
  '<button type="button" data-tab="min">压缩</button>' +
  '<button type="button" data-tab="valid">校验</button>' +
  '<button type="button" data-tab="diff">Diff 对比</button></div>' +
  '<div id="jsonShared">' +
  textInputMarkup(
    'jsonIn',
    'JSON 输入（格式化 / 压缩 / 校验共用）',
    '粘贴 JSON，或拖入文件…',
    '<button type="button" class="btn sm ghost" id="jsonEx">填入示例</button>' +
      '<button type="button" class="btn sm ghost" id="jsonClear">清空</button>',
  ) +
  '</div>' +
  '<div id="jsonPaneFmt" data-pane="fmt">' +
  '<div class="toolbar"><span class="toolbar-label">缩进</span>' +
  '<button type="button" class="btn sm primary" data-indent="2" aria-pressed="true">2 空格</button>' +
  '<button type="button" class="btn sm" data-indent="4" aria-pressed="false">4 空格</button>' +
  '<button type="button" class="btn sm" data-indent="tab" aria-pressed="false">Tab</button>' +
  '<button type="button" class="btn primary" id="jfmtRun">格式化</button>' +
  '<button type="button" class="btn" id="jfmtCopy">复制结果</button>' +
  '<label class="check tree-switch"><input type="checkbox" id="jfmtTreeOn">树形视图</label>' +
  '<span class="info" id="jfmtInfo"></span></div>' +
  jobBar('jfmtJob') +
  '<div class="fmt-views" id="jfmtViews">' +
  outputPanel('格式化输出', 'jfmtOut') +
  '<div class="panel tree-panel" id="jtPanel" hidden><div class="panel-head">JSON 树<span class="sp"></span>' +
  '<button type="button" class="btn sm ghost" id="jtPath">复制路径</button>' +
  '<button type="button" class="btn sm ghost" id="jtJs">复制 JS 访问</button>' +
  '<button type="button" class="btn sm ghost" id="jtValue">复制值</button></div>' +
  '<div class="tree-search"><input type="search" id="jtQuery" spellcheck="false" placeholder="搜索键或值，回车跳到下一处">' +
  '<span class="info" id="jtInfo"></span></div>' +
  '<div class="json-tree" id="jtBox" aria-label="JSON 树"></div></div></div>' +
  '<div id="jfmtAlert"></div></div>' +
  '<div id="jsonPaneMin" data-pane="min" hidden>' +
  '<div class="toolbar"><button type="button" class="btn primary" id="jminRun">压缩成一行</button>' +
  '<button type="button" class="btn" id="jminCopy">复制结果</button>' +
  '<span class="info" id="jminInfo"></span></div>' +
  jobBar('jminJob') +
  outputPanel('压缩输出', 'jminOut') +
  '<div id="jminAlert"></div></div>' +
  '<div id="jsonPaneValid" data-pane="valid" hidden>' +
  '<div class="toolbar"><button type="button" class="btn primary" id="jvalRun">校验</button>' +
  '<span class="info" id="jvalInfo"></span></div>' +
  jobBar('jvalJob') +
  '<div id="jvalAlert"></div></div>' +
  '<div id="jsonPaneDiff" data-pane="diff" hidden>' +
  '<div class="diff-inputs">' +
  textInputMarkup('jdA', 'JSON A（旧 / 我方）', DIFF_PLACEHOLDER_A) +
  textInputMarkup('jdB', 'JSON B（新 / 对方）', DIFF_PLACEHOLDER_B) +
  '</div>' +
  '<div class="toolbar diff-options">' +
  '<label class="check"><input type="checkbox" id="jdUnordered">忽略数组顺序</label>' +
  '<label class="check"><input type="checkbox" id="jdByKey">按键匹配数组元素</label>' +
  '<input type="text" class="key-name" id="jdKey" value="id" spellcheck="false" aria-label="匹配所用的键名"></div>' +
  '<div class="toolbar"><button type="button" class="btn primary" id="jdRun">对比差异</button>' +
  '<button type="button" class="btn" id="jdCopy">复制差异清单</button>' +
  '<span class="info" id="jdInfo"></span></div>' +
  jobBar('jdJob') +
  '<div class="panel"><div class="panel-head">差异清单（点击行复制路径）</div>' +
  '<div class="diff-list" id="jdOut"><div class="dg-empty">两侧 JSON 完全一致时这里会显示对号</div></div></div>' +
  '<div id="jdAlert"></div></div>';

const errorBox = (text: string): string => `<div class="alert err">${text}</div>`;

/** "JSON 无效：" with the parser's message and, when given, its place in full-width brackets. */
function invalidBox(msg: string, where: string): string {
  return errorBox(`JSON 无效：${escapeHtml(msg)}${where ? `（${where}）` : ''}`);
}

const CANCELLED = '已取消';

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
      pane.info.textContent = CANCELLED;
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
      pane.alert.innerHTML = errorBox(`结果过大，无法生成：${escapeHtml(result.msg)}`);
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
      showToast('请先选择节点');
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
      info.textContent = current.found === 0 ? '没有匹配' : `共 ${grouped(current.found)} 处，已到末尾`;
      search = null; // the next Enter starts again from the top
      return;
    }
    current.found += 1;
    info.textContent = `第 ${grouped(current.found)} 处`;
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
    runWrite(pane, { kind: 'format', text: input.value, indent: indentUnit(indent) }, '格式化', true, () => {
      tree.refresh();
      return `有效 JSON · ${grouped(pane.last?.length ?? 0)} 字符`;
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
  wireWriteButtons(root, 'jfmt', pane, run, '请先格式化');
  return run;
}

function mountMinify(root: HTMLElement, input: TextInput): () => void {
  const pane = writePane(root, 'jmin', input);
  const run = (): void =>
    runWrite(pane, { kind: 'minify', text: input.value }, '压缩', false, (length) => `${grouped(length)} → ${grouped(pane.last?.length ?? 0)} 字符`);
  wireWriteButtons(root, 'jmin', pane, run, '请先压缩');
  return run;
}

function mountValidate(root: HTMLElement, input: TextInput): () => void {
  const alert = queryOne('#jvalAlert', root) as HTMLElement;
  const info = queryOne('#jvalInfo', root) as HTMLElement;
  const runner = new JobRunner(queryOne('#jvalJob', root) as HTMLElement, () => (info.textContent = CANCELLED));
  const run = (): void => {
    info.textContent = '';
    if (input.value.trim() === '') {
      runner.end();
      alert.innerHTML = '';
      return;
    }
    runner.run({ kind: 'validate', text: input.value }, '校验', (result) => {
      if (result.kind === 'valid') alert.innerHTML = '<div class="alert ok">有效 JSON</div>';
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
    `<div class="diff-row" data-path="${path}" data-i="${index}" title="点击复制路径">` +
    `<span class="diff-badge ${d.kind}">${BADGES[d.kind]}</span>` +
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
  const runner = new JobRunner(el('jdJob'), () => (info.textContent = CANCELLED));
  // The differences of the last successful comparison; their list text is written on copy.
  let lastList: JsonDifference[] = [];

  // Errors leave the previous comparison on display: only the alert area changes.
  const compare = (): void => {
    if (a.value.trim() === '' || b.value.trim() === '') {
      alert.innerHTML = errorBox('请输入两侧 JSON');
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
      info.textContent = `已找到 ${grouped(found.length)} 处差异…`;
    };
    runner.run(
      { kind: 'diff', a: a.value, b: b.value, options },
      '对比',
      (result) => {
        if (result.kind === 'invalid') {
          alert.innerHTML = errorBox(`JSON ${result.side ?? ''} 无效：${escapeHtml(result.msg)}`);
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
          out.innerHTML = '<div class="dg-empty same">两侧 JSON 完全一致</div>';
          info.textContent = '';
          return;
        }
        info.textContent = `共 ${grouped(lastList.length)} 处差异`;
      },
      shown,
    );
  };

  el('jdRun').addEventListener('click', compare);
  runOnCtrlEnter([a.area, b.area], compare);
  el('jdCopy').addEventListener('click', () =>
    lastList.length > 0 ? copyText(differenceListText(lastList)) : showToast('请先对比'),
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
  const tabs = installTabList(queryOne('#jsonTabs', root) as HTMLElement, 'JSON 功能', paneOf);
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
  root.innerHTML = MARKUP;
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
  name: 'JSON 工具箱',
  color: '#c98a00',
  icon: icons.text('{ }'),
  desc: '格式化 / 压缩 / 校验 / 双栏 Diff 对比',
  kw: ['json', 'format', 'diff', '格式化', '压缩', '校验'],
  mount,
};
