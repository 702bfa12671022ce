import { icons } from '../icons';
import { type CheatCategory, type CheatItem, cheatSheet } from '../data/cheatSheet';
import { cheatCategoryName, cheatWords } from '../data/cheatSheetEnglish';
import { filterCheatSheet, normalizeQuery } from '../lib/cheatSheetSearch';
import { escapeHtml } from '../lib/escapeHtml';
import { grouped } from '../lib/format';
import { highlightSql } from '../lib/highlightSql';
import { findMatch } from '../lib/pinyinSearch';
import '../styles/tools-text.css';
import { copyText } from '../ui/copyText';
import { MatchMarks } from '../ui/matchMarks';
import { queryOne } from '../ui/query';
import { installTabList, selectTab } from '../ui/tabList';
import type { ToolDescriptor } from './types';
import { keywords, t } from '../i18n';

// The search and the category bar form one head that stays on top while the list scrolls.
const markup = (): string =>
  '<div class="cheat-top"><div class="cheat-search">' +
  icons.search +
  '<input id="csQ" type="text" autocomplete="off" spellcheck="false" ' +
  `placeholder="${t('cheat.searchPlaceholder')}">` +
  '<span class="cnt" id="csCnt"></span></div>' +
  '<div class="sub-tabs cheat-tabs" id="csTabs">' +
  `<button type="button" class="on" data-c="all">${t('common.all')}</button>` +
  cheatSheet.map((c, i) => `<button type="button" data-c="${i}">${escapeHtml(cheatCategoryName(c.name))}</button>`).join('') +
  '</div></div>' +
  '<div id="csList"></div>';

const ALL_ITEMS = cheatSheet.flatMap((c) => c.items);

// Highlighting and parsing are the costly part of a render and the data never changes: each card
// is built once per mount, the first time it is shown, and put back as it is afterwards.
function cardMarkup(item: CheatItem): string {
  const words = cheatWords(item);
  const tip = words.tip === undefined ? '' : `<div class="cheat-tips">${escapeHtml(words.tip)}</div>`;
  // Cards off screen are not laid out; this is the room they hold until they are.
  const height = 70 + item.sql.split('\n').length * 21.25 + (item.tip === undefined ? 0 : 40);
  return (
    `<div class="cheat-item" style="contain-intrinsic-size:auto ${Math.round(height)}px">` +
    `<div class="cheat-head"><div class="cheat-title">${escapeHtml(words.title)}</div>` +
    `<div class="cheat-desc">${escapeHtml(words.description)}</div></div>` +
    `<button type="button" class="btn sm ghost cheat-copy" data-i="${ALL_ITEMS.indexOf(item)}">${t('common.copySql')}</button>` +
    `<div class="cheat-code"><pre>${highlightSql(item.sql)}</pre></div>` +
    tip +
    '</div>'
  );
}

function cardBuilder(): (item: CheatItem) => Element {
  const built = new Map<CheatItem, Element>();
  return (item) => {
    let card = built.get(item);
    if (card === undefined) {
      const holder = document.createElement('div');
      holder.innerHTML = cardMarkup(item);
      card = holder.firstElementChild as Element;
      built.set(item, card);
    }
    return card;
  };
}

function sectionTitle(category: CheatCategory): Element {
  const title = document.createElement('div');
  title.className = 'section-title cheat-section';
  title.innerHTML = `${escapeHtml(cheatCategoryName(category.name))}<span class="cheat-count">${t('common.count', { count: grouped(category.items.length) })}</span>`;
  return title;
}

function mount(root: HTMLElement): void {
  root.innerHTML = markup();
  const input = queryOne('#csQ', root) as HTMLInputElement;
  const count = queryOne('#csCnt', root) as HTMLElement;
  const list = queryOne('#csList', root) as HTMLElement;
  const tabs = installTabList(queryOne('#csTabs', root) as HTMLElement, t('cheat.tabsLabel'), 'csList');
  let query = '';
  let category = 'all';
  const card = cardBuilder();
  const marks = new MatchMarks('search-cheat');

  /** The item's card with the stretch of its title that the query matched marked. */
  const markedCard = (item: CheatItem, q: string): Element => {
    const built = card(item);
    const title = built.querySelector('.cheat-title');
    if (title) marks.mark(title, findMatch(title.textContent ?? '', q));
    return built;
  };

  const render = (): void => {
    const shown = filterCheatSheet(query, category);
    const total = shown.reduce((n, c) => n + c.items.length, 0);
    count.textContent = total === 0 ? '' : t('common.count', { count: grouped(total) });
    if (total === 0) {
      list.innerHTML = `<div class="clip-empty">${t('cheat.noMatch')}</div>`;
      return;
    }
    list.replaceChildren(...shown.flatMap((c) => [sectionTitle(c), ...c.items.map((item) => markedCard(item, query))]));
  };

  input.addEventListener('input', () => {
    query = normalizeQuery(input.value);
    render();
  });
  for (const tab of tabs) {
    tab.addEventListener('click', () => {
      category = tab.dataset.c ?? 'all';
      selectTab(tabs, tab);
      render();
    });
  }
  list.addEventListener('click', (event) => {
    const button = (event.target as Element).closest<HTMLElement>('.cheat-copy');
    const item = button ? ALL_ITEMS[Number(button.dataset.i)] : undefined;
    if (item !== undefined) copyText(item.sql);
  });
  render();
}

export const tool: ToolDescriptor = {
  id: 'sqlcheat',
  get name() {
    return t('tool.sqlcheat.name');
  },
  color: '#0da271',
  icon: icons.book,
  get desc() {
    return t('tool.sqlcheat.desc');
  },
  get kw() {
    return keywords('tool.sqlcheat.kw');
  },
  mount,
};
