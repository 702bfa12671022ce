import { describe, expect, it } from 'vitest';
import type { ScanNode } from './diskTree';
import { readFirstLevel } from './scanAnswer';

const file = (name: string, size: number, mtime?: number): ScanNode => ({
  name,
  isFile: true,
  size,
  files: 0,
  ...(mtime === undefined ? {} : { mtime }),
  children: [],
});
const folder = (name: string, children: ScanNode[]): ScanNode => ({
  name,
  isFile: false,
  size: children.reduce((sum, c) => sum + c.size, 0),
  files: children.reduce((sum, c) => sum + (c.isFile ? 1 : c.files), 0),
  children,
});
/** What the first level of `root` must read as: its children without theirs. */
const firstLevelOf = (root: ScanNode): ScanNode => ({
  ...root,
  children: (root.children ?? []).map((c) => ({ ...c, children: [] })),
});

// Names that would trip a reader that looked for brackets or keys without minding strings.
const tricky = [
  'a]}],{"name":"x","children":[',
  '"children":[',
  'back\\slash\\',
  '\\"children\\":[]}',
  '目录 ]]}}',
  '😀\u2028\n\t',
];

describe('readFirstLevel', () => {
  it.each([
    ['an empty folder', folder('root', [])],
    ['files only', folder('root', [file('a', 1, 5), file('b', 2)])],
    ['nested folders, empty ones at every depth', folder('C:\\', [
      folder('empty', []),
      folder('deep', [folder('d1', [folder('d2', [file('f', 7, 1700000000000)]), folder('e', [])])]),
      file('last', 3),
    ])],
    ['names made of JSON syntax', folder(tricky[0], tricky.map((name, i) =>
      i % 2 ? file(name, i) : folder(name, [file(name, i), folder(name, [file(name, 1)])]),
    ))],
  ])('reads the first level of %s exactly', (_, root) => {
    const text = JSON.stringify(root);
    expect(readFirstLevel(text)).toEqual(firstLevelOf(root));
    // The whole tree is still the text's to give.
    expect(JSON.parse(text)).toEqual(root);
  });

  it('keeps sizes beyond 2^53 as JSON.parse reads them', () => {
    const text = '{"name":"r","isFile":false,"size":18446744073709551615,"files":1,"children":' +
      '[{"name":"f","isFile":true,"size":18446744073709551615,"files":0,"children":[]}]}';
    expect(readFirstLevel(text)).toEqual(firstLevelOf(JSON.parse(text) as ScanNode));
  });

  it.each([
    ['not JSON', 'scan failed'],
    ['a string', '"text"'],
    ['cut short', JSON.stringify(folder('r', [folder('a', [file('b', 1)])])).slice(0, -3)],
    ['trailing text', JSON.stringify(folder('r', [])) + ' '],
    ['pretty-printed', JSON.stringify(folder('r', [file('a', 1)]), null, 1)],
    ['a header that is not a node', '{"name":1,"isFile":false,"size":0,"files":0,"children":[]}'],
    ['an unclosed list', '{"name":"r","isFile":false,"size":0,"files":0,"children":[]'],
  ])('answers null for %s, leaving it to JSON.parse', (_, text) => {
    expect(readFirstLevel(text)).toBeNull();
  });
});
