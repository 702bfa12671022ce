import { describe, expect, it } from 'vitest';
import { JsonTextTree, indexContainers } from './jsonTextTree';
import { JsonTreeModel, type TreeNodeInfo } from './jsonTreeModel';
import { seededRandom } from '../testing/seededRandom';

interface Model {
  root(): TreeNodeInfo;
  children(id: number, from: number, to: number): TreeNodeInfo[];
  value(id: number): string;
  next(query: string): number[] | null;
}

/** Every node of a model, opened in document order, with its value, as plain rows. */
function walk(model: Model): string[] {
  const rows: string[] = [];
  const visit = (node: TreeNodeInfo, depth: number): void => {
    rows.push(`${depth} ${JSON.stringify([node.step, node.kind, node.count, node.text, node.cut])} ${model.value(node.id)}`);
    if (node.count === 0) return;
    // Asked in two parts, as the view asks a long list in groups.
    const half = Math.floor(node.count / 2);
    for (const child of [...model.children(node.id, 0, half), ...model.children(node.id, half, node.count + 5)]) visit(child, depth + 1);
  };
  visit(model.root(), 0);
  return rows;
}

/** Every match of a query, twice round: the second round starts again from the top. */
function matches(model: Model, query: string): (number[] | null)[] {
  const found: (number[] | null)[] = [];
  for (let round = 0; round < 2; round += 1) {
    for (let place = model.next(query); ; place = model.next(query)) {
      found.push(place);
      if (place === null) break;
    }
  }
  return found;
}

const DOCUMENTS = [
  ['keys with dots, quotes, CJK and empty names', '{"a.b":{"it\'s":[1,{"":null,"名称":"值"}]},"x\\"y":"\\u4e2d\\n","":{"":[]}}'],
  ['deep nesting', `{"k":${'[{"d":'.repeat(300)}"bottom"${'}]'.repeat(300)}}`],
  ['names the engine orders or merges', '{"b":1,"2":{"z":0},"1":[],"b":{"again":true},"4294967295":5,"4294967294":6,"01":7,"__proto__":{"p":1},"-1":8}'],
  ['numbers and literals as the engine writes them', '[1.0,-0,1e2,1E-2,12345678901234567890,1e400,true,false,null,0.1]'],
  ['strings with escapes and surrogates', '["\\/","\\ud83d\\ude00","\\ud800","a\\tb",' + `"${'长'.repeat(250)}"]`],
  ['white space everywhere', ' \n{ "a" : [ 1 , { } , [ ] , { "b" : [ ] } ] ,\t"c" : { } }\r\n'],
  ['a scalar at the top', '"just text"'],
  ['empty containers at the top', '[]'],
  ['an empty object at the top', ' {} '],
] as const;

describe('JsonTextTree', () => {
  it.each(DOCUMENTS)('answers %s as the model of the parsed value does', (_, text) => {
    const lazy = JsonTextTree.open(text);
    if (lazy === null) throw new Error('a valid document was refused');
    const parsed = new JsonTreeModel(JSON.parse(text));
    expect(walk(lazy)).toEqual(walk(parsed));
    for (const query of ['b', '名', 'TRUE', '"', '', '1', 'bottom', 'no such text']) {
      expect(matches(lazy, query), query).toEqual(matches(parsed, query));
    }
  });

  it('answers generated documents as the model of the parsed value does', () => {
    const { random, pick } = seededRandom(3);
    const make = (depth: number): string => {
      if (depth > 4 || random() < 0.3) return pick(['0', '-1.5', '1e3', '"a"', '"é\\"\\\\"', '"中"', 'true', 'false', 'null', '""']);
      const size = Math.floor(random() * 5);
      const gap = () => pick(['', ' ', '\n  ']);
      if (random() < 0.5) return `[${gap()}${Array.from({ length: size }, () => make(depth + 1)).join(`,${gap()}`)}${gap()}]`;
      const members = Array.from({ length: size }, () => `${JSON.stringify(pick(['a', 'b', 'id', '名', '7', '0', 'x y', '']))}${gap()}:${gap()}${make(depth + 1)}`);
      return `{${gap()}${members.join(`,${gap()}`)}${gap()}}`;
    };
    for (let run = 0; run < 300; run += 1) {
      const text = make(0);
      const lazy = JsonTextTree.open(text);
      if (lazy === null) throw new Error(`refused ${text}`);
      expect(walk(lazy), text).toEqual(walk(new JsonTreeModel(JSON.parse(text))));
      expect(matches(lazy, 'a'), text).toEqual(matches(new JsonTreeModel(JSON.parse(text)), 'a'));
    }
  });

  it('refuses what is no JSON, as the engine does', () => {
    const texts = ['', ' ', '[', '[1,]', '{"a":1,}', '{"a" 1}', '{a:1}', '[1 2]', '[01]', '[-]', '[1.]', '[1e]', '[.5]', '[tru]', '"abc',
      '"a\\x"', '"\\u12G4"', '"a\u0001"', '[1]]', '{}x', '[1,,2]', '{"a":1 "b":2}', '[{"a":[1,{"b":}]}]', '\uFEFF[]', '{"a":1}}', ']'];
    for (const text of texts) {
      expect(() => JSON.parse(text), text).toThrow();
      expect(JsonTextTree.open(text), text).toBeNull();
    }
  });

  it('notes each container with its end, its item count and the container after it', () => {
    const text = '{"a":[1,[2,3],{}],"b":{"c":[]}}';
    const index = indexContainers(text);
    if (index === null) throw new Error('refused');
    const shown = [0, 1, 2, 3, 4, 5].map((k) => [text[index.starts[k]], index.ends[k] - index.starts[k] + 1, index.counts[k], index.after[k]]);
    expect(shown).toEqual([
      ['{', text.length, 2, 6],
      ['[', 12, 3, 4],
      ['[', 5, 2, 3],
      ['{', 2, 0, 4],
      ['{', 8, 1, 6],
      ['[', 2, 0, 6],
    ]);
  });
});
