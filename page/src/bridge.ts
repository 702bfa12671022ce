/**
 * The page's only link to the desktop host. The host injects a frozen `window.__KITBENCH__`
 * before the page's script runs; without it (browser preview) every operation falls back to a
 * harmless answer, so no back-end failure can reach the user there.
 */

import type { BackendCommand, HostOperation } from './bridgeOperations';

export type { BackendCommand, HostOperation } from './bridgeOperations';

export type WindowOperation = Extract<
  HostOperation,
  'window.minimize' | 'window.toggleMaximize' | 'window.close'
>;

export type Unlisten = () => void;

export interface WindowControls {
  minimize: boolean;
  maximize: boolean;
  /** The desktop draws the window's title bar now (a tiling compositor frames tiled windows). */
  framedByDesktop: boolean;
}

/**
 * What the host's clipboard watcher found at its latest read: a text, no text, a copy a password
 * manager marked as secret (never read), or nothing read yet.
 */
export type ClipboardNow = { kind: 'text'; text: string } | { kind: 'none' | 'secret' | 'unread' };

const ALL_CONTROLS: WindowControls = { minimize: true, maximize: true, framedByDesktop: false };

/** What the desktop host injects. */
export interface HostBridge {
  invoke(op: string, args?: Record<string, unknown>): Promise<unknown>;
  /**
   * The same call answering its JSON text: the same value, though a large answer may come with
   * characters past ASCII written as escapes. Hosts without it are served by `invoke`.
   */
  invokeText?(op: string, args?: Record<string, unknown>): Promise<string>;
  listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten>;
}

declare global {
  interface Window {
    __KITBENCH__?: HostBridge;
  }
}

export interface Bridge {
  readonly isDesktop: boolean;
  callBackend(command: BackendCommand, args?: Record<string, unknown>): Promise<unknown>;
  /**
   * The answer's JSON text (the same value, not always the same characters), for a page that
   * reads a large answer in steps.
   */
  callBackendText(command: BackendCommand, args?: Record<string, unknown>): Promise<string>;
  onBackendEvent(event: string, handler: (payload: unknown) => void): Promise<Unlisten>;
  /** The native folder picker, opened in `startFolder` when that is an existing folder. */
  pickDirectory(startFolder?: string): Promise<string | null>;
  revealInFolder(path: string): Promise<void>;
  /** The native save dialog offering `suggestedName`; the chosen path, or null when cancelled. */
  saveFile(suggestedName: string): Promise<string | null>;
  windowOperation(op: WindowOperation): Promise<void>;
  /**
   * Which title-bar controls the desktop carries out (a tiling compositor ignores minimise and
   * maximise); both when the host cannot say.
   */
  windowControls(): Promise<WindowControls>;
  /** The shortcut notations the host holds as global shortcuts now; null when it cannot say. */
  registeredShortcuts(): Promise<string[] | null>;
  /**
   * While on, every key press goes to this window, also the ones another program holds as its
   * global shortcut, so that a shortcut being recorded reaches the page.
   */
  holdKeyboard(on: boolean): Promise<void>;
  /** Whether the app starts at login, as the system has it; null when it cannot say. */
  startsAtLogin(): Promise<boolean | null>;
  /** Makes the app start at login (hidden in the tray) or not; rejects with the system's text. */
  setStartAtLogin(on: boolean): Promise<void>;
  /** Whether a tray shows the app's icon now; null when it cannot say. */
  trayShown(): Promise<boolean | null>;
  /** The clipboard as the host's watcher read it, with its checks; null without a host. */
  currentClipboard(): Promise<ClipboardNow | null>;
}

/** Host rejections carry the message string; anything else is turned into one. */
function messageOf(reason: unknown): string {
  if (typeof reason === 'string') return reason;
  if (reason instanceof Error) return reason.message;
  return String(reason);
}

function viaHost<T>(promise: Promise<T>): Promise<T> {
  return promise.catch((reason: unknown) => Promise.reject(messageOf(reason)));
}

const noop: Unlisten = () => {};

export function createBridge(host: HostBridge | undefined): Bridge {
  if (!host) {
    return {
      isDesktop: false,
      callBackend: () => Promise.resolve(null),
      callBackendText: () => Promise.resolve('null'),
      onBackendEvent: () => Promise.resolve(noop),
      pickDirectory: () => Promise.resolve(null),
      revealInFolder: () => Promise.resolve(),
      saveFile: () => Promise.resolve(null),
      windowOperation: () => Promise.resolve(),
      windowControls: () => Promise.resolve(ALL_CONTROLS),
      registeredShortcuts: () => Promise.resolve(null),
      holdKeyboard: () => Promise.resolve(),
      startsAtLogin: () => Promise.resolve(null),
      setStartAtLogin: () => Promise.resolve(),
      trayShown: () => Promise.resolve(null),
      currentClipboard: () => Promise.resolve(null),
    };
  }
  return {
    isDesktop: true,
    callBackend: (command, args) => viaHost(host.invoke(command, args ?? {})),
    callBackendText: (command, args) =>
      viaHost(
        host.invokeText
          ? host.invokeText(command, args ?? {})
          : host.invoke(command, args ?? {}).then((value) => JSON.stringify(value)),
      ),
    onBackendEvent: (event, handler) => viaHost(host.listen(event, handler)),
    async pickDirectory(startFolder) {
      const chosen = await viaHost(host.invoke('dialog.pickFolder', startFolder ? { startFolder } : undefined));
      return typeof chosen === 'string' ? chosen : null;
    },
    async revealInFolder(path) {
      await viaHost(host.invoke('opener.reveal', { path }));
    },
    async saveFile(suggestedName) {
      const chosen = await viaHost(host.invoke('dialog.saveFile', { suggestedName }));
      return typeof chosen === 'string' ? chosen : null;
    },
    async windowOperation(op) {
      await viaHost(host.invoke(op));
    },
    async windowControls() {
      const said = await viaHost(host.invoke('window.controls')).catch(() => null);
      if (!said || typeof said !== 'object') return ALL_CONTROLS;
      const { minimize, maximize, framedByDesktop } = said as Record<string, unknown>;
      return { minimize: minimize !== false, maximize: maximize !== false, framedByDesktop: framedByDesktop === true };
    },
    async registeredShortcuts() {
      const held = await viaHost(host.invoke('shortcut.registered'));
      return Array.isArray(held) && held.every((n) => typeof n === 'string') ? (held as string[]) : null;
    },
    async holdKeyboard(on) {
      await viaHost(host.invoke(on ? 'keyboard.hold' : 'keyboard.release'));
    },
    async startsAtLogin() {
      const said = await viaHost(host.invoke('autostart.get'));
      return typeof said === 'boolean' ? said : null;
    },
    async setStartAtLogin(on) {
      await viaHost(host.invoke('autostart.set', { enabled: on }));
    },
    async trayShown() {
      const said = await viaHost(host.invoke('tray.shown'));
      return typeof said === 'boolean' ? said : null;
    },
    async currentClipboard() {
      const said = await viaHost(host.invoke('clipboard.current'));
      if (!said || typeof said !== 'object') return null;
      const { kind, text } = said as Record<string, unknown>;
      if (kind === 'text') return typeof text === 'string' ? { kind, text } : null;
      return kind === 'none' || kind === 'secret' || kind === 'unread' ? { kind } : null;
    },
  };
}

const bridge = createBridge(typeof window === 'undefined' ? undefined : window.__KITBENCH__);

export const isDesktop = bridge.isDesktop;
export const callBackend = bridge.callBackend;
export const callBackendText = bridge.callBackendText;
export const onBackendEvent = bridge.onBackendEvent;
export const pickDirectory = bridge.pickDirectory;
export const revealInFolder = bridge.revealInFolder;
export const saveFile = bridge.saveFile;
export const windowOperation = bridge.windowOperation;
export const registeredShortcuts = bridge.registeredShortcuts;
export const windowControls = bridge.windowControls;
export const holdKeyboard = bridge.holdKeyboard;
export const startsAtLogin = bridge.startsAtLogin;
export const setStartAtLogin = bridge.setStartAtLogin;
export const trayShown = bridge.trayShown;
export const currentClipboard = bridge.currentClipboard;
