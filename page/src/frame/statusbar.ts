import { isDesktop } from '../bridge';
import { formatClock } from '../lib/format';
import { requireElement } from '../ui/query';
import { openTool } from './navigation';

/** Wires the title-bar buttons to the window on the desktop; in browser preview they stay inert. */
export async function installWindowControls(): Promise<void> {
  requireElement('statusEnv').textContent = isDesktop ? '桌面版' : '浏览器预览';
  if (!isDesktop) return;
  const win = await import('../window');
  requireElement('winMin').addEventListener('click', win.minimize);
  requireElement('winMax').addEventListener('click', win.toggleMaximize);
  requireElement('winClose').addEventListener('click', win.close);
}

export function installSettingsButton(): void {
  requireElement('settingsBtn').addEventListener('click', () => openTool('settings'));
}

export function startClock(): void {
  const clock = requireElement('statusNow');
  const tick = (): void => {
    clock.textContent = formatClock(new Date());
  };
  tick();
  setInterval(tick, 1000);
}
