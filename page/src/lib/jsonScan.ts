/**
 * Checks that a text is one JSON value in a single pass, building nothing: the validator's way
 * for a large document. It keeps only the kinds of the open containers and what comes next; at
 * the first error it answers the start of the token it was reading, with that state, from where
 * the strict checker words the error (findJsonErrorFrom). A small loop that throws nothing, apart
 * from the rewriter's: the engine compiles it soon, and an error at the end of one run does not
 * cost the next run its compiled code.
 */
import { isWhite, scalarEnd, stringEnd } from './jsonTokens';
import type { ResumePoint } from './jsonRewrite';

const EXPECT_VALUE = 0;
const EXPECT_AFTER = 1;
const EXPECT_NAME = 2;

/** null when the whole text (white space around it allowed) is one valid JSON value; else where to word its first error from. */
export function scanJson(text: string): ResumePoint | null {
  const n = text.length;
  let kinds = new Uint8Array(64); // 1 an object, 0 an array
  let depth = 0;
  let expect: 0 | 1 | 2 = EXPECT_VALUE;
  let i = 0;
  for (;;) {
    let c = text.charCodeAt(i);
    while (isWhite(c)) c = text.charCodeAt((i += 1));
    let end: number;
    if (expect === EXPECT_AFTER) {
      if (depth === 0) {
        if (i < n) break;
        return null;
      }
      const object = kinds[depth - 1] === 1;
      const close = object ? 125 : 93;
      if (c === 44) {
        let k = i + 1;
        let next = text.charCodeAt(k);
        while (isWhite(next)) next = text.charCodeAt((k += 1));
        if (next === close) break; // a trailing comma, worded from the comma
        i = k;
        expect = object ? EXPECT_NAME : EXPECT_VALUE;
        continue;
      }
      if (c !== close) break;
      i += 1;
      depth -= 1;
      continue;
    }
    if (expect === EXPECT_NAME) {
      end = c === 34 ? stringEnd(text, i, n) : -1;
      if (end < 0) break;
      let k = end;
      let next = text.charCodeAt(k);
      while (isWhite(next)) next = text.charCodeAt((k += 1));
      if (next !== 58) break;
      i = k + 1;
      expect = EXPECT_VALUE;
      continue;
    }
    if (c === 123 || c === 91) {
      const object = c === 123;
      let k = i + 1;
      let next = text.charCodeAt(k);
      while (isWhite(next)) next = text.charCodeAt((k += 1));
      if (next === (object ? 125 : 93)) {
        i = k + 1;
        expect = EXPECT_AFTER;
        continue;
      }
      if (depth === kinds.length) {
        const bigger = new Uint8Array(kinds.length * 2);
        bigger.set(kinds);
        kinds = bigger;
      }
      kinds[depth] = object ? 1 : 0;
      depth += 1;
      i = k;
      expect = object ? EXPECT_NAME : EXPECT_VALUE;
      continue;
    }
    end = scalarEnd(text, i, n);
    if (end < 0) break;
    i = end;
    expect = EXPECT_AFTER;
  }
  return { at: i, stack: Array.from(kinds.subarray(0, depth)), expect };
}
