/**
 * A strict JSON checker of our own (RFC 8259: any top-level value; white space limited to space,
 * tab, line feed and carriage return; no comments, trailing commas, single quotes or raw control
 * characters in strings). It exists because engines word and locate `JSON.parse` errors
 * differently, and some give no position at all: this one gives the same English message and the
 * same 0-based UTF-16 offset of the first error everywhere.
 *
 * It is iterative (an explicit stack of open containers), so any nesting depth is fine, and it
 * builds no values, so it stays fast on documents of many megabytes.
 */

export interface JsonSyntaxError {
  message: string;
  /** 0-based UTF-16 index of the first offending character; the text's length at end of input. */
  offset: number;
}

export type JsonParseResult =
  | { ok: true; value: unknown }
  | { ok: false; message: string; offset: number | null };

class Failure {
  constructor(
    readonly message: string,
    readonly offset: number,
  ) {}
}

const ARRAY = 0;
const OBJECT = 1;

const enum Expect {
  Value,
  AfterValue,
  PropertyName,
}

const C_TAB = 9;
const C_LF = 10;
const C_CR = 13;
const C_SPACE = 32;
const C_QUOTE = 34;
const C_PLUS = 43;
const C_COMMA = 44;
const C_MINUS = 45;
const C_DOT = 46;
const C_0 = 48;
const C_9 = 57;
const C_COLON = 58;
const C_LBRACKET = 91;
const C_BACKSLASH = 92;
const C_RBRACKET = 93;
const C_LBRACE = 123;
const C_RBRACE = 125;

const PLAIN_STRING_RUN = /[^"\\\u0000-\u001f]*/y;
const SIMPLE_ESCAPES = '"\\/bfnrt';

function isDigit(code: number): boolean {
  return code >= C_0 && code <= C_9;
}

function isHex(code: number): boolean {
  return isDigit(code) || (code >= 65 && code <= 70) || (code >= 97 && code <= 102);
}

function hex4(code: number): string {
  return code.toString(16).toUpperCase().padStart(4, '0');
}

/** Invisible, blank or lone-surrogate characters are named by code point; the rest are quoted. */
function describeChar(text: string, at: number): string {
  const cp = text.codePointAt(at) ?? 0;
  const invisible =
    cp <= 0x20 ||
    (cp >= 0x7f && cp <= 0xa0) ||
    (cp >= 0x2000 && cp <= 0x200f) ||
    (cp >= 0x2028 && cp <= 0x202f) ||
    (cp >= 0xd800 && cp <= 0xdfff) ||
    cp === 0x3000 ||
    cp === 0xfeff;
  return invisible ? `character U+${hex4(cp)}` : `character '${String.fromCodePoint(cp)}'`;
}

class Checker {
  private i = 0;
  private readonly n: number;

  constructor(private readonly text: string) {
    this.n = text.length;
  }

  /** Checks from `at` on, in a state reached before it: the open containers and what comes next. */
  run(at = 0, stack: number[] = [], expect: Expect = Expect.Value): void {
    this.i = at;
    for (;;) {
      this.skipWhitespace();
      if (expect === Expect.Value) {
        expect = this.value(stack);
      } else if (expect === Expect.PropertyName) {
        this.propertyName();
        expect = Expect.Value;
      } else if (stack.length === 0) {
        if (this.i < this.n) {
          this.fail(`Unexpected ${describeChar(this.text, this.i)} after the end of the JSON value`);
        }
        return;
      } else {
        expect = this.afterValue(stack);
      }
    }
  }

  private fail(message: string, at: number = this.i): never {
    throw new Failure(message, at);
  }

  private found(): string {
    return describeChar(this.text, this.i);
  }

  private skipWhitespace(): void {
    const t = this.text;
    let i = this.i;
    for (; i < this.n; i += 1) {
      const c = t.charCodeAt(i);
      if (c !== C_SPACE && c !== C_LF && c !== C_CR && c !== C_TAB) break;
    }
    this.i = i;
  }

  /** Reads the start of a value; containers are opened on the stack and closed by afterValue. */
  private value(stack: number[]): Expect {
    if (this.i >= this.n) this.fail('Unexpected end of input, expected a JSON value');
    const c = this.text.charCodeAt(this.i);
    if (c === C_LBRACE || c === C_LBRACKET) {
      this.i += 1;
      stack.push(c === C_LBRACE ? OBJECT : ARRAY);
      this.skipWhitespace();
      const close = c === C_LBRACE ? C_RBRACE : C_RBRACKET;
      if (this.text.charCodeAt(this.i) === close) {
        this.i += 1;
        stack.pop();
        return Expect.AfterValue;
      }
      return c === C_LBRACE ? Expect.PropertyName : Expect.Value;
    }
    if (c === C_QUOTE) this.string();
    else if (c === C_MINUS || isDigit(c)) this.number();
    else if (c === 116) this.literal('true');
    else if (c === 102) this.literal('false');
    else if (c === 110) this.literal('null');
    else this.fail(`Unexpected ${this.found()}, expected a JSON value`);
    return Expect.AfterValue;
  }

  private afterValue(stack: number[]): Expect {
    const inObject = stack[stack.length - 1] === OBJECT;
    const close = inObject ? C_RBRACE : C_RBRACKET;
    const closeText = inObject ? '}' : ']';
    const what = inObject ? 'property value' : 'array element';
    if (this.i >= this.n) {
      this.fail(`Unexpected end of input, expected ',' or '${closeText}' after ${what}`);
    }
    const c = this.text.charCodeAt(this.i);
    if (c === close) {
      this.i += 1;
      stack.pop();
      return Expect.AfterValue;
    }
    if (c !== C_COMMA) this.fail(`Expected ',' or '${closeText}' after ${what}, found ${this.found()}`);
    this.i += 1;
    this.skipWhitespace();
    if (this.text.charCodeAt(this.i) === close) {
      this.fail(`Trailing comma before '${closeText}' is not allowed`);
    }
    return inObject ? Expect.PropertyName : Expect.Value;
  }

  private propertyName(): void {
    if (this.i >= this.n) this.fail('Unexpected end of input, expected a property name');
    if (this.text.charCodeAt(this.i) !== C_QUOTE) {
      this.fail(`Expected a double-quoted property name, found ${this.found()}`);
    }
    this.string();
    this.skipWhitespace();
    if (this.i >= this.n) this.fail("Unexpected end of input, expected ':' after property name");
    if (this.text.charCodeAt(this.i) !== C_COLON) {
      this.fail(`Expected ':' after property name, found ${this.found()}`);
    }
    this.i += 1;
  }

  private string(): void {
    const t = this.text;
    let i = this.i + 1; // past the opening quote
    for (;;) {
      PLAIN_STRING_RUN.lastIndex = i;
      PLAIN_STRING_RUN.exec(t);
      i = PLAIN_STRING_RUN.lastIndex;
      if (i >= this.n) this.fail('Unterminated string', this.n);
      const c = t.charCodeAt(i);
      if (c === C_QUOTE) {
        this.i = i + 1;
        return;
      }
      if (c !== C_BACKSLASH) {
        this.fail(`Bad control character U+${hex4(c)} in string; it must be escaped`, i);
      }
      i += 1;
      if (i >= this.n) this.fail('Unterminated string', this.n);
      if (t.charCodeAt(i) === 117 /* u */) {
        for (let k = 1; k <= 4; k += 1) {
          if (i + k >= this.n) this.fail('Unterminated string', this.n);
          if (!isHex(t.charCodeAt(i + k))) {
            this.fail('Bad Unicode escape in string: \\u needs four hexadecimal digits', i + k);
          }
        }
        i += 5;
      } else if (SIMPLE_ESCAPES.includes(t[i])) {
        i += 1;
      } else {
        this.fail(`Bad escape in string: \\ followed by ${describeChar(t, i)}`, i);
      }
    }
  }

  private digits(): number {
    const start = this.i;
    while (this.i < this.n && isDigit(this.text.charCodeAt(this.i))) this.i += 1;
    return this.i - start;
  }

  private number(): void {
    const t = this.text;
    if (t.charCodeAt(this.i) === C_MINUS) {
      this.i += 1;
      if (!isDigit(t.charCodeAt(this.i))) this.fail('No digits after the minus sign');
    }
    if (t.charCodeAt(this.i) === C_0) {
      this.i += 1;
      if (isDigit(t.charCodeAt(this.i))) this.fail('Leading zeros are not allowed in numbers');
    } else {
      this.digits();
    }
    if (t.charCodeAt(this.i) === C_DOT) {
      this.i += 1;
      if (this.digits() === 0) this.fail('Expected a digit after the decimal point');
    }
    const e = t.charCodeAt(this.i);
    if (e === 101 || e === 69) {
      this.i += 1;
      const sign = t.charCodeAt(this.i);
      if (sign === C_PLUS || sign === C_MINUS) this.i += 1;
      if (this.digits() === 0) this.fail('Expected a digit in the exponent');
    }
  }

  private literal(word: string): void {
    for (let k = 0; k < word.length; k += 1) {
      if (this.i >= this.n) this.fail(`Unexpected end of input, expected '${word}'`);
      if (this.text.charCodeAt(this.i) !== word.charCodeAt(k)) {
        this.fail(`Unexpected ${this.found()}, expected '${word}'`);
      }
      this.i += 1;
    }
  }
}

/** The first syntax error of a text, or null when the whole text is one valid JSON value. */
export function findJsonError(text: string): JsonSyntaxError | null {
  return findJsonErrorFrom(text, { at: 0, stack: [], expect: Expect.Value });
}

/**
 * The first syntax error from a point on, given the state a scan of the text was in there: the
 * kinds of the open containers, outermost first (0 array, 1 object), and what comes next (0 a
 * value, 1 what follows a value, 2 a member name). Same message and offset as from the start.
 */
export function findJsonErrorFrom(text: string, from: { at: number; stack: number[]; expect: number }): JsonSyntaxError | null {
  try {
    new Checker(text).run(from.at, [...from.stack], from.expect as Expect);
    return null;
  } catch (e) {
    if (e instanceof Failure) return { message: e.message, offset: e.offset };
    throw e;
  }
}

export function isValidJson(text: string): boolean {
  return findJsonError(text) === null;
}

/**
 * Parses a JSON text. Valid documents take the engine's fast `JSON.parse`; only a failure runs the
 * checker, so the message and offset reported are the checker's in every engine.
 */
export function parseJson(text: string): JsonParseResult {
  try {
    return { ok: true, value: JSON.parse(text) as unknown };
  } catch (e) {
    const error = findJsonError(text);
    if (error) return { ok: false, message: error.message, offset: error.offset };
    // The text is valid but the engine could not parse it (for instance too deep for its stack).
    return { ok: false, message: e instanceof Error ? e.message : String(e), offset: null };
  }
}

/** 1-based line and column of a 0-based UTF-16 offset; only line feeds end a line. */
export function lineColumnAt(text: string, offset: number): { line: number; column: number } {
  let line = 1;
  let lastBreak = -1;
  for (let i = text.indexOf('\n'); i >= 0 && i < offset; i = text.indexOf('\n', i + 1)) {
    line += 1;
    lastBreak = i;
  }
  return { line, column: offset - lastBreak };
}
