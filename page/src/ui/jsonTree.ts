/**
 * A JSON document as a tree: a node's children are fetched and built only when it is opened (and
 * a long array's in groups), from a source that may be a worker holding the document, so a
 * document of any size opens at once. Each node shows its name, its value or member count; the
 * selected node's path and value can be copied. Keys as in a tree: arrows move and open or close,
 * Enter opens or closes, Home and End go to the first and last row.
 */
import { escapeHtml } from '../lib/escapeHtml';
import { grouped } from '../lib/format';
import { jsAccessorOf, jsonPathOf, type PathStep } from '../lib/jsonPath';
import type { TreeNodeInfo, TreePlace } from '../lib/jsonTreeModel';
import type { TreeSource } from './treeSource';
import { t } from '../i18n';

/** Children drawn at a time under one node; "显示更多" draws the next group. */
const GROUP = 500;

interface TreeNode {
  info: TreeNodeInfo;
  steps: PathStep[];
  depth: number;
  parent: TreeNode | null;
  row: HTMLElement;
  group: HTMLElement | null;
  children: TreeNode[];
  expanded: boolean;
  /** The fetch of the next group of children while one runs. */
  loading: Promise<void> | null;
}

const isContainer = (info: TreeNodeInfo): boolean => info.kind === 'object' || info.kind === 'array';

function scalarMarkup(info: TreeNodeInfo): string {
  const shown = info.cut ? `${info.text}…` : info.text;
  return `<span class="jt-val jt-${info.kind}">${escapeHtml(shown)}</span>`;
}

export class JsonTree {
  private readonly nodes = new Map<HTMLElement, TreeNode>();
  private source: TreeSource | null = null;
  private root: TreeNode | null = null;
  private selected: TreeNode | null = null;

  /** failed: told when the source stops answering (its worker ended). */
  constructor(
    private readonly box: HTMLElement,
    private readonly failed: (error: Error) => void = () => undefined,
  ) {
    box.setAttribute('role', 'tree');
    box.addEventListener('click', (event) => this.click(event));
    box.addEventListener('keydown', (event) => this.key(event));
  }

  /** Shows a document from its source, the root opened; false when the text is no valid JSON. */
  async show(source: TreeSource): Promise<boolean> {
    this.clear();
    this.source = source;
    // A worker lost while nothing is asked is told at once, not at the next click.
    void source.failed.then((error) => {
      if (this.source === source) this.failed(error);
    });
    let info: TreeNodeInfo | null;
    try {
      info = await source.root;
    } catch (e) {
      if (this.source === source) this.failed(e as Error);
      return false;
    }
    if (this.source !== source || info === null) return false;
    this.root = this.makeNode(info, [], 0, null, this.box);
    this.select(this.root, false);
    if (isContainer(info)) await this.expand(this.root);
    return true;
  }

  clear(): void {
    this.source?.close();
    this.source = null;
    this.nodes.clear();
    this.box.textContent = '';
    this.root = null;
    this.selected = null;
  }

  /** The selected node's path and accessor, and a way to fetch its value. */
  get selection(): { path: string; accessor: string; value: () => Promise<string> } | null {
    const node = this.selected;
    const source = this.source;
    if (!node || !source) return null;
    return { path: jsonPathOf(node.steps), accessor: jsAccessorOf(node.steps), value: () => source.value(node.info.id) };
  }

  /** The next match of query below the root, or null at the end. */
  async nextMatch(query: string): Promise<TreePlace | null> {
    return this.source ? this.source.next(query) : null;
  }

  /** Opens the nodes down to a place, selects and shows that node; false when it does not exist. */
  async reveal(place: TreePlace): Promise<boolean> {
    const source = this.source;
    let node = this.root;
    if (!node) return false;
    try {
      for (const index of place) {
        if (!isContainer(node.info) || index < 0 || index >= node.info.count) return false;
        await this.expand(node);
        while (node.children.length <= index && this.source === source) await this.drawMore(node);
        if (this.source !== source) return false;
        node = node.children[index];
      }
    } catch (e) {
      if (this.source === source) this.failed(e as Error);
      return false;
    }
    this.select(node, true);
    node.row.scrollIntoView({ block: 'nearest' });
    return true;
  }

  private makeNode(info: TreeNodeInfo, steps: PathStep[], depth: number, parent: TreeNode | null, into: Node): TreeNode {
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
    const count = info.count;
    let body: string;
    if (info.kind === 'array') body = `<span class="jt-count">[${grouped(count)}]</span>`;
    else if (info.kind === 'object') body = `<span class="jt-count">{${grouped(count)}}</span>`;
    else body = scalarMarkup(info);
    const opens = isContainer(info) && count > 0;
    const toggle = opens ? '<span class="jt-tog" aria-hidden="true"></span>' : '<span class="jt-tog none"></span>';
    row.innerHTML = `${toggle}${name}<span class="jt-colon">:</span>${body}`;
    if (opens) row.setAttribute('aria-expanded', 'false');
    into.appendChild(row);
    const node: TreeNode = { info, steps, depth, parent, row, group: null, children: [], expanded: false, loading: null };
    this.nodes.set(row, node);
    return node;
  }

  /** Fetches and draws the next group of a node's children; a second call waits for the first. */
  private drawMore(node: TreeNode): Promise<void> {
    if (node.loading) return node.loading;
    const source = this.source;
    if (!source) return Promise.resolve();
    const from = node.children.length;
    const to = Math.min(node.info.count, from + GROUP);
    node.loading = source.children(node.info.id, from, to).then(
      (list) => {
        node.loading = null;
        if (this.source !== source) return;
        const group = node.group as HTMLElement;
        group.querySelector(':scope > .jt-more')?.remove();
        const fragment = document.createDocumentFragment();
        for (const info of list) {
          const step = info.step as PathStep;
          node.children.push(this.makeNode(info, [...node.steps, step], node.depth + 1, node, fragment));
        }
        group.appendChild(fragment);
        if (node.children.length < node.info.count) {
          const more = document.createElement('button');
          more.type = 'button';
          more.className = 'btn sm ghost jt-more';
          more.style.marginLeft = `${8 + (node.depth + 1) * 16}px`;
          more.textContent = t('jsonTree.more', { count: grouped(node.info.count - node.children.length) });
          group.appendChild(more);
        }
      },
      (error: Error) => {
        node.loading = null;
        if (this.source === source) this.failed(error);
        throw error;
      },
    );
    return node.loading;
  }

  private expand(node: TreeNode): Promise<void> {
    if (node.expanded || node.info.count === 0) return node.loading ?? Promise.resolve();
    node.expanded = true;
    node.row.setAttribute('aria-expanded', 'true');
    if (node.group) {
      node.group.hidden = false;
      return Promise.resolve();
    }
    const group = document.createElement('div');
    group.setAttribute('role', 'group');
    node.row.after(group);
    node.group = group;
    return this.drawMore(node);
  }

  /** Opens a node from a click or key; a failure is already told by drawMore. */
  private open(node: TreeNode): void {
    this.expand(node).catch(() => undefined);
  }

  private collapse(node: TreeNode): void {
    if (!node.expanded || !node.group) return;
    node.expanded = false;
    node.row.setAttribute('aria-expanded', 'false');
    node.group.hidden = true;
  }

  private toggle(node: TreeNode): void {
    if (node.expanded) this.collapse(node);
    else this.open(node);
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
      if (owner) this.drawMore(owner).catch(() => undefined);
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
        if (!node.expanded) this.open(node);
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
