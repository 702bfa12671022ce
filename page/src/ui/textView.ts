/**
 * Shows a long written text in an output block (a scrolling `pre`) by drawing only the rows on
 * screen. The text stays as code units with its line starts, as the worker handed them over: the
 * page never holds it as one string or lays it out.
 *
 * Rows are the text's lines, a line longer than the block's width cut into rows of that many
 * characters. The scroll height is rows × row height up to what engines can scroll; beyond that the
 * bar is scaled, and the wheel still moves the text row by row.
 */
import { unitsText, type WrittenText } from '../lib/jsonRewrite';

const ROW_HEIGHT = 21; // px; set on the rows, so that the arithmetic is exact
const CHAR_WIDTH = 7.6; // 12.5 px monospace
const OVERSCAN = 20;
// Element heights past about 16 million px are cut by some engines; stay well below.
const MAX_SCROLL = 8_000_000;

interface Shown {
  stop(): void;
}

const shown = new WeakMap<HTMLElement, Shown>();

/** The start of every row: the lines', and within a long line every `width` characters. */
function rowStarts(text: WrittenText, width: number): Uint32Array | null {
  const { lineStarts, lines, length } = text;
  let extra = 0;
  for (let k = 0; k < lines; k += 1) {
    const end = k + 1 < lines ? lineStarts[k + 1] - 1 : length;
    const size = end - lineStarts[k];
    if (size > width) extra += Math.ceil(size / width) - 1;
  }
  if (extra === 0) return null; // rows are lines
  const rows = new Uint32Array(lines + extra);
  let r = 0;
  for (let k = 0; k < lines; k += 1) {
    const end = k + 1 < lines ? lineStarts[k + 1] - 1 : length;
    for (let at = lineStarts[k]; ; ) {
      rows[r++] = at;
      let next = at + width;
      const c = text.units[next];
      if (c >= 0xdc00 && c <= 0xdfff) next += 1; // a surrogate pair stays on one row
      if (next >= end) break;
      at = next;
    }
  }
  return rows.subarray(0, r);
}

/** Shows text in out, replacing what it showed. */
export function showVirtualText(out: HTMLElement, text: WrittenText): void {
  stopVirtualText(out);
  // The window's width, not the block's: reading a layout size here would lay out the page.
  const width = Math.max(20, Math.floor((window.innerWidth - 110) / CHAR_WIDTH));
  const starts = rowStarts(text, width);
  const rows = starts ? starts.length : text.lines;
  const rowStart = (r: number): number => (starts ? starts[r] : text.lineStarts[r]);
  const rowEnd = (r: number): number => {
    if (r + 1 >= rows) return text.length;
    const next = rowStart(r + 1);
    // A row that ends its line ends before the line feed.
    return text.units[next - 1] === 10 ? next - 1 : next;
  };

  const full = rows * ROW_HEIGHT;
  const height = Math.min(full, MAX_SCROLL);
  const scaled = full > height;
  const spacer = document.createElement('div');
  spacer.className = 'vt-space';
  spacer.style.height = `${height}px`;
  const body = document.createElement('div');
  body.className = 'vt-rows';
  body.style.lineHeight = `${ROW_HEIGHT}px`;
  spacer.appendChild(body);
  out.textContent = '';
  out.classList.add('vt');
  out.appendChild(spacer);

  // The first row shown, fractional while the wheel moves a scaled text.
  let top = 0;
  let drawn = -1;
  let ours = -1; // a scroll position we set ourselves
  const visible = (): number => Math.ceil((out.clientHeight || 420) / ROW_HEIGHT);
  const lastTop = (): number => Math.max(0, rows - visible());
  const draw = (): void => {
    const first = Math.max(0, Math.floor(top) - OVERSCAN);
    const last = Math.min(rows, Math.floor(top) + visible() + OVERSCAN);
    if (first !== drawn) {
      drawn = first;
      const parts: string[] = [];
      for (let r = first; r < last; r += 1) parts.push(unitsText(text.units, rowStart(r), rowEnd(r)));
      body.textContent = parts.join('\n');
    }
    const offset = scaled ? out.scrollTop - (top - first) * ROW_HEIGHT : first * ROW_HEIGHT;
    body.style.transform = `translateY(${Math.max(0, offset)}px)`;
  };
  const fromScroll = (): void => {
    if (out.scrollTop === ours) return;
    const range = height - out.clientHeight;
    top = scaled && range > 0 ? (out.scrollTop / range) * lastTop() : out.scrollTop / ROW_HEIGHT;
    draw();
  };
  const wheel = (event: WheelEvent): void => {
    if (!scaled || event.ctrlKey) return;
    event.preventDefault();
    const rowsMoved = event.deltaMode === 1 ? event.deltaY : event.deltaMode === 2 ? event.deltaY * visible() : event.deltaY / ROW_HEIGHT;
    top = Math.min(lastTop(), Math.max(0, top + rowsMoved));
    const range = height - out.clientHeight;
    out.scrollTop = lastTop() > 0 ? (top / lastTop()) * range : 0;
    ours = out.scrollTop;
    draw();
  };
  out.addEventListener('scroll', fromScroll, { passive: true });
  out.addEventListener('wheel', wheel, { passive: false });
  shown.set(out, {
    stop: () => {
      out.removeEventListener('scroll', fromScroll);
      out.removeEventListener('wheel', wheel);
      out.classList.remove('vt');
    },
  });
  out.scrollTop = 0;
  draw();
}

/** Stops drawing rows in the block and lets go of the text it showed. */
export function stopVirtualText(out: HTMLElement): void {
  shown.get(out)?.stop();
  shown.delete(out);
}
