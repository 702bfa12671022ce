import { describe, expect, it } from 'vitest';
import { findMatch, pinyinMatch } from './pinyinSearch';

describe('pinyinMatch', () => {
  it.each([
    // full pinyin
    ['索引', 'suoyin', [0, 2]],
    ['创建索引', 'suoyin', [2, 4]],
    ['慢查询', 'manchaxun', [0, 3]],
    // initials
    ['索引', 'sy', [0, 2]],
    ['剪贴板历史', 'jtb', [0, 3]],
    ['磁盘空间分析', 'cp', [0, 2]],
    ['中国', 'zhg', [0, 2]],
    // mixed: whole syllables and starts, Han characters typed as they are, spaces ignored
    ['索引', 'suoy', [0, 2]],
    ['索引', 'syin', [0, 2]],
    ['索引', '索yin', [0, 2]],
    ['索引失效', 'sy sx', [0, 4]],
    ['SQL 速查手册', 'sqlsc', [0, 6]],
    ['巡检 12 次', 'xj12', [0, 5]],
    // every reading of a character counts; ü is typed as v
    ['银行', 'yinhang', [0, 2]],
    ['重复', 'cf', [0, 2]],
    ['绿色', 'lvs', [0, 2]],
  ])('%s matches %j', (text, query, [start, end]) => {
    expect(pinyinMatch(text, query)).toEqual({ start, end });
  });

  it.each([
    ['手册', 'sy'],
    ['索引', 'suoyinx'],
    ['索引', 'uo'],
    ['索引', 'yinsuo'],
    ['select 语句', 'sy'],
    ['分页', 'fenyex'],
    ['索引', '123'],
    ['索引', ''],
    ['plain latin', 'pl'],
  ])('%s does not match %j', (text, query) => {
    expect(pinyinMatch(text, query)).toBeNull();
  });

  it('searches the first 500 characters, spaces aside, of a long title', () => {
    const title = `${' '.repeat(300)}${'索引'.repeat(2_000)}`;
    expect(pinyinMatch(title, 'sy'.repeat(250))).toEqual({ start: 300, end: 800 });
    expect(pinyinMatch(title, 'sy'.repeat(251))).toBeNull();
    expect(pinyinMatch(title, 'suoyin'.repeat(5_000))).toBeNull();
  });
});

describe('findMatch', () => {
  it.each([
    ['SQL Snippet 库', 'snip', [4, 8]],
    ['索引失效排查', '失效', [2, 4]],
    ['索引失效排查', 'sxpc', [2, 6]],
    ['İ索引', 'sy', [1, 3]],
    ['İab', 'ab', [1, 3]],
  ])('%s, %j', (text, query, [start, end]) => {
    expect(findMatch(text, query)).toEqual({ start, end });
  });

  it('finds nothing for an empty query or unrelated text', () => {
    expect(findMatch('索引', '')).toBeNull();
    expect(findMatch('索引', 'join')).toBeNull();
  });

  it('answers each text afresh for a new query', () => {
    expect(findMatch('索引失效', 'sy')).toEqual({ start: 0, end: 2 });
    expect(findMatch('索引失效', 'sx')).toEqual({ start: 2, end: 4 });
    expect(findMatch('索引失效', 'sy')).toEqual({ start: 0, end: 2 });
    expect(findMatch('索引失效', 'qq')).toBeNull();
  });
});
