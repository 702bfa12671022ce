import { describe, expect, it } from 'vitest';
import { countStringWork } from '../testing/stringWork';
import { createSqlHighlighter, highlightSql, SQL_KEYWORDS } from './highlightSql';

const kw = (t: string) => `<span class="tok-kw">${t}</span>`;
const str = (t: string) => `<span class="tok-str">${t}</span>`;
const num = (t: string) => `<span class="tok-num">${t}</span>`;
const nul = '<span class="tok-null">NULL</span>';
const com = (t: string) => `<span class="tok-com">${t}</span>`;

describe('highlightSql', () => {
  it.each([
    ['select 1 from t', `select ${num('1')} from t`],
    [
      "SELECT * FROM t WHERE a = 'x AND y'",
      `${kw('SELECT')} * ${kw('FROM')} t ${kw('WHERE')} a = ${str("'x AND y'")}`,
    ],
    ["WHERE name = 'O''Neil'", `${kw('WHERE')} name = ${str("'O'")}${str("'Neil'")}`],
    ['a < b', 'a &lt; b'],
    ['IS NULL', `${kw('IS')} ${nul}`],
    ['GROUP   BY x', `${kw('GROUP   BY')} x`],
    ['INSERT\n\tINTO t', `${kw('INSERT\n\tINTO')} t`],
    ['ORDER BYX', `${kw('ORDER')} BYX`],
    ['Select From', 'Select From'],
    ['SELECTED _SELECT SELECT_1', 'SELECTED _SELECT SELECT_1'],
    ['CONCAT_WS(CONCAT)', `${kw('CONCAT_WS')}(${kw('CONCAT')})`],
    ['JSON_ARRAYAGG JSON_ARRAY', `${kw('JSON_ARRAYAGG')} ${kw('JSON_ARRAY')}`],
    ['t1 3.14 -1 1.2.3 12a', `t1 ${num('3.14')} -${num('1')} ${num('1.2')}.${num('3')} 12a`],
    ['x.5 NULL.5', `x.${num('5')} ${nul}.${num('5')}`],
    ["it's SELECT", "it's " + kw('SELECT')],
    ["'a\nb' 'c", `${str("'a\nb'")} 'c`],
    ["'<b>' & SELECT", `${str("'&lt;b&gt;'")} &amp; ${kw('SELECT')}`],
    ['', ''],
  ])('%j', (input, output) => {
    expect(highlightSql(input)).toBe(output);
  });

  // Comments, quoted texts and names are texts of their own: no keyword or number inside them.
  it.each([
    ['SELECT 1 -- WHERE 2\nFROM t', `${kw('SELECT')} ${num('1')} ${com('-- WHERE 2')}\n${kw('FROM')} t`],
    ['-- AND 1', com('-- AND 1')],
    ['SELECT --', `${kw('SELECT')} ${com('--')}`],
    ['1--2 a--b', `${num('1')}--${num('2')} a--b`],
    ['/* SELECT 1 */ FROM t', `${com('/* SELECT 1 */')} ${kw('FROM')} t`],
    ['SELECT /*+ INDEX(t i) */ *', `${kw('SELECT')} ${com('/*+ INDEX(t i) */')} *`],
    ['/* open SELECT 1', com('/* open SELECT 1')],
    ['# note 1\nSELECT', `${com('# note 1')}\n${kw('SELECT')}`],
    ['WHERE id = #{id} AND 1', `${kw('WHERE')} id = #{id} ${kw('AND')} ${num('1')}`],
    ['"SELECT 1" AND', `${str('&quot;SELECT 1&quot;')} ${kw('AND')}`],
    ['`FROM` 2', `\`FROM\` ${num('2')}`],
    ["'it\\'s SELECT 1' AND", `${str("'it\\'s SELECT 1'")} ${kw('AND')}`],
    ["'a\\\\' AND 'b'", `${str("'a\\\\'")} ${kw('AND')} ${str("'b'")}`],
    ["'-- 1' /* 'x' */ '#'", `${str("'-- 1'")} ${com("/* 'x' */")} ${str("'#'")}`],
    ["-- it's\nSELECT 'a'", `${com("-- it's")}\n${kw('SELECT')} ${str("'a'")}`],
    ["it's -- SELECT", `it's ${com('-- SELECT')}`],
    ['"open SELECT', `&quot;open ${kw('SELECT')}`],
    ["'<b>' -- <i>&", `${str("'&lt;b&gt;'")} ${com('-- &lt;i&gt;&amp;')}`],
  ])('%j', (input, output) => {
    expect(highlightSql(input)).toBe(output);
  });

  it.each([
    ['SUM(x) OVER w WINDOW w AS (PARTITION BY a ROWS UNBOUNDED PRECEDING)', ['SUM', 'OVER', 'WINDOW', 'AS', 'PARTITION', 'BY', 'ROWS', 'UNBOUNDED', 'PRECEDING']],
    ['WITH RECURSIVE r AS (SELECT 1) SELECT * FROM t, LATERAL (SELECT 2) x', ['WITH', 'RECURSIVE', 'AS', 'SELECT', 'SELECT', 'FROM', 'LATERAL', 'SELECT']],
    ['SELECT NTILE(4) OVER (), CUME_DIST() OVER () FOR UPDATE SKIP LOCKED', ['SELECT', 'NTILE', 'OVER', 'CUME_DIST', 'OVER', 'FOR', 'UPDATE', 'SKIP', 'LOCKED']],
    ['GROUP BY a WITH ROLLUP', ['GROUP BY', 'WITH', 'ROLLUP']],
  ])('marks the keywords of %j', (input, keywords) => {
    const marked = [...highlightSql(input).matchAll(/<span class="tok-kw">([^<]*)<\/span>/g)].map((m) => m[1]);
    expect(marked).toEqual(keywords);
  });

  it('has each keyword once, with two-word entries before their single words', () => {
    expect(new Set(SQL_KEYWORDS).size).toBe(SQL_KEYWORDS.length);
    for (const pair of ['INSERT INTO', 'GROUP BY', 'ORDER BY']) {
      const [first, second] = pair.split(' ');
      const at = SQL_KEYWORDS.indexOf(pair);
      expect(at).toBeGreaterThanOrEqual(0);
      expect(at).toBeLessThan(SQL_KEYWORDS.indexOf(first));
      expect(at).toBeLessThan(SQL_KEYWORDS.indexOf(second));
    }
    expect(SQL_KEYWORDS.slice(0, 3)).toEqual(['SELECT', 'FROM', 'WHERE']);
    expect(SQL_KEYWORDS).toEqual(expect.arrayContaining(['OVER', 'PARTITION', 'RECURSIVE', 'WINDOW', 'LATERAL']));
  });

  it('marks every keyword of the list when it stands alone', () => {
    for (const k of SQL_KEYWORDS) {
      const cls = k === 'NULL' ? 'tok-null' : 'tok-kw';
      expect(highlightSql(` ${k} `)).toBe(` <span class="${cls}">${k}</span> `);
    }
  });
});

const CLASS_MARKS: Record<string, string> = { kw: 'k', str: 's', num: 'n', null: 'u', com: 'c' };
const ENTITIES: Record<string, string> = { '&amp;': '&', '&lt;': '<', '&gt;': '>', '&quot;': '"' };

/**
 * What markup shows: its text, and per character the token class it is drawn in ("-" for none).
 * Fails on anything but plain text and token spans, so a piece cannot leave a span open.
 */
function rendering(markup: string): { text: string; classes: string } {
  let text = '';
  let classes = '';
  const add = (raw: string, cls: string): void => {
    const plain = raw.replace(/&(?:amp|lt|gt|quot);/g, (e) => ENTITIES[e] as string);
    text += plain;
    classes += cls.repeat(plain.length);
  };
  const part = /<span class="tok-(kw|str|num|null|com)">([^<]*)<\/span>|([^<]+)/y;
  let read = 0;
  for (let m = part.exec(markup); m !== null; m = part.exec(markup)) {
    add(m[2] ?? m[3] ?? '', m[1] === undefined ? '-' : (CLASS_MARKS[m[1]] as string));
    read = part.lastIndex;
  }
  expect(markup.slice(read), 'markup that is not text or a token span').toBe('');
  return { text, classes };
}

function inPieces(text: string, size: number): string[] {
  const hl = createSqlHighlighter(text);
  const pieces: string[] = [];
  while (!hl.done) {
    const before = hl.position;
    pieces.push(hl.next(size));
    expect(hl.position).toBeGreaterThan(before);
  }
  return pieces;
}

describe('createSqlHighlighter', () => {
  const inputs = [
    "SELECT * FROM t WHERE a = 'x AND y' GROUP   BY b",
    "WHERE name = 'O''Neil' AND x IS NULL",
    "INSERT\n\tINTO t VALUES (3.14, 'a\nb', -1, t1, 12a)",
    "it's SELECT 'open",
    "'<b>' & \"SELECT\" `FROM` -- AND 1 ORDER BYX",
    "'a😀b' 😀 SELECT",
    "SELECT'x'FROM'y'",
    "SELECT 1 -- note AND 2\n/* 'x' SELECT */ \"a\\\" AND\" `FROM` #{id} # end",
    "-- 😀 comment\nSELECT '\\'' /* open 😀",
  ];

  it.each(inputs)('pieces of any size draw %j exactly as the whole', (input) => {
    const whole = rendering(highlightSql(input));
    expect(whole.text).toBe(input);
    for (const size of [1, 2, 3, 5, 8, 64]) {
      const pieces = inPieces(input, size);
      for (const piece of pieces) rendering(piece); // each piece is complete markup on its own
      expect(rendering(pieces.join('')), `pieces of ${size}`).toEqual(whole);
    }
  });

  it('never cuts a word or a two-word keyword, only a long literal', () => {
    expect(inPieces('GROUP   BY x', 2)).toEqual(['<span class="tok-kw">GROUP   BY</span>', ' x']);
    expect(inPieces("'abcdef'", 3)).toEqual([
      `<span class="tok-str">'ab</span>`,
      '<span class="tok-str">cde</span>',
      `<span class="tok-str">f'</span>`,
    ]);
  });

  it('writes the start of a huge text reading only about as much as it writes', () => {
    const block = "INSERT INTO t (id, name) VALUES (1024, 'O''Neil');\nSELECT a FROM t WHERE b = 'x' GROUP BY a;\n";
    const huge = block.repeat(Math.ceil(8_000_000 / block.length));
    const hl = createSqlHighlighter(huge);
    const { result: first, work } = countStringWork(() => hl.next(16_384));
    expect(hl.position).toBeGreaterThanOrEqual(16_384);
    expect(hl.position).toBeLessThan(16_384 + block.length);
    expect(rendering(first).text).toBe(huge.slice(0, hl.position));
    expect(work).toBeLessThan(20 * 16_384);
    const { work: second } = countStringWork(() => hl.next(16_384));
    expect(second).toBeLessThan(20 * 16_384);
  });
});
