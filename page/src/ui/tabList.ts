import { queryAll } from './query';

/**
 * A row of buttons that switches what a view shows, told to assistive technology as a tab list:
 * the buttons are tabs, the chosen one (the one marked "on") is the selected tab, and the arrow
 * keys move to the neighbour and choose it (Left and Right go round, Home and End to the ends).
 * Every tab also stays a stop of the Tab key, as the other buttons of the bar are. `panel` is
 * the id of the element the tabs show, or gives one per tab. Returns the tabs.
 */
export function installTabList(
  list: HTMLElement,
  label: string,
  panel: string | ((tab: HTMLElement) => string),
): HTMLButtonElement[] {
  list.setAttribute('role', 'tablist');
  list.setAttribute('aria-label', label);
  const tabs = queryAll<HTMLButtonElement>(':scope > button', list);
  for (const tab of tabs) {
    tab.setAttribute('role', 'tab');
    tab.setAttribute('aria-selected', String(tab.classList.contains('on')));
    tab.setAttribute('aria-controls', typeof panel === 'string' ? panel : panel(tab));
  }
  list.addEventListener('keydown', (event) => {
    if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
    const at = tabs.indexOf(event.target as HTMLButtonElement);
    if (at < 0) return;
    const to = neighbour(event.key, at, tabs.length);
    if (to === null) return;
    event.preventDefault();
    const tab = tabs[to] as HTMLButtonElement;
    tab.focus();
    tab.click();
  });
  return tabs;
}

/** The index the key moves to from `at` among `count` tabs, or null for another key. */
function neighbour(key: string, at: number, count: number): number | null {
  if (key === 'ArrowRight') return (at + 1) % count;
  if (key === 'ArrowLeft') return (at - 1 + count) % count;
  if (key === 'Home') return 0;
  if (key === 'End') return count - 1;
  return null;
}

/** Marks `chosen` as the selected tab of `tabs`, and every other one as not. */
export function selectTab(tabs: readonly HTMLElement[], chosen: HTMLElement): void {
  for (const tab of tabs) {
    tab.classList.toggle('on', tab === chosen);
    tab.setAttribute('aria-selected', String(tab === chosen));
  }
}
