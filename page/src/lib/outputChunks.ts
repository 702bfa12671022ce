/**
 * Cuts a long output text into pieces that the page can lay out (and highlight) one at a time.
 * Joined again the pieces give the text back unchanged.
 */

/** Pieces of about `target` characters, each ending after a line feed where one is near. */
export function splitAtLines(text: string, target: number): string[] {
  const pieces: string[] = [];
  let start = 0;
  while (text.length - start > target) {
    // Look back for a line feed over the second half of the piece only, so each piece costs
    // its own length even in a text without line feeds.
    let end = start + target;
    const floor = start + Math.floor(target / 2);
    while (end > floor && text.charCodeAt(end - 1) !== 10) end -= 1;
    if (end <= floor) {
      end = start + target; // no line feed near: a hard cut, but never inside a surrogate pair
      const code = text.charCodeAt(end - 1);
      if (code >= 0xd800 && code <= 0xdbff) end += 1;
    }
    pieces.push(text.slice(start, end));
    start = end;
  }
  if (start < text.length || pieces.length === 0) pieces.push(text.slice(start));
  return pieces;
}

const QUOTE = 39;

// Not a line feed: a two-word keyword such as GROUP BY may have one between its words.
function isCutAfter(code: number): boolean {
  return code === 44 /* , */ || code === 59 /* ; */;
}

/**
 * SQL text in pieces of at least `target` characters whose highlighting, piece by piece, equals
 * the highlighting of the whole: a piece ends right after a comma or semicolon that stands
 * outside a quoted literal, so no literal, word, number or two-word keyword is cut.
 */
export function splitSqlForHighlight(text: string, target: number): string[] {
  const pieces: string[] = [];
  let start = 0;
  let inLiteral = false;
  for (let i = 0; i < text.length; i += 1) {
    const code = text.charCodeAt(i);
    if (code === QUOTE) inLiteral = !inLiteral;
    else if (!inLiteral && i + 1 - start >= target && isCutAfter(code) && i + 1 < text.length) {
      pieces.push(text.slice(start, i + 1));
      start = i + 1;
    }
  }
  pieces.push(text.slice(start));
  return pieces;
}
