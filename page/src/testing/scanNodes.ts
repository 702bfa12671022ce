/** Builders of scan trees for the disk view's tests: a folder's totals are summed from its entries. */
import type { ScanNode } from '../lib/diskTree';

export const file = (name: string, size = 1, mtime?: number): ScanNode => ({ name, isFile: true, size, files: 0, mtime });

export const dir = (name: string, children: ScanNode[]): ScanNode => ({
  name,
  isFile: false,
  size: children.reduce((s, c) => s + c.size, 0),
  files: children.reduce((s, c) => s + (c.isFile ? 1 : c.files), 0),
  children,
});
