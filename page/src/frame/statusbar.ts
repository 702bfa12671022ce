import { isDesktop, onBackendEvent, windowControls } from '../bridge';
import { onLanguageChange } from '../i18n';
import { formatClock } from '../lib/format';
import { applyStaticTexts } from './language';
import { requireElement } from '../ui/query';
import { openTool } from './navigation';

/** Wires the title-bar buttons to the window on the desktop; in browser preview they stay inert. */
export async function installWindowControls(): Promise<void> {
  requireElement('statusEnv').dataset.i18n = isDesktop ? 'frame.envDesktop' : 'frame.envPreview';
  applyStaticTexts();
  if (!isDesktop) return;
  const win = await import('../window');
  requireElement('winMin').addEventListener('click', win.minimize);
  requireElement('winMax').addEventListener('click', win.toggleMaximize);
  requireElement('winClose').addEventListener('click', win.close);
  // Where the compositor draws the window's title bar (sway, for the windows it tiles), the
  // page's own would be a second one. Listening first misses no change; a change heard before
  // the answer below is newer than it.
  let changeHeard = false;
  await onBackendEvent('window-frame', (payload) => {
    changeHeard = true;
    showTitleBar((payload as { framedByDesktop?: unknown } | null)?.framedByDesktop !== true);
  }).catch(() => undefined);
  // Where the desktop ignores a control, its tooltip says so rather than the click doing nothing.
  const controls = await windowControls();
  if (!changeHeard) showTitleBar(!controls.framedByDesktop);
  if (!controls.minimize) requireElement('winMin').dataset.i18nTitle = 'frame.minimizeUnsupported';
  if (!controls.maximize) requireElement('winMax').dataset.i18nTitle = 'frame.maximizeUnsupported';
  applyStaticTexts();
}

function showTitleBar(shown: boolean): void {
  requireElement('titlebar').hidden = !shown;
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
  onLanguageChange(tick);
  setInterval(tick, 1000);
}
