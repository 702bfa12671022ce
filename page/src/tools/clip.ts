import { icons } from '../icons';
import type { ToolDescriptor } from './types';

// The clipboard history view comes with its own work; until then the tool page shows only its header.
export const tool: ToolDescriptor = {
  id: 'clip',
  name: '剪贴板历史',
  color: '#7c5cf0',
  icon: icons.clipboard,
  desc: '自动记录每次复制的内容，类型过滤 / 置顶 / 一键取回',
  kw: ['剪贴板', 'clipboard', '粘贴', '历史', '复制', 'paste', '记录'],
  mount() {},
};
