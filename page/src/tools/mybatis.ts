import { icons } from '../icons';
import { escapeHtml } from '../lib/escapeHtml';
import { fillInfo, sampleMyBatisLog } from '../lib/mybatis';
import { openTool } from '../frame/navigation';
import '../styles/tools-text.css';
import { copyText } from '../ui/copyText';
import { JobRunner } from '../ui/jobRunner';
import { queryOne } from '../ui/query';
import { runOnCtrlEnter } from '../ui/runKey';
import { textInputMarkup, TextInput } from '../ui/textInput';
import { showToast } from '../ui/toast';
import { clearOutput, showHighlightedSql } from './outputBlock';
import type { ToolDescriptor, ToolPayload } from './types';
import { keywords, t } from '../i18n';

const markup = (): string =>
  textInputMarkup(
    'mbIn',
    t('mybatis.inputTitle'),
    t('mybatis.inputPlaceholder'),
    `<button type="button" class="btn sm ghost" id="mbExample">${t('common.fillExample')}</button>` +
      `<button type="button" class="btn sm ghost" id="mbClear">${t('common.clear')}</button>`,
  ) +
  '<div class="toolbar">' +
  `<button type="button" class="btn primary" id="mbRun">${t('mybatis.run')}</button>` +
  `<button type="button" class="btn" id="mbFormat">${t('common.formatSql')}</button>` +
  `<button type="button" class="btn" id="mbCopy">${t('common.copySql')}</button>` +
  `<button type="button" class="btn" id="mbSnip">${t('common.saveAsSnippet')}</button>` +
  '<span class="info" id="mbInfo"></span>' +
  '</div>' +
  '<div id="mbJob"></div>' +
  `<div class="panel"><div class="panel-head">${t('mybatis.outputTitle')}</div>` +
  '<pre class="code-out" id="mbOut"></pre></div>' +
  '<div id="mbAlert"></div>';

function mount(root: HTMLElement, payload: ToolPayload): void {
  root.innerHTML = markup();
  const el = (id: string) => queryOne(`#${id}`, root) as HTMLElement;
  const input = new TextInput(root, 'mbIn');
  const out = el('mbOut');
  const info = el('mbInfo');
  const alert = el('mbAlert');
  const runner = new JobRunner(el('mbJob'), () => (info.textContent = t('common.cancelled')));
  let lastSql = '';

  const showError = (text: string): void => {
    alert.innerHTML = `<div class="alert err">${escapeHtml(text)}</div>`;
  };
  const reset = (): void => {
    clearOutput(out);
    info.textContent = '';
    lastSql = '';
  };

  const run = (): void => {
    runner.run({ kind: 'mybatis', log: input.value }, t('mybatis.filling'), (answer) => {
      if (answer.kind !== 'mybatis') {
        reset();
        if (answer.kind === 'failed') showError(answer.msg);
        return;
      }
      const result = answer.result;
      if (result.error !== undefined) {
        reset();
        showError(result.error);
        return;
      }
      alert.innerHTML = '';
      lastSql = result.sql;
      showHighlightedSql(out, result.sql);
      info.textContent = fillInfo(result);
    });
  };

  const formatOutput = (): void => {
    if (!lastSql) {
      showToast(t('mybatis.needSql'));
      return;
    }
    runner.run({ kind: 'formatSql', sql: lastSql }, t('common.formatSql'), (answer) => {
      if (answer.kind === 'sql') {
        alert.innerHTML = '';
        lastSql = answer.sql;
        showHighlightedSql(out, answer.sql);
      } else if (answer.kind === 'failed') {
        showError(answer.msg);
      }
    });
  };

  el('mbRun').addEventListener('click', run);
  runOnCtrlEnter([input.area], run);
  el('mbFormat').addEventListener('click', formatOutput);
  el('mbExample').addEventListener('click', () => {
    input.set(sampleMyBatisLog);
    run();
  });
  el('mbClear').addEventListener('click', () => {
    runner.end();
    input.clear();
    reset();
    alert.innerHTML = '';
  });
  el('mbCopy').addEventListener('click', () => (lastSql ? copyText(lastSql) : showToast(t('mybatis.needSql'))));
  el('mbSnip').addEventListener('click', () =>
    lastSql ? openTool('snippet', { sql: lastSql }) : showToast(t('mybatis.needSql')),
  );

  if (typeof payload === 'string' && payload !== '') {
    input.set(payload);
    run();
  }
}

export const tool: ToolDescriptor = {
  id: 'mybatis',
  get name() {
    return t('tool.mybatis.name');
  },
  color: '#2f6bff',
  icon: icons.database,
  get desc() {
    return t('tool.mybatis.desc');
  },
  get kw() {
    return keywords('tool.mybatis.kw');
  },
  mount,
};
