import { icons } from '../icons';
import type { ToolDescriptor } from './types';

// The cheat sheet view comes with its own work; until then the tool page shows only its header.
export const tool: ToolDescriptor = {
  id: 'sqlcheat',
  name: 'SQL 速查手册',
  color: '#0da271',
  icon: icons.book,
  desc: '常用 SQL 案例速查：JOIN / 窗口函数 / JSON 函数 / 慢 SQL 调优',
  kw: ['sql', '手册', 'cheatsheet', '语法', '函数', '窗口函数', 'join', '查询', '调优', 'mysql'],
  mount() {},
};
