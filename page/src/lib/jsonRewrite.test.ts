import { describe, expect, it } from 'vitest';
import { findJsonError, findJsonErrorFrom } from './jsonCheck';
import { rewriteJson, unitsText } from './jsonRewrite';
import { seededRandom } from '../testing/seededRandom';

const INDENTS = ['  ', '    ', '\t', ''];

/** The rewritten text, with a check that the line index matches its line feeds. */
function rewritten(text: string, indent: string): string {
  const result = rewriteJson(text, indent);
  if (!result.ok) throw new Error(`not rewritten: ${result.why}`);
  const { units, length, lineStarts, lines } = result.written as NonNullable<typeof result.written>;
  const out = unitsText(units, 0, length);
  const starts = [0];
  for (let at = out.indexOf('\n'); at >= 0; at = out.indexOf('\n', at + 1)) starts.push(at + 1);
  expect(Array.from(lineStarts.subarray(0, lines))).toEqual(starts);
  return out;
}

const AWKWARD = [
  ['scalars at the top', ['0', '-0', '"x"', 'true', 'false', 'null', '1e400', '-1e400']],
  ['numbers', ['[1.0,1.50,-0.0,0.5,-0.5,100,1e2,1E+2,1e-2,2.5e-7,0.000001,0.0000001,123456789012345,1234567890123456,12345678901234567890,0.1234567890123456,123.4500,1.7976931348623157e308,5e-324,-0,1e21,999999999999999999999]']],
  ['strings', ['["\\u0041\\u00e9\\u4e2d","\\/","a\\"b\\\\c\\n\\t\\r\\b\\f","\\ud83d\\ude00","😀","\\ud800","\\udc00x","\\u2028\u2028","\u007f","中文"]', '["\uFEFF","\\uFEFF x"]', '"\\uD834\\uDD1E"']],
  ['lone surrogates in the text', ['["a\ud800b"]', '{"k\udc00":1}']],
  ['names', ['{"b":1,"a":2,"b":3}', '{"b":1,"2":2,"1":3}', '{"01":1,"a":2}', '{"\\u0061":1,"a":2}', '{"":1,"__proto__":{"x":1},"constructor":2}', '{"a":{"a":{"a":1,"a":2}},"a":0}', '{"a\\"b":1,"c\\\\":[2],"\\n":3,"x\\"":4}']],
  ['containers', ['[]', '{}', '[ ]', '{ \n }', '[[],{},[[]],{"a":[]}]', '{"a":{"b":{"c":[1,[2,[3]]]}}}', ' \t\r\n[1 , 2 ,\n3]']],
  ['deep', [`${'['.repeat(3000)}1${']'.repeat(3000)}`, `${'{"a":'.repeat(500)}{"b":1,"b":2}${'}'.repeat(500)}`]],
] as const;

describe('rewriteJson', () => {
  it.each(AWKWARD)('writes %s as the engine writes the parsed value', (_, texts) => {
    for (const text of texts) {
      const value: unknown = JSON.parse(text);
      for (const indent of INDENTS) {
        expect(rewritten(text.trim(), indent), `${JSON.stringify(text.slice(0, 60))} with ${JSON.stringify(indent)}`).toBe(
          JSON.stringify(value, null, indent),
        );
      }
    }
  });

  it('writes generated documents as the engine does', () => {
    const { random, pick } = seededRandom(7);
    const scalars = () => pick([0, -1, 1.5, 1e-9, 2 ** 60, 'text', 'é"\\\n', '中', true, false, null, '']);
    const make = (depth: number): unknown => {
      if (depth > 4 || random() < 0.3) return scalars();
      const size = Math.floor(random() * 5);
      if (random() < 0.5) return Array.from({ length: size }, () => make(depth + 1));
      const o: Record<string, unknown> = {};
      for (let k = 0; k < size; k += 1) o[pick(['a', 'b', 'c', 'id', '名', '7', 'x y'])] = make(depth + 1);
      return o;
    };
    for (let run = 0; run < 300; run += 1) {
      const source = JSON.stringify(make(0), null, pick(['', ' ', '\t']));
      for (const indent of INDENTS) expect(rewritten(source, indent)).toBe(JSON.stringify(JSON.parse(source), null, indent));
    }
  });

  it('writes a large object with more names than it checks for repeats', () => {
    const names = Array.from({ length: 300 }, (_, i) => `"k${i % 150}":${i}`);
    const text = `{"o":{${names.join(',')}},"p":[1]}`;
    expect(rewritten(text, '  ')).toBe(JSON.stringify(JSON.parse(text), null, 2));
  });

  it('finds exactly the errors the checker finds, worded from where the scan stopped', () => {
    const invalid = [
      '', ' ', '[', '[1,]', '{"a":1,}', '{"a" 1}', '{a:1}', '[1 2]', '[01]', '[-]', '[1.]', '[1e]', '[.5]', '[tru]', '[nul',
      '"abc', '"a\\x"', '"\\u12"', '"\\u12G4"', '"a\u0001"', '[1]]', '{}x', '[1,,2]', '{"a":1 "b":2}', '[{"a":[1,{"b":}]}]',
      `[${'1,'.repeat(1000)}}`, '{"x":"\\u00zz"}', '["ok", "\\/", 1.0, {"a":1,"a":2}, x]', '\uFEFF[]',
    ];
    for (const text of invalid) {
      for (const write of [true, false]) {
        const result = rewriteJson(text, '  ', write);
        expect(result.ok, text).toBe(false);
        if (result.ok || result.why !== 'invalid') throw new Error(`${text}: ${JSON.stringify(result)}`);
        expect(findJsonErrorFrom(text, result.resume), text).toEqual(findJsonError(text));
      }
    }
  });

  it('decodes code units as they stand, a leading byte order mark included', () => {
    expect(unitsText(Uint16Array.of(0xfeff, 0x41, 0x10, 0x4e2d))).toBe('\uFEFFA\u0010中');
    expect(unitsText(Uint16Array.of(0x61, 0xfeff, 0x62), 1, 3)).toBe('\uFEFFb');
  });

  it('checks without writing', () => {
    for (const text of ['[1,{"a":"\\u0041"},null]', '{"a":1,"a":2}', '1e400']) expect(rewriteJson(text, '', false)).toEqual({ ok: true, written: null });
  });

  it('leaves nesting deeper than it handles to the caller', () => {
    const deep = `${'['.repeat(20_000)}${']'.repeat(20_000)}`;
    expect(rewriteJson(deep, '  ')).toEqual({ ok: false, why: 'unsupported' });
  });
});
