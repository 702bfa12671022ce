/**
 * The page's texts in the chosen language. Every text the page shows comes from one of the two
 * tables through `t`; the Chinese one is the default and the reference the English one is
 * checked against, key by key and placeholder by placeholder.
 */
import { en } from './en';
import { zh, type MessageKey } from './zh';

export type { MessageKey } from './zh';

export type Language = 'zh' | 'en';

export const LANGUAGES: readonly Language[] = ['zh', 'en'];

const TABLES: Record<Language, Record<MessageKey, string>> = { zh, en };

let current: Language = 'zh';
const listeners: Array<(language: Language) => void> = [];

/** A stored or sent language name; anything else (a later version's choice, a typo) is Chinese. */
export function languageNamed(value: unknown): Language {
  return value === 'en' ? 'en' : 'zh';
}

export function language(): Language {
  return current;
}

/** The locale dates and numbers are written in. */
export function locale(): 'zh-CN' | 'en' {
  return current === 'en' ? 'en' : 'zh-CN';
}

/** Changes the language; the listeners redraw what is on screen. */
export function setLanguage(next: Language): void {
  if (next === current) return;
  current = next;
  // A worker has no document; it only writes texts.
  if (typeof document !== 'undefined') document.documentElement.lang = locale();
  for (const listener of listeners) listener(next);
}

export function onLanguageChange(listener: (language: Language) => void): void {
  listeners.push(listener);
}

/** The `{name}` placeholders of a message, in order of first appearance. */
export function placeholders(message: string): string[] {
  return [...new Set([...message.matchAll(/\{(\w+)\}/g)].map((m) => m[1] as string))];
}

/** The message of `key` in the current language with its `{name}` placeholders filled in. */
export function t(key: MessageKey, params?: Readonly<Record<string, string | number>>): string {
  const message = TABLES[current][key];
  if (!params) return message;
  return message.replace(/\{(\w+)\}/g, (whole, name: string) =>
    Object.hasOwn(params, name) ? String(params[name]) : whole,
  );
}

/** The whole table of a language, for the checks that compare the two. */
export function messages(of: Language): Readonly<Record<MessageKey, string>> {
  return TABLES[of];
}

/** A comma-separated list message as its items (a tool's search keywords). */
export function keywords(key: MessageKey): string[] {
  return t(key).split(',');
}
