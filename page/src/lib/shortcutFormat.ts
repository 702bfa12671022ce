// A map, not an object literal: a token read from the settings file such as "constructor" must
// not find a member of Object.prototype.
const NAMES = new Map([
  ['ctrl', 'Ctrl'],
  ['alt', 'Alt'],
  ['shift', 'Shift'],
  ['super', 'Win'],
  ['space', 'Space'],
]);

/** A shortcut notation as the user reads it: "alt+shift+space" → "Alt + Shift + Space". */
export function formatShortcut(notation: string): string {
  return notation
    .split('+')
    .map((token) => NAMES.get(token) ?? token.toUpperCase())
    .join(' + ');
}

/** The parts of a key-down event that a shortcut is made of. */
export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  metaKey: boolean;
}

const MODIFIER_KEYS = new Set(['control', 'alt', 'shift', 'meta']);
const ARROWS: Record<string, string> = { arrowup: 'up', arrowdown: 'down', arrowleft: 'left', arrowright: 'right' };
const LETTER_OR_DIGIT = /^[a-z0-9]$/;
const FUNCTION_KEY = /^f(?:[1-9]|1[0-2])$/;

/** The notation of a key-down, or null for a key that cannot be part of a shortcut. */
export function captureShortcut(event: KeyPress): string | null {
  const modifiers: string[] = [];
  if (event.ctrlKey) modifiers.push('ctrl');
  if (event.altKey) modifiers.push('alt');
  if (event.shiftKey) modifiers.push('shift');
  if (event.metaKey) modifiers.push('super');
  const key = event.key.toLowerCase();
  let main: string;
  if (MODIFIER_KEYS.has(key)) return modifiers.length > 0 ? modifiers.join('+') : null;
  if (LETTER_OR_DIGIT.test(key) || FUNCTION_KEY.test(key)) main = key;
  else if (key === ' ') main = 'space';
  else if (key in ARROWS) main = ARROWS[key] as string;
  else return null;
  return [...modifiers, main].join('+');
}
