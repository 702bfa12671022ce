import { describe, expect, it } from 'vitest';
import { countStringWork } from '../testing/stringWork';
import { classifyClip } from './classifyClip';
import { DETECT_LIMIT } from './detectPaste';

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

  it('classifies a copy of many megabytes from its first megabyte', () => {
    const rows = `[${'{"id":1,"name":"x"},'.repeat(DETECT_LIMIT)}{"id":2}]`; // about 20 MB
    const cases: [string, string][] = [
      [rows, 'JSON'],
      [`${rows.slice(0, DETECT_LIMIT / 2)}}`, '文本'],
      [`SELECT * FROM t WHERE a IN (${'1,'.repeat(DETECT_LIMIT)}2)`, 'SQL'],
      [`${'x '.repeat(DETECT_LIMIT)} Exception`, '文本'],
    ];
    for (const [text, label] of cases) {
      // The first megabyte is read a few times over (cut, trimmed, searched, checked); never the rest.
      const { result } = countStringWork(() => classifyClip(text), 10 * DETECT_LIMIT);
      expect(result.label).toBe(label);
    }
  });
});
