import { defineConfig } from 'vitest/config';

// The desktop host embeds exactly five files and serves them at the root of its own origin:
// index.html, one script, one style sheet, the on-demand window module and the text tools' worker.
export default defineConfig({
  base: '/',
  publicDir: false,
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2020',
    cssCodeSplit: false,
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    rollupOptions: {
      output: {
        entryFileNames: 'assets/index-[hash].js',
        chunkFileNames: 'assets/[name]-[hash].js',
        assetFileNames: 'assets/[name]-[hash][extname]',
      },
    },
  },
  test: {
    include: ['src/**/*.test.ts'],
    environment: 'node',
    // A guard against a hang, not a speed check: the suite runs on shared, sometimes busy machines.
    // Speed is measured by the benchmarks under bench/.
    testTimeout: 60_000,
  },
});
