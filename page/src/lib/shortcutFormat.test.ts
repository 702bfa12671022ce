import { describe, expect, it } from 'vitest';
import { captureShortcut, formatShortcut, type KeyPress } from './shortcutFormat';

describe('formatShortcut', () => {
  it.each([
    ['alt+shift+space', 'Alt + Shift + Space'],
    ['ctrl+alt+k', 'Ctrl + Alt + K'],
    ['ctrl+up', 'Ctrl + UP'],
    ['f5', 'F5'],
    ['super+s', 'Win + S'],
    ['alt+shift', 'Alt + Shift'],
    ['ctrl+constructor+__proto__+toString', 'Ctrl + CONSTRUCTOR + __PROTO__ + TOSTRING'],
  ])('%s → %s', (notation, shown) => {
    expect(formatShortcut(notation)).toBe(shown);
  });
});

function press(key: string, held = ''): KeyPress {
  return {
    key,
    ctrlKey: held.includes('c'),
    altKey: held.includes('a'),
    shiftKey: held.includes('s'),
    metaKey: held.includes('m'),
  };
}

describe('captureShortcut', () => {
  it.each([
    [press('k', 'ca'), 'ctrl+alt+k'],
    [press('Alt', 'a'), 'alt'],
    [press('Shift', 'as'), 'alt+shift'],
    [press('K', 'as'), 'alt+shift+k'],
    [press('s', 'm'), 'super+s'],
    [press('Meta', 'm'), 'super'],
    [press(' ', 'c'), 'ctrl+space'],
    [press('ArrowUp', 'a'), 'alt+up'],
    [press('ArrowRight'), 'right'],
    [press('F12', 'scam'), 'ctrl+alt+shift+super+f12'],
    [press('F1'), 'f1'],
    [press('7', 'c'), 'ctrl+7'],
  ])('%j → %s', (event, notation) => {
    expect(captureShortcut(event)).toBe(notation);
  });

  it.each([['F13'], ['Tab'], ['Backspace'], ['&'], ['Enter'], ['é'], ['Dead'], ['F0']])('%s yields nothing', (key) => {
    expect(captureShortcut(press(key, 'c'))).toBeNull();
  });

  it('a lone modifier without any held yields nothing', () => {
    expect(captureShortcut(press('Control'))).toBeNull();
  });
});
