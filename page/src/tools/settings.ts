import { icons } from '../icons';
import type { ToolDescriptor } from './types';

// The settings view comes with its own work; until then the tool page shows only its header.
export const tool: ToolDescriptor = {
  id: 'settings',
  name: '应用设置',
  color: '#5c6579',
  icon: icons.gear,
  desc: '全局快捷键、数据存储位置',
  kw: ['设置', 'settings', '快捷键', 'hotkey', '存储', '配置'],
  hidden: true,
  mount() {},
};
