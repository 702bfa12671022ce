import { describe, expect, it } from 'vitest';
import { unitsText } from './jsonRewrite';
import { jobSize, runTextJob, type JobProgress, type TextJob, type TextJobResult } from './textJobs';

/** A written result with its text decoded, to compare as text. */
function readable(result: TextJobResult): unknown {
  if (result.kind !== 'written') return result;
  const { units, length, lines } = result.written;
  return { kind: 'written', text: unitsText(units, 0, length), lines, inputLength: result.inputLength };
}

const options = { ignoreArrayOrder: false, matchKey: '' };

describe('runTextJob', () => {
  it.each([
    [{ kind: 'format', text: ' {"a":[1]} ', indent: '  ' }, { kind: 'written', text: '{\n  "a": [\n    1\n  ]\n}', lines: 5, inputLength: 9 }],
    [{ kind: 'minify', text: '{ "a" : 1 }' }, { kind: 'written', text: '{"a":1}', lines: 1, inputLength: 11 }],
    [{ kind: 'format', text: '\n{"a":}', indent: '  ' }, { kind: 'invalid', msg: "Unexpected character '}', expected a JSON value", where: '第 1 行 第 6 列' }],
    [{ kind: 'validate', text: '\n{"a":}' }, { kind: 'invalid', msg: "Unexpected character '}', expected a JSON value", where: '第 2 行 第 6 列' }],
    [{ kind: 'validate', text: '[]' }, { kind: 'valid' }],
    [{ kind: 'validate', text: '[1,\n  {"a":[true,]}]' }, { kind: 'invalid', msg: "Trailing comma before ']' is not allowed", where: '第 2 行 第 14 列' }],
    [{ kind: 'diff', a: '[1,2]', b: '[2,1]', options: { ignoreArrayOrder: true, matchKey: '' } }, { kind: 'differences', list: [] }],
    [{ kind: 'diff', a: '[]', b: '[', options }, { kind: 'invalid', msg: "Unexpected end of input, expected a JSON value", where: '第 1 行 第 2 列', side: 'B' }],
    [{ kind: 'formatSql', sql: "SELECT 'x" }, { kind: 'failed', msg: expect.stringMatching(/^无法格式化这段 SQL：/) }],
    [{ kind: 'formatSql', sql: 'SELECT 1' }, { kind: 'sql', sql: 'SELECT\n  1' }],
  ] as [TextJob, unknown][])('%j', (job, expected) => {
    expect(readable(runTextJob(job))).toEqual(expected);
  });

  it('writes nesting deeper than the rewriter takes by way of the parsed value', () => {
    const deep = `${'['.repeat(20_000)}1${']'.repeat(20_000)}`;
    expect(readable(runTextJob({ kind: 'minify', text: deep }))).toEqual({ kind: 'written', text: deep, lines: 1, inputLength: deep.length });
    const formatted = readable(runTextJob({ kind: 'format', text: '[[[1]]]', indent: '\t' }));
    expect(formatted).toEqual({ kind: 'written', text: '[\n\t[\n\t\t[\n\t\t\t1\n\t\t]\n\t]\n]', lines: 7, inputLength: 7 });
  });

  it('fills every statement of a log and tells its stages', () => {
    const seen: JobProgress[] = [];
    const result = runTextJob({ kind: 'mybatis', log: 'Preparing: SELECT ?\nParameters: 1(Integer)' }, (p) => seen.push(p));
    expect(result).toMatchObject({ kind: 'mybatis', result: { sql: 'SELECT 1', replaced: 1 } });
    expect(seen.map((p) => p.stage)).toEqual(['回填']);
  });

  it('sizes a job by the text it works through', () => {
    expect(jobSize({ kind: 'diff', a: 'ab', b: 'cde', options })).toBe(5);
    expect(jobSize({ kind: 'validate', text: 'abcd' })).toBe(4);
  });
});
