/** What a tool receives when it opens: nothing, a pasted text, or SQL to save as a snippet. */
export type ToolPayload = null | string | { sql: string };

export interface ToolDescriptor {
  /** Unique single lower-case word: routing key, saved-order entry, smart paste target. */
  readonly id: string;
  readonly name: string;
  /** Accent colour as a CSS hex colour, set as `--tc` on the card and the tool header. */
  readonly color: string;
  /** Icon markup: an inline line icon or a text glyph. */
  readonly icon: string;
  readonly desc: string;
  /** Search keywords; the first three are shown on the card. */
  readonly kw: readonly string[];
  /** A hidden tool has no card and opens only through an explicit `openTool`. */
  readonly hidden?: boolean;
  /**
   * Builds the tool into root, a fresh empty container, synchronously; may start async work.
   * There is no unmount: a page-wide listener must check that root is still in the page.
   */
  mount(root: HTMLElement, payload: ToolPayload): void;
  /** Page-wide start-up work of the tool, run once and awaited before the home grid is drawn. */
  start?(): Promise<void>;
}
