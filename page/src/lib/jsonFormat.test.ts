import { describe, expect, it } from 'vitest';
import { checkJson, compactJson, indentUnit, parseChecked, sampleJson, writeJson, writeJsonIterative } from './jsonFormat';

function format(text: string, indent = '  '): string {
  const parsed = parseChecked(text);
  if (!parsed.ok) throw new Error(parsed.msg);
  return writeJson(parsed.value, indent);
}

describe('writing parsed values back', () => {
  it.each([
    ['{"b":1,"2":2,"a":3,"1":4}', '{"1":4,"2":2,"b":1,"a":3}'],
    ['{"a":1,"b":0,"a":2}', '{"a":2,"b":0}'],
    ['{"4294967294":0,"4294967295":1,"01":2,"-1":3,"1":4}', '{"1":4,"4294967294":0,"4294967295":1,"01":2,"-1":3}'],
    ['"\\u4e2d\\/"', '"中/"'],
    ['[31500.0,1.50,-0,1e400,12345678901234567890,1e21,1e-7,0.000001,123e-20]',
      '[31500,1.5,0,null,12345678901234567000,1e+21,1e-7,0.000001,1.23e-18]'],
    ['"\\u0000\\u001f\\b\\t\\n\\f\\r\\"\\\\\\u007f"', '"\\u0000\\u001f\\b\\t\\n\\f\\r\\"\\\\\u007f"'],
    ['["\\ud800","\\udc00x","\\ud83d\\ude00"]', '["\\ud800","\\udc00x","😀"]'],
    ['{"__proto__":1,"toString":2}', '{"__proto__":1,"toString":2}'],
    ['123', '123'],
    ['"x"', '"x"'],
    ['  {"<b>":"</pre>"}  ', '{"<b>":"</pre>"}'],
  ])('%s', (input, compact) => {
    expect(format(input, '')).toBe(compact);
  });

  it('formats the sample with two spaces, keeping member order and dropping ".0"', () => {
    const out = format(sampleJson);
    expect(out).toContain('\n        "price": 31500\n      }');
    expect(out).toContain('"price": 65000');
    expect(out).toContain('"totalPrice": 128000.5,');
    expect(out.startsWith('{\n  "code": 0,\n  "msg": "success",\n  "data": {\n    "quoteCode"')).toBe(true);
    expect(out.endsWith('\n  }\n}')).toBe(true);
  });

  it.each([
    ['2', '{\n  "a": [\n    1,\n    {}\n  ],\n  "b": []\n}'],
    ['4', '{\n    "a": [\n        1,\n        {}\n    ],\n    "b": []\n}'],
    ['tab', '{\n\t"a": [\n\t\t1,\n\t\t{}\n\t],\n\t"b": []\n}'],
  ])('indent %s', (choice, expected) => {
    expect(format('{"a":[1,{}],"b":[]}', indentUnit(choice))).toBe(expected);
  });

  it('the iterative writer matches the engine on mixed documents', () => {
    const doc = JSON.parse(`[${sampleJson},{"x":[[],[{}],"\\ud800",-0.5,true,false,null]},{"2":1,"1":[2]}]`);
    for (const indent of ['', '  ', '    ', '\t']) {
      expect(writeJsonIterative(doc, indent)).toBe(JSON.stringify(doc, null, indent));
    }
  });

  // Some seconds of work on a loaded machine (the engine's stack overflows, then the iterative
  // writer runs): the time-out only guards against a hang.
  it('writes 100,000 levels of nesting without overflowing the stack', () => {
    const depth = 100_000;
    const text = '{"a":['.repeat(depth) + '1' + ']}'.repeat(depth);
    expect(checkJson(text)).toEqual({ ok: true });
    const parsed = parseChecked(text);
    expect(parsed.ok).toBe(true);
    if (parsed.ok) {
      expect(compactJson(parsed.value)).toBe(text);
      // Indented, it would need some 20 GB: a RangeError rather than a hang or a crash.
      expect(() => writeJson(parsed.value, '  ')).toThrow(RangeError);
      const shallower = 10_000;
      const pretty = writeJson(JSON.parse('['.repeat(shallower) + ']'.repeat(shallower)), ' ');
      expect(pretty.split('\n')).toHaveLength(2 * shallower - 1);
    }
  }, 120_000);
});

describe('checkJson', () => {
  it.each([
    ['{"a":1,}', "Trailing comma before '}' is not allowed", '第 1 行 第 8 列'],
    ['\n\n{"a":1,\n"b":}', "Unexpected character '}', expected a JSON value", '第 4 行 第 5 列'],
    ['\r\n{]', "Expected a double-quoted property name, found character ']'", '第 2 行 第 2 列'],
    ['"😀', 'Unterminated string', '第 1 行 第 4 列'],
    ['\uFEFF{}', 'Unexpected character U+FEFF, expected a JSON value', '第 1 行 第 1 列'],
    ['{"a":"\u0000"}', 'Bad control character U+0000 in string; it must be escaped', '第 1 行 第 7 列'],
  ])('%j', (text, msg, where) => {
    expect(checkJson(text)).toEqual({ ok: false, msg, where });
    expect(parseChecked(text)).toEqual({ ok: false, msg, where });
  });

  it('accepts top-level scalars and inner white space', () => {
    for (const text of ['123', '"x"', 'null', ' \t\r\n[ 1 , { "a" : true } ]\n']) {
      expect(checkJson(text)).toEqual({ ok: true });
    }
  });
});
