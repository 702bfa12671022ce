import { icons } from '../icons';
import { escapeHtml } from '../lib/escapeHtml';
import { grouped } from '../lib/format';
import { diffJson, differenceListText, type JsonDifference } from '../lib/jsonDiff';
import { compactJson, indentUnit, parseChecked, sampleJson, writeJson } from '../lib/jsonFormat';
import '../styles/tools-text.css';
import { copyText } from '../ui/copyText';
import { queryAll, queryOne } from '../ui/query';
import { runOnCtrlEnter } from '../ui/runKey';
import { showToast } from '../ui/toast';
import { clearOutput, showPlainText } from './outputBlock';
import type { ToolDescriptor, ToolPayload } from './types';

const VALIDATE_SAMPLE = '{"a":1, "b":[1,2,3], "c": null}';
const DIFF_PLACEHOLDER_A = '{"code":0,"data":{"a":1}}';
const DIFF_PLACEHOLDER_B = '{"code":0,"data":{"a":2}}';
const BADGES = { added: '新增', removed: '删除', changed: '变更' } as const;

function inputPanel(prefix: string, placeholder: string): string {
  return (
    '<div class="panel"><div class="panel-head">JSON 输入<span class="sp"></span>' +
    `<button type="button" class="btn sm ghost" id="${prefix}Ex">填入示例</button></div>` +
    `<textarea class="io" id="${prefix}In" spellcheck="false" placeholder="${placeholder}"></textarea></div>`
  );
}

const outputPanel = (title: string, id: string): string =>
  `<div class="panel"><div class="panel-head">${title}</div><pre class="code-out" id="${id}"></pre></div>`;

const MARKUP =
  '<div class="sub-tabs" id="jsonTabs">' +
  '<button type="button" class="on" data-tab="fmt">格式化</button>' +
  '<button type="button" data-tab="min">压缩</button>' +
  '<button type="button" data-tab="valid">校验</button>' +
  '<button type="button" data-tab="diff">Diff 对比</button></div>' +
  '<div id="jsonPaneFmt" data-pane="fmt">' +
  inputPanel('jfmt', '粘贴 JSON…') +
  '<div class="toolbar"><span class="toolbar-label">缩进</span>' +
  '<button type="button" class="btn sm primary" data-indent="2">2 空格</button>' +
  '<button type="button" class="btn sm" data-indent="4">4 空格</button>' +
  '<button type="button" class="btn sm" data-indent="tab">Tab</button>' +
  '<button type="button" class="btn primary" id="jfmtRun">格式化</button>' +
  '<button type="button" class="btn" id="jfmtCopy">复制结果</button>' +
  '<span class="info" id="jfmtInfo"></span></div>' +
  outputPanel('格式化输出', 'jfmtOut') +
  '<div id="jfmtAlert"></div></div>' +
  '<div id="jsonPaneMin" data-pane="min" hidden>' +
  inputPanel('jmin', '粘贴 JSON…') +
  '<div class="toolbar"><button type="button" class="btn primary" id="jminRun">压缩成一行</button>' +
  '<button type="button" class="btn" id="jminCopy">复制结果</button>' +
  '<span class="info" id="jminInfo"></span></div>' +
  outputPanel('压缩输出', 'jminOut') +
  '<div id="jminAlert"></div></div>' +
  '<div id="jsonPaneValid" data-pane="valid" hidden>' +
  inputPanel('jval', '粘贴需要校验的 JSON…') +
  '<div class="toolbar"><button type="button" class="btn primary" id="jvalRun">校验</button></div>' +
  '<div id="jvalAlert"></div></div>' +
  '<div id="jsonPaneDiff" data-pane="diff" hidden>' +
  '<div class="diff-inputs">' +
  '<div class="panel"><div class="panel-head">JSON A（旧 / 我方）</div>' +
  `<textarea class="io" id="jdA" spellcheck="false" placeholder="${escapeHtml(DIFF_PLACEHOLDER_A)}"></textarea></div>` +
  '<div class="panel"><div class="panel-head">JSON B（新 / 对方）</div>' +
  `<textarea class="io" id="jdB" spellcheck="false" placeholder="${escapeHtml(DIFF_PLACEHOLDER_B)}"></textarea></div>` +
  '</div>' +
  '<div class="toolbar"><button type="button" class="btn primary" id="jdRun">对比差异</button>' +
  '<button type="button" class="btn" id="jdCopy">复制差异清单</button>' +
  '<span class="info" id="jdInfo"></span></div>' +
  '<div class="panel"><div class="panel-head">差异清单（点击行复制路径）</div>' +
  '<div class="diff-list" id="jdOut"><div class="dg-empty">两侧 JSON 完全一致时这里会显示对号</div></div></div>' +
  '<div id="jdAlert"></div></div>';

const errorBox = (text: string): string => `<div class="alert err">${text}</div>`;

/** "JSON 无效：" with the parser's message and, when given, its place in full-width brackets. */
function invalidBox(msg: string, where: string): string {
  return errorBox(`JSON 无效：${escapeHtml(msg)}${where ? `（${where}）` : ''}`);
}

/** One pane that turns its trimmed input into a written-out text (format or minify). */
interface WritePane {
  input: HTMLTextAreaElement;
  out: HTMLElement;
  info: HTMLElement;
  alert: HTMLElement;
  last: string;
}

function writePane(root: HTMLElement, prefix: string): WritePane {
  const el = (suffix: string) => queryOne(`#${prefix}${suffix}`, root) as HTMLElement;
  return {
    input: el('In') as HTMLTextAreaElement,
    out: el('Out'),
    info: el('Info'),
    alert: el('Alert'),
    last: '',
  };
}

/**
 * Runs one format or minify: trims, checks, writes. A document too deep to indent within the
 * engine's longest string is reported instead of hanging the page.
 */
function runWrite(pane: WritePane, indent: string, withLocation: boolean, info: (text: string) => string): void {
  const text = pane.input.value.trim();
  const clear = (): void => {
    clearOutput(pane.out);
    pane.info.textContent = '';
    pane.last = '';
  };
  if (text === '') {
    clear();
    return;
  }
  const parsed = parseChecked(text);
  if (!parsed.ok) {
    clear();
    pane.alert.innerHTML = invalidBox(parsed.msg, withLocation ? parsed.where : '');
    return;
  }
  let result: string;
  try {
    result = writeJson(parsed.value, indent);
  } catch (e) {
    if (!(e instanceof RangeError)) throw e;
    clear();
    pane.alert.innerHTML = errorBox(`结果过大，无法生成：${escapeHtml(e.message)}`);
    return;
  }
  pane.alert.innerHTML = '';
  pane.last = result;
  showPlainText(pane.out, result);
  pane.info.textContent = info(text);
}

/** The run, example and copy buttons that the format and minify panes share. */
function wireWriteButtons(root: HTMLElement, prefix: string, pane: WritePane, run: () => void, nothingYet: string): void {
  (queryOne(`#${prefix}Run`, root) as HTMLElement).addEventListener('click', run);
  runOnCtrlEnter([pane.input], run);
  (queryOne(`#${prefix}Ex`, root) as HTMLElement).addEventListener('click', () => {
    pane.input.value = sampleJson;
    run();
  });
  (queryOne(`#${prefix}Copy`, root) as HTMLElement).addEventListener('click', () =>
    pane.last ? copyText(pane.last) : showToast(nothingYet),
  );
}

function mountFormat(root: HTMLElement): (text: string) => void {
  const pane = writePane(root, 'jfmt');
  let indent = '2';
  const run = (): void =>
    runWrite(pane, indentUnit(indent), true, () => `有效 JSON · ${grouped(pane.last.length)} 字符`);
  const indentButtons = queryAll<HTMLButtonElement>('[data-indent]', root);
  for (const button of indentButtons) {
    button.addEventListener('click', () => {
      indent = button.dataset.indent ?? '2';
      for (const b of indentButtons) b.classList.toggle('primary', b === button);
      run();
    });
  }
  pane.input.addEventListener('input', () => (pane.alert.innerHTML = ''));
  wireWriteButtons(root, 'jfmt', pane, run, '请先格式化');
  return (text) => {
    pane.input.value = text;
    run();
  };
}

function mountMinify(root: HTMLElement): void {
  const pane = writePane(root, 'jmin');
  const run = (): void => runWrite(pane, '', false, (text) => `${grouped(text.length)} → ${grouped(pane.last.length)} 字符`);
  wireWriteButtons(root, 'jmin', pane, run, '请先压缩');
}

function mountValidate(root: HTMLElement): void {
  const input = queryOne('#jvalIn', root) as HTMLTextAreaElement;
  const alert = queryOne('#jvalAlert', root) as HTMLElement;
  const run = (): void => {
    if (input.value.trim() === '') {
      alert.innerHTML = '';
      return;
    }
    const parsed = parseChecked(input.value); // untrimmed: places count in the text as typed
    alert.innerHTML = parsed.ok ? '<div class="alert ok">有效 JSON</div>' : invalidBox(parsed.msg, parsed.where);
  };
  (queryOne('#jvalRun', root) as HTMLElement).addEventListener('click', run);
  runOnCtrlEnter([input], run);
  (queryOne('#jvalEx', root) as HTMLElement).addEventListener('click', () => {
    input.value = VALIDATE_SAMPLE;
    run();
  });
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

/**
 * The rows of a comparison. A long list goes in groups that the engine lays out only near the
 * visible part, so tens of thousands of rows draw at once.
 */
function diffRowsMarkup(list: readonly JsonDifference[]): string {
  if (list.length <= ROW_GROUP) return list.map(diffRow).join('');
  const groups: string[] = [];
  for (let i = 0; i < list.length; i += ROW_GROUP) {
    const rows = list.slice(i, i + ROW_GROUP);
    groups.push(
      `<div class="diff-group" style="contain-intrinsic-size:auto ${rows.length * 34}px">` +
        `${rows.map((d, k) => diffRow(d, i + k)).join('')}</div>`,
    );
  }
  return groups.join('');
}

function mountDiff(root: HTMLElement): void {
  const el = (id: string) => queryOne(`#${id}`, root) as HTMLElement;
  const a = el('jdA') as HTMLTextAreaElement;
  const b = el('jdB') as HTMLTextAreaElement;
  const out = el('jdOut');
  const info = el('jdInfo');
  const alert = el('jdAlert');
  // The differences of the last successful comparison; their list text is written on copy.
  let lastList: JsonDifference[] = [];

  // Errors leave the previous comparison on display: only the alert area changes.
  const compare = (): void => {
    const textA = a.value.trim();
    const textB = b.value.trim();
    if (textA === '' || textB === '') {
      alert.innerHTML = errorBox('请输入两侧 JSON');
      return;
    }
    const left = parseChecked(textA);
    if (!left.ok) {
      alert.innerHTML = errorBox(`JSON A 无效：${escapeHtml(left.msg)}`);
      return;
    }
    const right = parseChecked(textB);
    if (!right.ok) {
      alert.innerHTML = errorBox(`JSON B 无效：${escapeHtml(right.msg)}`);
      return;
    }
    alert.innerHTML = '';
    const list: JsonDifference[] = [];
    diffJson(left.value, right.value, '$', list);
    lastList = list;
    if (list.length === 0) {
      out.innerHTML = '<div class="dg-empty same">两侧 JSON 完全一致</div>';
      info.textContent = '';
      return;
    }
    out.innerHTML = diffRowsMarkup(list);
    info.textContent = `共 ${grouped(list.length)} 处差异`;
  };

  el('jdRun').addEventListener('click', compare);
  runOnCtrlEnter([a, b], compare);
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

function mountTabs(root: HTMLElement): void {
  const tabs = queryAll<HTMLButtonElement>('#jsonTabs button', root);
  const panes = queryAll('[data-pane]', root);
  for (const tab of tabs) {
    tab.addEventListener('click', () => {
      for (const t of tabs) t.classList.toggle('on', t === tab);
      for (const pane of panes) pane.hidden = pane.dataset.pane !== tab.dataset.tab;
    });
  }
}

function mount(root: HTMLElement, payload: ToolPayload): void {
  root.innerHTML = MARKUP;
  mountTabs(root);
  const format = mountFormat(root);
  mountMinify(root);
  mountValidate(root);
  mountDiff(root);
  if (typeof payload === 'string' && payload !== '') format(payload);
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
