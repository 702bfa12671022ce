/** One folder or file of a scanned tree, as the back end answers it or the page builds it. */
import { t } from '../i18n';
export interface ScanNode {
  name: string;
  isFile: boolean;
  /** Bytes; for a folder the total of everything below it. */
  size: number;
  /**
   * Bytes the files take on disk (allocated blocks), a file of several names counted at one of
   * them; missing where the scan could not tell (the browser preview).
   */
  disk?: number;
  /** Folders: files anywhere below. */
  files: number;
  /** Files: last modification, milliseconds since the epoch; may be missing. */
  mtime?: number;
  children?: ScanNode[];
  /** The scanned folder only: what the scan did not walk, when it left anything out. */
  leftOut?: { excludedFolders: number; otherFileSystems: number };
}

/** What the folder-upload picker gives for one file. */
export interface PickedFile {
  name: string;
  size: number;
  lastModified: number;
  webkitRelativePath?: string;
}

function folder(name: string): ScanNode {
  return { name, isFile: false, size: 0, files: 0, children: [] };
}

/**
 * The tree of a folder chosen in browser preview, from its files in the order listed. It holds no
 * empty folders, folders have no mtime, and children stand in the order first met.
 */
export function buildTreeFromFiles(files: ArrayLike<PickedFile>): ScanNode {
  const first = files[0];
  const firstPath = first ? first.webkitRelativePath || first.name : '';
  const root = folder(firstPath.split('/')[0] || t('disk.pickedRoot'));
  // Child folders by name per folder, so a wide folder is not searched linearly per file.
  const index = new Map<ScanNode, Map<string, ScanNode>>();
  for (let f = 0; f < files.length; f++) {
    const file = files[f] as PickedFile;
    const segments = (file.webkitRelativePath || file.name).split('/');
    const name = segments[segments.length - 1] as string;
    root.size += file.size;
    root.files += 1;
    let dir = root;
    for (let i = 1; i < segments.length - 1; i++) {
      const segment = segments[i] as string;
      let byName = index.get(dir);
      if (!byName) index.set(dir, (byName = new Map()));
      let child = byName.get(segment);
      if (!child) {
        child = folder(segment);
        byName.set(segment, child);
        dir.children?.push(child);
      }
      child.size += file.size;
      child.files += 1;
      dir = child;
    }
    dir.children?.push({ name, isFile: true, size: file.size, files: 0, mtime: file.lastModified, children: [] });
  }
  return root;
}

/** The folder that path leads to, taking the first child folder of each name; null when lost. */
export function folderAt(root: ScanNode, path: readonly string[]): ScanNode | null {
  let dir: ScanNode = root;
  for (const name of path) {
    const next = dir.children?.find((c) => !c.isFile && c.name === name);
    if (!next) return null;
    dir = next;
  }
  return dir;
}

/** What the view measures entries by: the files' size, or the space they take on disk. */
export type Measure = 'size' | 'disk';

/** A node's figure by `measure`; its size where the space on disk is not known. */
export function measureOf(node: ScanNode, measure: Measure): number {
  return measure === 'disk' ? (node.disk ?? node.size) : node.size;
}

/** Children by `measure`, largest first; equal figures keep their stored order. */
export function sortedChildren(dir: ScanNode, measure: Measure = 'size'): ScanNode[] {
  return [...(dir.children ?? [])].sort((a, b) => measureOf(b, measure) - measureOf(a, measure));
}

/** A bar's width in percent, one decimal: 0 for nothing, else at least 1.5 of the largest. */
export function barWidth(size: number, scale: number): string {
  if (size === 0) return '0.0';
  return Math.max((size / Math.max(scale, 1)) * 100, 1.5).toFixed(1);
}

/** Folders below a node, the node itself excluded. */
export function countFolders(node: ScanNode): number {
  let count = 0;
  const stack: ScanNode[] = [node];
  while (stack.length > 0) {
    const dir = stack.pop() as ScanNode;
    for (const child of dir.children ?? []) {
      if (child.isFile) continue;
      count += 1;
      stack.push(child);
    }
  }
  return count;
}

export interface LargeFile {
  /** Relative to the folder shown, names joined with "/". */
  path: string;
  /** The same path as its names, for joining to the scanned folder's own path. */
  parts: string[];
  size: number;
}

/**
 * The largest files anywhere below dir, collected depth-first in stored order, largest first with
 * ties in collection order. Keeps only `limit` candidates, so a big subtree is never sorted whole.
 */
export function largestFiles(dir: ScanNode, limit = 10): LargeFile[] {
  interface Open {
    children: ScanNode[];
    next: number;
    prefix: string;
    /** The folder's name and the one it is in, so that names are gathered only for the winners. */
    name: string;
    up: Open | null;
  }
  const top: Array<{ node: ScanNode; at: Open }> = [];
  // An explicit stack of open folders keeps any depth of tree off the call stack.
  const stack: Open[] = [{ children: dir.children ?? [], next: 0, prefix: '', name: '', up: null }];
  while (stack.length > 0) {
    const open = stack[stack.length - 1] as Open;
    if (open.next === open.children.length) {
      stack.pop();
      continue;
    }
    const child = open.children[open.next++] as ScanNode;
    if (!child.isFile) {
      stack.push({ children: child.children ?? [], next: 0, prefix: `${open.prefix}${child.name}/`, name: child.name, up: open });
      continue;
    }
    if (top.length === limit && child.size <= (top[limit - 1] as { node: ScanNode }).node.size) continue;
    let at = top.length;
    while (at > 0 && (top[at - 1] as { node: ScanNode }).node.size < child.size) at--;
    top.splice(at, 0, { node: child, at: open });
    if (top.length > limit) top.pop();
  }
  const namesOf = (node: ScanNode, at: Open): string[] => {
    const names = [node.name];
    for (let folder: Open | null = at; folder?.up; folder = folder.up) names.push(folder.name);
    return names.reverse();
  };
  return top.map(({ node, at }) => ({ path: at.prefix + node.name, parts: namesOf(node, at), size: node.size }));
}

/**
 * The full path of an entry: the scanned folder's own path (as the folder picker gave it) and
 * the names below it, joined with that path's separator: a backslash for a Windows path (one
 * without a slash), else "/". A name on Linux may end in a backslash; only "/" ends a path there.
 */
export function absolutePath(rootPath: string, names: readonly string[]): string {
  const separator = rootPath.includes('\\') && !rootPath.includes('/') ? '\\' : '/';
  let path = rootPath;
  for (const name of names) {
    const ended = path.endsWith('/') || (separator === '\\' && path.endsWith('\\'));
    path += ended ? name : separator + name;
  }
  return path;
}

/** A file's share of the folder shown, one decimal and "%". */
export function shareOf(size: number, total: number): string {
  return `${((size / Math.max(total, 1)) * 100).toFixed(1)}%`;
}

/** The folders from the root down to the entry `names` leads to, and the entry; null when lost. */
function chainTo(root: ScanNode, names: readonly string[]): { chain: ScanNode[]; index: number } | null {
  if (names.length === 0) return null;
  const chain: ScanNode[] = [root];
  let dir = root;
  for (let i = 0; i < names.length - 1; i++) {
    const next = dir.children?.find((c) => !c.isFile && c.name === names[i]);
    if (!next) return null;
    chain.push(next);
    dir = next;
  }
  const index = (dir.children ?? []).findIndex((c) => c.name === names[names.length - 1]);
  return index < 0 ? null : { chain, index };
}

/**
 * Takes the entry `names` leads to out of the tree, its size, space on disk and files taken off
 * every folder above it. Answers the entry taken, or null when there is none (the root itself included).
 */
export function removeEntry(root: ScanNode, names: readonly string[]): ScanNode | null {
  const found = chainTo(root, names);
  if (!found) return null;
  const parent = found.chain[found.chain.length - 1] as ScanNode;
  const [taken] = (parent.children as ScanNode[]).splice(found.index, 1);
  const node = taken as ScanNode;
  const files = node.isFile ? 1 : node.files;
  for (const dir of found.chain) {
    dir.size -= node.size;
    if (dir.disk !== undefined) dir.disk -= node.disk ?? 0;
    dir.files -= files;
  }
  return node;
}

/**
 * Puts `folder` in place of the folder `names` leads to, the folders above it corrected by the
 * difference. False when there is no such folder.
 */
export function replaceFolder(root: ScanNode, names: readonly string[], folder: ScanNode): boolean {
  const found = chainTo(root, names);
  if (!found) return false;
  const parent = found.chain[found.chain.length - 1] as ScanNode;
  const old = (parent.children as ScanNode[])[found.index] as ScanNode;
  if (old.isFile) return false;
  (parent.children as ScanNode[])[found.index] = folder;
  for (const dir of found.chain) {
    dir.size += folder.size - old.size;
    if (dir.disk !== undefined) dir.disk += (folder.disk ?? 0) - (old.disk ?? 0);
    dir.files += folder.files - old.files;
  }
  return true;
}

/** What a scan left out, as the summary says it; empty when nothing was. */
export function leftOutText(root: ScanNode): string {
  const leftOut = root.leftOut;
  if (!leftOut) return '';
  const parts: string[] = [];
  if (leftOut.excludedFolders > 0) parts.push(t('disk.leftOutExcluded', { count: leftOut.excludedFolders }));
  if (leftOut.otherFileSystems > 0) parts.push(t('disk.leftOutMounts', { count: leftOut.otherFileSystems }));
  return parts.length ? t('disk.leftOut', { parts: parts.join(t('disk.leftOutJoin')) }) : '';
}
