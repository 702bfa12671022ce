import type { ScanNode } from './diskTree';
import { formatSize, grouped } from './format';

/** The question asked before an item goes to the trash: its name, size and full path. */
export function trashQuestion(node: ScanNode, path: string): string {
  const what = node.isFile ? '文件' : `目录（含 ${grouped(node.files)} 个文件）`;
  return `将${what}“${node.name}”移到回收站？\n大小：${formatSize(node.size)}\n完整路径：${path}`;
}

/** The file name the save dialog offers: the folder's name without what no file name may hold. */
export function exportFileName(folder: string, format: 'csv' | 'json'): string {
  const name = folder.replace(/[\\/:*?"<>|\u0000-\u001f]+/g, '_').replace(/^[._]+|_+$/g, '');
  return `${name || '扫描结果'}-磁盘占用.${format}`;
}
