import { describe, expect, it } from 'vitest';
import { countStringWork } from '../testing/stringWork';
import { DETECT_LIMIT, detectPaste } from './detectPaste';

const MYBATIS = { tool: 'mybatis', label: 'MyBatis SQL 日志' };
const JSON_DOC = { tool: 'json', label: 'JSON 数据' };

describe('detectPaste', () => {
  it.each([
    ['', null],
    [' \n\t\u3000', null],
    ['==>  Preparing: SELECT 1\n==> Parameters: 1(Integer)', MYBATIS],
    ['Parameters : x', MYBATIS],
    ['Preparing\n:', MYBATIS],
    ['{"log":"Parameters: 1(Integer)"}', MYBATIS],
    ['preparing: lower case', null],
    ['Preparing x:', null],
    ['  {"a": [1, 2]}\n', JSON_DOC],
    ['[]', JSON_DOC],
    ['[1,2', null],
    ['{"a":1,}', null],
    ['42', null],
    ['"text"', null],
    ['{"a":1} trailing', null],
    ['hello world', null],
  ])('%j', (text, expected) => {
    expect(detectPaste(text)).toEqual(expected);
  });

  const big = (doc: string) => doc + ' '.repeat(Math.max(0, DETECT_LIMIT + 10 - doc.length));
  const longArray = `[${'{"id":1,"name":"x"},'.repeat(DETECT_LIMIT / 10)}{"id":2}]`;
  it.each([
    ['a long JSON document', longArray, JSON_DOC],
    ['a long document broken after the first megabyte', `${longArray.slice(0, DETECT_LIMIT * 1.5)}}}}`, JSON_DOC],
    ['a long document broken in its first megabyte', `[{"a":1,}${longArray}`, null],
    ['a short document padded past the limit', big('{"a":1}'), null],
    ['a log whose marker lies beyond the first megabyte', `${'x'.repeat(DETECT_LIMIT)}\nPreparing: SELECT 1`, null],
    ['a log whose marker lies in the first megabyte', `Preparing: SELECT 1\n${'x'.repeat(DETECT_LIMIT)}`, MYBATIS],
  ])('%s', (_, text, expected) => {
    expect(detectPaste(text)).toEqual(expected);
  });

  it('reads no more than the first megabyte of a long paste', () => {
    const paste = longArray + ' '.repeat(30 * DETECT_LIMIT);
    // The first megabyte is read a few times over (cut, trimmed, searched, checked); never the rest.
    const { result, work } = countStringWork(() => detectPaste(paste), 8 * DETECT_LIMIT);
    expect(result).toEqual(JSON_DOC);
    expect(work).toBeGreaterThan(DETECT_LIMIT);
  });
});
