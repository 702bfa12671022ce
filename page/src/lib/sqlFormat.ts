/**
 * Lays SQL out over lines for reading, in the MariaDB/MySQL dialect. Only white space between
 * tokens changes: keywords keep their case, and literals, comments, quoted names and "?" stay
 * exactly as written.
 */
import { formatDialect, mariadb } from 'sql-formatter';
import { t } from '../i18n';

export type SqlFormatResult = { ok: true; sql: string } | { ok: false; msg: string };

export function formatSql(sql: string): SqlFormatResult {
  try {
    return {
      ok: true,
      sql: formatDialect(sql, { dialect: mariadb, keywordCase: 'preserve', tabWidth: 2, linesBetweenQueries: 1 }),
    };
  } catch (e) {
    const first = (e instanceof Error ? e.message : String(e)).split('\n')[0];
    return { ok: false, msg: t('sql.formatFailed', { message: first }) };
  }
}
