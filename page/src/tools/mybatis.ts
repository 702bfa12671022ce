import { icons } from '../icons';
import type { ToolDescriptor } from './types';

// The log fill-in view comes with its own work; until then the tool page shows only its header.
export const tool: ToolDescriptor = {
  id: 'mybatis',
  name: 'MyBatis SQL 回填',
  color: '#2f6bff',
  icon: icons.database,
  desc: '粘贴 Preparing / Parameters 日志，一键回填参数生成可执行 SQL',
  kw: ['mybatis', 'sql', 'log', '日志', '参数'],
  mount() {},
};
