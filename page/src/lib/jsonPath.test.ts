import { describe, expect, it } from 'vitest';
import { jsAccessorOf, jsonPathOf, type PathStep } from './jsonPath';

/** Follows a JavaScript accessor on data, the way the engine reads it. */
function follow(accessor: string, data: unknown): unknown {
  return new Function('data', `return ${accessor};`)(data);
}

describe('paths of a value', () => {
  const doc = {
    a: { b: [10, 11, 12, { c: 'deep' }] },
    'a.b': { "it's": 1, '': { 'x"y': 2 } },
    名称: { 'with space': [true], '0': 'zero', $ref: 'r', 'back\\slash': 3, 'line\nbreak': 4 },
  };
  it.each([
    [['a', 'b', 3, 'c'], '$.a.b[3].c', 'data.a.b[3].c', 'deep'],
    [['a.b', "it's"], "$['a.b']['it\\'s']", 'data["a.b"]["it\'s"]', 1],
    [['a.b', '', 'x"y'], `$['a.b']['']['x"y']`, 'data["a.b"][""]["x\\"y"]', 2],
    [['名称', 'with space', 0], "$.名称['with space'][0]", 'data.名称["with space"][0]', true],
    [['名称', '0'], "$.名称['0']", 'data.名称["0"]', 'zero'],
    [['名称', '$ref'], "$.名称['$ref']", 'data.名称.$ref', 'r'],
    [['名称', 'back\\slash'], "$.名称['back\\\\slash']", 'data.名称["back\\\\slash"]', 3],
    [['名称', 'line\nbreak'], "$.名称['line\\u000abreak']", 'data.名称["line\\nbreak"]', 4],
    [[], '$', 'data', doc],
  ] as [PathStep[], string, string, unknown][])('%j', (steps, path, accessor, value) => {
    expect(jsonPathOf(steps)).toBe(path);
    expect(jsAccessorOf(steps)).toBe(accessor);
    expect(follow(accessor, doc)).toEqual(value);
  });

  it('writes a lone surrogate as an escape and keeps a pair', () => {
    expect(jsonPathOf(['\ud800x', '😀'])).toBe("$['\\ud800x']['😀']");
    expect(follow(jsAccessorOf(['\ud800x']), { '\ud800x': 5 })).toBe(5);
  });

  it('writes 10,000 levels of nesting', () => {
    const steps = Array.from({ length: 10_000 }, (_, i) => (i % 2 === 0 ? 0 : 'k'));
    expect(jsonPathOf(steps)).toBe('$' + '[0].k'.repeat(5_000));
    expect(jsAccessorOf(steps)).toBe('data' + '[0].k'.repeat(5_000));
  });
});
