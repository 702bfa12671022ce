import type { ScanNode } from './diskTree';

/**
 * Build and cache folders of well-known tools, and what shows that a folder of that name really
 * is one: a file beside it that the tool reads (its project file), or a file inside it that the
 * tool writes. Each can be made again by the tool, which is what makes it safe to remove.
 */
export interface QuickWinRule {
  name: string;
  /** Any of these files beside the folder marks it. */
  beside?: readonly string[];
  /** Any of these files inside the folder marks it. */
  inside?: readonly string[];
  /** No mark needed: the name alone is the tool's. */
  always?: boolean;
  reason: string;
}

export const QUICK_WIN_RULES: readonly QuickWinRule[] = [
  { name: 'node_modules', beside: ['package.json'], reason: 'npm/yarn/pnpm 安装的依赖，可用 npm install 重新安装' },
  { name: 'target', beside: ['Cargo.toml'], reason: 'Rust (cargo) 的构建输出，cargo build 会重新生成' },
  { name: 'target', beside: ['pom.xml'], reason: 'Maven 的构建输出，mvn package 会重新生成' },
  { name: '.gradle', beside: ['build.gradle', 'build.gradle.kts', 'settings.gradle', 'settings.gradle.kts'], reason: 'Gradle 的项目缓存，下次构建自动重建' },
  { name: 'build', beside: ['build.gradle', 'build.gradle.kts'], reason: 'Gradle 的构建输出，重新构建即可生成' },
  { name: 'build', beside: ['CMakeLists.txt'], inside: ['CMakeCache.txt'], reason: 'CMake 的构建目录，重新配置构建即可生成' },
  { name: '__pycache__', always: true, reason: 'Python 字节码缓存，运行时自动重建' },
  { name: '.venv', inside: ['pyvenv.cfg'], reason: 'Python 虚拟环境，可按依赖清单重新创建' },
  { name: 'venv', inside: ['pyvenv.cfg'], reason: 'Python 虚拟环境，可按依赖清单重新创建' },
  { name: '.pytest_cache', always: true, reason: 'pytest 的缓存，下次运行自动重建' },
  { name: '.mypy_cache', always: true, reason: 'mypy 的缓存，下次检查自动重建' },
  { name: '.next', beside: ['package.json'], reason: 'Next.js 的构建输出，next build 会重新生成' },
];

export interface QuickWin {
  /** Names from the scanned folder down to the folder. */
  names: string[];
  size: number;
  files: number;
  reason: string;
}

function hasFile(folder: ScanNode, names: readonly string[] | undefined): boolean {
  if (!names) return false;
  return (folder.children ?? []).some((c) => c.isFile && names.includes(c.name));
}

/** The rule a sub-folder of `parent` meets, if any. */
export function ruleFor(parent: ScanNode, folder: ScanNode): QuickWinRule | undefined {
  if (folder.isFile) return undefined;
  return QUICK_WIN_RULES.find(
    (rule) => rule.name === folder.name && (rule.always === true || hasFile(parent, rule.beside) || hasFile(folder, rule.inside)),
  );
}

/**
 * Every build and cache folder in the tree, largest first (equal sizes in the order found), and their
 * total. Nothing below a folder found is looked at again: its own inner folders go with it.
 */
export function findQuickWins(root: ScanNode): { wins: QuickWin[]; total: number } {
  const wins: QuickWin[] = [];
  // An explicit stack keeps any depth of tree off the call stack.
  const stack: Array<{ folder: ScanNode; names: string[] }> = [{ folder: root, names: [] }];
  while (stack.length > 0) {
    const { folder, names } = stack.pop() as { folder: ScanNode; names: string[] };
    const below: Array<{ folder: ScanNode; names: string[] }> = [];
    for (const child of folder.children ?? []) {
      if (child.isFile) continue;
      const rule = ruleFor(folder, child);
      if (rule) wins.push({ names: [...names, child.name], size: child.size, files: child.files, reason: rule.reason });
      else below.push({ folder: child, names: [...names, child.name] });
    }
    // Reversed, so that the first sub-folder is looked into first.
    for (let i = below.length - 1; i >= 0; i--) stack.push(below[i] as { folder: ScanNode; names: string[] });
  }
  // A stable sort: equal sizes keep the order they were found in.
  wins.sort((a, b) => b.size - a.size);
  return { wins, total: wins.reduce((sum, w) => sum + w.size, 0) };
}
