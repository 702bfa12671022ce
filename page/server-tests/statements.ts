/**
 * Cuts SQL text as the mariadb command-line client would: at each ";" outside string literals,
 * quoted names and comments.
 */

export interface SplitText {
  /** Each statement without its ";", comments before it included, trimmed. */
  statements: string[];
  /** What follows the last ";" once comments and blanks are gone: text that is no SQL, or "". */
  rest: string;
}

/** Index just past the literal or quoted name opening at `at` (backslash escapes as by default). */
function quotedEnd(text: string, at: number): number {
  const quote = text[at];
  for (let i = at + 1; i < text.length; i += 1) {
    if (text[i] === '\\' && quote !== '`') i += 1;
    else if (text[i] === quote) {
      if (text[i + 1] !== quote) return i + 1;
      i += 1;
    }
  }
  throw new Error(`unclosed ${quote} in: ${text.slice(at, at + 60)}`);
}

/** Whether a "--" at `at` starts a comment: the server wants a blank or the end right after it. */
function isLineComment(text: string, at: number): boolean {
  return text.startsWith('--', at) && (at + 2 === text.length || /\s/.test(text[at + 2]));
}

/** The text with its comments taken out, trimmed. */
export function withoutComments(text: string): string {
  let out = '';
  let at = 0;
  while (at < text.length) {
    const c = text[at];
    if (c === "'" || c === '"' || c === '`') {
      const end = quotedEnd(text, at);
      out += text.slice(at, end);
      at = end;
    } else if (isLineComment(text, at) || c === '#') {
      const end = text.indexOf('\n', at);
      at = end < 0 ? text.length : end;
    } else if (text.startsWith('/*', at)) {
      const end = text.indexOf('*/', at + 2);
      if (end < 0) throw new Error(`unclosed comment in: ${text.slice(at, at + 60)}`);
      out += ' ';
      at = end + 2;
    } else {
      out += c;
      at += 1;
    }
  }
  return out.trim();
}

export function splitStatements(text: string): SplitText {
  const statements: string[] = [];
  let start = 0;
  let at = 0;
  while (at < text.length) {
    const c = text[at];
    if (c === "'" || c === '"' || c === '`') {
      at = quotedEnd(text, at);
    } else if (isLineComment(text, at) || c === '#') {
      const end = text.indexOf('\n', at);
      at = end < 0 ? text.length : end;
    } else if (text.startsWith('/*', at)) {
      const end = text.indexOf('*/', at + 2);
      if (end < 0) throw new Error(`unclosed comment in: ${text.slice(at, at + 60)}`);
      at = end + 2;
    } else if (c === ';') {
      statements.push(text.slice(start, at).trim());
      start = at += 1;
    } else {
      at += 1;
    }
  }
  return { statements, rest: withoutComments(text.slice(start)) };
}
