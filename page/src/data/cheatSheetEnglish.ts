/**
 * The cheat sheet's words in English: category names, titles, descriptions and cautions, in the
 * order of the Chinese sheet (data/cheatSheet.ts), item for item. The examples stay as they are.
 */
import { language } from '../i18n';
import { type CheatItem, cheatSheet } from './cheatSheet';

export interface EnglishCheatItem {
  title: string;
  description: string;
  tip?: string;
}

export interface EnglishCheatCategory {
  name: string;
  items: EnglishCheatItem[];
}

export const cheatSheetEnglish: readonly EnglishCheatCategory[] = [
  {
    name: 'Query basics',
    items: [
      { title: 'Paging with LIMIT / OFFSET', description: 'LIMIT offset, count; deep pages get very slow, so page on by a cursor instead' },
      {
        title: 'Three things about NULL',
        description: 'Test with IS NULL (= NULL is never true); fall back with IFNULL / COALESCE; NOT IN meets a NULL and matches nothing',
      },
      { title: 'CASE WHEN branches', description: 'Map values by condition, in SELECT, ORDER BY and in conditional counts inside aggregates' },
      {
        title: 'EXISTS semi-join',
        description: 'When only existence matters and no column of the subquery is needed, usually faster than IN / JOIN',
        tip: 'Use IN when the subquery table is small and EXISTS when the outer one is; the gap shows when their sizes differ a lot',
      },
    ],
  },
  {
    name: 'Aggregation',
    items: [
      { title: 'GROUP BY + HAVING', description: 'WHERE filters rows before grouping, HAVING filters the aggregated results after it' },
      { title: 'Three meanings of COUNT', description: 'COUNT(*) counts rows, COUNT(col) skips NULL, COUNT(DISTINCT col) counts distinct values' },
      {
        title: 'GROUP_CONCAT joins rows',
        description: 'Joins the rows of a group into one string, optionally distinct, sorted and with a separator of your choice',
        tip: 'The result is cut silently at 1024 bytes by default; raise group_concat_max_len',
      },
      { title: 'WITH ROLLUP subtotals', description: 'Adds subtotal and total rows after the groups; GROUPING() tells a total row from a real NULL' },
    ],
  },
  {
    name: 'Joins',
    items: [
      { title: 'JOIN types at a glance', description: 'INNER keeps rows found on both sides, LEFT keeps every left row; MySQL has no FULL JOIN, build it with UNION' },
      { title: 'Difference: A without a match in B', description: 'LEFT JOIN and keep the rows whose right key is NULL, or use NOT EXISTS' },
      {
        title: 'The latest row of each group',
        description: 'Find the latest time per group first, then join back to the table for the whole row',
        tip: 'A user with several rows at the same time gets several rows back; use ROW_NUMBER for exactly one',
      },
      { title: 'UPDATE JOIN across tables', description: 'Update a table in bulk from the data of a joined table' },
      { title: 'DELETE JOIN by a match', description: 'Name the alias of the table to delete from after DELETE; only its matching rows go' },
    ],
  },
  {
    name: 'Window functions',
    items: [
      {
        title: 'ROW_NUMBER / RANK / DENSE_RANK',
        description: 'On ties: ROW_NUMBER never repeats 1234, RANK skips 1134, DENSE_RANK does not skip 1123',
      },
      {
        title: 'Top N of each group (the classic)',
        description: 'PARTITION BY the group + number by the order, keep rn <= N',
        tip: "Each user's 3 latest orders; much faster than a correlated subquery",
      },
      { title: 'LAG / LEAD: previous and next row', description: 'The value of the previous / next row in the same window, handy for changes and gaps' },
      { title: 'SUM OVER running / rolling', description: 'ORDER BY in the window gives running totals, ROWS BETWEEN sets a rolling range' },
    ],
  },
  {
    name: 'CTEs and recursion',
    items: [
      { title: 'WITH (CTE) names a subquery', description: 'Move a subquery to the front under a name, use it several times, read it step by step' },
      {
        title: 'Recursive CTE walks a tree',
        description: 'Start at the root and fetch every descendant level by level, with its depth and path',
        tip: 'A cycle in the data recurses on, up to cte_max_recursion_depth (1000 by default)',
      },
      { title: 'A series of consecutive dates', description: 'A recursive CTE makes the calendar, LEFT JOIN the data onto it, days without rows get 0' },
    ],
  },
  {
    name: 'Dates and times',
    items: [
      {
        title: 'Now, and dates to timestamps and back',
        description: 'UNIX_TIMESTAMP turns a date into seconds, FROM_UNIXTIME turns seconds back into a date (in the session time zone)',
      },
      { title: 'DATE_FORMAT', description: '%Y-%m-%d %H:%i:%s is the usual format; minutes are %i, %M is the month name' },
      { title: 'Adding to dates: DATE_ADD', description: 'DATE_ADD / DATE_SUB or plain ± INTERVAL, in units such as DAY, MONTH, HOUR' },
      {
        title: 'Differences: TIMESTAMPDIFF',
        description: 'TIMESTAMPDIFF(unit, start, end) in whole units; DATEDIFF compares only the dates, first minus second',
      },
      {
        title: 'This week / this month / last month',
        description: 'CURDATE, WEEKDAY and LAST_DAY give the bounds; write the condition as closed at the start and open at the end',
      },
    ],
  },
  {
    name: 'Strings',
    items: [
      {
        title: 'CONCAT / CONCAT_WS',
        description: 'CONCAT joins end to end, CONCAT_WS puts its first argument between the others and skips NULL',
        tip: 'Any NULL argument makes CONCAT NULL; wrap columns that may be empty in IFNULL or use CONCAT_WS',
      },
      { title: 'SUBSTRING_INDEX cuts at a separator', description: 'SUBSTRING_INDEX(str, sep, n): a positive n keeps the first n pieces, a negative one the last n' },
      {
        title: 'REPLACE everywhere',
        description: 'REPLACE(str, old, new) replaces every occurrence, case-sensitively; with UPDATE it fixes data in bulk',
      },
      {
        title: 'TRIM / LOCATE',
        description: 'TRIM strips spaces or given characters at both ends; LOCATE / INSTR give the position of a substring, from 1, or 0 when absent',
      },
      { title: 'REGEXP (MySQL 8)', description: 'REGEXP tests a match; MySQL 8 adds REGEXP_REPLACE / REGEXP_SUBSTR / REGEXP_LIKE' },
    ],
  },
  {
    name: 'Numbers and random',
    items: [
      { title: 'Rounding and truncating', description: 'ROUND rounds half up, TRUNCATE cuts, CEIL / FLOOR round up / down' },
      { title: 'FORMAT with thousands separators', description: 'FORMAT(number, decimals) adds separators and rounds; the result is a string' },
      {
        title: 'N random rows',
        description: 'ORDER BY RAND() is simple but sorts the whole table; on a big table pick random keys first, then read in order',
      },
    ],
  },
  {
    name: 'JSON functions',
    items: [
      {
        title: '-> and ->> extract a member',
        description: "col->'$.a' equals JSON_EXTRACT and stays JSON (strings quoted); ->> also removes the quotes for plain text",
      },
      { title: 'JSON_ARRAYAGG into an array', description: 'Aggregates the rows of a group into one JSON array; with JSON_OBJECT inside, an array of objects' },
      {
        title: 'JSON_OBJECTAGG into key-value pairs',
        description: 'Two columns into one JSON object: the first is the key, the second the value; a repeated key keeps the last',
      },
      { title: 'JSON_TABLE turns an array into rows', description: 'Expands a JSON array into relational rows that join with the table directly' },
      { title: 'JSON_CONTAINS', description: 'Tests whether a JSON document contains a value; the second argument must itself be valid JSON' },
    ],
  },
  {
    name: 'Insert, update, delete',
    items: [
      {
        title: 'upsert: update when it exists',
        description: 'On a primary or unique key conflict update instead, otherwise insert',
        tip: 'VALUES() is deprecated from 8.0.20, use a row alias (8.0.19+); a conflict uses up an auto-increment id too',
      },
      {
        title: 'REPLACE INTO (with care)',
        description: 'On a conflict deletes the old row and inserts the new one; not an update in place',
        tip: 'Columns not given fall back to their defaults, the auto-increment id changes, deletes and cascades fire; upsert is usually what you want',
      },
      { title: 'Bulk INSERT', description: 'One INSERT with many VALUES rows, much faster than one row at a time' },
      { title: 'INSERT INTO SELECT to move data', description: 'Writes a query result straight into another table, for archiving, moving and backups' },
    ],
  },
  {
    name: 'Indexes and tuning',
    items: [
      {
        title: 'Reading an EXPLAIN plan',
        description: 'Look at type, key, rows, Extra: whether an index is used, how many rows are estimated, whether there is an extra sort',
        tip: 'type from good to bad: const > eq_ref > ref > range > index > ALL; Using filesort / Using temporary in Extra needs work',
      },
      {
        title: 'Common ways to lose an index',
        description: 'A function on the indexed column, an implicit type conversion, a leading %, skipping the leftmost column of a composite index',
      },
      { title: 'Forcing / ignoring an index', description: 'When the optimizer picks the wrong index, step in with FORCE INDEX / IGNORE INDEX or optimizer hints' },
      {
        title: 'The slow query log in three steps',
        description: 'Turn on the slow log, set the threshold, sum up the slowest statements with mysqldumpslow',
        tip: 'SET GLOBAL is lost on restart; put it in my.cnf or use SET PERSIST to keep it',
      },
    ],
  },
  {
    name: 'Administration',
    items: [
      { title: 'Disk space of tables / indexes', description: 'Read information_schema.TABLES for the data and index size of each table and find the largest' },
      {
        title: 'Index details',
        description: 'SHOW INDEX for column order and selectivity, the STATISTICS table for every database, the sys schema for unused indexes',
      },
      { title: 'Locks and transactions', description: 'Find long transactions, lock waits and who blocks whom, then the latest deadlock' },
      { title: 'Connections and running SQL', description: 'See the connections and the statements running now, find the slow ones by time, KILL when needed' },
      { title: 'SHOW commands at a glance', description: 'The usual SHOW statements for structure, variables, status and privileges' },
    ],
  },
];

const englishItems = new Map<CheatItem, EnglishCheatItem>();
const englishNames = new Map<string, string>();
cheatSheet.forEach((category, c) => {
  const english = cheatSheetEnglish[c];
  if (english) englishNames.set(category.name, english.name);
  category.items.forEach((item, i) => {
    const words = english?.items[i];
    if (words) englishItems.set(item, words);
  });
});

/** An item's title, description and caution in the language in use. */
export function cheatWords(item: CheatItem): EnglishCheatItem {
  return (language() === 'en' && englishItems.get(item)) || item;
}

/** A category's name in the language in use, by its Chinese name. */
export function cheatCategoryName(name: string): string {
  return (language() === 'en' && englishNames.get(name)) || name;
}

/** The English words of an item, for the search to find it by them in either language. */
export function englishWordsOf(item: CheatItem): string {
  const words = englishItems.get(item);
  return words ? `${words.title} ${words.description}` : '';
}
