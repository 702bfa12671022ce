/**
 * Fills an output block (a `pre`) with a result of any size. Up to a few tens of kilobytes the text
 * goes in whole. Beyond that it goes in as pieces (inline blocks as wide as the output, so reading,
 * selecting and copying see one continuous text) that the engine lays out only when they scroll
 * into view; highlighted SQL is also coloured piece by piece as it comes into view. Without this a
 * formatted document of many megabytes takes the page tens of seconds to lay out. Beyond a few
 * megabytes of written text even that takes the page a noticeable while: only the rows on screen
 * are drawn then, from the code units the worker handed over.
 */
import { highlightSql } from '../lib/highlightSql';
import { unitsText, type WrittenText } from '../lib/jsonRewrite';
import { splitAtLines, splitSqlForHighlight } from '../lib/outputChunks';
import { showVirtualText, stopVirtualText } from '../ui/textView';

const WHOLE_LIMIT = 50_000;
const PIECE = 20_000;
const LINE_HEIGHT = 21.25; // 12.5 px monospace at line height 1.7
const CHAR_WIDTH = 7.6;

// Written text longer than this is drawn a screenful at a time.
const PIECES_LIMIT = 2_000_000;

const observers = new WeakMap<HTMLElement, IntersectionObserver>();

/** Stops colouring pieces or drawing rows of what the block showed before. */
function reset(out: HTMLElement): void {
  observers.get(out)?.disconnect();
  observers.delete(out);
  stopVirtualText(out);
  out.textContent = '';
}

/** The height a piece will take, so that the scroll bar is about right before it is laid out. */
function estimatedHeight(piece: string, charsPerLine: number): number {
  let lines = 0;
  let start = 0;
  for (;;) {
    const end = piece.indexOf('\n', start);
    const length = (end < 0 ? piece.length : end) - start;
    lines += Math.max(1, Math.ceil(length / charsPerLine));
    if (end < 0 || end === piece.length - 1) break;
    start = end + 1;
  }
  return Math.ceil(lines * LINE_HEIGHT);
}

function appendPieces(out: HTMLElement, pieces: string[]): HTMLElement[] {
  // The window's width, not the block's: reading a layout size here would force a layout of the
  // whole page, the multi-megabyte input included.
  const charsPerLine = Math.max(20, Math.floor((window.innerWidth - 110) / CHAR_WIDTH));
  const fragment = document.createDocumentFragment();
  const spans = pieces.map((piece) => {
    const span = document.createElement('span');
    span.className = 'out-piece';
    span.style.containIntrinsicSize = `auto ${estimatedHeight(piece, charsPerLine)}px`;
    span.textContent = piece;
    fragment.appendChild(span);
    return span;
  });
  out.appendChild(fragment);
  return spans;
}

/** Shows text as plain text. */
export function showPlainText(out: HTMLElement, text: string): void {
  reset(out);
  if (text.length <= WHOLE_LIMIT) {
    out.textContent = text;
    return;
  }
  appendPieces(out, splitAtLines(text, PIECE));
}

/** Shows a written text: as plain text up to a few megabytes, else a screenful at a time. */
export function showWrittenText(out: HTMLElement, text: WrittenText): void {
  if (text.length <= PIECES_LIMIT) {
    showPlainText(out, unitsText(text.units, 0, text.length));
    return;
  }
  reset(out);
  showVirtualText(out, text);
}

/** Shows SQL coloured by highlightSql. */
export function showHighlightedSql(out: HTMLElement, sql: string): void {
  reset(out);
  if (sql.length <= WHOLE_LIMIT) {
    out.innerHTML = highlightSql(sql);
    return;
  }
  const pieces = splitSqlForHighlight(sql, PIECE);
  const spans = appendPieces(out, pieces);
  const texts = new Map(spans.map((span, i) => [span as Element, pieces[i]]));
  const observer = new IntersectionObserver(
    (entries) => {
      for (const entry of entries) {
        if (!entry.isIntersecting) continue;
        const text = texts.get(entry.target);
        if (text !== undefined) (entry.target as HTMLElement).innerHTML = highlightSql(text);
        observer.unobserve(entry.target);
      }
    },
    { root: out, rootMargin: '600px 0px' },
  );
  for (const span of spans) observer.observe(span);
  observers.set(out, observer);
}

/** Empties the block. */
export function clearOutput(out: HTMLElement): void {
  reset(out);
}
