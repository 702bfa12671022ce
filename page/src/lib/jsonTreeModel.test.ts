import { describe, expect, it } from 'vitest';
import { jsonPathOf, type PathStep } from './jsonPath';
import { JsonTreeModel, type TreePlace } from './jsonTreeModel';

const doc = {
  'a.b': { "it's": [1, { '': null, 名称: '值' }] },
  list: Array.from({ length: 1203 }, (_, i) => i),
  long: 'x'.repeat(300),
  '2': true,
};

/** Walks a model down a place, collecting the steps of the nodes on the way. */
function stepsOf(model: JsonTreeModel, place: TreePlace): PathStep[] {
  let node = model.root();
  const steps: PathStep[] = [];
  for (const index of place) {
    node = model.children(node.id, index, index + 1)[0];
    steps.push(node.step as PathStep);
  }
  return steps;
}

describe('JsonTreeModel', () => {
  it('describes the root and children in the order the engine lists members', () => {
    const model = new JsonTreeModel(JSON.parse(JSON.stringify(doc)));
    const root = model.root();
    expect(root).toMatchObject({ step: null, kind: 'object', count: 4 });
    const children = model.children(root.id, 0, 10);
    expect(children.map((c) => [c.step, c.kind, c.count, c.text, c.cut])).toEqual([
      ['2', 'boolean', 0, 'true', false],
      ['a.b', 'object', 1, '', false],
      ['list', 'array', 1203, '', false],
      ['long', 'string', 0, `"${'x'.repeat(199)}`, true],
    ]);
    const list = children[2];
    expect(model.children(list.id, 1200, 1300).map((c) => [c.step, c.text])).toEqual([
      [1200, '1200'],
      [1201, '1201'],
      [1202, '1202'],
    ]);
    expect(model.value(children[1].id)).toBe('{"it\'s":[1,{"":null,"名称":"值"}]}');
    expect(model.value(children[3].id)).toBe(`"${'x'.repeat(300)}"`);
  });

  it('finds names and scalar texts in document order, case aside, then starts again', () => {
    const model = new JsonTreeModel({ A: { b: 'Hello' }, c: [1, 'say hello', { hello: 0 }] });
    const found: string[] = [];
    for (let place = model.next('HELLO'); place !== null; place = model.next('HELLO')) found.push(jsonPathOf(stepsOf(model, place)));
    expect(found).toEqual(['$.A.b', '$.c[1]', '$.c[2].hello']);
    expect(model.next('HELLO')).toEqual([0, 0]);
    expect(model.next('a')).toEqual([0]); // a new query starts from the top
  });

  it('gives the value of any root, and no children of a scalar or an unknown id', () => {
    for (const value of [null, 0, -1.5e-7, 'text', false, [], {}]) {
      const model = new JsonTreeModel(value);
      const root = model.root();
      expect(model.value(root.id)).toBe(JSON.stringify(value));
      expect(model.children(root.id, 0, 10)).toEqual([]);
      expect(model.value(root.id + 1)).toBe('');
    }
  });
});
