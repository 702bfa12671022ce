import type { ScanNode } from './diskTree';
import { formatSize, grouped } from './format';
import { t } from '../i18n';

/** The question asked before an item goes to the trash: its name, size and full path. */
export function trashQuestion(node: ScanNode, path: string): string {
  const what = node.isFile ? t('disk.trashFile') : t('disk.trashFolder', { count: grouped(node.files) });
  return t('disk.trashQuestion', { what, name: node.name, size: formatSize(node.size), path });
}

/** The file name the save dialog offers: the folder's name without what no file name may hold. */
export function exportFileName(folder: string, format: 'csv' | 'json'): string {
  const name = folder.replace(/[\\/:*?"<>|\u0000-\u001f]+/g, '_').replace(/^[._]+|_+$/g, '');
  return t('disk.exportName', { name: name || t('disk.exportNameFallback'), format });
}
