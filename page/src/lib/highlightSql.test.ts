import { describe, expect, it } from 'vitest';
import { countStringWork } from '../testing/stringWork';
import { createSqlHighlighter, highlightSql, SQL_KEYWORDS } from './highlightSql';

const kw = (t: string) => `<span class="tok-kw">${t}</span>`;
const str = (t: string) => `<span class="tok-str">${t}</span>`;
const num = (t: string) => `<span class="tok-num">${t}</span>`;
const nul = '<span class="tok-null">NULL</span>';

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
    ['"SELECT" `FROM` -- AND 1', `&quot;${kw('SELECT')}&quot; \`${kw('FROM')}\` -- ${kw('AND')} ${num('1')}`],
    ["it's SELECT", "it's " + kw('SELECT')],
    ["'a\nb' 'c", `${str("'a\nb'")} 'c`],
    ["'<b>' & SELECT", `${str("'&lt;b&gt;'")} &amp; ${kw('SELECT')}`],
    ['', ''],
  ])('%j', (input, output) => {
    expect(highlightSql(input)).toBe(output);
  });

  it('has the 143 keywords with two-word entries before their single words', () => {
    expect(SQL_KEYWORDS).toHaveLength(143);
    expect(new Set(SQL_KEYWORDS).size).toBe(143);
    for (const pair of ['INSERT INTO', 'GROUP BY', 'ORDER BY']) {
      const [first, second] = pair.split(' ');
      const at = SQL_KEYWORDS.indexOf(pair);
      expect(at).toBeGreaterThanOrEqual(0);
      expect(at).toBeLessThan(SQL_KEYWORDS.indexOf(first));
      expect(at).toBeLessThan(SQL_KEYWORDS.indexOf(second));
    }
    expect(SQL_KEYWORDS.slice(0, 3)).toEqual(['SELECT', 'FROM', 'WHERE']);
    expect(SQL_KEYWORDS[142]).toBe('SCHEMA');
  });

  it('marks every keyword of the list when it stands alone', () => {
    for (const k of SQL_KEYWORDS) {
      const cls = k === 'NULL' ? 'tok-null' : 'tok-kw';
      expect(highlightSql(` ${k} `)).toBe(` <span class="${cls}">${k}</span> `);
    }
  });
});

const CLASS_MARKS: Record<string, string> = { kw: 'k', str: 's', num: 'n', null: 'u' };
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
  const part = /<span class="tok-(kw|str|num|null)">([^<]*)<\/span>|([^<]+)/y;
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
