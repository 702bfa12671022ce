import type { MatchRange } from '../lib/pinyinSearch';

/**
 * Marks where a search matched in the text of elements, through the engine's registry of named
 * highlights: the text itself is never rewritten, so a mark costs no markup and no layout, and a
 * list of thousands of rows is marked at every keystroke. Each view keeps its own highlight under
 * its own name; a view drawn anew replaces it, and the old marks go with it.
 */
export class MatchMarks {
  private readonly highlight: Highlight | null = null;
  /**
   * Static ranges: live ones would all be updated by the engine at every change to the page, and
   * the marks are set afresh at every search anyway.
   */
  private readonly ranges = new WeakMap<Element, StaticRange>();

  constructor(name: string) {
    // Every engine the page runs in has the registry; without one, matches are simply not marked.
    if (typeof CSS === 'undefined' || !('highlights' in CSS) || typeof Highlight !== 'function') return;
    this.highlight = new Highlight();
    CSS.highlights.set(name, this.highlight);
  }

  /** Marks `match` in the element's text (its one text node); null takes its mark away. */
  mark(el: Element, match: MatchRange | null): void {
    const highlight = this.highlight;
    if (!highlight) return;
    const old = this.ranges.get(el);
    if (old) {
      highlight.delete(old);
      this.ranges.delete(el);
    }
    const text = el.firstChild;
    if (!match || !(text instanceof Text) || match.end > text.length) return;
    const range = new StaticRange({ startContainer: text, startOffset: match.start, endContainer: text, endOffset: match.end });
    this.ranges.set(el, range);
    highlight.add(range);
  }
}
