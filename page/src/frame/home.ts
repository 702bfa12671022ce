import { callBackend } from '../bridge';
import { onLanguageChange } from '../i18n';
import { escapeHtml } from '../lib/escapeHtml';
import { effectiveOrder, orderChanged, savedOrderFromSettings } from '../lib/gridOrder';
import { findMatch } from '../lib/pinyinSearch';
import { normalizeQuery, toolMatches } from '../lib/toolFilter';
import type { ToolDescriptor } from '../tools/types';
import { MatchMarks } from '../ui/matchMarks';
import { queryAll, requireElement } from '../ui/query';
import { applyThemeFromSettings } from '../ui/theme';
import { onGoHome, openTool } from './navigation';
import { hasPendingDetection, installSmartPaste, usePendingDetection } from './smartPaste';

/** Tool ids last loaded from or saved to the back end. */
let savedOrder: string[] = [];
let dragged: HTMLElement | null = null;
/** Where the search matched each card's name. */
let nameMarks: MatchMarks | null = null;

/** What a card shows: icon, name, description and the first three keywords. */
function cardContent(tool: ToolDescriptor): string {
  const chips = tool.kw
    .slice(0, 3)
    .map((k) => `<span>${escapeHtml(k)}</span>`)
    .join('');
  // The card is named by the tool's name alone and described by its line (cardMarkup): the
  // chips would only repeat them.
  const id = escapeHtml(tool.id);
  return (
    `<div class="t-icon">${tool.icon}</div>` +
    '<div class="t-info">' +
    `<div class="t-name" id="card-${id}-name">${escapeHtml(tool.name)}</div>` +
    `<div class="t-desc" id="card-${id}-desc">${escapeHtml(tool.desc)}</div>` +
    `<div class="t-kw">${chips}</div>` +
    '</div>'
  );
}

function cardMarkup(tool: ToolDescriptor): string {
  const id = escapeHtml(tool.id);
  return (
    `<div class="tool-card" role="button" tabindex="0" data-id="${id}" style="--tc:${escapeHtml(tool.color)}" draggable="true" ` +
    `aria-labelledby="card-${id}-name" aria-describedby="card-${id}-desc">` +
    `${cardContent(tool)}</div>`
  );
}

function cards(): HTMLElement[] {
  return queryAll('.tool-card', requireElement('toolsGrid'));
}

function cardAt(target: EventTarget | null): HTMLElement | null {
  return target instanceof Element ? target.closest<HTMLElement>('.tool-card') : null;
}

/**
 * Shows the cards that match the search text, hiding the rest in place. "No matching tool" is
 * not said while a recognised paste offers one in the hint above.
 */
function applyFilter(registry: readonly ToolDescriptor[], text: string): void {
  const q = normalizeQuery(text);
  let shown = 0;
  for (const card of cards()) {
    const tool = registry.find((t) => t.id === card.dataset.id);
    const match = tool !== undefined && toolMatches(tool, q);
    card.hidden = !match;
    if (!tool || !match) continue;
    shown += 1;
    const name = card.querySelector('.t-name');
    if (name) (nameMarks ??= new MatchMarks('search-home')).mark(name, findMatch(name.textContent ?? '', q));
  }
  requireElement('noResult').hidden = shown > 0 || hasPendingDetection();
}

/** Sends the grid order when it differs from the saved one; hidden cards count too. */
function saveOrder(): void {
  const order = cards().map((card) => card.dataset.id ?? '');
  if (!orderChanged(order, savedOrder)) return;
  savedOrder = order;
  callBackend('set_tool_order', { order }).catch((message: unknown) => {
    // Nothing is shown: the grid keeps the new order until the page is reloaded.
    console.warn('保存工具顺序失败：', message);
  });
}

function clearDropMarks(): void {
  for (const card of cards()) card.classList.remove('drop-before', 'drop-after');
}

function isLeftHalf(card: HTMLElement, clientX: number): boolean {
  const rect = card.getBoundingClientRect();
  return clientX < rect.left + rect.width / 2;
}

function installDragAndDrop(grid: HTMLElement): void {
  grid.addEventListener('dragstart', (event) => {
    const card = cardAt(event.target);
    if (!card || !event.dataTransfer) return;
    dragged = card;
    card.classList.add('dragging');
    event.dataTransfer.setData('text/plain', card.dataset.id ?? '');
    event.dataTransfer.effectAllowed = 'move';
  });
  grid.addEventListener('dragover', (event) => {
    event.preventDefault();
    if (!dragged) return;
    if (event.dataTransfer) event.dataTransfer.dropEffect = 'move';
    clearDropMarks();
    const card = cardAt(event.target);
    if (card && card !== dragged) {
      card.classList.add(isLeftHalf(card, event.clientX) ? 'drop-before' : 'drop-after');
    }
  });
  grid.addEventListener('drop', (event) => {
    event.preventDefault();
    const card = cardAt(event.target);
    if (!dragged || !card || card === dragged) return;
    if (isLeftHalf(card, event.clientX)) card.before(dragged);
    else card.after(dragged);
  });
  grid.addEventListener('dragend', () => {
    dragged?.classList.remove('dragging');
    clearDropMarks();
    dragged = null;
    saveOrder();
  });
}

/** Enter in the search box: the pending paste first, else the first card the filter shows. */
function handleEnter(): void {
  if (hasPendingDetection()) {
    usePendingDetection();
    return;
  }
  const first = cards().find((card) => !card.hidden);
  if (first?.dataset.id) openTool(first.dataset.id);
}

/** Reads the saved order (and the theme) from the back end; any failure leaves the registry order. */
export async function loadSavedOrder(registry: readonly ToolDescriptor[]): Promise<void> {
  try {
    const settings = await callBackend('get_settings');
    applyThemeFromSettings(settings);
    savedOrder = savedOrderFromSettings(settings, registry.map((t) => t.id));
  } catch (message) {
    console.warn('读取工具顺序失败：', message);
    savedOrder = [];
  }
}

/** The cards' texts in the language now in use, each card staying where it is. */
function relabelCards(registry: readonly ToolDescriptor[]): void {
  for (const card of cards()) {
    const tool = registry.find((t) => t.id === card.dataset.id);
    if (tool) card.innerHTML = cardContent(tool);
  }
}

/** Draws the grid once and wires the search box; cards are never rebuilt afterwards. */
export function installHome(registry: readonly ToolDescriptor[]): void {
  const grid = requireElement('toolsGrid');
  grid.innerHTML = effectiveOrder(registry, savedOrder).map(cardMarkup).join('');
  grid.addEventListener('click', (event) => {
    const id = cardAt(event.target)?.dataset.id;
    if (id) openTool(id);
  });
  installDragAndDrop(grid);

  const search = requireElement<HTMLInputElement>('globalSearch');
  search.addEventListener('input', () => applyFilter(registry, search.value));
  search.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && !event.isComposing) {
      event.preventDefault();
      handleEnter();
    }
  });
  installSmartPaste(search);
  onLanguageChange(() => {
    relabelCards(registry);
    applyFilter(registry, search.value);
  });
  onGoHome(() => {
    search.value = '';
    applyFilter(registry, '');
  });
}
