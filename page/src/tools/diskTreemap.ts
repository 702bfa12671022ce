import { t } from '../i18n';
import type { ScanNode } from '../lib/diskTree';
import { measureOf, shareOf, type Measure } from '../lib/diskTree';
import { formatSize } from '../lib/format';
import { colourOf, FILE_KINDS, layoutTreemap, namedTiles, tileAt, toneOf, type FileKind, type MapColours, type Tile } from '../lib/treemap';
import { onThemeChange } from '../ui/theme';

/** Where a click on the map leads: into a folder (names below the folder shown), or onto a file. */
export type MapClick = { kind: 'enter'; names: string[] } | { kind: 'file'; node: ScanNode };

const DRAW_MEASURE = 'kitbench:disk-map';
const LABEL_FONT = '11px system-ui, sans-serif';
const HEAD_FONT = '600 11px system-ui, sans-serif';
const NEST_MIN = 28;
const HEAD = 16;
const PAD = 2;

/** `text` cut to fit `width` pixels with an ellipsis, or '' when not even one letter fits. */
function fitted(ctx: CanvasRenderingContext2D, text: string, width: number): string {
  if (ctx.measureText(text).width <= width) return text;
  let keep = Math.floor((text.length * width) / Math.max(ctx.measureText(text).width, 1));
  while (keep > 0 && ctx.measureText(`${text.slice(0, keep)}…`).width > width) keep--;
  return keep > 0 ? `${text.slice(0, keep)}…` : '';
}

interface DrawColours extends MapColours {
  /** Behind the children of a folder drawn inside its tile. */
  nest: string;
  folderLabel: string;
  fileLabel: string;
}

/** The map's colours as the style sheet resolves them for the theme shown, read through the canvas's own colour. */
function readColours(canvas: HTMLCanvasElement): DrawColours {
  const kept = canvas.style.color;
  const resolve = (name: string): string => {
    canvas.style.color = `var(--map-${name})`;
    return getComputedStyle(canvas).color;
  };
  const kinds = Object.fromEntries(FILE_KINDS.map((kind) => [kind, resolve(kind)])) as Record<FileKind, string>;
  const colours: DrawColours = {
    folder: resolve('folder'),
    plainFile: resolve('plain'),
    kinds,
    other: toneOf(resolve('other')) ?? { s: 0, l: 60 },
    nest: resolve('nest'),
    folderLabel: resolve('folder-label'),
    fileLabel: resolve('file-label'),
  };
  canvas.style.color = kept;
  return colours;
}

/**
 * The canvas map of the folder shown beside the list. Names are painted as canvas text, never
 * as markup; the hover line is set as plain text.
 */
export interface Pointer {
  clientX: number;
  clientY: number;
}

export class DiskTreemap {
  private dir: ScanNode | null = null;
  private tiles: Tile[] = [];
  private pending = 0;
  /** Where the pointer rests over the map, so the tip can follow a redraw beneath it. */
  private pointer: Pointer | null = null;
  /** Read again once the theme shown changes. */
  private colours: DrawColours | null = null;

  constructor(
    private readonly canvas: HTMLCanvasElement,
    private readonly tip: HTMLElement,
    onClick: (click: MapClick) => void,
    /** The context action on a tile: its names below the folder shown, and where it was asked. */
    onContext?: (names: string[], at: Pointer) => void,
  ) {
    canvas.addEventListener('mousemove', (event) => {
      this.pointer = { clientX: event.clientX, clientY: event.clientY };
      this.hover();
    });
    canvas.addEventListener('mouseleave', () => {
      this.pointer = null;
      this.tip.hidden = true;
    });
    canvas.addEventListener('click', (event) => {
      const target = this.tileUnder(event);
      if (!target) return;
      const { tile, parent } = target;
      if (!parent) {
        onClick(tile.node.isFile ? { kind: 'file', node: tile.node } : { kind: 'enter', names: [tile.node.name] });
        return;
      }
      // Inside a folder's tile: into that folder, and on into the inner one when it is a folder.
      onClick({ kind: 'enter', names: tile.node.isFile ? [parent.node.name] : [parent.node.name, tile.node.name] });
    });
    canvas.addEventListener('contextmenu', (event) => {
      const target = onContext && this.tileUnder(event);
      if (!target) return;
      event.preventDefault();
      const { tile, parent } = target;
      onContext(parent ? [parent.node.name, tile.node.name] : [tile.node.name], { clientX: event.clientX, clientY: event.clientY });
    });
    onThemeChange(() => {
      this.colours = null;
      this.schedule();
    });
    if (typeof ResizeObserver !== 'undefined') {
      let width = 0;
      new ResizeObserver(() => {
        if (canvas.clientWidth === width) return;
        width = canvas.clientWidth;
        this.schedule();
      }).observe(canvas);
    }
  }

  /** What the tiles' areas stand for. */
  private measure: Measure = 'size';

  /** Shows `dir` at the next frame, its tiles sized by `measure`; several calls before it draw once. */
  show(dir: ScanNode, measure: Measure = 'size'): void {
    this.dir = dir;
    this.measure = measure;
    this.tip.hidden = true;
    this.schedule();
  }

  private schedule(): void {
    if (this.pending) return;
    this.pending = requestAnimationFrame(() => {
      this.pending = 0;
      this.draw();
    });
  }

  /** Lays out and paints the folder now; answers the number of tiles. */
  draw(): number {
    const start = performance.now();
    const canvas = this.canvas;
    const width = canvas.clientWidth;
    const height = canvas.clientHeight;
    const ratio = window.devicePixelRatio || 1;
    if (canvas.width !== Math.round(width * ratio) || canvas.height !== Math.round(height * ratio)) {
      canvas.width = Math.round(width * ratio);
      canvas.height = Math.round(height * ratio);
    }
    const ctx = canvas.getContext('2d');
    if (!ctx) return 0;
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    ctx.clearRect(0, 0, width, height);
    const dir = this.dir;
    const layout = { nestMin: NEST_MIN, pad: PAD, head: HEAD, measure: this.measure };
    this.tiles = dir && width > 0 && height > 0 ? layoutTreemap(dir, { x: 0, y: 0, w: width, h: height }, layout) : [];
    const tiles = this.tiles;
    const colours = (this.colours ??= readColours(canvas));
    // Fills first, each a pixel short of its neighbours so that edges show, then the names. The
    // many tiles below half a pixel are not painted one by one: the ground shows where they lie.
    if (tiles.length > 0) {
      ctx.fillStyle = colours.plainFile;
      ctx.fillRect(0, 0, width, height);
    }
    // Painted a colour at a time (setting a colour costs more than a rectangle): the top level,
    // then the name strips of folders with their children inside, then those children.
    const groups = [new Map<string, Tile[]>(), new Map<string, Tile[]>()];
    const strips: Tile[] = [];
    for (const tile of tiles) {
      if (tile.w * tile.h < 0.5) continue;
      const nests = tile.depth === 0 && !tile.node.isFile && tile.w >= NEST_MIN && tile.h >= NEST_MIN && !!tile.node.children?.length;
      if (nests && tile.h >= NEST_MIN + HEAD) strips.push(tile);
      const colour = nests ? colours.nest : colourOf(tile.node, colours);
      const group = groups[tile.depth] as Map<string, Tile[]>;
      const same = group.get(colour);
      if (same) same.push(tile);
      else group.set(colour, [tile]);
    }
    const paint = (colour: string, list: readonly Tile[]): void => {
      ctx.fillStyle = colour;
      for (const tile of list) {
        const gap = tile.w > 3 && tile.h > 3 ? 1 : 0;
        ctx.fillRect(tile.x, tile.y, Math.max(tile.w - gap, 0.5), Math.max(tile.h - gap, 0.5));
      }
    };
    (groups[0] as Map<string, Tile[]>).forEach((list, colour) => paint(colour, list));
    ctx.fillStyle = colours.folder;
    for (const tile of strips) ctx.fillRect(tile.x, tile.y, tile.w - 1, HEAD - 2);
    (groups[1] as Map<string, Tile[]>).forEach((list, colour) => paint(colour, list));
    ctx.textBaseline = 'middle';
    for (const { tile, inStrip } of namedTiles(tiles, 36, 14, layout)) {
      ctx.font = tile.node.isFile ? LABEL_FONT : HEAD_FONT;
      const text = fitted(ctx, tile.node.name, tile.w - 8);
      if (!text) continue;
      ctx.fillStyle = tile.node.isFile ? colours.fileLabel : colours.folderLabel;
      ctx.fillText(text, tile.x + 4, tile.y + (inStrip ? (HEAD - 2) / 2 : Math.min(tile.h / 2, 9)));
    }
    // The last draw's time, for measurements from outside (one entry, replaced each time).
    performance.clearMeasures(DRAW_MEASURE);
    performance.measure(DRAW_MEASURE, { start });
    // A folder entered by a click is drawn under a pointer that has not moved.
    this.hover();
    return tiles.length;
  }

  private tileUnder(at: Pointer): { tile: Tile; parent: Tile | null } | null {
    const box = this.canvas.getBoundingClientRect();
    const tile = tileAt(this.tiles, at.clientX - box.left, at.clientY - box.top);
    if (!tile) return null;
    return { tile, parent: tile.depth === 1 ? (this.tiles[tile.parent] ?? null) : null };
  }

  /** Names the tile under the pointer; while a redraw is due, the redraw does it. */
  private hover(): void {
    if (this.pending) return;
    const pointer = this.pointer;
    const found = pointer && this.tileUnder(pointer);
    const dir = this.dir;
    if (!pointer || !found || !dir) {
      this.tip.hidden = true;
      return;
    }
    const { tile, parent } = found;
    const name = parent ? `${parent.node.name}/${tile.node.name}` : tile.node.name;
    // By the space on disk, the tip says so; by size it reads as it always has.
    const figure = measureOf(tile.node, this.measure);
    const shown = this.measure === 'disk' ? t('disk.mapDiskTip', { size: formatSize(figure) }) : formatSize(figure);
    this.tip.textContent = `${name} · ${shown} · ${shareOf(figure, measureOf(dir, this.measure))}`;
    this.tip.hidden = false;
    const box = this.canvas.getBoundingClientRect();
    const x = pointer.clientX - box.left;
    const y = pointer.clientY - box.top;
    // Beside the pointer, kept inside the map.
    const left = Math.min(x + 12, Math.max(box.width - this.tip.offsetWidth - 4, 0));
    const top = y + 16 + this.tip.offsetHeight > box.height ? y - this.tip.offsetHeight - 8 : y + 16;
    this.tip.style.left = `${left}px`;
    this.tip.style.top = `${Math.max(top, 0)}px`;
  }
}
