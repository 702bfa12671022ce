import { describe, expect, it } from 'vitest';
import { filterCheatSheet, normalizeQuery } from './cheatSheetSearch';

const titles = (query: string, category = 'all') =>
  filterCheatSheet(normalizeQuery(query), category).flatMap((c) => c.items.map((i) => i.title));

describe('filterCheatSheet', () => {
  it('shows everything for an empty query', () => {
    expect(filterCheatSheet('', 'all')).toHaveLength(12);
    expect(titles('')).toHaveLength(51);
  });

  it('trims and lower-cases the query', () => {
    expect(normalizeQuery('  Exists ')).toBe('exists');
    expect(titles('  Exists ')).toContain('EXISTS 半连接');
  });

  it.each([
    ['量级悬殊', []], // only in a hint
    ['查询基础', []], // only a category name
    ['rn <= n', ['每组取前 N 条（经典）']],
    ['member of', ['JSON_CONTAINS 包含判断']],
    // titles in pinyin, full or by initials
    ['sysx', ['索引失效的常见写法']],
    ['manchaxun', ['慢查询日志三件套']],
    ['kuabiao', ['UPDATE JOIN 跨表更新']],
    ['jyqh', []], // no title reads so
  ])('%s', (query, expected) => {
    expect(titles(query)).toEqual(expected);
  });

  it('searches within the selected category', () => {
    expect(titles('partition by', '0')).toEqual([]);
    const all = filterCheatSheet('partition by', 'all');
    expect(all.map((c) => c.name)).toEqual(['窗口函数']);
    expect(all[0].items.map((i) => i.title)).toEqual(['每组取前 N 条（经典）']);
    expect(titles('', '11')).toEqual(['表 / 索引磁盘占用', '查看索引详情', '锁与事务排查', '连接与执行中的 SQL', 'SHOW 命令速记']);
  });
});
