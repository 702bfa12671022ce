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

const NEED_SQL = '请先生成 SQL';

const MARKUP =
  textInputMarkup(
    'mbIn',
    'MyBatis 日志输入',
    '粘贴包含 ==>  Preparing: ... 和 ==> Parameters: ... 的日志（可多行、多条语句），或拖入日志文件',
    '<button type="button" class="btn sm ghost" id="mbExample">填入示例</button>' +
      '<button type="button" class="btn sm ghost" id="mbClear">清空</button>',
  ) +
  '<div class="toolbar">' +
  '<button type="button" class="btn primary" id="mbRun">回填参数，生成 SQL</button>' +
  '<button type="button" class="btn" id="mbFormat">格式化 SQL</button>' +
  '<button type="button" class="btn" id="mbCopy">复制 SQL</button>' +
  '<button type="button" class="btn" id="mbSnip">存为 Snippet</button>' +
  '<span class="info" id="mbInfo"></span>' +
  '</div>' +
  '<div id="mbJob"></div>' +
  '<div class="panel"><div class="panel-head">回填后的可执行 SQL</div>' +
  '<pre class="code-out" id="mbOut"></pre></div>' +
  '<div id="mbAlert"></div>';

function mount(root: HTMLElement, payload: ToolPayload): void {
  root.innerHTML = MARKUP;
  const el = (id: string) => queryOne(`#${id}`, root) as HTMLElement;
  const input = new TextInput(root, 'mbIn');
  const out = el('mbOut');
  const info = el('mbInfo');
  const alert = el('mbAlert');
  const runner = new JobRunner(el('mbJob'), () => (info.textContent = '已取消'));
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
    runner.run({ kind: 'mybatis', log: input.value }, '回填', (answer) => {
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
      showToast(NEED_SQL);
      return;
    }
    runner.run({ kind: 'formatSql', sql: lastSql }, '格式化 SQL', (answer) => {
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
  el('mbCopy').addEventListener('click', () => (lastSql ? copyText(lastSql) : showToast(NEED_SQL)));
  el('mbSnip').addEventListener('click', () =>
    lastSql ? openTool('snippet', { sql: lastSql }) : showToast(NEED_SQL),
  );

  if (typeof payload === 'string' && payload !== '') {
    input.set(payload);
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
