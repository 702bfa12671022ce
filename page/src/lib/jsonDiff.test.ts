import { describe, expect, it } from 'vitest';
import { diffJson, differenceListText, jsonKind, type JsonDifference } from './jsonDiff';

function diff(a: string, b: string): JsonDifference[] {
  const list: JsonDifference[] = [];
  diffJson(JSON.parse(a), JSON.parse(b), '$', list);
  return list;
}

const text = (a: string, b: string) => differenceListText(diff(a, b));

describe('diffJson', () => {
  it.each([
    ['{"a":1,"b":2}', '{"b":2,"a":1}', ''],
    ['{"code":0,"data":{"a":1}}', '{"code":0,"data":{"a":2}}', '$.data.a: 1 → 2'],
    ['[1,2,3]', '[0,1,2,3]', '$[0]: 1 → 0\n$[1]: 2 → 1\n$[2]: 3 → 2\n$[3]: +3'],
    ['{"a":[1]}', '{"a":{}}', '$.a: [1] → {} (类型不同)'],
    ['{"x":null}', '{}', '$.x: -null'],
    ['{"toString":1}', '{}', '$.toString: -1'],
    ['{}', '{"__proto__":{"a":1}}', '$.__proto__: +{"a":1}'],
    ['1', '2', '$: 1 → 2'],
    ['{"a":{"b":1}}', '{}', '$.a: -{"b":1}'],
    ['{"flag":true}', '{"flag":1}', '$.flag: true → 1 (类型不同)'],
    ['[1]', '["1"]', '$[0]: 1 → "1" (类型不同)'],
    ['null', '{}', '$: null → {} (类型不同)'],
    ['[1,1.0,1e0,12345678901234567890,-0]', '[1.0,1e0,1,12345678901234567891,0]', ''],
    ['{"a.b":1,"c[0]":2}', '{"a.b":3,"c[0]":2}', '$.a.b: 1 → 3'],
    ['{"s":"\\ud800<b>"}', '{"s":"\\udc00<b>"}', '$.s: "\\ud800<b>" → "\\udc00<b>"'],
    ['[1,2,3]', '[1]', '$[1]: -2\n$[2]: -3'],
  ])('%s against %s', (a, b, expected) => {
    expect(text(a, b)).toBe(expected);
  });

  it('lists in depth-first order: a members, then b-only members', () => {
    const list = diff('{"z":{"y":1,"x":[1]},"m":1,"k":0}', '{"n":2,"z":{"x":[2,3],"w":4},"k":0}');
    expect(list.map((d) => `${d.kind} ${d.path}`)).toEqual([
      'removed $.z.y',
      'changed $.z.x[0]',
      'added $.z.x[1]',
      'added $.z.w',
      'removed $.m',
      'added $.n',
    ]);
  });

  it('carries from/to with a note only for kind changes', () => {
    expect(diff('{"a":1,"b":1}', '{"a":2,"b":"1"}')).toEqual([
      { path: '$.a', kind: 'changed', from: 1, to: 2 },
      { path: '$.b', kind: 'changed', from: 1, to: '1', note: '类型不同' },
    ]);
  });

  it('walks 100,000 levels of nesting', () => {
    const depth = 100_000;
    const a = '['.repeat(depth) + '1' + ']'.repeat(depth);
    const list = diff(a, a.replace('1', '2'));
    expect(list).toHaveLength(1);
    expect(list[0].path).toBe('$' + '[0]'.repeat(depth));
  });

  it('jsonKind', () => {
    expect([null, [], {}, 1, 's', false].map(jsonKind)).toEqual(['null', 'array', 'object', 'number', 'string', 'boolean']);
  });
});
