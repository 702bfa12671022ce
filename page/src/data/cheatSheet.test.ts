import { describe, expect, it } from 'vitest';
import { cheatSheet } from './cheatSheet';

const CATEGORIES: Array<[string, string[]]> = [
  ['查询基础', ['分页 LIMIT / OFFSET', 'NULL 判断三件事', 'CASE WHEN 条件分支', 'EXISTS 半连接']],
  ['聚合分组', ['GROUP BY + HAVING', 'COUNT 的三种语义', 'GROUP_CONCAT 行合并', 'WITH ROLLUP 小计']],
  ['多表关联', ['JOIN 类型速记', '差集：A 没关联上 B 的', '关联取每组最新一条', 'UPDATE JOIN 跨表更新', 'DELETE JOIN 按关联删除']],
  ['窗口函数', ['ROW_NUMBER / RANK / DENSE_RANK', '每组取前 N 条（经典）', 'LAG / LEAD 上下行取值', 'SUM OVER 累计 / 滚动']],
  ['CTE 与递归', ['WITH（CTE）给子查询起名', '递归 CTE 遍历树', '生成连续日期序列']],
  ['日期时间', ['当前时间与时间戳互转', 'DATE_FORMAT 格式化', '日期加减 DATE_ADD', '差值 TIMESTAMPDIFF', '本周 / 本月 / 上月边界']],
  ['字符串', ['CONCAT / CONCAT_WS 拼接', 'SUBSTRING_INDEX 按分隔符截取', 'REPLACE 批量替换', 'TRIM / LOCATE 清理定位', 'REGEXP 正则（MySQL 8）']],
  ['数值与随机', ['取整与截断', 'FORMAT 千分位', '随机取 N 条']],
  ['JSON 函数', ['-> 与 ->> 提取字段', 'JSON_ARRAYAGG 聚合成数组', 'JSON_OBJECTAGG 聚合成键值对', 'JSON_TABLE 数组炸成行', 'JSON_CONTAINS 包含判断']],
  ['增删改', ['upsert：存在则更新', 'REPLACE INTO（慎用）', '批量 INSERT', 'INSERT INTO SELECT 迁移']],
  ['索引与调优', ['EXPLAIN 执行计划解读', '索引失效的常见写法', '强制 / 忽略索引', '慢查询日志三件套']],
  ['运维命令', ['表 / 索引磁盘占用', '查看索引详情', '锁与事务排查', '连接与执行中的 SQL', 'SHOW 命令速记']],
];

const HINTED = [
  'EXISTS 半连接', 'GROUP_CONCAT 行合并', '关联取每组最新一条', '每组取前 N 条（经典）', '递归 CTE 遍历树',
  'CONCAT / CONCAT_WS 拼接', 'upsert：存在则更新', 'REPLACE INTO（慎用）', 'EXPLAIN 执行计划解读', '慢查询日志三件套',
];

const items = cheatSheet.flatMap((c) => c.items);
const item = (title: string) => items.find((i) => i.title === title)!;

describe('cheatSheet data', () => {
  it('has the 12 categories and 51 titles in order, hints on exactly ten', () => {
    expect(cheatSheet.map((c) => [c.name, c.items.map((i) => i.title)])).toEqual(CATEGORIES);
    expect(items.filter((i) => i.tip !== undefined).map((i) => i.title).sort()).toEqual([...HINTED].sort());
  });

  it('keeps every item in shape: one-line texts, lower-case keywords, no tabs or final line feed', () => {
    for (const i of items) {
      for (const line of [i.title, i.description, i.tip ?? '']) expect(line).not.toMatch(/[\n\r]/);
      expect(i.keywords.length).toBeGreaterThan(0);
      for (const k of i.keywords) expect(k).toBe(k.toLowerCase());
      expect(i.sql).not.toMatch(/\t|\n$|^\s/);
      expect(i.sql).toMatch(/\bt_[a-z]|shopdb|SHOW|SELECT/);
    }
  });

  it('holds the three given items word for word', () => {
    expect(item('分页 LIMIT / OFFSET').sql).toBe(
      [
        'SELECT id, name, create_time', 'FROM t_order', 'ORDER BY id DESC',
        'LIMIT 20 OFFSET 100000;  -- 跳过10万条取20', '', '-- 深分页优化：记住上一页最小 id，条件递推',
        'SELECT id, name, create_time', 'FROM t_order', 'WHERE id < 上一页最小id', 'ORDER BY id DESC', 'LIMIT 20;',
      ].join('\n'),
    );
    expect(item('EXISTS 半连接')).toEqual({
      title: 'EXISTS 半连接',
      description: '只判断存在、不取子表字段时，通常比 IN / JOIN 快',
      tip: '子查询表小用 IN，外表小用 EXISTS，量级悬殊时差距明显',
      keywords: ['exists', 'in', '子查询', '半连接'],
      sql: 'SELECT u.*\nFROM t_user u\nWHERE EXISTS (\n  SELECT 1 FROM t_order o WHERE o.user_id = u.id\n);',
    });
    expect(item('每组取前 N 条（经典）').sql).toBe(
      [
        'SELECT *', 'FROM (', '  SELECT o.*,', '    ROW_NUMBER() OVER (', '      PARTITION BY user_id',
        '      ORDER BY create_time DESC', '    ) AS rn', '  FROM t_order o', ') t', 'WHERE rn <= 3;',
      ].join('\n'),
    );
    expect(item('每组取前 N 条（经典）').keywords).toEqual(['每组', 'top n', '前n', 'partition by', '最新']);
  });

  it('ends exactly one SQL text with a shell command line', () => {
    const last = items.map((i) => i.sql.split('\n').pop()!);
    expect(last.filter((l) => l.startsWith('mysqldumpslow '))).toHaveLength(1);
  });
});
