import { describe, expect, it } from 'vitest';
import { effectiveOrder, orderChanged, savedOrderFromSettings } from './gridOrder';

const REGISTRY = [
  { id: 'snippet' },
  { id: 'mybatis' },
  { id: 'json' },
  { id: 'clip' },
  { id: 'disk' },
  { id: 'sqlcheat' },
  { id: 'settings', hidden: true },
];
const IDS = REGISTRY.map((t) => t.id);
const ids = (saved: string[]) => effectiveOrder(REGISTRY, saved).map((t) => t.id);

describe('effectiveOrder', () => {
  it.each([
    [[], ['snippet', 'mybatis', 'json', 'clip', 'disk', 'sqlcheat']],
    [['disk', 'clip'], ['disk', 'clip', 'snippet', 'mybatis', 'json', 'sqlcheat']],
    [['json', 'disk', 'json'], ['disk', 'json', 'snippet', 'mybatis', 'clip', 'sqlcheat']],
    [['settings', 'sqlcheat'], ['sqlcheat', 'snippet', 'mybatis', 'json', 'clip', 'disk']],
    [
      ['sqlcheat', 'disk', 'clip', 'json', 'mybatis', 'snippet'],
      ['sqlcheat', 'disk', 'clip', 'json', 'mybatis', 'snippet'],
    ],
  ])('saved %j', (saved, expected) => {
    expect(ids(saved)).toEqual(expected);
  });
});

describe('savedOrderFromSettings', () => {
  it.each([
    [null, []],
    [undefined, []],
    ['disk', []],
    [{}, []],
    [{ toolOrder: 'disk,clip' }, []],
    [{ toolOrder: ['disk', 'nope', 'clip', 7] }, ['disk', 'clip']],
    [{ toolOrder: ['clip', 'clip'] }, ['clip', 'clip']],
  ])('%j', (settings, expected) => {
    expect(savedOrderFromSettings(settings, IDS)).toEqual(expected);
  });

  it('keeps the remaining ids at their ranks once an unknown id is dropped', () => {
    const saved = savedOrderFromSettings({ toolOrder: ['gone', 'disk', 'clip'] }, IDS);
    expect(ids(saved).slice(0, 2)).toEqual(['disk', 'clip']);
  });
});

describe('orderChanged', () => {
  it.each([
    [['a', 'b'], ['a', 'b'], false],
    [['a', 'b'], ['b', 'a'], true],
    [['a', 'b'], [], true],
    [[], [], false],
  ])('%j vs %j', (current, saved, changed) => {
    expect(orderChanged(current, saved)).toBe(changed);
  });
});
