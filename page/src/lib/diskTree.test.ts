import { describe, expect, it } from 'vitest';
import {
  barWidth,
  buildTreeFromFiles,
  countFolders,
  folderAt,
  largestFiles,
  absolutePath,
  leftOutText,
  measureOf,
  removeEntry,
  replaceFolder,
  shareOf,
  sortedChildren,
  type ScanNode,
} from './diskTree';
import { dir, file } from '../testing/scanNodes';

describe('buildTreeFromFiles', () => {
  it('sums sizes and counts up the path, in the order first met, without folder times', () => {
    const tree = buildTreeFromFiles([
      { name: 'a.txt', size: 10, lastModified: 1, webkitRelativePath: 'proj/src/a.txt' },
      { name: 'r.md', size: 5, lastModified: 2, webkitRelativePath: 'proj/r.md' },
      { name: 'b.txt', size: 20, lastModified: 3, webkitRelativePath: 'proj/src/deep/b.txt' },
      { name: 'c.txt', size: 1, lastModified: 4, webkitRelativePath: 'proj/src/c.txt' },
    ]);
    expect(tree).toMatchObject({ name: 'proj', size: 36, files: 4, isFile: false });
    expect(tree.children?.map((c) => c.name)).toEqual(['src', 'r.md']);
    const src = folderAt(tree, ['src']) as ScanNode;
    expect(src).toMatchObject({ size: 31, files: 3 });
    expect(src.mtime).toBeUndefined();
    expect(src.children?.map((c) => c.name)).toEqual(['a.txt', 'deep', 'c.txt']);
    expect(folderAt(tree, ['src', 'deep'])?.children?.[0]).toMatchObject({ name: 'b.txt', isFile: true, size: 20, mtime: 3 });
  });

  it('names the root "所选目录" when the first path has no folder part', () => {
    expect(buildTreeFromFiles([{ name: 'x', size: 1, lastModified: 0, webkitRelativePath: '' }]).name).toBe('x');
    expect(buildTreeFromFiles([{ name: 'x', size: 1, lastModified: 0, webkitRelativePath: '/x' }]).name).toBe('所选目录');
  });
});

describe('folders and rows', () => {
  const tree = dir('root', [
    file('small', 1),
    dir('sub', [file('a.bin', 800), dir('sub', [file('z', 3)])]),
    file('sub', 5000), // a file of the same name is never entered
    dir('empty', []),
  ]);

  it('follows path through folders only and reports a lost path', () => {
    expect(folderAt(tree, [])).toBe(tree);
    expect(folderAt(tree, ['sub', 'sub'])?.children?.[0]?.name).toBe('z');
    expect(folderAt(tree, ['small'])).toBeNull();
    expect(folderAt(tree, ['nope'])).toBeNull();
  });

  it('sorts by size keeping ties in stored order and counts folders below the root', () => {
    const ties = dir('t', [file('a', 2), file('b', 9), file('c', 2), dir('d', [])]);
    expect(sortedChildren(ties).map((c) => c.name)).toEqual(['b', 'a', 'c', 'd']);
    expect(countFolders(tree)).toBe(3);
    expect(countFolders(file('f', 1))).toBe(0);
  });

  it.each([
    [800, 800, '100.0'],
    [200, 800, '25.0'],
    [1, 800, '1.5'],
    [0, 800, '0.0'],
    [0, 0, '0.0'],
    [7, 0, '700.0'],
  ])('bar of %d against %d is %s%%', (size, scale, width) => {
    expect(barWidth(size, scale)).toBe(width);
  });
});

describe('largestFiles', () => {
  it('takes the ten largest with paths relative to the folder, ties in depth-first order', () => {
    const tree = dir('r', [
      ...Array.from({ length: 6 }, (_, i) => file(`f${i}`, 10 + i)),
      dir('sub', [file('a.bin', 100), file('tie1', 12), dir('x', [file('tie2', 12)])]),
      ...Array.from({ length: 3 }, (_, i) => file(`g${i}`, 1)),
    ]);
    const top = largestFiles(tree);
    expect(top).toHaveLength(10);
    expect(top.map((f) => f.path)).toEqual([
      'sub/a.bin', 'f5', 'f4', 'f3', 'f2', 'sub/tie1', 'sub/x/tie2', 'f1', 'f0', 'g0',
    ]);
    expect(largestFiles(folderAt(tree, ['sub']) as ScanNode).map((f) => f.path)).toEqual(['a.bin', 'tie1', 'x/tie2']);
  });

  it('is empty for folders holding only empty folders, and survives a very deep tree', () => {
    expect(largestFiles(dir('r', [dir('a', []), dir('b', [])]))).toEqual([]);
    let deep: ScanNode = file('leaf', 1);
    for (let i = 0; i < 50_000; i++) deep = { name: 'd', isFile: false, size: 1, files: 1, children: [deep] };
    expect(largestFiles(deep)[0]?.size).toBe(1);
    expect(countFolders(deep)).toBe(49_999);
  });

  it('gives shares of the folder total', () => {
    expect([shareOf(300, 400), shareOf(100, 400), shareOf(0, 0)]).toEqual(['75.0%', '25.0%', '0.0%']);
  });
});

describe('absolutePath', () => {
  it('joins names to the scanned folder with its own separator, once', () => {
    const cases: Array<[string, string[], string]> = [
      ['/home/u/data', ['big', 'a.bin'], '/home/u/data/big/a.bin'],
      ['/', ['etc'], '/etc'],
      ['/home/u/data', [], '/home/u/data'],
      ['C:\\Users\\u', ['Desktop', 'x.txt'], 'C:\\Users\\u\\Desktop\\x.txt'],
      ['D:\\', ['games'], 'D:\\games'],
      ['/srv/odd\\', ['name'], '/srv/odd\\/name'],
      ['/tmp', ['<b>', 'a\rb'], '/tmp/<b>/a\rb'],
    ];
    for (const [root, names, want] of cases) expect(absolutePath(root, names)).toBe(want);
  });

  it('comes with each largest file as its names below the folder shown', () => {
    const tree = dir('r', [dir('s', [dir('t', [file('deep.bin', 9)])]), file('top.bin', 3)]);
    expect(largestFiles(tree).map((f) => f.parts)).toEqual([['s', 't', 'deep.bin'], ['top.bin']]);
  });
});

describe('space on disk', () => {
  // Sizes and spaces on disk that order the entries differently: a sparse file takes little,
  // small files a whole block each.
  const withDisk = (node: ScanNode, disk: number): ScanNode => ({ ...node, disk });
  const sample = (): ScanNode =>
    withDisk(
      dir('root', [
        withDisk(file('sparse', 9000), 0),
        withDisk(dir('smalls', [withDisk(file('s1', 10), 4096), withDisk(file('s2', 20), 4096)]), 8192),
        withDisk(file('mid', 5000), 8192),
      ]),
      16384,
    );

  it.each([
    ['size', ['sparse', 'mid', 'smalls']],
    ['disk', ['smalls', 'mid', 'sparse']],
  ] as const)('sorts by %s', (measure, order) => {
    expect(sortedChildren(sample(), measure).map((c) => c.name)).toEqual(order);
  });

  it('falls back to the size where the space on disk is not known', () => {
    expect(measureOf(file('f', 7), 'disk')).toBe(7);
    expect(measureOf(withDisk(file('f', 7), 4096), 'disk')).toBe(4096);
    expect(measureOf(withDisk(file('f', 7), 4096), 'size')).toBe(7);
  });

  it('takes the space on disk off the folders above an entry moved away, and corrects it after a walk again', () => {
    const root = sample();
    expect(removeEntry(root, ['smalls', 's1'])?.disk).toBe(4096);
    expect([root.size, root.disk, folderAt(root, ['smalls'])?.disk]).toEqual([14020, 12288, 4096]);
    const fresh = withDisk(dir('smalls', [withDisk(file('s3', 30000), 32768)]), 32768);
    expect(replaceFolder(root, ['smalls'], fresh)).toBe(true);
    expect([root.size, root.disk]).toEqual([9000 + 5000 + 30000, 8192 + 32768]);
  });
});

describe('changing a scanned tree', () => {
  const sample = (): ScanNode => dir('root', [dir('a', [file('x', 100), dir('b', [file('y', 20), file('z', 3)])]), file('c', 7000)]);

  it('takes an entry out and its size and files off every folder above it', () => {
    const root = sample();
    expect(removeEntry(root, ['a', 'b', 'y'])?.size).toBe(20);
    expect([root.size, root.files]).toEqual([7103, 3]);
    const a = folderAt(root, ['a']) as ScanNode;
    expect([a.size, a.files]).toEqual([103, 2]);
    expect(removeEntry(root, ['a'])?.files).toBe(2);
    expect([root.size, root.files, root.children?.map((c) => c.name)]).toEqual([7000, 1, ['c']]);
  });

  it('changes nothing for the root, a lost path or a path through a file', () => {
    for (const names of [[], ['nothing'], ['c', 'inside'], ['a', 'q', 'x']]) {
      const root = sample();
      expect(removeEntry(root, names)).toBeNull();
      expect(root).toEqual(sample());
    }
  });

  it('puts a folder walked again in place of the old one and corrects the totals above', () => {
    const root = sample();
    const fresh = dir('b', [file('z', 3), file('new', 5000)]);
    expect(replaceFolder(root, ['a', 'b'], fresh)).toBe(true);
    expect(folderAt(root, ['a', 'b'])).toBe(fresh);
    expect([root.size, root.files]).toEqual([7000 + 100 + 5003, 4]);
    expect((folderAt(root, ['a']) as ScanNode).size).toBe(5103);
    expect(replaceFolder(root, ['c'], fresh)).toBe(false);
    expect(replaceFolder(root, ['gone'], fresh)).toBe(false);
  });

  it('says what a scan left out, and nothing when it left nothing out', () => {
    expect(leftOutText(sample())).toBe('');
    expect(leftOutText({ ...sample(), leftOut: { excludedFolders: 0, otherFileSystems: 0 } })).toBe('');
    expect(leftOutText({ ...sample(), leftOut: { excludedFolders: 2, otherFileSystems: 1 } })).toBe(
      '未扫描 2 个排除的目录、1 个其他文件系统的挂载点',
    );
  });
});
