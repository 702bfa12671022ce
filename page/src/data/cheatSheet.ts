/**
 * The SQL cheat sheet: worked MySQL 8 examples by category. Example tables are t_…, the example
 * database is shopdb, dates lie in 2026. Its search is lib/cheatSheetSearch.ts.
 */

import { dedent } from '../lib/dedent';

export interface CheatItem {
  title: string;
  /** One line under the title. */
  description: string;
  /** The example, as copied: no tabs, no final line feed. */
  sql: string;
  /** A caution shown under the example. */
  tip?: string;
  /** Lower-case search words beyond the title and description. */
  keywords: string[];
}

export interface CheatCategory {
  name: string;
  items: CheatItem[];
}

export const cheatSheet: readonly CheatCategory[] = [
  {
    name: '查询基础',
    items: [
      {
        title: '分页 LIMIT / OFFSET',
        description: 'LIMIT 偏移, 条数；深分页时性能急剧下降，用游标递推',
        keywords: ['limit', 'offset', '分页', '深分页'],
        sql: dedent`
          SELECT id, name, create_time
          FROM t_order
          ORDER BY id DESC
          LIMIT 20 OFFSET 100000;  -- 跳过10万条取20

          -- 深分页优化：记住上一页最小 id，条件递推
          SELECT id, name, create_time
          FROM t_order
          WHERE id < 上一页最小id
          ORDER BY id DESC
          LIMIT 20;
        `,
      },
      {
        title: 'NULL 判断三件事',
        description: '判断用 IS NULL（= NULL 永远不成立）；取值用 IFNULL / COALESCE 兜底；NOT IN 遇 NULL 全落空',
        keywords: ['null', 'is null', 'ifnull', 'coalesce', 'not in', '空值'],
        sql: dedent`
          -- 1. 判断空值只能用 IS NULL / IS NOT NULL，= NULL 的结果永远是 NULL
          SELECT id, remark
          FROM t_order
          WHERE remark IS NULL;

          -- 2. 给空值兜底：IFNULL 两个参数，COALESCE 取第一个非空值
          SELECT id,
                 IFNULL(discount, 0) AS discount,
                 COALESCE(remark, memo, '无') AS remark
          FROM t_order;

          -- 3. NOT IN 的子查询里只要有一个 NULL，整个条件就不成立，先把 NULL 排除
          SELECT id
          FROM t_user
          WHERE id NOT IN (SELECT user_id FROM t_order WHERE user_id IS NOT NULL);
        `,
      },
      {
        title: 'CASE WHEN 条件分支',
        description: '按条件映射取值，可用在 SELECT、ORDER BY 以及聚合里的条件计数',
        keywords: ['case when', 'case', '条件', '分支', '条件计数'],
        sql: dedent`
          SELECT id,
                 total_amount,
                 CASE
                   WHEN total_amount >= 1000 THEN '大单'
                   WHEN total_amount >= 100 THEN '中单'
                   ELSE '小单'
                 END AS level
          FROM t_order;

          -- 配合聚合做条件计数：一次扫描出多个口径
          SELECT COUNT(CASE WHEN status = 1 THEN 1 END) AS paid_cnt,
                 COUNT(CASE WHEN status = 0 THEN 1 END) AS unpaid_cnt,
                 SUM(CASE WHEN status = 1 THEN total_amount ELSE 0 END) AS paid_amount
          FROM t_order
          WHERE create_time >= '2026-01-01';
        `,
      },
      {
        title: 'EXISTS 半连接',
        description: '只判断存在、不取子表字段时，通常比 IN / JOIN 快',
        tip: '子查询表小用 IN，外表小用 EXISTS，量级悬殊时差距明显',
        keywords: ['exists', 'in', '子查询', '半连接'],
        sql: dedent`
          SELECT u.*
          FROM t_user u
          WHERE EXISTS (
            SELECT 1 FROM t_order o WHERE o.user_id = u.id
          );
        `,
      },
    ],
  },
  {
    name: '聚合分组',
    items: [
      {
        title: 'GROUP BY + HAVING',
        description: 'WHERE 在分组前过滤行，HAVING 在分组后过滤聚合结果',
        keywords: ['group by', 'having', '分组', '聚合', '过滤'],
        sql: dedent`
          SELECT user_id,
                 COUNT(*) AS order_cnt,
                 SUM(total_amount) AS total
          FROM t_order
          WHERE create_time >= '2026-01-01'   -- 先过滤行
          GROUP BY user_id
          HAVING COUNT(*) >= 5                -- 再过滤分组
          ORDER BY total DESC;
        `,
      },
      {
        title: 'COUNT 的三种语义',
        description: 'COUNT(*) 数行，COUNT(列) 跳过 NULL，COUNT(DISTINCT 列) 去重计数',
        keywords: ['count', 'distinct', '计数', '去重'],
        sql: dedent`
          SELECT COUNT(*)                AS row_cnt,     -- 所有行，含 NULL；COUNT(1) 与之等价
                 COUNT(coupon_id)        AS coupon_cnt,  -- 只数 coupon_id 不为 NULL 的行
                 COUNT(DISTINCT user_id) AS user_cnt     -- 去重后的下单用户数
          FROM t_order
          WHERE create_time >= '2026-01-01';
        `,
      },
      {
        title: 'GROUP_CONCAT 行合并',
        description: '把分组内的多行合并成一个字符串，可去重、排序、指定分隔符',
        tip: '结果默认最长 1024 字节，超出部分被静默截断，需调大 group_concat_max_len',
        keywords: ['group_concat', '合并', '拼接', '多行合并', 'separator'],
        sql: dedent`
          -- 先放宽当前会话的长度上限
          SET SESSION group_concat_max_len = 102400;

          SELECT order_id,
                 GROUP_CONCAT(DISTINCT goods_name ORDER BY goods_name SEPARATOR ', ') AS goods
          FROM t_order_item
          GROUP BY order_id;
        `,
      },
      {
        title: 'WITH ROLLUP 小计',
        description: '在分组结果后追加小计和总计行，用 GROUPING() 区分汇总行与真实的 NULL',
        keywords: ['rollup', 'with rollup', 'grouping', '小计', '合计', '总计'],
        sql: dedent`
          SELECT province,
                 city,
                 SUM(total_amount) AS total,
                 GROUPING(province, city) AS lvl   -- 0 明细，1 省小计，3 总计
          FROM t_order
          WHERE create_time >= '2026-01-01'
          GROUP BY province, city WITH ROLLUP;
        `,
      },
    ],
  },
  {
    name: '多表关联',
    items: [
      {
        title: 'JOIN 类型速记',
        description: 'INNER 取两边都有的，LEFT 保留左表全部；MySQL 没有 FULL JOIN，用 UNION 拼出来',
        keywords: ['join', 'inner join', 'left join', 'right join', 'full join', '关联', '连接'],
        sql: dedent`
          -- 内连接：两边都匹配上的行
          SELECT o.id, u.name
          FROM t_order o
          INNER JOIN t_user u ON u.id = o.user_id;

          -- 左连接：左表全保留，右表没匹配上的列为 NULL
          SELECT u.id, u.name, o.id AS order_id
          FROM t_user u
          LEFT JOIN t_order o ON o.user_id = u.id;

          -- 全外连接：LEFT JOIN 与 RIGHT JOIN 的结果 UNION 去重
          SELECT u.id AS user_id, o.id AS order_id
          FROM t_user u LEFT JOIN t_order o ON o.user_id = u.id
          UNION
          SELECT u.id AS user_id, o.id AS order_id
          FROM t_user u RIGHT JOIN t_order o ON o.user_id = u.id;
        `,
      },
      {
        title: '差集：A 没关联上 B 的',
        description: 'LEFT JOIN 后取右表主键为 NULL 的行，或用 NOT EXISTS',
        keywords: ['差集', 'left join', 'is null', 'not exists', '反连接', '没有'],
        sql: dedent`
          -- 从没下过单的用户
          SELECT u.id, u.name
          FROM t_user u
          LEFT JOIN t_order o ON o.user_id = u.id
          WHERE o.id IS NULL;

          -- 等价写法：NOT EXISTS，不受 NULL 影响，比 NOT IN 安全
          SELECT u.id, u.name
          FROM t_user u
          WHERE NOT EXISTS (
            SELECT 1 FROM t_order o WHERE o.user_id = u.id
          );
        `,
      },
      {
        title: '关联取每组最新一条',
        description: '先按组求出最大时间，再关联回原表取整行',
        tip: '同一用户同一时间有多条时会返回多行；要严格一条请改用 ROW_NUMBER',
        keywords: ['最新', '每组', 'max', '关联', '子查询', '最后一条'],
        sql: dedent`
          SELECT o.*
          FROM t_order o
          JOIN (
            SELECT user_id, MAX(create_time) AS max_time
            FROM t_order
            GROUP BY user_id
          ) m ON m.user_id = o.user_id
             AND m.max_time = o.create_time;
        `,
      },
      {
        title: 'UPDATE JOIN 跨表更新',
        description: '用关联表的数据批量更新目标表',
        keywords: ['update join', '跨表更新', '关联更新', 'update'],
        sql: dedent`
          -- 先把 UPDATE ... SET 换成 SELECT 跑一遍，确认影响的行
          UPDATE t_order o
          JOIN t_user u ON u.id = o.user_id
          SET o.user_name = u.name,
              o.update_time = NOW()
          WHERE o.create_time >= '2026-01-01';
        `,
      },
      {
        title: 'DELETE JOIN 按关联删除',
        description: 'DELETE 后写要删的表的别名，只删这张表里匹配上的行',
        keywords: ['delete join', '关联删除', '删除', '孤儿数据'],
        sql: dedent`
          -- 删除已取消订单的明细，只删 oi
          DELETE oi
          FROM t_order_item oi
          JOIN t_order o ON o.id = oi.order_id
          WHERE o.status = 4;   -- 4 已取消

          -- 删除找不到主单的孤儿明细
          DELETE oi
          FROM t_order_item oi
          LEFT JOIN t_order o ON o.id = oi.order_id
          WHERE o.id IS NULL;
        `,
      },
    ],
  },
  {
    name: '窗口函数',
    items: [
      {
        title: 'ROW_NUMBER / RANK / DENSE_RANK',
        description: '并列时：ROW_NUMBER 不重复 1234，RANK 跳号 1134，DENSE_RANK 不跳号 1123',
        keywords: ['row_number', 'rank', 'dense_rank', '排名', '窗口函数', 'over'],
        sql: dedent`
          -- 薪资排名，两人并列第一时：
          SELECT name,
                 salary,
                 ROW_NUMBER() OVER w AS rn,         -- 1 2 3 4
                 RANK()       OVER w AS rnk,        -- 1 1 3 4
                 DENSE_RANK() OVER w AS dense_rnk   -- 1 1 2 3
          FROM t_employee
          WHERE dept_id = 10
          WINDOW w AS (ORDER BY salary DESC);
        `,
      },
      {
        title: '每组取前 N 条（经典）',
        description: 'PARTITION BY 分组 + 排序编号，取 rn <= N',
        tip: '每个用户最近 3 笔订单；比关联子查询性能好得多',
        keywords: ['每组', 'top n', '前n', 'partition by', '最新'],
        sql: dedent`
          SELECT *
          FROM (
            SELECT o.*,
              ROW_NUMBER() OVER (
                PARTITION BY user_id
                ORDER BY create_time DESC
              ) AS rn
            FROM t_order o
          ) t
          WHERE rn <= 3;
        `,
      },
      {
        title: 'LAG / LEAD 上下行取值',
        description: '取同一窗口里上一行 / 下一行的值，算环比、间隔很方便',
        keywords: ['lag', 'lead', '环比', '上一行', '下一行', '窗口函数'],
        sql: dedent`
          SELECT stat_month,
                 amount,
                 LAG(amount)  OVER w AS prev_amount,
                 LEAD(amount) OVER w AS next_amount,
                 ROUND((amount - LAG(amount) OVER w) * 100
                       / NULLIF(LAG(amount) OVER w, 0), 2) AS mom_pct   -- 环比 %
          FROM t_month_stat
          WINDOW w AS (ORDER BY stat_month);
        `,
      },
      {
        title: 'SUM OVER 累计 / 滚动',
        description: '窗口里带 ORDER BY 得到累计值，ROWS BETWEEN 指定滚动范围',
        keywords: ['sum over', '累计', '滚动', '移动平均', 'rows between', '窗口函数'],
        sql: dedent`
          SELECT stat_date,
                 amount,
                 SUM(amount) OVER (ORDER BY stat_date) AS running_total,   -- 累计
                 SUM(amount) OVER (
                   ORDER BY stat_date
                   ROWS BETWEEN 6 PRECEDING AND CURRENT ROW
                 ) AS sum_7d,                                              -- 近 7 行滚动和
                 AVG(amount) OVER (
                   ORDER BY stat_date
                   ROWS BETWEEN 6 PRECEDING AND CURRENT ROW
                 ) AS avg_7d                                               -- 7 日移动平均
          FROM t_stat
          WHERE stat_date >= '2026-01-01';
        `,
      },
    ],
  },
  {
    name: 'CTE 与递归',
    items: [
      {
        title: 'WITH（CTE）给子查询起名',
        description: '把子查询提到前面命名，可多次引用，读起来像分步骤',
        keywords: ['with', 'cte', '子查询', '公用表表达式'],
        sql: dedent`
          WITH paid AS (
            SELECT user_id, SUM(total_amount) AS total
            FROM t_order
            WHERE status = 1
            GROUP BY user_id
          ),
          vip AS (
            SELECT user_id FROM paid WHERE total >= 10000
          )
          SELECT u.id, u.name, p.total
          FROM t_user u
          JOIN paid p ON p.user_id = u.id
          WHERE u.id IN (SELECT user_id FROM vip);
        `,
      },
      {
        title: '递归 CTE 遍历树',
        description: '从根节点出发逐层向下查出所有子孙，顺带算出层级和路径',
        tip: '数据成环会一直递归，深度受 cte_max_recursion_depth 限制（默认 1000）',
        keywords: ['递归', 'recursive', '树', '层级', '子部门', '上下级'],
        sql: dedent`
          WITH RECURSIVE dept_tree AS (
            SELECT id, parent_id, name, 1 AS lvl, CAST(name AS CHAR(500)) AS path
            FROM t_dept
            WHERE id = 1                          -- 根节点
            UNION ALL
            SELECT d.id, d.parent_id, d.name, t.lvl + 1, CONCAT(t.path, ' > ', d.name)
            FROM t_dept d
            JOIN dept_tree t ON d.parent_id = t.id
          )
          SELECT *
          FROM dept_tree
          ORDER BY path;
        `,
      },
      {
        title: '生成连续日期序列',
        description: '递归 CTE 生成日历，再 LEFT JOIN 业务数据，没有记录的日期补 0',
        keywords: ['日期序列', '连续日期', '补零', '日历', 'recursive'],
        sql: dedent`
          WITH RECURSIVE days AS (
            SELECT DATE('2026-03-01') AS d
            UNION ALL
            SELECT d + INTERVAL 1 DAY FROM days WHERE d < '2026-03-31'
          )
          SELECT days.d,
                 COUNT(o.id) AS order_cnt   -- 没有订单的日期为 0
          FROM days
          LEFT JOIN t_order o
                 ON o.create_time >= days.d
                AND o.create_time < days.d + INTERVAL 1 DAY
          GROUP BY days.d
          ORDER BY days.d;
        `,
      },
    ],
  },
  {
    name: '日期时间',
    items: [
      {
        title: '当前时间与时间戳互转',
        description: 'UNIX_TIMESTAMP 把日期转成秒，FROM_UNIXTIME 把秒转回日期（按会话时区）',
        keywords: ['now', 'unix_timestamp', 'from_unixtime', '时间戳', '毫秒', 'sysdate'],
        sql: dedent`
          SELECT NOW(),                                   -- 语句开始的时间
                 NOW(3),                                  -- 带毫秒
                 SYSDATE(),                               -- 函数执行那一刻的时间
                 UNIX_TIMESTAMP(),                        -- 当前秒级时间戳
                 UNIX_TIMESTAMP('2026-03-15 10:30:00'),   -- 日期 → 秒
                 FROM_UNIXTIME(1773541800),               -- 秒 → 日期
                 FROM_UNIXTIME(1773541800123 / 1000);     -- 毫秒时间戳先除以 1000
        `,
      },
      {
        title: 'DATE_FORMAT 格式化',
        description: '%Y-%m-%d %H:%i:%s 是最常用的格式；分钟是 %i，%M 是英文月份名',
        keywords: ['date_format', '格式化', '日期格式', 'str_to_date'],
        sql: dedent`
          SELECT DATE_FORMAT(create_time, '%Y-%m-%d %H:%i:%s') AS full_time,  -- 2026-03-15 10:30:00
                 DATE_FORMAT(create_time, '%Y-%m')             AS ym,         -- 2026-03
                 DATE_FORMAT(create_time, '%Y年%m月%d日')      AS cn_date,    -- 2026年03月15日
                 STR_TO_DATE('2026/03/15', '%Y/%m/%d')         AS parsed      -- 字符串 → 日期
          FROM t_order;

          -- 按月分组统计
          SELECT DATE_FORMAT(create_time, '%Y-%m') AS ym, COUNT(*) AS cnt
          FROM t_order
          GROUP BY ym
          ORDER BY ym;
        `,
      },
      {
        title: '日期加减 DATE_ADD',
        description: 'DATE_ADD / DATE_SUB 或直接 ± INTERVAL，单位可以是 DAY、MONTH、HOUR 等',
        keywords: ['date_add', 'date_sub', 'interval', '加减', '日期计算'],
        sql: dedent`
          SELECT DATE_ADD('2026-01-31', INTERVAL 1 MONTH),   -- 2026-02-28，月末自动对齐
                 DATE_SUB(NOW(), INTERVAL 7 DAY),            -- 7 天前
                 NOW() - INTERVAL 2 HOUR,                    -- 2 小时前
                 CURDATE() + INTERVAL 1 DAY;                 -- 明天

          -- 最近 30 天的订单：计算写在常量一侧，列上不套函数才能走索引
          SELECT *
          FROM t_order
          WHERE create_time >= NOW() - INTERVAL 30 DAY;
        `,
      },
      {
        title: '差值 TIMESTAMPDIFF',
        description: 'TIMESTAMPDIFF(单位, 开始, 结束) 按单位取整；DATEDIFF 只比日期部分，前减后',
        keywords: ['timestampdiff', 'datediff', '差值', '间隔', '年龄', '时长'],
        sql: dedent`
          SELECT TIMESTAMPDIFF(MINUTE, '2026-03-01 08:00:00', '2026-03-01 09:30:00'),  -- 90
                 TIMESTAMPDIFF(DAY, '2026-03-01 23:00:00', '2026-03-02 01:00:00'),     -- 0，不满一天
                 DATEDIFF('2026-03-02 01:00:00', '2026-03-01 23:00:00');              -- 1，只看日期

          -- 按生日算周岁
          SELECT id, name, TIMESTAMPDIFF(YEAR, birthday, CURDATE()) AS age
          FROM t_user;
        `,
      },
      {
        title: '本周 / 本月 / 上月边界',
        description: '用 CURDATE、WEEKDAY、LAST_DAY 算出区间边界，条件写成左闭右开',
        keywords: ['本周', '本月', '上月', '月初', '月末', 'last_day', 'weekday'],
        sql: dedent`
          SELECT CURDATE() - INTERVAL WEEKDAY(CURDATE()) DAY            AS week_start,        -- 本周一
                 DATE_FORMAT(CURDATE(), '%Y-%m-01')                     AS month_start,       -- 本月 1 号
                 LAST_DAY(CURDATE())                                    AS month_end,         -- 本月最后一天
                 DATE_FORMAT(CURDATE() - INTERVAL 1 MONTH, '%Y-%m-01')  AS last_month_start,  -- 上月 1 号
                 LAST_DAY(CURDATE() - INTERVAL 1 MONTH)                 AS last_month_end;    -- 上月最后一天

          -- 本月订单：左闭右开，不用 BETWEEN，免得漏掉最后一天的时分秒
          SELECT *
          FROM t_order
          WHERE create_time >= DATE_FORMAT(CURDATE(), '%Y-%m-01')
            AND create_time <  DATE_FORMAT(CURDATE() + INTERVAL 1 MONTH, '%Y-%m-01');
        `,
      },
    ],
  },
  {
    name: '字符串',
    items: [
      {
        title: 'CONCAT / CONCAT_WS 拼接',
        description: 'CONCAT 直接首尾相接，CONCAT_WS 用第一个参数作分隔符并跳过 NULL',
        tip: 'CONCAT 任一参数为 NULL 结果就是 NULL，可能为空的列用 IFNULL 包一层或改用 CONCAT_WS',
        keywords: ['concat', 'concat_ws', '拼接', '字符串', '分隔符'],
        sql: dedent`
          SELECT CONCAT('订单', id, '-', user_name)         AS title,  -- 数字自动转成字符串
                 CONCAT_WS('/', province, city, district)  AS area,   -- 浙江/杭州/西湖区，NULL 被跳过
                 CONCAT(IFNULL(remark, ''), '（已审核）')    AS note
          FROM t_order;
        `,
      },
      {
        title: 'SUBSTRING_INDEX 按分隔符截取',
        description: 'SUBSTRING_INDEX(串, 分隔符, n)：n 为正取前 n 段，为负取后 n 段',
        keywords: ['substring_index', '截取', '分隔符', 'split', '拆分'],
        sql: dedent`
          SELECT SUBSTRING_INDEX('a,b,c,d', ',', 2),                            -- a,b
                 SUBSTRING_INDEX('a,b,c,d', ',', -1),                           -- d
                 SUBSTRING_INDEX(SUBSTRING_INDEX('a,b,c,d', ',', 3), ',', -1);  -- c，取第 3 段

          -- 邮箱域名
          SELECT id, SUBSTRING_INDEX(email, '@', -1) AS domain
          FROM t_user;
        `,
      },
      {
        title: 'REPLACE 批量替换',
        description: 'REPLACE(串, 旧, 新) 替换全部出现处，区分大小写；配合 UPDATE 批量修正数据',
        keywords: ['replace', '替换', '批量更新', '修正'],
        sql: dedent`
          SELECT REPLACE('http://img.shop.com/a.png', 'http://', 'https://');

          -- 把头像地址批量换成 https（先用 SELECT 确认影响范围）
          UPDATE t_user
          SET avatar_url = REPLACE(avatar_url, 'http://', 'https://')
          WHERE avatar_url LIKE 'http://%';
        `,
      },
      {
        title: 'TRIM / LOCATE 清理定位',
        description: 'TRIM 去首尾空格或指定字符；LOCATE / INSTR 返回子串位置，从 1 开始，找不到为 0',
        keywords: ['trim', 'locate', 'instr', '去空格', '位置', '查找'],
        sql: dedent`
          SELECT TRIM('  abc  '),                   -- 'abc'
                 TRIM(BOTH ',' FROM ',a,b,'),       -- 'a,b'
                 TRIM(LEADING '0' FROM '000123'),   -- '123'
                 LOCATE('@', 'dev@shop.com'),       -- 4
                 LOCATE('a', 'banana', 3),          -- 4，从第 3 位开始找
                 INSTR('dev@shop.com', '@');        -- 4，参数顺序与 LOCATE 相反

          -- 清理名字首尾的空格；比长度而不是 name <> TRIM(name)：
          -- utf8mb4_general_ci 等 PAD SPACE 排序规则比较时忽略尾部空格
          UPDATE t_user
          SET name = TRIM(name)
          WHERE CHAR_LENGTH(name) <> CHAR_LENGTH(TRIM(name));
        `,
      },
      {
        title: 'REGEXP 正则（MySQL 8）',
        description: 'REGEXP 判断是否匹配；MySQL 8 新增 REGEXP_REPLACE / REGEXP_SUBSTR / REGEXP_LIKE',
        keywords: ['regexp', '正则', 'regexp_replace', 'regexp_substr', 'regexp_like', 'rlike'],
        sql: dedent`
          -- 手机号格式不对的用户
          SELECT id, mobile
          FROM t_user
          WHERE mobile NOT REGEXP '^1[3-9][0-9]{9}$';

          SELECT REGEXP_REPLACE('单号：A-001, B-002', '[^0-9,]', ''),   -- 001,002
                 REGEXP_SUBSTR('单价 128.50 元', '[0-9]+\\.[0-9]+'),    -- 128.50
                 REGEXP_LIKE('Abc', '^abc$', 'c');                      -- 0，c 表示区分大小写
        `,
      },
    ],
  },
  {
    name: '数值与随机',
    items: [
      {
        title: '取整与截断',
        description: 'ROUND 四舍五入，TRUNCATE 直接截断，CEIL / FLOOR 向上 / 向下取整',
        keywords: ['round', 'truncate', 'ceil', 'floor', '取整', '小数', 'mod'],
        sql: dedent`
          SELECT ROUND(3.145, 2),     -- 3.15，四舍五入
                 ROUND(1234.5, -2),   -- 1200，负数表示取整到十位、百位
                 TRUNCATE(3.149, 2),  -- 3.14，直接截断
                 CEIL(3.01),          -- 4，向上取整
                 FLOOR(-3.5),         -- -4，向下取整
                 MOD(10, 3);          -- 1，取余

          -- 金额列用 DECIMAL，FLOAT / DOUBLE 会有精度误差
        `,
      },
      {
        title: 'FORMAT 千分位',
        description: 'FORMAT(数, 小数位) 加千分位并四舍五入，结果是字符串',
        keywords: ['format', '千分位', '金额', '格式化'],
        sql: dedent`
          SELECT FORMAT(1234567.891, 2),            -- 1,234,567.89
                 FORMAT(1234567.891, 0),            -- 1,234,568
                 FORMAT(1234567.891, 2, 'de_DE');   -- 1.234.567,89，按区域格式

          -- 结果是字符串，只用于展示，不要再拿去排序或计算
        `,
      },
      {
        title: '随机取 N 条',
        description: 'ORDER BY RAND() 写法简单但要全表排序；大表先随机定位主键再顺序取',
        keywords: ['rand', '随机', '抽样', '随机取'],
        sql: dedent`
          -- 小表：直接随机排序
          SELECT * FROM t_user ORDER BY RAND() LIMIT 5;

          -- 大表：随机选一个起点 id，再按主键顺序取 N 条（id 需大致连续）
          SELECT u.*
          FROM t_user u
          JOIN (
            SELECT FLOOR(MIN(id) + RAND() * (MAX(id) - MIN(id))) AS start_id
            FROM t_user
          ) r ON u.id >= r.start_id
          ORDER BY u.id
          LIMIT 5;
        `,
      },
    ],
  },
  {
    name: 'JSON 函数',
    items: [
      {
        title: '-> 与 ->> 提取字段',
        description: "col->'$.a' 等同 JSON_EXTRACT，结果仍是 JSON（字符串带引号）；->> 再去掉引号得到纯文本",
        keywords: ['json', '->', '->>', 'json_extract', 'json_unquote', '提取'],
        sql: dedent`
          SELECT id,
                 ext->'$.channel'   AS channel_json,   -- "app"，带双引号
                 ext->>'$.channel'  AS channel,        -- app
                 ext->>'$.tags[0]'  AS first_tag,      -- 数组下标从 0 开始
                 JSON_UNQUOTE(JSON_EXTRACT(ext, '$.address.city')) AS city   -- 等价于 ->>
          FROM t_order
          WHERE ext->>'$.channel' = 'app';
        `,
      },
      {
        title: 'JSON_ARRAYAGG 聚合成数组',
        description: '把分组内的多行聚合成一个 JSON 数组，里面套 JSON_OBJECT 就是对象数组',
        keywords: ['json_arrayagg', 'json_object', '数组', '聚合'],
        sql: dedent`
          SELECT order_id,
                 JSON_ARRAYAGG(goods_id) AS goods_ids,   -- [1001, 1002]
                 JSON_ARRAYAGG(
                   JSON_OBJECT('goodsId', goods_id, 'qty', qty, 'price', price)
                 ) AS items                              -- 对象数组
          FROM t_order_item
          GROUP BY order_id;
        `,
      },
      {
        title: 'JSON_OBJECTAGG 聚合成键值对',
        description: '两列聚合成一个 JSON 对象：第一列作键，第二列作值；键重复时保留最后一个',
        keywords: ['json_objectagg', '键值对', '配置', '聚合'],
        sql: dedent`
          -- 配置表的多行 key / value 压成一个对象
          SELECT cfg_group,
                 JSON_OBJECTAGG(cfg_key, cfg_value) AS cfg   -- {"order.timeout": "30", ...}
          FROM t_config
          GROUP BY cfg_group;
        `,
      },
      {
        title: 'JSON_TABLE 数组炸成行',
        description: '把 JSON 数组展开成关系表的行，可以直接和原表关联',
        keywords: ['json_table', '炸开', '展开', '数组转行', '拆行'],
        sql: dedent`
          -- ext 形如 {"tags": ["新品", "包邮"]}，每个标签一行
          SELECT o.id, jt.idx, jt.tag
          FROM t_order o,
               JSON_TABLE(
                 o.ext,
                 '$.tags[*]' COLUMNS (
                   idx FOR ORDINALITY,
                   tag VARCHAR(50) PATH '$'
                 )
               ) AS jt;
        `,
      },
      {
        title: 'JSON_CONTAINS 包含判断',
        description: '判断 JSON 文档是否包含某个值；第二个参数本身要是合法的 JSON',
        keywords: ['json_contains', 'member of', '包含', '数组'],
        sql: dedent`
          -- tags 数组里含 "包邮" 的订单：字符串要写成 '"包邮"'
          SELECT id
          FROM t_order
          WHERE JSON_CONTAINS(ext->'$.tags', '"包邮"');

          -- 在指定路径里找数字
          SELECT id
          FROM t_order
          WHERE JSON_CONTAINS(ext, '1001', '$.goodsIds');

          -- MySQL 8.0.17+：MEMBER OF 更直观，还能用上多值索引
          SELECT id
          FROM t_order
          WHERE '包邮' MEMBER OF (ext->'$.tags');
        `,
      },
    ],
  },
  {
    name: '增删改',
    items: [
      {
        title: 'upsert：存在则更新',
        description: '主键或唯一键冲突时改为更新，否则插入',
        tip: '8.0.20 起 VALUES() 写法已废弃，改用行别名（8.0.19+）；冲突时自增 id 也会被消耗',
        keywords: ['upsert', 'on duplicate key update', '存在则更新', '插入或更新', 'duplicate'],
        sql: dedent`
          -- uk_user_date 为 (user_id, stat_date) 上的唯一索引
          INSERT INTO t_stat (user_id, stat_date, pv)
          VALUES (1001, '2026-03-15', 1) AS new
          ON DUPLICATE KEY UPDATE
            pv = pv + new.pv;

          -- 8.0.19 以前的写法：pv = pv + VALUES(pv)
        `,
      },
      {
        title: 'REPLACE INTO（慎用）',
        description: '冲突时先删除旧行再插入新行，不是原地更新',
        tip: '没写的列会变回默认值，自增 id 会变，还会触发删除和级联；多数场景该用 upsert',
        keywords: ['replace into', 'replace', '覆盖', '删除再插入'],
        sql: dedent`
          -- uk_cfg_key 为 cfg_key 上的唯一索引；冲突的旧行整行删掉再插入
          REPLACE INTO t_config (cfg_key, cfg_value)
          VALUES ('order.timeout', '30');

          -- 受影响行数为 2 说明发生了「删除 + 插入」
        `,
      },
      {
        title: '批量 INSERT',
        description: '一条 INSERT 写多组 VALUES，比逐条插入快得多',
        keywords: ['batch insert', '批量插入', 'insert', 'values', '批量'],
        sql: dedent`
          INSERT INTO t_order_item (order_id, goods_id, qty, price)
          VALUES (1, 1001, 2, 31500.00),
                 (1, 1002, 1, 65000.00),
                 (2, 1001, 1, 31500.00);

          -- 每批 500 ~ 1000 行为宜，整条语句不能超过 max_allowed_packet
        `,
      },
      {
        title: 'INSERT INTO SELECT 迁移',
        description: '把查询结果直接写进另一张表，用于归档、迁移、备份',
        keywords: ['insert select', '迁移', '归档', '备份', 'create table like'],
        sql: dedent`
          -- 先建一张同结构的归档表
          CREATE TABLE t_order_202601 LIKE t_order;

          -- 把 2026 年 1 月的订单搬过去；大表按主键范围分批，避免长事务
          INSERT INTO t_order_202601
          SELECT *
          FROM t_order
          WHERE create_time >= '2026-01-01'
            AND create_time <  '2026-02-01';
        `,
      },
    ],
  },
  {
    name: '索引与调优',
    items: [
      {
        title: 'EXPLAIN 执行计划解读',
        description: '重点看 type、key、rows、Extra：走没走索引、估计扫多少行、有没有额外排序',
        tip: 'type 由好到差：const > eq_ref > ref > range > index > ALL；Extra 出现 Using filesort / Using temporary 就要优化',
        keywords: ['explain', '执行计划', 'type', 'key', 'explain analyze', '调优'],
        sql: dedent`
          EXPLAIN
          SELECT id, total_amount
          FROM t_order
          WHERE user_id = 1001
          ORDER BY create_time DESC
          LIMIT 10;

          -- MySQL 8.0.18+：真正执行一遍，给出每一步的实际行数和耗时
          EXPLAIN ANALYZE
          SELECT id, total_amount
          FROM t_order
          WHERE user_id = 1001
          ORDER BY create_time DESC
          LIMIT 10;
        `,
      },
      {
        title: '索引失效的常见写法',
        description: '索引列套函数、隐式类型转换、前置 %、跳过联合索引最左列，都会让索引用不上',
        keywords: ['索引失效', '函数', '隐式转换', 'like', '最左前缀', '调优'],
        sql: dedent`
          -- 1. 索引列上套函数 → 改成范围条件
          SELECT * FROM t_order WHERE DATE(create_time) = '2026-03-15';        -- ✗
          SELECT * FROM t_order
          WHERE create_time >= '2026-03-15' AND create_time < '2026-03-16';   -- ✓

          -- 2. 隐式类型转换：mobile 是 VARCHAR，却拿数字去比
          SELECT * FROM t_user WHERE mobile = 13800000000;                     -- ✗
          SELECT * FROM t_user WHERE mobile = '13800000000';                   -- ✓

          -- 3. LIKE 以 % 开头
          SELECT * FROM t_user WHERE name LIKE '%明';                          -- ✗
          SELECT * FROM t_user WHERE name LIKE '王%';                          -- ✓

          -- 4. 联合索引 (user_id, status) 跳过了最左列
          SELECT * FROM t_order WHERE status = 1;                              -- ✗
          SELECT * FROM t_order WHERE user_id = 1001 AND status = 1;           -- ✓
        `,
      },
      {
        title: '强制 / 忽略索引',
        description: '优化器选错索引时，用 FORCE INDEX / IGNORE INDEX 或优化器提示人为干预',
        keywords: ['force index', 'ignore index', 'use index', '索引提示', 'hint'],
        sql: dedent`
          SELECT * FROM t_order FORCE INDEX (idx_user_id)
          WHERE user_id = 1001 AND create_time >= '2026-03-01';

          SELECT * FROM t_order IGNORE INDEX (idx_create_time)
          WHERE user_id = 1001 AND create_time >= '2026-03-01';

          -- MySQL 8.0.20+ 的优化器提示写法
          SELECT /*+ INDEX(t_order idx_user_id) */ *
          FROM t_order
          WHERE user_id = 1001;

          -- 先更新统计信息，往往优化器就能自己选对
          ANALYZE TABLE t_order;
        `,
      },
      {
        title: '慢查询日志三件套',
        description: '打开慢日志、设定阈值、用 mysqldumpslow 汇总最慢的语句',
        tip: 'SET GLOBAL 重启后失效，要长期生效写进 my.cnf 或改用 SET PERSIST',
        keywords: ['slow log', '慢查询', 'long_query_time', 'mysqldumpslow', '调优'],
        sql: dedent`
          -- 1. 打开慢查询日志，超过 1 秒的记下来（对新连接生效）
          SET GLOBAL slow_query_log = ON;
          SET GLOBAL long_query_time = 1;
          SET GLOBAL log_queries_not_using_indexes = ON;

          -- 2. 查日志文件的位置
          SHOW VARIABLES LIKE 'slow_query_log%';

          -- 3. 在服务器上按总耗时汇总前 10 条（shell 命令，文件名用第 2 步查到的）
          mysqldumpslow -s t -t 10 /var/lib/mysql/mysql-slow.log
        `,
      },
    ],
  },
  {
    name: '运维命令',
    items: [
      {
        title: '表 / 索引磁盘占用',
        description: '查 information_schema.TABLES 看每张表的数据量与索引量，找占空间大户',
        keywords: ['磁盘', '占用', '表大小', 'information_schema', 'data_length', '索引大小'],
        sql: dedent`
          -- 统计信息有缓存，要最新的先 ANALYZE TABLE
          SELECT table_name,
                 table_rows,                                          -- 估算值
                 ROUND(data_length / 1024 / 1024, 2)  AS data_mb,
                 ROUND(index_length / 1024 / 1024, 2) AS index_mb,
                 ROUND(data_free / 1024 / 1024, 2)    AS free_mb      -- 可回收的碎片
          FROM information_schema.TABLES
          WHERE table_schema = 'shopdb'
          ORDER BY data_length + index_length DESC
          LIMIT 20;

          -- 单张表每个索引的大小
          SELECT index_name,
                 ROUND(stat_value * @@innodb_page_size / 1024 / 1024, 2) AS size_mb
          FROM mysql.innodb_index_stats
          WHERE database_name = 'shopdb'
            AND table_name = 't_order'
            AND stat_name = 'size';
        `,
      },
      {
        title: '查看索引详情',
        description: 'SHOW INDEX 看列顺序与区分度，STATISTICS 表看全库，sys 库找没用过的索引',
        keywords: ['show index', '索引', 'cardinality', '区分度', '冗余索引'],
        sql: dedent`
          SHOW INDEX FROM t_order;   -- Seq_in_index 是列在联合索引中的位置，Cardinality 是区分度估算

          -- 全库每个索引由哪些列组成
          SELECT table_name,
                 index_name,
                 GROUP_CONCAT(column_name ORDER BY seq_in_index) AS cols,
                 MIN(non_unique) AS non_unique
          FROM information_schema.STATISTICS
          WHERE table_schema = 'shopdb'
          GROUP BY table_name, index_name;

          -- 实例启动以来从没用过的索引
          SELECT *
          FROM sys.schema_unused_indexes
          WHERE object_schema = 'shopdb';
        `,
      },
      {
        title: '锁与事务排查',
        description: '找出长事务、锁等待以及谁阻塞了谁，再看最近一次死锁',
        keywords: ['锁', '事务', '死锁', 'lock', 'innodb_trx', '锁等待'],
        sql: dedent`
          -- 运行中的事务，最老的排最前
          SELECT trx_id, trx_state, trx_started, trx_mysql_thread_id, trx_query
          FROM information_schema.INNODB_TRX
          ORDER BY trx_started;

          -- 谁在等谁的锁
          SELECT waiting_pid, waiting_query, blocking_pid, blocking_query, wait_age
          FROM sys.innodb_lock_waits;

          -- 最近一次死锁：看输出里的 LATEST DETECTED DEADLOCK 段
          SHOW ENGINE INNODB STATUS;
        `,
      },
      {
        title: '连接与执行中的 SQL',
        description: '看当前连接和正在执行的语句，按耗时找出慢的，必要时 KILL',
        keywords: ['processlist', 'kill', '连接', '慢sql', '会话'],
        sql: dedent`
          SHOW FULL PROCESSLIST;

          -- 执行超过 10 秒的语句（MySQL 8.0.22+）
          SELECT id, user, host, db, time, state, info
          FROM performance_schema.processlist
          WHERE command <> 'Sleep'
            AND time > 10
          ORDER BY time DESC;

          -- 只终止语句、保留连接；去掉 QUERY 则断开整个连接
          KILL QUERY 12345;
        `,
      },
      {
        title: 'SHOW 命令速记',
        description: '库表结构、配置变量、运行状态、权限的常用 SHOW 语句',
        keywords: ['show', '建表语句', 'variables', 'status', '变量', '权限'],
        sql: dedent`
          SHOW DATABASES;
          SHOW TABLES;
          SHOW CREATE TABLE t_order;             -- 完整建表语句
          SHOW TABLE STATUS LIKE 't_order';      -- 引擎、行数估算、大小
          SHOW VARIABLES LIKE '%timeout%';       -- 配置变量
          SHOW GLOBAL STATUS LIKE 'Threads%';    -- 运行状态计数
          SHOW GRANTS FOR CURRENT_USER();        -- 当前账号的权限
          SHOW WARNINGS;                         -- 上一条语句的警告
        `,
      },
    ],
  },
];
