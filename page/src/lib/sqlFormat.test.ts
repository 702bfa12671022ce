import { describe, expect, it } from 'vitest';
import { formatSql } from './sqlFormat';

/** The text with every run of white space outside quotes and comments removed. */
function squeezed(sql: string): string {
  return sql.replace(/('(?:[^'\\]|\\.|'')*'|"(?:[^"\\]|\\.)*"|`[^`]*`|\/\*[\s\S]*?\*\/|--[^\n]*|#[^\n]*)|\s+/g, (_match, kept) => kept ?? '');
}

describe('formatSql', () => {
  it.each([
    "SELECT a, b FROM t WHERE x = 'it''s  ?' AND y = ? AND z IN (1,2) ORDER BY a DESC LIMIT 10",
    "select id from t_user where name like '%\\\\  x%' and note = \"two  spaces\"",
    'SELECT `weird  name`, count(*) FROM t /* keep  this ? */ GROUP BY 1 HAVING count(*) > ?',
    "UPDATE t SET a = 'x\ny' WHERE id = 3; DELETE FROM t WHERE id = 4;",
    "INSERT INTO t (a, b) VALUES (1, 'a'), (2, NULL) -- trailing  note",
    "SELECT '中文  字符', 0x1F, 1.5e3, -2 FROM dual",
  ])('%s: only the white space between tokens changes', (sql) => {
    const result = formatSql(sql);
    if (!result.ok) throw new Error(result.msg);
    expect(result.sql).toContain('\n');
    expect(squeezed(result.sql)).toBe(squeezed(sql));
  });

  it('keeps every literal, comment and placeholder verbatim', () => {
    const sql = "SELECT '  a  ?  ' AS x /* c  ? */, ? FROM t WHERE b = '?' -- end ?";
    const result = formatSql(sql);
    if (!result.ok) throw new Error(result.msg);
    for (const part of ["'  a  ?  '", '/* c  ? */', "'?'", '-- end ?']) expect(result.sql).toContain(part);
    expect(result.sql.split('?').length).toBe(sql.split('?').length);
  });

  it('puts each statement on lines of its own', () => {
    const result = formatSql('UPDATE t SET a = 1; SELECT a FROM t;');
    expect(result).toEqual({ ok: true, sql: 'UPDATE t\nSET\n  a = 1;\n\nSELECT\n  a\nFROM\n  t;' });
  });

  it('says so when the text cannot be read as SQL', () => {
    const result = formatSql("SELECT 'never closed");
    expect(result.ok).toBe(false);
    if (!result.ok) expect(result.msg).toMatch(/^无法格式化这段 SQL：/);
  });
});
