/** Squarified treemap layout of a scanned folder, free of any drawing. */
import { measureOf, type Measure, type ScanNode } from './diskTree';

export interface Rect {
  x: number;
  y: number;
  w: number;
  h: number;
}

/** One rectangle of the map: a child of the folder shown (depth 0) or one of its own children (depth 1). */
export interface Tile extends Rect {
  node: ScanNode;
  depth: 0 | 1;
  /** For depth 1, the index of the enclosing depth-0 tile in the list; -1 otherwise. */
  parent: number;
}

export interface TreemapOptions {
  /** A folder's tile gets its own children drawn inside once it is at least this wide and high. */
  nestMin?: number;
  /** Space kept free inside a folder's tile around its children. */
  pad?: number;
  /** Space at the top of a folder's tile for its name, when the tile is high enough for it. */
  head?: number;
  /** What a tile's area stands for: the size (the default) or the space on disk. */
  measure?: Measure;
}

/**
 * Rectangles for `sizes` that tile `bounds`, each with an area proportional to its size, laid
 * out in rows of near-square rectangles (largest first). Answers one rectangle per size, in the
 * order given; sizes of 0 or less get an empty rectangle at the corner.
 */
export function squarify(sizes: readonly number[], bounds: Rect): Rect[] {
  const out: Rect[] = sizes.map(() => ({ x: bounds.x, y: bounds.y, w: 0, h: 0 }));
  const order: number[] = [];
  let total = 0;
  for (let i = 0; i < sizes.length; i++) {
    const size = sizes[i] as number;
    if (size > 0) {
      order.push(i);
      total += size;
    }
  }
  if (total <= 0 || bounds.w <= 0 || bounds.h <= 0) return out;
  // Largest first; the sort is stable, so equal sizes keep their given order.
  order.sort((a, b) => (sizes[b] as number) - (sizes[a] as number));
  const scale = (bounds.w * bounds.h) / total;
  const area = (i: number): number => (sizes[order[i] as number] as number) * scale;

  let { x, y, w, h } = bounds;
  let i = 0;
  while (i < order.length) {
    const side = Math.min(w, h);
    // Grow the row while its worst aspect ratio improves.
    let sum = 0;
    let min = Infinity;
    let max = 0;
    let best = Infinity;
    let j = i;
    while (j < order.length) {
      const a = area(j);
      const nextSum = sum + a;
      const nextMin = Math.min(min, a);
      const nextMax = Math.max(max, a);
      const worst = Math.max((side * side * nextMax) / (nextSum * nextSum), (nextSum * nextSum) / (side * side * nextMin));
      if (j > i && worst > best) break;
      best = worst;
      sum = nextSum;
      min = nextMin;
      max = nextMax;
      j++;
    }
    const last = j === order.length;
    if (w >= h) {
      // A column along the left edge; the last row takes all that is left, so rounding never leaves a seam.
      const thickness = last ? w : Math.min(w, sum / h);
      let at = y;
      for (let k = i; k < j; k++) {
        const extent = k === j - 1 ? y + h - at : area(k) / thickness;
        out[order[k] as number] = { x, y: at, w: thickness, h: Math.max(0, extent) };
        at += extent;
      }
      x += thickness;
      w -= thickness;
    } else {
      const thickness = last ? h : Math.min(h, sum / w);
      let at = x;
      for (let k = i; k < j; k++) {
        const extent = k === j - 1 ? x + w - at : area(k) / thickness;
        out[order[k] as number] = { x: at, y, w: Math.max(0, extent), h: thickness };
        at += extent;
      }
      y += thickness;
      h -= thickness;
    }
    i = j;
  }
  return out;
}

/**
 * The map of `dir` inside `bounds`: a tile per child with bytes, sized by its bytes (the files'
 * size, or their space on disk as `options.measure` says), and inside each
 * folder's tile that is large enough, a tile per child of that folder. A folder's tile comes
 * before its own children in the list, so drawing in list order paints parents first. Children
 * without bytes get no tile.
 */
export function layoutTreemap(dir: ScanNode, bounds: Rect, options: TreemapOptions = {}): Tile[] {
  const nestMin = options.nestMin ?? 28;
  const pad = options.pad ?? 2;
  const head = options.head ?? 16;
  const measure = options.measure ?? 'size';
  const children = (dir.children ?? []).filter((c) => measureOf(c, measure) > 0);
  const rects = squarify(
    children.map((c) => measureOf(c, measure)),
    bounds,
  );
  const tiles: Tile[] = [];
  children.forEach((node, i) => {
    const rect = rects[i] as Rect;
    const index = tiles.length;
    tiles.push({ ...rect, node, depth: 0, parent: -1 });
    if (node.isFile || !node.children?.length || rect.w < nestMin || rect.h < nestMin) return;
    const top = rect.h >= nestMin + head ? head : pad;
    const inner = { x: rect.x + pad, y: rect.y + top, w: rect.w - 2 * pad, h: rect.h - top - pad };
    if (inner.w <= 0 || inner.h <= 0) return;
    const nested = node.children.filter((c) => measureOf(c, measure) > 0);
    const nestedRects = squarify(
      nested.map((c) => measureOf(c, measure)),
      inner,
    );
    nested.forEach((child, k) => tiles.push({ ...(nestedRects[k] as Rect), node: child, depth: 1, parent: index }));
  });
  return tiles;
}

/** A tile whose name is drawn: in its folder's name strip, or at the top left of the tile. */
export interface NamedTile {
  tile: Tile;
  inStrip: boolean;
}

/**
 * The tiles whose names are drawn, in list order: each at least `minWidth` by `minHeight`,
 * except a folder whose children fill its tile with no name strip above them, where their
 * names would be written over its own (the hover line still names it). A folder with a strip
 * (as layoutTreemap leaves one) is named in it.
 */
export function namedTiles(tiles: readonly Tile[], minWidth: number, minHeight: number, options: TreemapOptions = {}): NamedTile[] {
  const nestMin = options.nestMin ?? 28;
  const head = options.head ?? 16;
  const holding = new Set<number>();
  for (const tile of tiles) if (tile.depth === 1) holding.add(tile.parent);
  const named: NamedTile[] = [];
  tiles.forEach((tile, i) => {
    if (tile.w < minWidth || tile.h < minHeight) return;
    const inStrip = holding.has(i) && tile.h >= nestMin + head;
    if (holding.has(i) && !inStrip) return;
    named.push({ tile, inStrip });
  });
  return named;
}

/** The innermost tile under a point, or null. */
export function tileAt(tiles: readonly Tile[], x: number, y: number): Tile | null {
  let found: Tile | null = null;
  for (const tile of tiles) {
    if (x >= tile.x && x < tile.x + tile.w && y >= tile.y && y < tile.y + tile.h) {
      if (tile.depth === 0) found = tile;
      else if (found && tiles[tile.parent] === found) return tile;
    }
  }
  return found;
}

/** The extension of a file name in lower case, without its dot; '' when it has none. */
export function extensionOf(name: string): string {
  const dot = name.lastIndexOf('.');
  return dot > 0 && dot < name.length - 1 ? name.slice(dot + 1).toLowerCase() : '';
}

/** The kinds of file the map tells apart by colour. */
export type FileKind = 'image' | 'video' | 'audio' | 'archive' | 'code' | 'document' | 'binary';

export const FILE_KINDS: readonly FileKind[] = ['image', 'video', 'audio', 'archive', 'code', 'document', 'binary'];

const KIND_EXTENSIONS: ReadonlyArray<readonly [FileKind, readonly string[]]> = [
  ['image', ['png', 'jpg', 'jpeg', 'gif', 'webp', 'bmp', 'svg', 'ico', 'tif', 'tiff', 'heic', 'psd', 'raw']],
  ['video', ['mp4', 'mkv', 'avi', 'mov', 'wmv', 'flv', 'webm', 'm4v', 'mpg', 'mpeg']],
  ['audio', ['mp3', 'wav', 'flac', 'aac', 'ogg', 'm4a', 'wma', 'opus']],
  ['archive', ['zip', 'rar', '7z', 'tar', 'gz', 'tgz', 'bz2', 'xz', 'zst', 'iso', 'dmg', 'jar', 'war', 'deb', 'rpm']],
  [
    'code',
    ['js', 'ts', 'tsx', 'jsx', 'java', 'kt', 'py', 'go', 'rs', 'c', 'h', 'cpp', 'hpp', 'cs', 'rb', 'php', 'sql', 'sh', 'css', 'html', 'json', 'xml', 'yml', 'yaml', 'toml'],
  ],
  ['document', ['pdf', 'doc', 'docx', 'xls', 'xlsx', 'ppt', 'pptx', 'txt', 'md', 'csv', 'rtf', 'odt']],
  ['binary', ['exe', 'dll', 'so', 'bin', 'o', 'a', 'lib', 'class', 'pyc', 'db', 'sqlite', 'log', 'dat', 'tmp']],
];
const KIND_BY_EXTENSION = new Map<string, FileKind>(KIND_EXTENSIONS.flatMap(([kind, exts]) => exts.map((e) => [e, kind] as const)));

/** The tiles' colours, as the style sheet gives them for the theme shown. */
export interface MapColours {
  folder: string;
  /** Files without an extension, and the ground where tiles too small to paint lie. */
  plainFile: string;
  kinds: Readonly<Record<FileKind, string>>;
  /** Saturation and lightness (percent) of the colour made from an extension of no known kind. */
  other: Tone;
}

export interface Tone {
  s: number;
  l: number;
}

/** The saturation and lightness, in whole percent, of a colour written as `rgb(r, g, b)`; null for anything else. */
export function toneOf(rgb: string): Tone | null {
  const parts = /^rgba?\((\d+(?:\.\d+)?),\s*(\d+(?:\.\d+)?),\s*(\d+(?:\.\d+)?)/.exec(rgb.trim());
  if (!parts) return null;
  const [r, g, b] = parts.slice(1, 4).map((v) => Number(v) / 255) as [number, number, number];
  const max = Math.max(r, g, b);
  const min = Math.min(r, g, b);
  const l = (max + min) / 2;
  const s = max === min ? 0 : (max - min) / (1 - Math.abs(2 * l - 1));
  return { s: Math.round(s * 100), l: Math.round(l * 100) };
}

/**
 * A tile's fill: folders one colour; files by their kind (pictures, video, sound, archives, code,
 * documents, binaries), and any other extension a hue of its own derived from it.
 */
export function colourOf(node: ScanNode, colours: MapColours): string {
  if (!node.isFile) return colours.folder;
  const ext = extensionOf(node.name);
  if (ext === '') return colours.plainFile;
  const known = KIND_BY_EXTENSION.get(ext);
  if (known) return colours.kinds[known];
  let made = OTHER_COLOURS.get(colours);
  if (!made) {
    made = new Map<string, string>();
    OTHER_COLOURS.set(colours, made);
  }
  let colour = made.get(ext);
  if (colour === undefined) {
    let hash = 0;
    for (let i = 0; i < ext.length; i++) hash = (hash * 31 + ext.charCodeAt(i)) >>> 0;
    colour = `hsl(${hash % 360} ${colours.other.s}% ${colours.other.l}%)`;
    if (made.size < 4096) made.set(ext, colour);
  }
  return colour;
}

/** Colours made for extensions of no known kind, per set of colours, so that a redraw does not make them again. */
const OTHER_COLOURS = new WeakMap<MapColours, Map<string, string>>();
