/**
 * The language choice: read before anything is drawn, saved where the other settings are (the
 * settings file on the desktop, the browser's storage in preview), and applied to the texts of
 * the page's fixed frame.
 */
import { callBackend, isDesktop } from '../bridge';
import { languageNamed, onLanguageChange, setLanguage, t, type Language, type MessageKey } from '../i18n';
import { queryAll } from '../ui/query';

const STORAGE_KEY = 'kitbench.language';

/** Texts the style sheets show through `content`, by the custom property that carries them. */
const STYLE_TEXTS: ReadonlyArray<[string, MessageKey]> = [
  ['--text-output-empty', 'output.empty'],
  ['--text-snippet-note', 'snippet.noteTag'],
  ['--text-cheat-tips', 'cheat.tipsTag'],
];

/** The frame's fixed texts, from the keys their elements carry (`data-i18n`, `-title`, `-label`, `-placeholder`). */
export function applyStaticTexts(): void {
  document.title = t('frame.documentTitle');
  for (const el of queryAll('[data-i18n]')) el.textContent = t(el.dataset.i18n as MessageKey);
  for (const el of queryAll('[data-i18n-title]')) el.title = t(el.dataset.i18nTitle as MessageKey);
  for (const el of queryAll('[data-i18n-label]')) el.setAttribute('aria-label', t(el.dataset.i18nLabel as MessageKey));
  for (const el of queryAll<HTMLInputElement>('[data-i18n-placeholder]')) {
    el.placeholder = t(el.dataset.i18nPlaceholder as MessageKey);
  }
  const root = document.documentElement;
  for (const [property, key] of STYLE_TEXTS) root.style.setProperty(property, JSON.stringify(t(key)));
}

/** Reads the saved language and draws the frame in it; anything unreadable leaves Chinese. */
export async function loadLanguage(): Promise<void> {
  let saved: unknown = null;
  try {
    saved = isDesktop
      ? ((await callBackend('get_settings')) as { language?: unknown } | null)?.language
      : localStorage.getItem(STORAGE_KEY);
  } catch (message) {
    console.warn('language setting unreadable:', message);
  }
  setLanguage(languageNamed(saved));
  applyStaticTexts();
  onLanguageChange(applyStaticTexts);
}

/** Saves a language choice, then switches to it; rejects with the reason when it was not saved. */
export async function saveLanguage(next: Language): Promise<void> {
  if (isDesktop) await callBackend('set_language', { language: next });
  else localStorage.setItem(STORAGE_KEY, next);
  setLanguage(next);
}
