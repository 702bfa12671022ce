import { describe, expect, it } from 'vitest';
import { classifyClip } from './classifyClip';

describe('classifyClip', () => {
  it.each([
    ['', '文本'],
    ['  \n\t ', '文本'],
    ['  {"a": [1, 2]}\n', 'JSON'],
    ['[1, 2', '文本'],
    ['{ just some words }', '文本'],
    ['[]', 'JSON'],
    ['select * from t', 'SQL'],
    ['  DeLeTe FROM t', 'SQL'],
    ['selection of things', '文本'],
    ['select_all()', '文本'],
    ['==>  Preparing: SELECT * FROM t WHERE id = ?', 'MyBatis SQL'],
    ['{"log":"Parameters : 1(Integer)"}', 'MyBatis SQL'],
    ['preparing: lower case is not a marker', '文本'],
    ['Something went wrong: Error', '堆栈'],
    ['java.lang.NullPointerException', '堆栈'],
    ['ValidationErrors found', '堆栈'],
    ['    at Foo.bar(Foo.x:12)', '堆栈'],
    ['look at foo(1)', '堆栈'],
    ['at com.a$b.c_d(x)', '堆栈'],
    ['look at foo (1)', '文本'],
    ['https://example.com/a?b=1', 'URL'],
    ['http://x', 'URL'],
    ['HTTPS://x', '文本'],
    ['ftp://example.com', '文本'],
    ['https://example.com/Error', '堆栈'],
  ])('%j → %s', (text, label) => {
    expect(classifyClip(text).label).toBe(label);
  });

  it('gives each label its filter key', () => {
    expect(classifyClip('{}').key).toBe('json');
    expect(classifyClip('SELECT 1').key).toBe('sql');
    expect(classifyClip('Parameters: 1').key).toBe('sql');
    expect(classifyClip('Error').key).toBe('error');
    expect(classifyClip('https://a').key).toBe('url');
    expect(classifyClip('hello').key).toBe('text');
  });
});
