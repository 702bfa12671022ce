// Browser tests against the built page: `npm run e2e`. Builds first when dist is missing, then
// runs every e2e/*.e2e.mjs file with node's test runner in this one process.
import { readdirSync } from 'node:fs';
import { after, before } from 'node:test';
import { env } from './context.mjs';
import { ensureBuilds, launchBrowser, startServer } from './harness.mjs';

/** @type {import('node:http').Server | undefined} */
let server;

before(async () => {
  ensureBuilds();
  ({ server, origin: env.origin } = await startServer());
  env.browser = await launchBrowser();
});

after(async () => {
  await env.browser?.close();
  server?.close();
});

const here = new URL('.', import.meta.url);
for (const file of readdirSync(here).filter((f) => f.endsWith('.e2e.mjs')).sort()) {
  await import(new URL(file, here).href);
}
