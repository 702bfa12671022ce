import type { ScanNode } from './diskTree';

/**
 * Reading a scan answer in two steps: the scanned folder's first level straight from the
 * answer's text, then the whole tree. A large tree's text takes a while to parse; its first level
 * can be shown before that.
 *
 * The answer is the back end's compact JSON: every node is written as
 * {"name":…,"isFile":…,"size":…,"disk":…,"files":…[,"mtime":…],"children":[…]}, so each node
 * holds the key "children" once and last. That key cannot occur inside a name (a quote in a JSON string is
 * always escaped), so a search for it jumps over a node's header, name and all; between one
 * node's `"children":[` and the next node's `{` stand only the brackets, braces and commas that
 * close and separate nodes. Text of any other shape is left to `JSON.parse`.
 */

const CHILDREN = '"children":[';
const OPEN_BRACE = 0x7b; // {
const CLOSE_BRACE = 0x7d; // }
const CLOSE_BRACKET = 0x5d; // ]
const COMMA = 0x2c; // ,

/** A node whose own children are not read yet. */
function header(text: string, start: number, childrenAt: number): ScanNode | null {
  try {
    const node: unknown = JSON.parse(text.slice(start, childrenAt) + '"children":[]}');
    if (typeof node !== 'object' || node === null) return null;
    const { name, isFile, size, files } = node as Record<string, unknown>;
    const valid =
      typeof name === 'string' && typeof isFile === 'boolean' && typeof size === 'number' && typeof files === 'number';
    return valid ? (node as ScanNode) : null;
  } catch {
    return null;
  }
}

/**
 * The root and its direct children, each child without children of its own (a folder's are
 * listed by the whole tree later). Null when the text is not a scan answer of the expected shape.
 */
export function readFirstLevel(text: string): ScanNode | null {
  if (text.charCodeAt(0) !== OPEN_BRACE) return null;
  let root: ScanNode | null = null;
  const firstLevel: ScanNode[] = [];
  let pos = 0;
  let level = 0; // the depth of the node that starts at `pos`
  for (;;) {
    if (text.charCodeAt(pos) !== OPEN_BRACE) return null;
    const childrenAt = text.indexOf(CHILDREN, pos);
    if (childrenAt < 0) return null;
    if (level <= 1) {
      const node = header(text, pos, childrenAt);
      if (!node) return null;
      if (level === 0) root = node;
      else firstLevel.push(node);
    }
    pos = childrenAt + CHILDREN.length;
    level += 1; // inside the node's children: the next node is one deeper
    // Each "]}" closes a list of children and the node that holds it.
    while (text.charCodeAt(pos) === CLOSE_BRACKET) {
      if (text.charCodeAt(pos + 1) !== CLOSE_BRACE) return null;
      pos += 2;
      level -= 1;
      if (level === 0) {
        if (pos !== text.length || !root) return null;
        return { ...root, children: firstLevel };
      }
      if (text.charCodeAt(pos) === COMMA) {
        pos += 1;
        break;
      }
    }
  }
}
