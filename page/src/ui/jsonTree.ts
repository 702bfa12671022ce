/**
 * A JSON document as a tree: a node's children are built only when it is opened (and a long
 * array's in groups), so a document of any size opens at once. Each node shows its name, its
 * value or member count; the selected node's path and value can be copied. Keys as in a tree:
 * arrows move and open or close, Enter opens or closes, Home and End go to the first and last row.
 */
import { escapeHtml } from '../lib/escapeHtml';
import { grouped } from '../lib/format';
import { compactJson } from '../lib/jsonFormat';
import { jsAccessorOf, jsonPathOf, type PathStep } from '../lib/jsonPath';
import { t } from '../i18n';

/** Children drawn at a time under one node; "显示更多" draws the next group. */
const GROUP = 500;
const SCALAR_CHARS = 200;

interface TreeNode {
  value: unknown;
  steps: PathStep[];
  depth: number;
  parent: TreeNode | null;
  row: HTMLElement;
  /** Children's names of an object, in document order; null for other values. */
  names: string[] | null;
  count: number;
  group: HTMLElement | null;
  children: TreeNode[];
  expanded: boolean;
}

const isContainer = (value: unknown): boolean => value !== null && typeof value === 'object';

function scalarMarkup(value: unknown): string {
  const text = compactJson(value);
  const shown = text.length > SCALAR_CHARS ? `${text.slice(0, SCALAR_CHARS)}…` : text;
  const kind = value === null ? 'null' : typeof value;
  return `<span class="jt-val jt-${kind}">${escapeHtml(shown)}</span>`;
}

export class JsonTree {
  private readonly nodes = new Map<HTMLElement, TreeNode>();
  private root: TreeNode | null = null;
  private selected: TreeNode | null = null;

  constructor(private readonly box: HTMLElement) {
    box.setAttribute('role', 'tree');
    box.addEventListener('click', (event) => this.click(event));
    box.addEventListener('keydown', (event) => this.key(event));
  }

  /** Shows a parsed document, its root opened. */
  show(value: unknown): void {
    this.nodes.clear();
    this.box.textContent = '';
    this.selected = null;
    this.root = this.makeNode(value, [], 0, null, this.box);
    this.select(this.root, false);
    if (isContainer(value)) this.expand(this.root);
  }

  clear(): void {
    this.nodes.clear();
    this.box.textContent = '';
    this.root = null;
    this.selected = null;
  }

  get selection(): { path: string; accessor: string; value: string } | null {
    const node = this.selected;
    if (!node) return null;
    return { path: jsonPathOf(node.steps), accessor: jsAccessorOf(node.steps), value: compactJson(node.value) };
  }

  /** Opens the nodes down to steps, selects and shows that node; false when it does not exist. */
  reveal(steps: readonly PathStep[]): boolean {
    let node = this.root;
    if (!node) return false;
    for (const step of steps) {
      if (!isContainer(node.value)) return false;
      this.expand(node);
      const index: number = node.names === null ? (step as number) : node.names.indexOf(step as string);
      if (index < 0 || index >= node.count) return false;
      while (node.children.length <= index) this.drawMore(node);
      node = node.children[index];
    }
    this.select(node, true);
    node.row.scrollIntoView({ block: 'nearest' });
    return true;
  }

  private makeNode(value: unknown, steps: PathStep[], depth: number, parent: TreeNode | null, into: HTMLElement): TreeNode {
    const row = document.createElement('div');
    row.className = 'jt-row';
    row.setAttribute('role', 'treeitem');
    row.setAttribute('aria-level', String(depth + 1));
    row.tabIndex = -1;
    row.style.paddingLeft = `${8 + depth * 16}px`;
    const last = steps[steps.length - 1];
    const name =
      last === undefined ? '<span class="jt-key jt-root">$</span>' : typeof last === 'number'
        ? `<span class="jt-index">${last}</span>`
        : `<span class="jt-key">${escapeHtml(JSON.stringify(last))}</span>`;
    const names = isContainer(value) && !Array.isArray(value) ? Object.keys(value as object) : null;
    const count = Array.isArray(value) ? value.length : names ? names.length : 0;
    let body: string;
    if (Array.isArray(value)) body = `<span class="jt-count">[${grouped(count)}]</span>`;
    else if (names) body = `<span class="jt-count">{${grouped(count)}}</span>`;
    else body = scalarMarkup(value);
    const toggle = isContainer(value) && count > 0 ? '<span class="jt-tog" aria-hidden="true"></span>' : '<span class="jt-tog none"></span>';
    row.innerHTML = `${toggle}${name}<span class="jt-colon">:</span>${body}`;
    if (isContainer(value) && count > 0) row.setAttribute('aria-expanded', 'false');
    into.appendChild(row);
    const node: TreeNode = { value, steps, depth, parent, row, names, count, group: null, children: [], expanded: false };
    this.nodes.set(row, node);
    return node;
  }

  private drawMore(node: TreeNode): void {
    const group = node.group as HTMLElement;
    group.querySelector(':scope > .jt-more')?.remove();
    const from = node.children.length;
    const to = Math.min(node.count, from + GROUP);
    const fragment = document.createDocumentFragment();
    for (let i = from; i < to; i += 1) {
      const step: PathStep = node.names === null ? i : node.names[i];
      const value = node.names === null ? (node.value as unknown[])[i] : (node.value as Record<string, unknown>)[node.names[i]];
      node.children.push(this.makeNode(value, [...node.steps, step], node.depth + 1, node, fragment as unknown as HTMLElement));
    }
    group.appendChild(fragment);
    if (to < node.count) {
      const more = document.createElement('button');
      more.type = 'button';
      more.className = 'btn sm ghost jt-more';
      more.style.marginLeft = `${8 + (node.depth + 1) * 16}px`;
      more.textContent = t('jsonTree.more', { count: grouped(node.count - to) });
      group.appendChild(more);
    }
  }

  private expand(node: TreeNode): void {
    if (node.expanded || node.count === 0) return;
    node.expanded = true;
    node.row.setAttribute('aria-expanded', 'true');
    if (node.group) {
      node.group.hidden = false;
      return;
    }
    const group = document.createElement('div');
    group.setAttribute('role', 'group');
    node.row.after(group);
    node.group = group;
    this.drawMore(node);
  }

  private collapse(node: TreeNode): void {
    if (!node.expanded || !node.group) return;
    node.expanded = false;
    node.row.setAttribute('aria-expanded', 'false');
    node.group.hidden = true;
  }

  private toggle(node: TreeNode): void {
    if (node.expanded) this.collapse(node);
    else this.expand(node);
  }

  private select(node: TreeNode, focus: boolean): void {
    if (this.selected) {
      this.selected.row.classList.remove('sel');
      this.selected.row.tabIndex = -1;
      this.selected.row.setAttribute('aria-selected', 'false');
    }
    this.selected = node;
    node.row.classList.add('sel');
    node.row.tabIndex = 0;
    node.row.setAttribute('aria-selected', 'true');
    if (focus) node.row.focus({ preventScroll: true });
  }

  private click(event: MouseEvent): void {
    const target = event.target as Element;
    const more = target.closest<HTMLElement>('.jt-more');
    if (more) {
      const owner = this.nodes.get(more.parentElement?.previousElementSibling as HTMLElement);
      if (owner) this.drawMore(owner);
      return;
    }
    const row = target.closest<HTMLElement>('.jt-row');
    const node = row ? this.nodes.get(row) : undefined;
    if (!node) return;
    this.select(node, true);
    if (target.closest('.jt-tog') || event.detail === 2) this.toggle(node);
  }

  /** The last row shown inside node (node itself when closed). */
  private lastShown(node: TreeNode): TreeNode {
    let at = node;
    while (at.expanded && at.children.length > 0) at = at.children[at.children.length - 1];
    return at;
  }

  private next(node: TreeNode): TreeNode | null {
    if (node.expanded && node.children.length > 0) return node.children[0];
    for (let at: TreeNode | null = node; at?.parent; at = at.parent) {
      const siblings = at.parent.children;
      const i = siblings.indexOf(at);
      if (i + 1 < siblings.length) return siblings[i + 1];
    }
    return null;
  }

  private previous(node: TreeNode): TreeNode | null {
    if (!node.parent) return null;
    const siblings = node.parent.children;
    const i = siblings.indexOf(node);
    return i > 0 ? this.lastShown(siblings[i - 1]) : node.parent;
  }

  private key(event: KeyboardEvent): void {
    const node = this.selected;
    if (!node || !this.root || event.altKey || event.ctrlKey || event.metaKey) return;
    let to: TreeNode | null = null;
    switch (event.key) {
      case 'ArrowDown':
        to = this.next(node);
        break;
      case 'ArrowUp':
        to = this.previous(node);
        break;
      case 'ArrowRight':
        if (!node.expanded) this.expand(node);
        else to = node.children[0] ?? null;
        break;
      case 'ArrowLeft':
        if (node.expanded) this.collapse(node);
        else to = node.parent;
        break;
      case 'Enter':
        this.toggle(node);
        break;
      case 'Home':
        to = this.root;
        break;
      case 'End':
        to = this.lastShown(this.root);
        break;
      default:
        return;
    }
    event.preventDefault();
    if (to) {
      this.select(to, true);
      to.row.scrollIntoView({ block: 'nearest' });
    }
  }
}

/**
 * The places, in document order, of the members whose name or scalar value holds query (case
 * aside). A generator with its own stack: each call of next() walks on only to the next match.
 */
export function* findInJson(value: unknown, query: string): Generator<PathStep[]> {
  const q = query.toLowerCase();
  const stack: { value: unknown; steps: PathStep[] }[] = [{ value, steps: [] }];
  while (stack.length > 0) {
    const { value: v, steps } = stack.pop() as { value: unknown; steps: PathStep[] };
    const last = steps[steps.length - 1];
    const nameHit = typeof last === 'string' && last.toLowerCase().includes(q);
    if (isContainer(v)) {
      if (nameHit) yield steps;
      const entries: [PathStep, unknown][] = Array.isArray(v)
        ? v.map((item, i) => [i, item])
        : Object.keys(v as object).map((k) => [k, (v as Record<string, unknown>)[k]]);
      for (let i = entries.length - 1; i >= 0; i -= 1) stack.push({ value: entries[i][1], steps: [...steps, entries[i][0]] });
    } else if (nameHit || compactJson(v).toLowerCase().includes(q)) {
      yield steps;
    }
  }
}
