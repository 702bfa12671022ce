import { describe, expect, it } from 'vitest';
import { countStringWork } from '../testing/stringWork';
import { findJsonError, isValidJson, lineColumnAt, parseJson } from './jsonCheck';

describe('findJsonError on invalid documents', () => {
  it.each([
    ['', 'Unexpected end of input, expected a JSON value', 0],
    ['   ', 'Unexpected end of input, expected a JSON value', 3],
    ['{"a":1,}', "Trailing comma before '}' is not allowed", 7],
    ['[1,2,]', "Trailing comma before ']' is not allowed", 5],
    ['[1,2', "Unexpected end of input, expected ',' or ']' after array element", 4],
    ['[1 2]', "Expected ',' or ']' after array element, found character '2'", 3],
    ['{"a":1 "b":2}', "Expected ',' or '}' after property value, found character '\"'", 7],
    ["{'a':1}", "Expected a double-quoted property name, found character '''", 1],
    ['{a:1}', "Expected a double-quoted property name, found character 'a'", 1],
    ['{"a" 1}', "Expected ':' after property name, found character '1'", 5],
    ['{"a"', "Unexpected end of input, expected ':' after property name", 4],
    ['{', 'Unexpected end of input, expected a property name', 1],
    ['{"a":}', "Unexpected character '}', expected a JSON value", 5],
    ['"abc', 'Unterminated string', 4],
    ['"a\nb"', 'Bad control character U+000A in string; it must be escaped', 2],
    ['"a\\x"', "Bad escape in string: \\ followed by character 'x'", 3],
    ['"\\u12G4"', 'Bad Unicode escape in string: \\u needs four hexadecimal digits', 5],
    ['"\\u12', 'Unterminated string', 5],
    ['-', 'No digits after the minus sign', 1],
    ['-a', 'No digits after the minus sign', 1],
    ['012', 'Leading zeros are not allowed in numbers', 1],
    ['1.', 'Expected a digit after the decimal point', 2],
    ['1.e5', 'Expected a digit after the decimal point', 2],
    ['1e+', 'Expected a digit in the exponent', 3],
    ['+1', "Unexpected character '+', expected a JSON value", 0],
    ['.5', "Unexpected character '.', expected a JSON value", 0],
    ['tru', "Unexpected end of input, expected 'true'", 3],
    ['nulL', "Unexpected character 'L', expected 'null'", 3],
    ['True', "Unexpected character 'T', expected a JSON value", 0],
    ['{} {}', "Unexpected character '{' after the end of the JSON value", 3],
    ['1 // note', "Unexpected character '/' after the end of the JSON value", 2],
    ['\uFEFF{}', 'Unexpected character U+FEFF, expected a JSON value', 0],
    ['[1,\u00A02]', 'Unexpected character U+00A0, expected a JSON value', 3],
    ['["中文", 😀]', "Unexpected character '😀', expected a JSON value", 7],
    ['NaN', "Unexpected character 'N', expected a JSON value", 0],
    ['[1]]', "Unexpected character ']' after the end of the JSON value", 3],
  ])('%j', (text, message, offset) => {
    expect(findJsonError(text)).toEqual({ message, offset });
    expect(() => JSON.parse(text)).toThrow(SyntaxError);
  });
});

describe('findJsonError on valid documents', () => {
  it.each([
    '0',
    '-0.5e-7',
    '1E+21',
    '"x"',
    'null',
    ' \t\r\n[ true , false , null ] \n',
    '{"a":{"b":[{}, [], ""]},"a":2}',
    '"\\u4e2d\\/\\"\\\\\\b\\f\\n\\r\\t"',
    '"\uD800 lone surrogate and 中文"',
    '[1e400, 12345678901234567890]',
  ])('%j', (text) => {
    expect(findJsonError(text)).toBeNull();
    expect(() => JSON.parse(text)).not.toThrow();
  });
});

/** Small deterministic generator, so the comparison below is repeatable. */
function lcg(seed: number): () => number {
  let s = seed >>> 0;
  return () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return s / 2 ** 32;
  };
}

describe('agreement with JSON.parse', () => {
  it('accepts exactly what the engine accepts on mutated documents', () => {
    const base = '{"a":[1,-2.5e3,"x\\n\\u00e9",true,null],"b":{"c":false,"d":[]},"e":"中"}';
    const alphabet = ' \t\n{}[]":,-+.0123456789eEtrufalsn\\/ux\u00a0\'';
    const rand = lcg(12345);
    let invalid = 0;
    for (let round = 0; round < 3000; round += 1) {
      const chars = base.split('');
      const edits = 1 + Math.floor(rand() * 3);
      for (let k = 0; k < edits; k += 1) {
        const at = Math.floor(rand() * (chars.length + 1));
        const ch = alphabet[Math.floor(rand() * alphabet.length)];
        const op = rand();
        if (op < 0.4) chars.splice(at, 1);
        else if (op < 0.7) chars.splice(at, 0, ch);
        else chars[at] = ch;
      }
      const text = chars.join('');
      let engineOk = true;
      try {
        JSON.parse(text);
      } catch {
        engineOk = false;
      }
      const error = findJsonError(text);
      expect(error === null, text).toBe(engineOk);
      if (error) {
        invalid += 1;
        expect(error.offset).toBeGreaterThanOrEqual(0);
        expect(error.offset).toBeLessThanOrEqual(text.length);
      }
    }
    expect(invalid).toBeGreaterThan(1000);
  });
});

describe('large and deep documents', () => {
  it('handles 100,000 levels of nesting without a stack overflow', () => {
    const depth = 100_000;
    expect(findJsonError('['.repeat(depth) + ']'.repeat(depth))).toBeNull();
    expect(findJsonError('{"a":'.repeat(depth) + '1' + '}'.repeat(depth))).toBeNull();
    const unclosed = '['.repeat(depth);
    expect(findJsonError(unclosed)).toEqual({
      message: 'Unexpected end of input, expected a JSON value',
      offset: depth,
    });
  });

  const item = '{"id":12345,"name":"名字 with \\"escapes\\" and text","tags":["a","b"],"v":-1.5e-3,"ok":true}';
  /** An array of `count` records; built with join, so the text is one flat string. */
  const documentOf = (count: number) => `[${Array.from({ length: count }, () => item).join(',')}]`;
  /** The same document with a trailing comma before its last character. */
  const brokenAtEnd = (doc: string) => `${doc.slice(0, -1)},]`;

  it('reads a document with string work in proportion to its length, valid or broken at the end', () => {
    // About 1.7 per character today; the budget stops a quadratic scan long before it finishes.
    const workPerChar = (doc: string) => countStringWork(() => findJsonError(doc), 20 * doc.length).work / doc.length;
    for (const make of [(doc: string) => doc, brokenAtEnd]) {
      const small = workPerChar(make(documentOf(500)));
      const large = workPerChar(make(documentOf(2000)));
      // Linear work costs the same per character at four times the length; quadratic, four times more.
      expect(large).toBeLessThan(small * 1.25);
    }
  });

  // Checking 20 MB takes seconds on a loaded machine: the time-out only guards against a hang.
  it(
    'checks a 20 MB document and locates an error at its end',
    () => {
      const doc = documentOf(Math.ceil(20e6 / item.length));
      expect(doc.length).toBeGreaterThan(20e6);
      expect(findJsonError(doc)).toBeNull();
      const broken = brokenAtEnd(doc);
      expect(findJsonError(broken)).toEqual({
        message: "Trailing comma before ']' is not allowed",
        offset: broken.length - 1,
      });
    },
    120_000,
  );
});

describe('parseJson', () => {
  it('returns the value of a valid document', () => {
    expect(parseJson('{"a":[1,"x"]}')).toEqual({ ok: true, value: { a: [1, 'x'] } });
  });

  it("reports the checker's message and offset, not the engine's", () => {
    expect(parseJson('{"a":1,}')).toEqual({
      ok: false,
      message: "Trailing comma before '}' is not allowed",
      offset: 7,
    });
  });

  it('agrees with isValidJson', () => {
    expect(isValidJson('[1]')).toBe(true);
    expect(isValidJson('[1,]')).toBe(false);
  });
});

describe('lineColumnAt', () => {
  it.each([
    ['abc', 0, 1, 1],
    ['abc', 3, 1, 4],
    ['a\nbc', 2, 2, 1],
    ['a\nbc', 1, 1, 2],
    ['\n\n{"a":1,}', 9, 3, 8],
    ['a\r\nb', 3, 2, 1],
    ['a\rb', 2, 1, 3],
  ])('%j at %d', (text, offset, line, column) => {
    expect(lineColumnAt(text, offset)).toEqual({ line, column });
  });
});
