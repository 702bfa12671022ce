import { describe, expect, it } from 'vitest';
import type { ScanNode } from './diskTree';
import { colourOf, extensionOf, FILE_KINDS, layoutTreemap, namedTiles, squarify, tileAt, toneOf, type MapColours, type Rect, type Tile } from './treemap';

const file = (name: string, size: number): ScanNode => ({ name, isFile: true, size, files: 0, children: [] });
const dir = (name: string, children: ScanNode[]): ScanNode => ({
  name,
  isFile: false,
  size: children.reduce((s, c) => s + c.size, 0),
  files: children.reduce((s, c) => s + (c.isFile ? 1 : c.files), 0),
  children,
});

const area = (r: Rect): number => r.w * r.h;
const overlap = (a: Rect, b: Rect): number =>
  Math.max(0, Math.min(a.x + a.w, b.x + b.w) - Math.max(a.x, b.x)) * Math.max(0, Math.min(a.y + a.h, b.y + b.h) - Math.max(a.y, b.y));

function expectTiling(rects: readonly Rect[], sizes: readonly number[], bounds: Rect): void {
  const total = sizes.reduce((s, v) => s + v, 0);
  rects.forEach((r, i) => {
    const want = ((sizes[i] as number) / total) * area(bounds);
    expect(Math.abs(area(r) - want), `area of #${i}: ${area(r)} for ${want}`).toBeLessThanOrEqual(1);
    expect(r.x).toBeGreaterThanOrEqual(bounds.x - 1e-9);
    expect(r.y).toBeGreaterThanOrEqual(bounds.y - 1e-9);
    expect(r.x + r.w).toBeLessThanOrEqual(bounds.x + bounds.w + 1e-9);
    expect(r.y + r.h).toBeLessThanOrEqual(bounds.y + bounds.h + 1e-9);
    for (let j = 0; j < i; j++) expect(overlap(r, rects[j] as Rect), `#${i} and #${j} overlap`).toBeLessThan(1e-6);
  });
}

describe('squarify', () => {
  const cases: Array<{ what: string; sizes: number[]; bounds: Rect }> = [
    { what: 'a few unequal sizes in a wide box', sizes: [600, 300, 60, 40], bounds: { x: 0, y: 0, w: 100, h: 60 } },
    { what: 'the same in a tall box, offset', sizes: [40, 600, 60, 300], bounds: { x: 7, y: 11, w: 60, h: 100 } },
    { what: 'one size', sizes: [5], bounds: { x: 3, y: 4, w: 50, h: 20 } },
    { what: 'a long heavy tail', sizes: Array.from({ length: 200 }, (_, i) => Math.round(1e6 / (i + 1) ** 1.5)), bounds: { x: 0, y: 0, w: 640, h: 480 } },
    { what: 'equal sizes', sizes: Array.from({ length: 7 }, () => 9), bounds: { x: 0, y: 0, w: 70, h: 30 } },
  ];
  for (const c of cases) {
    it(`tiles the box with areas in proportion and no overlap: ${c.what}`, () => {
      const rects = squarify(c.sizes, c.bounds);
      expect(rects).toHaveLength(c.sizes.length);
      expectTiling(rects, c.sizes, c.bounds);
      const covered = rects.reduce((s, r) => s + area(r), 0);
      expect(Math.abs(covered - area(c.bounds))).toBeLessThan(1e-6);
    });
  }

  it('makes near squares where the sizes allow it, not slices', () => {
    const rects = squarify(
      Array.from({ length: 16 }, () => 1),
      { x: 0, y: 0, w: 400, h: 400 },
    );
    for (const r of rects) expect(Math.max(r.w / r.h, r.h / r.w)).toBeLessThan(1.5);
  });

  it('gives sizes of nothing an empty rectangle, and nothing at all for an empty box', () => {
    const rects = squarify([0, 10, 0], { x: 2, y: 3, w: 10, h: 10 });
    expect(rects[0]).toEqual({ x: 2, y: 3, w: 0, h: 0 });
    expect(area(rects[1] as Rect)).toBeCloseTo(100);
    expect(squarify([5, 5], { x: 0, y: 0, w: 0, h: 10 }).every((r) => area(r) === 0)).toBe(true);
    expect(squarify([], { x: 0, y: 0, w: 10, h: 10 })).toEqual([]);
  });
});

describe('layoutTreemap', () => {
  // src holds 600 bytes in three files; docs 300 in two; then two loose files and an empty folder.
  const TREE = dir('root', [
    file('small.txt', 40),
    dir('src', [file('a.ts', 400), file('b.ts', 150), file('c.ts', 50)]),
    dir('docs', [file('x.md', 200), file('y.md', 100)]),
    file('pic.png', 60),
    dir('empty', []),
    file('zero', 0),
  ]);
  const BOUNDS = { x: 0, y: 0, w: 300, h: 200 };

  it('gives each child with bytes a tile in proportion, and nests the children of big folders', () => {
    const tiles = layoutTreemap(TREE, BOUNDS, { nestMin: 28, pad: 2, head: 16 });
    const top = tiles.filter((t) => t.depth === 0);
    expect(top.map((t) => t.node.name)).toEqual(['small.txt', 'src', 'docs', 'pic.png']);
    expectTiling(top, top.map((t) => t.node.size), BOUNDS);

    for (const name of ['src', 'docs']) {
      const index = tiles.findIndex((t) => t.node.name === name);
      const parent = tiles[index] as Tile;
      const inner = tiles.filter((t) => t.parent === index);
      expect(inner.map((t) => t.depth)).toEqual(inner.map(() => 1));
      expect(inner.map((t) => t.node.name).sort()).toEqual((parent.node.children ?? []).map((c) => c.name).sort());
      // Inside the parent below its name strip, in proportion to the space left there.
      const room = { x: parent.x + 2, y: parent.y + 16, w: parent.w - 4, h: parent.h - 18 };
      expectTiling(inner, inner.map((t) => t.node.size), room);
      // Drawn after their parent.
      expect(Math.min(...inner.map((t) => tiles.indexOf(t)))).toBeGreaterThan(index);
    }
  });

  it('sizes the tiles by the space on disk when asked, leaving out what takes none', () => {
    const onDisk = { ...TREE, children: TREE.children?.map((c) => ({ ...c, disk: c.name === 'pic.png' ? 0 : c.size * 2 })) };
    const tiles = layoutTreemap(onDisk, BOUNDS, { measure: 'disk' });
    const top = tiles.filter((t) => t.depth === 0);
    expect(top.map((t) => t.node.name)).toEqual(['small.txt', 'src', 'docs']);
    expectTiling(top, top.map((t) => t.node.disk ?? 0), BOUNDS);
  });

  it('keeps small folders whole and draws nothing for an empty folder', () => {
    const tiles = layoutTreemap(TREE, { x: 0, y: 0, w: 40, h: 30 }, { nestMin: 28 });
    expect(tiles.every((t) => t.depth === 0)).toBe(true);
    expect(layoutTreemap(dir('none', [dir('e', []), file('z', 0)]), BOUNDS)).toEqual([]);
  });

  it('finds the innermost tile under a point, and none outside', () => {
    const tiles = layoutTreemap(TREE, BOUNDS);
    const a = tiles.find((t) => t.node.name === 'a.ts') as Tile;
    expect(tileAt(tiles, a.x + a.w / 2, a.y + a.h / 2)?.node.name).toBe('a.ts');
    const src = tiles.find((t) => t.node.name === 'src') as Tile;
    expect(tileAt(tiles, src.x + src.w / 2, src.y + 3)?.node.name).toBe('src');
    expect(tileAt(tiles, -1, 5)).toBeNull();
    expect(tileAt(tiles, 300, 5)).toBeNull();
  });
});

describe('namedTiles', () => {
  const at = (node: ScanNode, rect: Rect, depth: 0 | 1 = 0, parent = -1): Tile => ({ ...rect, node, depth, parent });
  const application = file('application.cpp', 9);
  const main = file('main.cpp', 1);
  const aTs = file('a.ts', 5);
  const app = dir('app', [application, main]);
  const src = dir('src', [aTs]);

  it('names a folder in its strip, but not one whose children fill it without a strip', () => {
    const tiles = [
      at(src, { x: 0, y: 0, w: 100, h: 60 }),
      at(aTs, { x: 2, y: 16, w: 96, h: 42 }, 1, 0),
      // 40 high: room for its children (28) but not for a strip above them (28 + 16).
      at(app, { x: 100, y: 0, w: 100, h: 40 }),
      at(application, { x: 102, y: 2, w: 80, h: 36 }, 1, 2),
      at(main, { x: 182, y: 2, w: 16, h: 36 }, 1, 2),
      at(dir('lib', [file('x', 1)]), { x: 200, y: 0, w: 50, h: 20 }),
      at(file('tiny.txt', 1), { x: 250, y: 0, w: 35, h: 40 }),
    ];
    const named = namedTiles(tiles, 36, 14, { nestMin: 28, head: 16 });
    expect(named.map(({ tile, inStrip }) => [tile.node.name, inStrip])).toEqual([
      ['src', true],
      ['a.ts', false],
      ['application.cpp', false],
      ['lib', false],
    ]);
  });
});

describe('colourOf', () => {
  const colours: MapColours = {
    folder: 'folder',
    plainFile: 'plain',
    kinds: Object.fromEntries(FILE_KINDS.map((kind) => [kind, `kind ${kind}`])) as MapColours['kinds'],
    other: { s: 42, l: 64 },
  };
  const colour = (node: ScanNode, from = colours): string => colourOf(node, from);

  it('colours folders alike, files by their kind, and other extensions steadily', () => {
    expect(colour(dir('d', []))).toBe('folder');
    expect(colour(file('plain', 1))).toBe('plain');
    expect(colour(file('a.PNG', 1))).toBe('kind image');
    expect(colour(file('b.jpg', 1))).toBe('kind image');
    expect(colour(file('a.zip', 1))).toBe('kind archive');
    expect(colour(file('one.weird', 1))).toBe(colour(file('two.WEIRD', 1)));
    expect(colour(file('one.weird', 1))).not.toBe(colour(file('one.other', 1)));
    expect(colour(file('one.weird', 1))).toMatch(/^hsl\(\d+ 42% 64%\)$/);
  });

  it("makes another kind's colour in the tone of the colours given, for each set anew", () => {
    const dark: MapColours = { ...colours, other: { s: 36, l: 36 } };
    const light = colour(file('x.weird', 1));
    const darkOne = colour(file('x.weird', 1), dark);
    expect(darkOne).toBe(light.replace('42% 64%', '36% 36%'));
    expect(colour(file('x.weird', 1))).toBe(light);
  });

  it('reads the tone of a resolved colour in whole percent', () => {
    // hsl(0 42% 64%) and hsl(210 36% 36%) as an engine resolves them, and what is not rgb().
    expect(toneOf('rgb(202, 125, 125)')).toEqual({ s: 42, l: 64 });
    expect(toneOf('rgb(59, 92, 125)')).toEqual({ s: 36, l: 36 });
    expect(toneOf('rgba(255, 255, 255, 0.5)')).toEqual({ s: 0, l: 100 });
    expect(toneOf('light-dark(red, blue)')).toBeNull();
  });

  it('takes the extension after the last dot, not a leading or trailing one', () => {
    expect([extensionOf('a.tar.GZ'), extensionOf('.bashrc'), extensionOf('end.'), extensionOf('plain')]).toEqual(['gz', '', '', '']);
  });
});
