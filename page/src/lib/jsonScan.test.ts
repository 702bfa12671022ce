import { describe, expect, it } from 'vitest';
import { findJsonError, findJsonErrorFrom } from './jsonCheck';
import { scanJson } from './jsonScan';
import { seededRandom } from '../testing/seededRandom';

const VALID = [
  '0', '-0', '"x"', 'true', 'false', 'null', '1e400', ' \t\r\n[1 , 2 ,\n3] ',
  '[1.0,1.50,-0.0,1e2,1E+2,1e-2,2.5e-7,12345678901234567890]',
  '["\\u0041\\u00e9\\u4e2d","\\/","a\\"b\\\\c\\n\\t\\r\\b\\f","\\ud83d\\ude00","😀","\\ud800","\u007f","中文"]',
  '["a\ud800b"]', '{"b":1,"2":2,"b":3}', '{"":1,"__proto__":{"x":1}}', '[[],{},[[]],{"a":[]}]', '{ \n }',
  `${'['.repeat(20_000)}1${']'.repeat(20_000)}`, `${'{"a":'.repeat(5000)}{}${'}'.repeat(5000)}`,
];

const INVALID = [
  '', ' ', '[', '[1,]', '{"a":1,}', '{"a" 1}', '{a:1}', '[1 2]', '[01]', '[-]', '[1.]', '[1e]', '[.5]', '[tru]', '[nul',
  '"abc', '"a\\x"', '"\\u12"', '"\\u12G4"', '"\\u\u0010123"', '"a\u0001"', '[1]]', '{}x', '[1,,2]', '{"a":1 "b":2}', '[{"a":[1,{"b":}]}]',
  `[${'1,'.repeat(1000)}}`, '{"x":"\\u00zz"}', '["ok", "\\/", 1.0, {"a":1,"a":2}, x]', '\uFEFF[]', '[1 , ]', '{"a":[1,2}', '-01', '1 2',
];

describe('scanJson', () => {
  it('passes every valid text, as the engine does', () => {
    for (const text of VALID) {
      expect(() => JSON.parse(text), text.slice(0, 40)).not.toThrow();
      expect(scanJson(text), text.slice(0, 40)).toBeNull();
    }
  });

  it('stops before the first error in a state from which the checker finds that same error', () => {
    for (const text of INVALID) {
      expect(() => JSON.parse(text), text).toThrow();
      const resume = scanJson(text);
      if (resume === null) throw new Error(`passed ${JSON.stringify(text)}`);
      expect(findJsonErrorFrom(text, resume), text).toEqual(findJsonError(text));
    }
  });

  it('agrees with the engine on generated texts, whole and cut short', () => {
    const { random, pick } = seededRandom(5);
    const make = (depth: number): unknown => {
      if (depth > 4 || random() < 0.3) return pick([0, -1.5, 1e-9, 'text', 'é"\\\n', '中', true, false, null, '']);
      const size = Math.floor(random() * 5);
      if (random() < 0.5) return Array.from({ length: size }, () => make(depth + 1));
      const o: Record<string, unknown> = {};
      for (let k = 0; k < size; k += 1) o[pick(['a', 'b', '名', '7', 'x y'])] = make(depth + 1);
      return o;
    };
    for (let run = 0; run < 300; run += 1) {
      const whole = JSON.stringify(make(0), null, pick(['', ' ', '\t']));
      for (const text of [whole, whole.slice(0, Math.floor(random() * whole.length)), `${whole}]`]) {
        let valid = true;
        try {
          JSON.parse(text);
        } catch {
          valid = false;
        }
        const resume = scanJson(text);
        expect(resume === null, text).toBe(valid);
        if (resume !== null) expect(findJsonErrorFrom(text, resume), text).toEqual(findJsonError(text));
      }
    }
  });
});
