import { defineConfig } from 'vite';

// A small page that exposes the DOM helpers to the browser tests; never part of the product.
export default defineConfig({
  root: 'e2e/harness',
  base: '/harness/',
  publicDir: false,
  logLevel: 'warn',
  build: { outDir: '../.harness-dist', emptyOutDir: true },
});
