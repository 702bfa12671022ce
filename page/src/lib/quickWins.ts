import { t, type MessageKey } from '../i18n';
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
  /** Why the folder can go, as a message of the tables. */
  reason: MessageKey;
}

export const QUICK_WIN_RULES: readonly QuickWinRule[] = [
  { name: 'node_modules', beside: ['package.json'], reason: 'quickWin.nodeModules' },
  { name: 'target', beside: ['Cargo.toml'], reason: 'quickWin.cargoTarget' },
  { name: 'target', beside: ['pom.xml'], reason: 'quickWin.mavenTarget' },
  { name: '.gradle', beside: ['build.gradle', 'build.gradle.kts', 'settings.gradle', 'settings.gradle.kts'], reason: 'quickWin.gradleCache' },
  { name: 'build', beside: ['build.gradle', 'build.gradle.kts'], reason: 'quickWin.gradleBuild' },
  { name: 'build', beside: ['CMakeLists.txt'], inside: ['CMakeCache.txt'], reason: 'quickWin.cmakeBuild' },
  { name: '__pycache__', always: true, reason: 'quickWin.pycache' },
  { name: '.venv', inside: ['pyvenv.cfg'], reason: 'quickWin.venv' },
  { name: 'venv', inside: ['pyvenv.cfg'], reason: 'quickWin.venv' },
  { name: '.pytest_cache', always: true, reason: 'quickWin.pytestCache' },
  { name: '.mypy_cache', always: true, reason: 'quickWin.mypyCache' },
  { name: '.next', beside: ['package.json'], reason: 'quickWin.nextBuild' },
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
      if (rule) wins.push({ names: [...names, child.name], size: child.size, files: child.files, reason: t(rule.reason) });
      else below.push({ folder: child, names: [...names, child.name] });
    }
    // Reversed, so that the first sub-folder is looked into first.
    for (let i = below.length - 1; i >= 0; i--) stack.push(below[i] as { folder: ScanNode; names: string[] });
  }
  // A stable sort: equal sizes keep the order they were found in.
  wins.sort((a, b) => b.size - a.size);
  return { wins, total: wins.reduce((sum, w) => sum + w.size, 0) };
}
