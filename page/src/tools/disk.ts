import { icons } from '../icons';
import type { ToolDescriptor } from './types';

// The disk analysis view comes with its own work; until then the tool page shows only its header.
export const tool: ToolDescriptor = {
  id: 'disk',
  name: '磁盘空间分析',
  color: '#0d9d94',
  icon: icons.disk,
  desc: '扫描目录树揪出占空间大户，可视化占比 + Top 大文件',
  kw: ['磁盘', '空间', 'du', 'disk', '占用', '清理', 'size', '目录'],
  mount() {},
};
