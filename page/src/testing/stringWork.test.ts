import { describe, expect, it } from 'vitest';
import { countStringWork, WorkBudgetExceeded } from './stringWork';

const text = 'ab,'.repeat(1000); // 3000 characters

describe('countStringWork', () => {
  it.each([
    ['one read per character', () => {
      for (let i = 0; i < text.length; i++) text.charCodeAt(i);
    }, 3000],
    ['a search that finds nothing passes the whole text', () => text.indexOf('x'), 3001],
    ['a search from a position counts up to the match', () => text.indexOf(',', 1000), 2],
    ['includes like indexOf', () => text.includes('x', 2000), 1001],
    ['a copy counts its result', () => text.slice(100, 600), 501],
    ['split reads the text and writes the parts', () => text.split(','), 3000 + 2000 + 1],
    ['a sticky expression counts what it read', () => {
      const run = /[ab]*/y;
      run.lastIndex = 3;
      run.exec(text);
    }, 2],
    ['an expression that finds nothing reads the whole text', () => /x/.test(text), 3001],
  ])('%s', (_, fn, expected) => {
    expect(countStringWork(fn).work).toBe(expected);
  });

  it('returns the result of the function', () => {
    expect(countStringWork(() => text.length + 1)).toEqual({ result: 3001, work: 0 });
  });

  it('stops a quadratic scan at the budget', () => {
    let steps = 0;
    const quadratic = () => {
      for (let i = 0; i < text.length; i++) {
        steps += 1;
        text.indexOf('x', i); // passes the rest of the text every time
      }
    };
    expect(countStringWork(quadratic).work).toBe((text.length * (text.length + 1)) / 2 + text.length);
    steps = 0;
    expect(() => countStringWork(quadratic, 10 * text.length)).toThrow(WorkBudgetExceeded);
    expect(steps).toBe(11); // 3001 + 3000 + ... + 2991 is the first sum over 30,000
  });

  it('reports an overrun that the function caught', () => {
    const swallowing = () => {
      for (let i = 0; i < 10; i++) {
        try {
          text.indexOf('x');
        } catch {
          // the scan under test may catch everything
        }
      }
      return 'finished';
    };
    expect(() => countStringWork(swallowing, 5000)).toThrow(/more than 5000 characters/);
  });

  it('puts the methods back when the function throws, and refuses to nest', () => {
    const charCodeAt = String.prototype.charCodeAt;
    const exec = RegExp.prototype.exec;
    expect(() =>
      countStringWork(() => {
        countStringWork(() => 0);
      }),
    ).toThrow(/does not nest/);
    expect(() =>
      countStringWork(() => {
        throw new SyntaxError('inside');
      }),
    ).toThrow(SyntaxError);
    expect(String.prototype.charCodeAt).toBe(charCodeAt);
    expect(RegExp.prototype.exec).toBe(exec);
    expect(Object.keys(String.prototype)).toEqual([]);
  });
});
