import { t } from '../i18n';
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

/** The parts of a key event that a shortcut is made of. */
export interface KeyPress {
  key: string;
  /** The physical key ("AltLeft", "OSLeft", …); missing or empty when not known. */
  code?: string;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  metaKey: boolean;
}

type Modifier = 'ctrl' | 'alt' | 'shift' | 'super';

const MODIFIER_ORDER: readonly Modifier[] = ['ctrl', 'alt', 'shift', 'super'];
/** Modifier keys by their key value, lower-cased. */
const MODIFIER_KEYS = new Map<string, Modifier>([
  ['control', 'ctrl'],
  ['alt', 'alt'],
  ['shift', 'shift'],
  ['meta', 'super'],
  ['os', 'super'],
  ['super', 'super'],
]);
/** Modifier keys by their physical key: WebKitGTK gives Alt pressed after Shift the key value "Meta". */
const MODIFIER_CODES = new Map<string, Modifier>([
  ['ControlLeft', 'ctrl'],
  ['ControlRight', 'ctrl'],
  ['AltLeft', 'alt'],
  ['AltRight', 'alt'],
  ['ShiftLeft', 'shift'],
  ['ShiftRight', 'shift'],
  ['MetaLeft', 'super'],
  ['MetaRight', 'super'],
  ['OSLeft', 'super'],
  ['OSRight', 'super'],
]);
const ARROWS: Record<string, string> = { arrowup: 'up', arrowdown: 'down', arrowleft: 'left', arrowright: 'right' };
const LETTER_OR_DIGIT = /^[a-z0-9]$/;
const FUNCTION_KEY = /^f(?:[1-9]|1[0-2])$/;

/** The modifier a key is itself, or undefined for any other key. */
function modifierOf(event: Pick<KeyPress, 'key' | 'code'>): Modifier | undefined {
  const byKey = MODIFIER_KEYS.get(event.key.toLowerCase());
  if (!byKey) return undefined;
  return MODIFIER_CODES.get(event.code ?? '') ?? byKey;
}

/**
 * The notation of a key-down, or null for a key that cannot be part of a shortcut. `superHeld`
 * tells that the system key (Super, shown as Win) is down, which some engines do not report
 * in the event (see ShortcutRecorder).
 */
export function captureShortcut(event: KeyPress, superHeld = false): string | null {
  const key = event.key.toLowerCase();
  const own = modifierOf(event);
  const held = new Set<Modifier>();
  if (event.ctrlKey) held.add('ctrl');
  if (event.altKey) held.add('alt');
  if (event.shiftKey) held.add('shift');
  let metaHeld = event.metaKey;
  if (metaHeld && key === 'meta' && own && own !== 'super') {
    // Another modifier key that produced the value "Meta": the flag stands for that key.
    metaHeld = false;
    held.add(own);
  }
  if (superHeld || metaHeld) held.add('super');
  const modifiers = MODIFIER_ORDER.filter((m) => held.has(m));
  let main: string;
  if (own) return modifiers.length > 0 ? modifiers.join('+') : null;
  if (LETTER_OR_DIGIT.test(key) || FUNCTION_KEY.test(key)) main = key;
  else if (key === ' ') main = 'space';
  else if (key in ARROWS) main = ARROWS[key] as string;
  else return null;
  return [...modifiers, main].join('+');
}

/**
 * Turns the key-downs and key-ups of a capture box into notations. WebKitGTK reports the system
 * key (Super, the Windows key) only as a key of its own (key "Super", code "OSLeft"), never in
 * the meta flag or the modifier state of the keys pressed with it, so whether it is down is
 * followed here from its own key-down and key-up.
 */
export class ShortcutRecorder {
  private superHeld = false;

  /** The notation of a key-down, as captureShortcut gives it. */
  keyDown(event: KeyPress): string | null {
    if (modifierOf(event) === 'super') this.superHeld = true;
    return captureShortcut(event, this.superHeld);
  }

  keyUp(event: Pick<KeyPress, 'key' | 'code'>): void {
    if (modifierOf(event) === 'super') this.superHeld = false;
  }

  /** Forgets the held system key, for when the box no longer sees the key-ups. */
  reset(): void {
    this.superHeld = false;
  }
}

/**
 * Why a notation cannot be a global shortcut, or null when nothing speaks against it: a key on
 * its own would be taken from every program (a plain S would no longer type an S anywhere), so
 * only F1 to F12 may go without a modifier. Combinations of modifiers alone are left to the back
 * end to judge.
 */
export function shortcutRefusal(notation: string): string | null {
  const tokens = notation.split('+');
  const main = tokens[tokens.length - 1] as string;
  if (tokens.length > 1 || MODIFIER_ORDER.includes(main as Modifier) || FUNCTION_KEY.test(main)) return null;
  return t('shortcut.refusal', { key: formatShortcut(notation) });
}
