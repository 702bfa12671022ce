import { describe, expect, it } from 'vitest';
import { createBridge, type HostBridge } from './bridge';

function fakeHost(answers: Record<string, unknown>, calls: unknown[][] = []): HostBridge {
  return {
    invoke(op, args) {
      calls.push([op, args]);
      const answer = answers[op];
      return answer instanceof Error ? Promise.reject(answer.message) : Promise.resolve(answer);
    },
    listen(event, handler) {
      calls.push(['listen', event]);
      handler({ from: event });
      return Promise.resolve(() => calls.push(['unlisten', event]));
    },
  };
}

describe('bridge in browser preview', () => {
  const preview = createBridge(undefined);

  it('answers null or nothing and never fails', async () => {
    expect(preview.isDesktop).toBe(false);
    await expect(preview.callBackend('get_settings')).resolves.toBeNull();
    await expect(preview.pickDirectory()).resolves.toBeNull();
    await expect(preview.revealInFolder('/x')).resolves.toBeUndefined();
    await expect(preview.registeredShortcuts()).resolves.toBeNull();
    await expect(preview.windowControls()).resolves.toEqual({ minimize: true, maximize: true, framedByDesktop: false });
    await expect(preview.holdKeyboard(true)).resolves.toBeUndefined();
    const unlisten = await preview.onBackendEvent('clipboard-change', () => {
      throw new Error('must not be called');
    });
    expect(unlisten()).toBeUndefined();
  });
});

describe('bridge on the desktop', () => {
  it('passes commands with an argument object and resolves with the result', async () => {
    const calls: unknown[][] = [];
    const desktop = createBridge(fakeHost({ get_settings: { toolOrder: [] } }, calls));
    expect(desktop.isDesktop).toBe(true);
    await expect(desktop.callBackend('get_settings')).resolves.toEqual({ toolOrder: [] });
    await desktop.callBackend('set_tool_order', { order: ['json'] });
    expect(calls).toEqual([
      ['get_settings', {}],
      ['set_tool_order', { order: ['json'] }],
    ]);
  });

  it('answers the text the host sent, or the text of its value when the host has no text call', async () => {
    const answer = '{"name":"r","size":1}';
    const withText = createBridge({
      ...fakeHost({}),
      invokeText: (op, args) =>
        op === 'scan_directory' && JSON.stringify(args) === '{"path":"/r"}' ? Promise.resolve(answer) : Promise.reject('wrong call'),
    });
    await expect(withText.callBackendText('scan_directory', { path: '/r' })).resolves.toBe(answer);
    const withoutText = createBridge(fakeHost({ scan_directory: { name: 'r', size: 1 } }));
    await expect(withoutText.callBackendText('scan_directory', { path: '/r' })).resolves.toBe(answer);
    await expect(createBridge(undefined).callBackendText('scan_directory')).resolves.toBe('null');
    const failing = createBridge({ ...fakeHost({}), invokeText: () => Promise.reject(new Error('不是有效目录：/x')) });
    await expect(failing.callBackendText('scan_directory', { path: '/x' })).rejects.toBe('不是有效目录：/x');
  });

  it('rejects with the back end message string', async () => {
    const desktop = createBridge(fakeHost({ migrate_db: new Error('不是有效目录：/x') }));
    await expect(desktop.callBackend('migrate_db', { newDir: '/x' })).rejects.toBe('不是有效目录：/x');
  });

  it.each([
    ['/home/u/data', '/home/u/data'],
    [null, null],
    [['/a', '/b'], null],
    [42, null],
  ])('pickDirectory of %j gives %j', async (answer, expected) => {
    const desktop = createBridge(fakeHost({ 'dialog.pickFolder': answer }));
    await expect(desktop.pickDirectory()).resolves.toBe(expected);
  });

  it('asks the picker to start in a given folder, and only then', async () => {
    const calls: unknown[][] = [];
    const desktop = createBridge(fakeHost({ 'dialog.pickFolder': '/d' }, calls));
    await desktop.pickDirectory('/home/u/data');
    await desktop.pickDirectory('');
    await desktop.pickDirectory();
    expect(calls).toEqual([
      ['dialog.pickFolder', { startFolder: '/home/u/data' }],
      ['dialog.pickFolder', undefined],
      ['dialog.pickFolder', undefined],
    ]);
  });

  it.each([
    [['alt+shift+space'], ['alt+shift+space']],
    [[], []],
    [null, null],
    [['a', 7], null],
    ['alt+shift+s', null],
  ])('registeredShortcuts of %j gives %j', async (answer, expected) => {
    const desktop = createBridge(fakeHost({ 'shortcut.registered': answer }));
    await expect(desktop.registeredShortcuts()).resolves.toEqual(expected);
  });

  it.each([
    [{ minimize: false, maximize: false }, { minimize: false, maximize: false, framedByDesktop: false }],
    [{ minimize: true, maximize: false }, { minimize: true, maximize: false, framedByDesktop: false }],
    [{ minimize: false, framedByDesktop: true }, { minimize: false, maximize: true, framedByDesktop: true }],
    [{ framedByDesktop: 'yes' }, { minimize: true, maximize: true, framedByDesktop: false }],
    [null, { minimize: true, maximize: true, framedByDesktop: false }],
    ['sway', { minimize: true, maximize: true, framedByDesktop: false }],
    [new Error('refused'), { minimize: true, maximize: true, framedByDesktop: false }],
  ])('windowControls of %j gives %j', async (answer, expected) => {
    const desktop = createBridge(fakeHost({ 'window.controls': answer }));
    await expect(desktop.windowControls()).resolves.toEqual(expected);
  });

  it.each([
    [true, true],
    [false, false],
    ['yes', null],
    [null, null],
  ])('startsAtLogin and trayShown of %j give %j', async (answer, expected) => {
    const desktop = createBridge(fakeHost({ 'autostart.get': answer, 'tray.shown': answer }));
    await expect(desktop.startsAtLogin()).resolves.toBe(expected);
    await expect(desktop.trayShown()).resolves.toBe(expected);
  });

  it('passes the system refusal of start at login on as its text', async () => {
    const desktop = createBridge(fakeHost({ 'autostart.set': new Error('Permission denied (os error 13)') }));
    await expect(desktop.setStartAtLogin(true)).rejects.toBe('Permission denied (os error 13)');
  });

  it('holds and releases the keyboard through the host', async () => {
    const calls: unknown[][] = [];
    const desktop = createBridge(fakeHost({ 'keyboard.hold': new Error('AlreadyGrabbed') }, calls));
    await expect(desktop.holdKeyboard(true)).rejects.toBe('AlreadyGrabbed');
    await desktop.holdKeyboard(false);
    expect(calls).toEqual([
      ['keyboard.hold', undefined],
      ['keyboard.release', undefined],
    ]);
  });

  it('hands event payloads to the handler and returns the unlisten operation', async () => {
    const calls: unknown[][] = [];
    const payloads: unknown[] = [];
    const desktop = createBridge(fakeHost({}, calls));
    const unlisten = await desktop.onBackendEvent('scan-progress', (p) => payloads.push(p));
    unlisten();
    expect(payloads).toEqual([{ from: 'scan-progress' }]);
    expect(calls).toEqual([
      ['listen', 'scan-progress'],
      ['unlisten', 'scan-progress'],
    ]);
  });

  it('reveals one path through the opener', async () => {
    const calls: unknown[][] = [];
    await createBridge(fakeHost({}, calls)).revealInFolder('/d/kitbench.db');
    expect(calls).toEqual([['opener.reveal', { path: '/d/kitbench.db' }]]);
  });
});
