/**
 * The page's light or dark look. The style sheet follows the desktop's preference by itself
 * (its colours are light-dark pairs); a choice of light or dark in the settings is held as a
 * data-theme attribute on the root, which fixes the colour scheme. Drawing that the style
 * sheet does not do (the disk map's canvas) listens here and paints again.
 */

export type ThemeChoice = 'system' | 'light' | 'dark';

export const THEME_CHOICES: readonly ThemeChoice[] = ['system', 'light', 'dark'];

/** Where the last choice is kept in the page's own storage, so that a start shows it at once. */
const STORAGE_KEY = 'kitbench.theme';
const DARK_QUERY = '(prefers-color-scheme: dark)';

let current: ThemeChoice = 'system';
/** Set once the user picks a theme in this page: a settings answer still under way is older. */
let picked = false;
const listeners = new Set<() => void>();

/** The choice a stored or received value names; anything else is the default, following the desktop. */
export function themeChoiceOf(value: unknown): ThemeChoice {
  return THEME_CHOICES.find((choice) => choice === value) ?? 'system';
}

export function currentTheme(): ThemeChoice {
  return current;
}

/** Runs `listener` whenever the colours shown change: a new choice, or the desktop switching. */
export function onThemeChange(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

function notify(): void {
  for (const listener of [...listeners]) listener();
}

function remember(choice: ThemeChoice): void {
  try {
    window.localStorage.setItem(STORAGE_KEY, choice);
  } catch {
    // Storage may be refused; the settings file still holds the choice.
  }
}

/** Shows the page in `choice` at once and remembers it for the next start. */
function show(choice: ThemeChoice): void {
  const root = document.documentElement;
  if (choice === 'system') delete root.dataset.theme;
  else root.dataset.theme = choice;
  remember(choice);
  if (choice === current) return;
  current = choice;
  notify();
}

/** The user's pick: shown at once, and from now on over what a settings answer says. */
export function chooseTheme(choice: ThemeChoice): void {
  picked = true;
  show(choice);
}

/**
 * Takes the theme from a get_settings answer, unless the user has picked one since; an answer
 * that is not a settings object changes nothing.
 */
export function applyThemeFromSettings(settings: unknown): void {
  if (picked || !settings || typeof settings !== 'object') return;
  show(themeChoiceOf((settings as { theme?: unknown }).theme));
}

/** At start: the choice remembered from the last run, and the desktop's switches followed from now on. */
export function startTheme(): void {
  let stored: string | null = null;
  try {
    stored = window.localStorage.getItem(STORAGE_KEY);
  } catch {
    // No storage: the settings read at start brings the choice a moment later.
  }
  show(themeChoiceOf(stored));
  window.matchMedia(DARK_QUERY).addEventListener('change', () => {
    if (current === 'system') notify();
  });
}
