/**
 * Window control of the frameless desktop window, loaded on demand only on the desktop.
 * Failures are ignored: window operations of the host are best effort.
 */
import { windowOperation, type WindowOperation } from './bridge';

function run(op: WindowOperation): void {
  windowOperation(op).catch(() => {});
}

export const minimize = (): void => run('window.minimize');
export const toggleMaximize = (): void => run('window.toggleMaximize');
export const close = (): void => run('window.close');
