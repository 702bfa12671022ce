import { describe, expect, it } from 'vitest';
import { diffJson, differenceListText, jsonKind, type DiffOptions, type JsonDifference } from './jsonDiff';

function diff(a: string, b: string, options?: DiffOptions): JsonDifference[] {
  const list: JsonDifference[] = [];
  diffJson(JSON.parse(a), JSON.parse(b), '$', list, options);
  return list;
}

const text = (a: string, b: string, options?: DiffOptions) => differenceListText(diff(a, b, options));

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

  it('gives what a plain recursive walk gives, in its order, on generated pairs of documents', () => {
    // The walk as written most plainly: members of a, then members only b has; items by position.
    const reference = (a: unknown, b: unknown, path: string, out: string[]): void => {
      const ka = jsonKind(a);
      if (ka !== jsonKind(b)) out.push(`changed ${path} type`);
      else if (ka === 'array') {
        const x = a as unknown[];
        const y = b as unknown[];
        for (let i = 0; i < Math.max(x.length, y.length); i += 1) {
          if (i >= x.length) out.push(`added ${path}[${i}]`);
          else if (i >= y.length) out.push(`removed ${path}[${i}]`);
          else reference(x[i], y[i], `${path}[${i}]`, out);
        }
      } else if (ka === 'object') {
        const x = a as Record<string, unknown>;
        const y = b as Record<string, unknown>;
        for (const name of Object.keys(x)) {
          if (Object.hasOwn(y, name)) reference(x[name], y[name], `${path}.${name}`, out);
          else out.push(`removed ${path}.${name}`);
        }
        for (const name of Object.keys(y)) if (!Object.hasOwn(x, name)) out.push(`added ${path}.${name}`);
      } else if (a !== b) out.push(`changed ${path}`);
    };
    let seed = 11;
    const random = (): number => {
      seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
      return seed / 2 ** 32;
    };
    const make = (depth: number): unknown => {
      const r = random();
      if (depth > 3 || r < 0.3) return [0, 1, 'a', true, null][Math.floor(random() * 5)];
      const size = Math.floor(random() * 6);
      if (r < 0.65) return Array.from({ length: size }, () => make(depth + 1));
      const o: Record<string, unknown> = {};
      for (let k = 0; k < size; k += 1) o[['a', 'b', 'c', '1', '0'][Math.floor(random() * 5)]] = make(depth + 1);
      return o;
    };
    for (let run = 0; run < 400; run += 1) {
      const a = make(0);
      const b = random() < 0.3 ? a : make(0);
      const list: JsonDifference[] = [];
      diffJson(a, b, '$', list);
      const expected: string[] = [];
      reference(a, b, '$', expected);
      const got = list.map((d) => `${d.kind} ${d.path}${d.kind === 'changed' && d.note ? ' type' : ''}`);
      expect(got, `${JSON.stringify(a)} against ${JSON.stringify(b)}`).toEqual(expected);
    }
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

describe('diffJson with array options', () => {
  const unordered: DiffOptions = { ignoreArrayOrder: true };
  const byId: DiffOptions = { matchKey: 'id' };
  const both: DiffOptions = { ignoreArrayOrder: true, matchKey: 'id' };
  it.each([
    ['reordered items are no difference', '[1,2,3]', '[3,1,2]', unordered, ''],
    ['duplicates count', '[1,1,2]', '[1,2,2]', unordered, '$[1]: -1\n$[2]: +2'],
    ['member order inside items is ignored', '[{"a":1,"b":2},3]', '[3,{"b":2,"a":1}]', unordered, ''],
    ['1 and "1" are different items', '[1,"1"]', '["1","1"]', unordered, '$[0]: -1\n$[1]: +"1"'],
    ['null, false and 0 stay apart', '[null,false,0]', '[0,null,""]', unordered, '$[1]: -false\n$[2]: +""'],
    ['nested arrays are unordered too', '{"a":[[1,2],[3]]}', '{"a":[[3],[2,1]]}', unordered, ''],
    [
      'items matched by key are changed, not removed and added',
      '[{"id":1,"v":"a"},{"id":2,"v":"b"}]',
      '[{"id":2,"v":"B"},{"id":1,"v":"a"}]',
      byId,
      '$[1].v: "b" → "B"',
    ],
    ['a key present on one side only', '[{"id":1},{"id":2}]', '[{"id":2},{"id":3}]', byId, '$[0]: -{"id":1}\n$[1]: +{"id":3}'],
    [
      'duplicate keys pair first with first',
      '[{"id":1,"n":1},{"id":1,"n":2}]',
      '[{"id":1,"n":1},{"id":1,"n":3},{"id":1,"n":4}]',
      byId,
      '$[1].n: 2 → 3\n$[2]: +{"id":1,"n":4}',
    ],
    ['key values of other types do not match', '[{"id":1}]', '[{"id":"1"}]', byId, '$[0]: -{"id":1}\n$[0]: +{"id":"1"}'],
    [
      'items without the key compare in their own order',
      '[{"id":1},{"x":1},5]',
      '[7,{"x":2},{"id":1}]',
      byId,
      '$[1]: {"x":1} → 7 (类型不同)\n$[2]: 5 → {"x":2} (类型不同)',
    ],
    [
      'items without the key as a multiset when both are on',
      '[{"id":1,"v":1},{"x":1},5]',
      '[5,{"x":1},{"id":1,"v":2}]',
      both,
      '$[0].v: 1 → 2',
    ],
    ['a key that is an object matches by value', '[{"id":{"a":1,"b":2},"v":1}]', '[{"id":{"b":2,"a":1},"v":2}]', byId, '$[0].v: 1 → 2'],
    ['objects outside arrays are unchanged by the options', '{"a":{"id":1}}', '{"a":{"id":2}}', both, '$.a.id: 1 → 2'],
  ])('%s', (_, a, b, options, expected) => {
    expect(text(a, b, options)).toBe(expected);
  });

  it('leaves the plain comparison unchanged when neither option is on', () => {
    for (const [a, b] of [
      ['[1,2,3]', '[3,1,2]'],
      ['[{"id":1,"v":1},{"id":2}]', '[{"id":2},{"id":1,"v":1}]'],
    ]) {
      expect(text(a, b, { ignoreArrayOrder: false, matchKey: '' })).toBe(text(a, b));
      expect(text(a, b)).not.toBe('');
    }
  });

  it('compares 100,000 levels of nesting as multisets', () => {
    const depth = 100_000;
    const a = '['.repeat(depth) + '1,2' + ']'.repeat(depth);
    expect(diff(a, a.replace('1,2', '2,1'), unordered)).toEqual([]);
    expect(diff(a, a.replace('1,2', '2,3'), unordered)).toHaveLength(2);
  });

  it('reports progress on a long comparison, the first soon after it starts', () => {
    const seen: number[] = [];
    const big = JSON.stringify(Array.from({ length: 200_000 }, (_, i) => i));
    diffJson(JSON.parse(big), JSON.parse(big), '$', [], { progress: (n) => seen.push(n) });
    expect(seen.length).toBeGreaterThanOrEqual(3);
    expect(seen).toEqual([...seen].sort((p, q) => p - q));
    expect(seen[0]).toBeLessThanOrEqual(1024);
  });

});

