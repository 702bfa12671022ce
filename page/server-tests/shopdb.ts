/**
 * shopdb, the example database of the SQL cheat sheet: the tables, columns and indexes its
 * statements name, with a few rows each, so that every statement finds something to work on.
 * Dates lie in 2026 like the sheet's.
 */

export const SHOPDB_SCHEMA: readonly string[] = [
  `CREATE TABLE t_user (
    id BIGINT PRIMARY KEY AUTO_INCREMENT,
    name VARCHAR(50) NOT NULL,
    email VARCHAR(100),
    mobile VARCHAR(20),
    avatar_url VARCHAR(255),
    birthday DATE,
    KEY idx_mobile (mobile),
    KEY idx_name (name)
  )`,
  `CREATE TABLE t_order (
    id BIGINT PRIMARY KEY AUTO_INCREMENT,
    name VARCHAR(100) NOT NULL,
    user_id BIGINT,
    user_name VARCHAR(50),
    status TINYINT NOT NULL DEFAULT 0,
    total_amount DECIMAL(12, 2) NOT NULL DEFAULT 0,
    discount DECIMAL(12, 2),
    coupon_id BIGINT,
    remark VARCHAR(255),
    memo VARCHAR(255),
    province VARCHAR(20),
    city VARCHAR(20),
    district VARCHAR(20),
    ext JSON,
    create_time DATETIME NOT NULL,
    update_time DATETIME,
    KEY idx_user_id (user_id),
    KEY idx_create_time (create_time),
    KEY idx_user_status (user_id, status)
  )`,
  `CREATE TABLE t_order_item (
    id BIGINT PRIMARY KEY AUTO_INCREMENT,
    order_id BIGINT NOT NULL,
    goods_id BIGINT NOT NULL,
    goods_name VARCHAR(100),
    qty INT NOT NULL,
    price DECIMAL(12, 2) NOT NULL,
    KEY idx_order_id (order_id)
  )`,
  `CREATE TABLE t_employee (
    id BIGINT PRIMARY KEY AUTO_INCREMENT,
    name VARCHAR(50) NOT NULL,
    salary DECIMAL(12, 2) NOT NULL,
    dept_id BIGINT NOT NULL
  )`,
  `CREATE TABLE t_dept (
    id BIGINT PRIMARY KEY,
    parent_id BIGINT,
    name VARCHAR(50) NOT NULL
  )`,
  `CREATE TABLE t_month_stat (
    stat_month CHAR(7) PRIMARY KEY,
    amount DECIMAL(12, 2) NOT NULL
  )`,
  `CREATE TABLE t_stat (
    id BIGINT PRIMARY KEY AUTO_INCREMENT,
    user_id BIGINT NOT NULL,
    stat_date DATE NOT NULL,
    pv INT NOT NULL DEFAULT 0,
    amount DECIMAL(12, 2) NOT NULL DEFAULT 0,
    UNIQUE KEY uk_user_date (user_id, stat_date)
  )`,
  `CREATE TABLE t_config (
    id BIGINT PRIMARY KEY AUTO_INCREMENT,
    cfg_group VARCHAR(50),
    cfg_key VARCHAR(100) NOT NULL,
    cfg_value VARCHAR(255),
    UNIQUE KEY uk_cfg_key (cfg_key)
  )`,
];

const EXT_APP = '{"channel": "app", "tags": ["新品", "包邮"], "address": {"city": "杭州"}, "goodsIds": [1001, 1002]}';
const EXT_WEB = '{"channel": "web", "tags": ["预售"], "address": {"city": "上海"}, "goodsIds": [1003]}';

export const SHOPDB_ROWS: readonly string[] = [
  `INSERT INTO t_user (id, name, email, mobile, avatar_url, birthday) VALUES
    (1001, '王明', 'wang@shop.com', '13800000000', 'http://img.shop.com/u/1001.png', '1990-05-20'),
    (1002, '  李雷', 'li@mail.com', '1380000', 'https://img.shop.com/u/1002.png', '1985-11-02'),
    (1003, '韩梅梅  ', 'han@shop.com', '15912345678', 'http://img.shop.com/u/1003.png', '2000-01-31'),
    (1004, '张三', NULL, '17700001111', NULL, NULL),
    (1005, '小明', 'ming@shop.com', '18611112222', NULL, '2008-03-01')`,
  `INSERT INTO t_order (id, name, user_id, user_name, status, total_amount, discount, coupon_id, remark, memo,
      province, city, district, ext, create_time) VALUES
    (1, '手机订单', 1001, NULL, 1, 3150.00, 50.00, 9, NULL, '加急', '浙江', '杭州', '西湖区', '${EXT_APP}', '2026-03-15 10:30:00'),
    (2, '电脑订单', 1001, NULL, 1, 6500.00, NULL, NULL, '送货上门', NULL, '浙江', '杭州', NULL, '${EXT_WEB}', '2026-03-02 09:00:00'),
    (3, '耳机订单', 1002, NULL, 0, 99.00, NULL, NULL, NULL, NULL, '浙江', '宁波', '鄞州区', '${EXT_APP}', '2026-02-20 18:00:00'),
    (4, '配件订单', 1003, NULL, 4, 568.00, NULL, 7, NULL, NULL, '上海', '上海', '浦东新区', NULL, '2026-01-10 12:00:00'),
    (5, '平板订单', 1003, NULL, 1, 12800.00, NULL, NULL, NULL, NULL, '上海', '上海', '徐汇区', '${EXT_WEB}', '2026-01-25 08:15:00'),
    (6, '手表订单', 1005, NULL, 1, 2300.00, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, '2025-12-31 23:59:59')`,
  `INSERT INTO t_order_item (order_id, goods_id, goods_name, qty, price) VALUES
    (1, 1001, '手机', 1, 3000.00), (1, 1002, '手机壳', 2, 75.00), (1, 1002, '手机壳', 1, 75.00),
    (2, 1003, '电脑', 1, 6500.00), (3, 1004, '耳机', 1, 99.00), (4, 1005, '充电器', 2, 284.00),
    (99, 1006, '数据线', 1, 19.90)`,
  `INSERT INTO t_employee (name, salary, dept_id) VALUES
    ('甲', 30000, 10), ('乙', 30000, 10), ('丙', 25000, 10), ('丁', 20000, 10), ('戊', 18000, 20)`,
  `INSERT INTO t_dept (id, parent_id, name) VALUES
    (1, NULL, '总部'), (2, 1, '研发部'), (3, 1, '市场部'), (4, 2, '后端组'), (5, 2, '前端组'), (6, 99, '外部')`,
  `INSERT INTO t_month_stat (stat_month, amount) VALUES
    ('2026-01', 10000), ('2026-02', 0), ('2026-03', 15000), ('2026-04', 12000)`,
  `INSERT INTO t_stat (user_id, stat_date, pv, amount) VALUES
    (1001, '2026-03-14', 3, 100), (1001, '2026-03-15', 5, 200), (1002, '2026-03-15', 1, 50),
    (1003, '2026-01-05', 2, 80), (1003, '2025-12-30', 4, 60)`,
  `INSERT INTO t_config (cfg_group, cfg_key, cfg_value) VALUES
    ('order', 'order.timeout', '15'), ('order', 'order.max_items', '99'), ('pay', 'pay.channel', 'alipay')`,
];
