/**
 * The MariaDB server these tests talk to: a private one that tests/sql/run.sh starts on a Unix
 * socket and names in MARIADB_SOCKET. Without it the tests fail at once, saying so, rather than
 * reach for some other server on the machine.
 */

import { createConnection, type Connection, type SqlError } from 'mariadb';

export function serverSocket(): string {
  const socket = process.env.MARIADB_SOCKET;
  if (socket === undefined || socket === '') {
    throw new Error(
      'MARIADB_SOCKET is not set: these tests need the private MariaDB server that tests/sql/run.sh starts',
    );
  }
  return socket;
}

/** A connection as root over the private socket; dates and JSON come back as the server writes them. */
export function connect(database?: string): Promise<Connection> {
  return createConnection({
    socketPath: serverSocket(),
    user: 'root',
    database,
    charset: 'utf8mb4',
    dateStrings: true,
    jsonStrings: true,
    connectTimeout: 30_000,
  });
}

/** Runs each statement in turn; they come one per call, as the client sends no batches. */
export async function runAll(conn: Connection, statements: readonly string[]): Promise<void> {
  for (const sql of statements) await conn.query(sql);
}

/** A value as text, the same whichever protocol or number type carried it. */
function plain(value: unknown): unknown {
  if (value === null || typeof value === 'string') return value;
  if (typeof value === 'number' || typeof value === 'bigint' || typeof value === 'boolean') return String(value);
  if (Buffer.isBuffer(value)) return `0x${value.toString('hex')}`;
  if (value instanceof Date) return value.toISOString();
  return JSON.stringify(value);
}

/** Rows of a result set as arrays of plain values, for comparing results of the two protocols. */
export function plainRows(result: unknown): unknown[][] {
  if (!Array.isArray(result)) throw new Error(`expected rows, got ${JSON.stringify(plain(result))}`);
  return result.map((row: Record<string, unknown>) => Object.values(row).map(plain));
}

/** The column names of a result set, in order. */
export function columnNames(result: unknown): string[] {
  const meta = (result as { meta?: { name(): string }[] }).meta ?? [];
  return meta.map((column) => column.name());
}

/**
 * Has the server parse and prepare `sql` (as PREPARE does, it also resolves tables, columns and
 * functions) without running it; resolves to the error, or null when it prepared.
 */
export async function prepareError(conn: Connection, sql: string): Promise<SqlError | null> {
  await conn.execute('SET @kitbench_parse = ?', [sql]);
  try {
    await conn.query('PREPARE kitbench_parse FROM @kitbench_parse');
  } catch (error) {
    return error as SqlError;
  }
  await conn.query('DEALLOCATE PREPARE kitbench_parse');
  return null;
}

/** Waits for `promise`, failing with `what` if it has not settled after `ms` milliseconds. */
export async function within<T>(promise: Promise<T>, ms: number, what: string): Promise<T> {
  let timer: NodeJS.Timeout | undefined;
  const deadline = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} did not happen within ${ms / 1000} s`)), ms);
  });
  try {
    return await Promise.race([promise, deadline]);
  } finally {
    clearTimeout(timer);
  }
}
