// What the browser tests find on the page's window: the records of the fake desktop host
// (fakeHostScript in harness.mjs), the helpers of the test page (harness/helpers.ts), and the
// mark that a script smuggled in through test data would leave.

interface Window {
  __xss?: unknown;
  /** The ids of the snippet rows changed since a browser test started watching (sorted). */
  __rowsTouched?: () => string[];
  /** Every host call as [operation] or [operation, arguments], in order. */
  __hostCalls: [op: string, args?: any][];
  /** The fake host's answer to each operation; a test may change one while the page runs. */
  __hostAnswers: Record<string, unknown>;
  /** The page's listeners of each host event. */
  __hostListeners: Record<string, ((payload: unknown) => void)[]>;
  /** Scans the disk tests' host holds open until the test settles them (disk.e2e.mjs). */
  __scans: { resolve: (value: unknown) => void; reject: (message: string) => void }[];
  /** What the disk view showed when it began parsing a large answer whole (disk.e2e.mjs). */
  __atWholeParse?: { rows: (string | undefined)[]; info?: string | null; largest?: string | null };
  /** How often the web view's own clipboard was read (datatools.e2e.mjs). */
  __pageClipboardReads?: number;
  /** A large scan answer made in the page (disk.e2e.mjs). */
  __bigTree?: unknown;
  helpers: {
    showToast(text: string): void;
    copyText(text: string): void;
    queryOne(selector: string, root?: ParentNode): HTMLElement | null;
    queryAll(selector: string, root?: ParentNode): HTMLElement[];
    findJsonError(text: string): { message: string; offset: number } | null;
    parseJson(text: string): unknown;
    visibleSnippets(list: readonly unknown[], query: string): { title: string }[];
    findMatch(text: string, query: string): { start: number; end: number } | null;
    readAhead(texts: Iterable<string>): void;
  };
}
