import { describe, expect, it } from 'vitest';
import { detectPaste } from './detectPaste';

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
});
