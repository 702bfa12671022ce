import { describe, expect, it } from 'vitest';
import { exportFileName, trashQuestion } from './diskActions';

describe('trashQuestion', () => {
  it('names a file, its size and its full path', () => {
    expect(trashQuestion({ name: 'a.iso', isFile: true, size: 3 * 1024 * 1024, files: 0 }, '/home/u/a.iso')).toBe(
      '将文件“a.iso”移到回收站？\n大小：3.0 MiB\n完整路径：/home/u/a.iso',
    );
  });

  it('says how many files a folder holds', () => {
    expect(trashQuestion({ name: 'node_modules', isFile: false, size: 2048, files: 12345 }, 'C:\\p\\node_modules')).toBe(
      '将目录（含 12,345 个文件）“node_modules”移到回收站？\n大小：2.0 KiB\n完整路径：C:\\p\\node_modules',
    );
  });
});

describe('exportFileName', () => {
  it.each([
    ['project', 'csv', 'project-磁盘占用.csv'],
    ['/', 'json', '扫描结果-磁盘占用.json'],
    ['C:\\', 'csv', 'C-磁盘占用.csv'],
    ['a:b*c?', 'json', 'a_b_c-磁盘占用.json'],
    ['..', 'csv', '扫描结果-磁盘占用.csv'],
    ['.config', 'csv', 'config-磁盘占用.csv'],
  ] as const)('%s as %s -> %s', (folder, format, name) => {
    expect(exportFileName(folder, format)).toBe(name);
  });
});
