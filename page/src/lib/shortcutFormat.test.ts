import { describe, expect, it } from 'vitest';
import { captureShortcut, formatShortcut, shortcutRefusal, ShortcutRecorder, type KeyPress } from './shortcutFormat';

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

function press(key: string, held = '', code?: string): KeyPress {
  return {
    key,
    code,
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

  it.each([
    [press('s'), true, 'super+s'],
    [press('S', 's'), true, 'shift+super+s'],
    [press('Super', '', 'OSLeft'), true, 'super'],
    [press('Super', '', 'OSLeft'), false, null],
    [press('Shift', 's', 'ShiftLeft'), true, 'shift+super'],
    // WebKitGTK: Alt pressed while Shift is down reads as the key "Meta" with the meta flag.
    [press('Meta', 'sm', 'AltLeft'), false, 'alt+shift'],
    [press('Meta', 'sm', 'AltRight'), true, 'alt+shift+super'],
  ])('%j, system key held %s → %s', (event, superHeld, notation) => {
    expect(captureShortcut(event, superHeld)).toBe(notation);
  });
});

type KeyStep = ['down' | 'up', KeyPress] | ['reset'];

const down = (key: string, held = '', code?: string): KeyStep => ['down', press(key, held, code)];
const up = (key: string, held = '', code?: string): KeyStep => ['up', press(key, held, code)];

describe('ShortcutRecorder', () => {
  // Each sequence as WebKitGTK (or Chromium, where noted) delivers it; the notations the
  // key-downs yield, in order.
  it.each<[string, KeyStep[], (string | null)[]]>([
    ['Super+S: the system key is reported only as a key of its own', [down('Super', '', 'OSLeft'), down('s', '', 'KeyS')], ['super', 'super+s']],
    [
      'Super+Shift+S',
      [down('Super', '', 'OSLeft'), down('Shift', 's', 'ShiftLeft'), down('S', 's', 'KeyS')],
      ['super', 'shift+super', 'shift+super+s'],
    ],
    ['the right Super key', [down('Super', '', 'OSRight'), down('F5', '', 'F5')], ['super', 'super+f5']],
    ['Super released before S', [down('Super', '', 'OSLeft'), up('Super', '', 'OSLeft'), down('s', '', 'KeyS')], ['super', 's']],
    ['Super released after S', [down('Super', '', 'OSLeft'), down('k', '', 'KeyK'), up('Super', '', 'OSLeft'), down('k', '', 'KeyK')], ['super', 'super+k', 'k']],
    ['the box lost the focus while Super was down', [down('Super', '', 'OSLeft'), ['reset'], down('s', '', 'KeyS')], ['super', 's']],
    [
      'Shift, then Alt (read as "Meta"), then S: no system key',
      [down('Shift', 's', 'ShiftLeft'), down('Meta', 'sm', 'AltLeft'), down('S', 'as', 'KeyS'), up('Alt', 'as', 'AltLeft'), down('S', 's', 'KeyS')],
      ['shift', 'alt+shift', 'alt+shift+s', 'shift+s'],
    ],
    ['Chromium: Meta+S carries the meta flag', [down('Meta', 'm', 'MetaLeft'), down('s', 'm', 'KeyS')], ['super', 'super+s']],
    ['Ctrl+Alt+K', [down('Control', 'c', 'ControlLeft'), down('Alt', 'ca', 'AltLeft'), down('k', 'ca', 'KeyK')], ['ctrl', 'ctrl+alt', 'ctrl+alt+k']],
  ])('%s', (_name, steps, notations) => {
    const recorder = new ShortcutRecorder();
    const yielded: (string | null)[] = [];
    for (const step of steps) {
      if (step[0] === 'down') yielded.push(recorder.keyDown(step[1]));
      else if (step[0] === 'up') recorder.keyUp(step[1]);
      else recorder.reset();
    }
    expect(yielded).toEqual(notations);
  });
});

describe('shortcutRefusal', () => {
  const REST = '不能作为全局快捷键（会让所有程序里的这个键失灵），请同时按住 Ctrl、Alt、Shift 或 Win；只有 F1–F12 可以单独使用';

  it.each([
    ['s', 'S'],
    ['7', '7'],
    ['space', 'Space'],
    ['up', 'UP'],
    ['left', 'LEFT'],
  ])('a lone %s is refused, in words naming it as %s', (notation, shown) => {
    expect(shortcutRefusal(notation)).toBe(`单独的 ${shown} ${REST}`);
  });

  it.each(['f1', 'f5', 'f12', 'super+s', 'ctrl+alt+k', 'shift+space', 'alt+shift', 'alt', 'super'])('%s is not refused here', (notation) => {
    expect(shortcutRefusal(notation)).toBeNull();
  });
});
