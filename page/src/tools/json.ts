import { icons } from '../icons';
import type { ToolDescriptor } from './types';

// The JSON toolbox view comes with its own work; until then the tool page shows only its header.
export const tool: ToolDescriptor = {
  id: 'json',
  name: 'JSON 工具箱',
  color: '#c98a00',
  icon: icons.text('{ }'),
  desc: '格式化 / 压缩 / 校验 / 双栏 Diff 对比',
  kw: ['json', 'format', 'diff', '格式化', '压缩', '校验'],
  mount() {},
};
