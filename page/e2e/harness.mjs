// Shared set-up of the browser tests: the built page behind a small static server on a free
// loopback port, and Debian's Chromium driven headless through playwright-core.
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const PAGE_DIR = resolve(fileURLToPath(new URL('..', import.meta.url)));
export const DIST = join(PAGE_DIR, 'dist');
export const HARNESS_DIST = join(PAGE_DIR, 'e2e', '.harness-dist');

/** @type {Record<string, string>} */
const MIME = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
};

/** @param {string[]} args */
function run(args) {
  const result = spawnSync('npx', args, { cwd: PAGE_DIR, stdio: 'inherit' });
  if (result.status !== 0) throw new Error(`npx ${args.join(' ')} failed`);
}

/** Builds the page when no build exists, and always the small helper page of the tests. */
export function ensureBuilds() {
  if (!existsSync(join(DIST, 'index.html'))) run(['vite', 'build', '--logLevel', 'warn']);
  run(['vite', 'build', '--config', 'e2e/harness.vite.config.mjs', '--logLevel', 'warn']);
}

/**
 * Serves the page at / and the helper page at /harness/; nothing outside those folders.
 * @returns {Promise<{ server: import('node:http').Server, origin: string }>}
 */
export function startServer() {
  const server = createServer((req, res) => {
    const url = new URL(req.url ?? '/', 'http://127.0.0.1');
    let root = DIST;
    let path = decodeURIComponent(url.pathname);
    if (path.startsWith('/harness/')) {
      root = HARNESS_DIST;
      path = path.slice('/harness'.length);
    }
    if (path.endsWith('/')) path += 'index.html';
    const file = normalize(join(root, path));
    if (!file.startsWith(root + sep) || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404).end('not found');
      return;
    }
    res.writeHead(200, { 'content-type': MIME[extname(file)] ?? 'application/octet-stream' });
    res.end(readFileSync(file));
  });
  return new Promise((done) => {
    server.listen(0, '127.0.0.1', () => {
      const address = /** @type {import('node:net').AddressInfo} */ (server.address());
      done({ server, origin: `http://127.0.0.1:${address.port}` });
    });
  });
}

export function launchBrowser() {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
}

/**
 * The fake host's answer to each operation; an answer {reject: text} rejects, a missing one is null.
 * @typedef {Record<string, unknown>} HostAnswers
 */

/**
 * Stands in for the desktop host: a frozen `window.__KITBENCH__` that records every call in
 * `window.__hostCalls` and answers from `answers` (an answer {reject: text} rejects).
 * @param {{ answers: HostAnswers }} options
 */
export function fakeHostScript({ answers }) {
  window.__hostCalls = [];
  // A test may change an answer while the page runs (what the system holds after a change, say).
  window.__hostAnswers = answers;
  window.__hostListeners = {};
  const host = {
    /**
     * @param {string} op
     * @param {unknown} [args]
     */
    invoke(op, args) {
      window.__hostCalls.push(args === undefined ? [op] : [op, args]);
      const answer = answers[op];
      if (answer && typeof answer === 'object' && 'reject' in answer) return Promise.reject(answer.reject);
      return Promise.resolve(answer === undefined ? null : answer);
    },
    /**
     * @param {string} event
     * @param {(payload: unknown) => void} handler
     */
    listen(event, handler) {
      (window.__hostListeners[event] ??= []).push(handler);
      return Promise.resolve(() => {});
    },
  };
  Object.defineProperty(window, '__KITBENCH__', { value: Object.freeze(host) });
}
