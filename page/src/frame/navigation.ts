import { onLanguageChange, t } from '../i18n';
import { escapeHtml } from '../lib/escapeHtml';
import { icons } from '../icons';
import type { ToolDescriptor, ToolPayload } from '../tools/types';
import { queryAll, requireElement } from '../ui/query';

let registry: readonly ToolDescriptor[] = [];
let current: ToolDescriptor | null = null;
const homeListeners: Array<() => void> = [];

export function setRegistry(tools: readonly ToolDescriptor[]): void {
  registry = tools;
}

/** The open tool is drawn afresh in a new language; the other views are drawn when opened. */
export function installLanguageRedraw(): void {
  onLanguageChange(() => {
    if (current !== null) openTool(current.id);
  });
}

export function currentTool(): ToolDescriptor | null {
  return current;
}

/** Work that returning home also does (emptying the search, clearing the paste hint). */
export function onGoHome(listener: () => void): void {
  homeListeners.push(listener);
}

/** The tool page: header with back button, icon, name and description, then the empty root. */
export function toolPageMarkup(tool: ToolDescriptor): string {
  const tc = `--tc:${escapeHtml(tool.color)}`;
  return (
    `<div class="tool-header" style="${tc}">` +
    `<button type="button" class="back-btn" id="backBtn">${icons.back}<span>${escapeHtml(t('frame.back'))}</span></button>` +
    `<div class="th-icon">${tool.icon}</div>` +
    `<div class="th-info"><h2>${escapeHtml(tool.name)}</h2><p>${escapeHtml(tool.desc)}</p></div>` +
    '</div>' +
    '<div class="tool-body"><div class="tool-body-inner" id="toolRoot"></div></div>'
  );
}

function showView(id: 'view-home' | 'view-tool'): void {
  for (const view of ['view-home', 'view-tool']) {
    requireElement(view).classList.toggle('active', view === id);
  }
}

/** Opens a registry tool, hidden or not, mounted afresh; an unknown id changes nothing. */
export function openTool(id: string, payload: ToolPayload = null): void {
  const tool = registry.find((t) => t.id === id);
  if (!tool) return;
  current = tool;
  const page = requireElement('toolPage');
  page.innerHTML = toolPageMarkup(tool);
  requireElement('backBtn').addEventListener('click', goHome);
  const root = requireElement('toolRoot');
  tool.mount(root, payload);
  showView('view-tool');
  requireElement('view-tool').scrollTop = 0;
  focusFirstField(root);
}

/**
 * Puts the focus where work in a freshly opened tool starts: the control it marks with
 * data-start-focus, else its search box or first input, else its first button. A tool that has
 * already placed the focus itself (an editor opened by the payload) keeps it.
 */
function focusFirstField(root: HTMLElement): void {
  if (root.contains(document.activeElement)) return;
  const visible = (el: HTMLElement): boolean => el.getClientRects().length > 0;
  const marked = queryAll('[data-start-focus]', root).find(visible);
  if (marked) {
    marked.focus({ preventScroll: true });
    return;
  }
  // Boxes to tick are settings, not where work starts.
  const fields = queryAll(
    'input:not([type="hidden"]):not([type="checkbox"]):not([type="radio"]):not(:disabled), textarea',
    root,
  ).filter(visible);
  const target = fields[0] ?? queryAll('button, [tabindex="0"]', root).find(visible);
  target?.focus({ preventScroll: true });
}

/** Back to the home view; the tool's elements stay, hidden, until the next openTool. */
export function goHome(): void {
  current = null;
  showView('view-home');
  for (const listener of homeListeners) listener();
  setTimeout(() => {
    if (current === null) requireElement('globalSearch').focus();
  }, 30);
}

/** The page-wide Escape: home from any open tool, except inside the shortcut capture box. */
export function installEscapeKey(): void {
  document.addEventListener('keydown', (event) => {
    if (event.key !== 'Escape' || current === null) return;
    // The element the key was pressed in: by now the box may have handed the focus back.
    const focused = event.target;
    if (focused instanceof Element && focused.closest('#stCapBox, .cap-box')) return;
    goHome();
  });
}
