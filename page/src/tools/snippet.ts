import { icons } from '../icons';
import type { ToolDescriptor } from './types';

// The snippet library view comes with its own work; until then the tool page shows only its header.
export const tool: ToolDescriptor = {
  id: 'snippet',
  name: 'SQL Snippet 库',
  color: '#e0447c',
  icon: icons.star,
  desc: '高频 SQL 私有收藏：秒搜 / 一键复制 / 踩坑备注，DBeaver 脚本的快速检索层',
  kw: ['snippet', '收藏', 'sql', '代码片段', '常用sql', '片段'],
  mount() {},
};
