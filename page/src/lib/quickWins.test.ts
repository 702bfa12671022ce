import { describe, expect, it } from 'vitest';
import { findQuickWins } from './quickWins';
import { dir, file } from '../testing/scanNodes';

describe('findQuickWins', () => {
  const tree = dir('/home/u', [
    dir('web', [file('package.json'), dir('node_modules', [file('a.js', 5000), dir('x', [dir('node_modules', [file('b.js', 10)])])])]),
    // Names alone are not enough: no project file beside these.
    dir('notes', [dir('node_modules', [file('n', 900)]), dir('target', [file('t', 800)]), dir('build', [file('b', 700)])]),
    dir('rust', [file('Cargo.toml'), dir('target', [file('bin', 3000)])]),
    dir('java', [file('build.gradle.kts'), dir('.gradle', [file('c', 400)]), dir('build', [file('o', 600)])]),
    dir('cpp', [dir('build', [file('CMakeCache.txt', 50), file('o', 50)])]),
    dir('py', [dir('__pycache__', [file('m.pyc', 30)]), dir('.venv', [file('pyvenv.cfg', 1), dir('lib', [file('l', 299)])])]),
  ]);

  it('finds the folders their tools can make again, largest first, each once', () => {
    const { wins, total } = findQuickWins(tree);
    expect(wins.map((w) => [w.names.join('/'), w.size])).toEqual([
      ['web/node_modules', 5010],
      ['rust/target', 3000],
      ['java/build', 600],
      ['java/.gradle', 400],
      ['py/.venv', 300],
      ['cpp/build', 100],
      ['py/__pycache__', 30],
    ]);
    expect(total).toBe(5010 + 3000 + 600 + 400 + 300 + 100 + 30);
    expect(wins[0]?.reason).toContain('npm install');
    expect(wins[0]?.files).toBe(2);
  });

  it('finds nothing in a tree without them, and in a file-only root', () => {
    expect(findQuickWins(dir('/empty', [dir('notes', [dir('build', [file('x')])])]))).toEqual({ wins: [], total: 0 });
    expect(findQuickWins(file('lonely')).wins).toEqual([]);
  });
});
