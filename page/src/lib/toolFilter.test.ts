import { describe, expect, it } from 'vitest';
import { normalizeQuery, toolMatches } from './toolFilter';

const TOOL = { name: 'MyBatis SQL 回填', desc: '粘贴 Preparing 日志', kw: ['mybatis', 'sql', 'log', '日志', '参数'] };

describe('toolMatches', () => {
  it.each([
    ['', true],
    ['  SQL ', true],
    ['回填', true],
    ['参数', true], // a keyword beyond the three shown on the card
    ['preparing', true],
    ['json', false],
    // the name in pinyin, full or by initials; keywords and description only as written
    ['huitian', true],
    ['ht', true],
    ['huit', true],
    ['rz', false],
    ['canshu', false],
  ])('%j', (query, matches) => {
    expect(toolMatches(TOOL, normalizeQuery(query))).toBe(matches);
  });
});
