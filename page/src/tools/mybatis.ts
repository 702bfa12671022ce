import { icons } from '../icons';
import { escapeHtml } from '../lib/escapeHtml';
import { fillInfo, fillMyBatisSql, sampleMyBatisLog } from '../lib/mybatis';
import { openTool } from '../frame/navigation';
import '../styles/tools-text.css';
import { copyText } from '../ui/copyText';
import { queryOne } from '../ui/query';
import { runOnCtrlEnter } from '../ui/runKey';
import { showToast } from '../ui/toast';
import { clearOutput, showHighlightedSql } from './outputBlock';
import type { ToolDescriptor, ToolPayload } from './types';

const NEED_SQL = '请先生成 SQL';

const MARKUP =
  '<div class="panel">' +
  '<div class="panel-head">MyBatis 日志输入<span class="sp"></span>' +
  '<button type="button" class="btn sm ghost" id="mbExample">填入示例</button>' +
  '<button type="button" class="btn sm ghost" id="mbClear">清空</button></div>' +
  '<textarea class="io" id="mbIn" spellcheck="false" ' +
  'placeholder="粘贴包含 ==&gt;  Preparing: ... 和 ==&gt; Parameters: ... 的日志（可多行）"></textarea>' +
  '</div>' +
  '<div class="toolbar">' +
  '<button type="button" class="btn primary" id="mbRun">回填参数，生成 SQL</button>' +
  '<button type="button" class="btn" id="mbCopy">复制 SQL</button>' +
  '<button type="button" class="btn" id="mbSnip">存为 Snippet</button>' +
  '<span class="info" id="mbInfo"></span>' +
  '</div>' +
  '<div class="panel"><div class="panel-head">回填后的可执行 SQL</div>' +
  '<pre class="code-out" id="mbOut"></pre></div>' +
  '<div id="mbAlert"></div>';

function mount(root: HTMLElement, payload: ToolPayload): void {
  root.innerHTML = MARKUP;
  const el = (id: string) => queryOne(`#${id}`, root) as HTMLElement;
  const input = el('mbIn') as HTMLTextAreaElement;
  const out = el('mbOut');
  const info = el('mbInfo');
  const alert = el('mbAlert');
  let lastSql = '';

  const run = (): void => {
    const result = fillMyBatisSql(input.value);
    if (result.error !== undefined) {
      clearOutput(out);
      info.textContent = '';
      lastSql = '';
      alert.innerHTML = `<div class="alert err">${escapeHtml(result.error)}</div>`;
      return;
    }
    alert.innerHTML = '';
    lastSql = result.sql;
    showHighlightedSql(out, result.sql);
    info.textContent = fillInfo(result);
  };

  el('mbRun').addEventListener('click', run);
  runOnCtrlEnter([input], run);
  el('mbExample').addEventListener('click', () => {
    input.value = sampleMyBatisLog;
    run();
  });
  el('mbClear').addEventListener('click', () => {
    input.value = '';
    clearOutput(out);
    info.textContent = '';
    alert.innerHTML = '';
    lastSql = '';
  });
  el('mbCopy').addEventListener('click', () => (lastSql ? copyText(lastSql) : showToast(NEED_SQL)));
  el('mbSnip').addEventListener('click', () =>
    lastSql ? openTool('snippet', { sql: lastSql }) : showToast(NEED_SQL),
  );

  if (typeof payload === 'string' && payload !== '') {
    input.value = payload;
    run();
  }
}

export const tool: ToolDescriptor = {
  id: 'mybatis',
  name: 'MyBatis SQL 回填',
  color: '#2f6bff',
  icon: icons.database,
  desc: '粘贴 Preparing / Parameters 日志，一键回填参数生成可执行 SQL',
  kw: ['mybatis', 'sql', 'log', '日志', '参数'],
  mount,
};
