import { defineConfig } from 'vitest/config';

// The page's SQL run on a real MariaDB server: tests/sql/run.sh starts a private one and runs
// these with MARIADB_SOCKET set. The default config (vite.config.ts) leaves them out.
export default defineConfig({
  test: {
    include: ['server-tests/**/*.test.ts'],
    environment: 'node',
    // One server for all files: they run one after the other.
    fileParallelism: false,
    // Guards against a hang, not speed checks: the machine may be busy.
    testTimeout: 120_000,
    hookTimeout: 120_000,
  },
});
