import './styles/base.css';
import './styles/frame.css';
import './styles/components.css';
import { placeFrameIcons } from './icons';
import { installHome, loadSavedOrder } from './frame/home';
import { loadLanguage } from './frame/language';
import { installEscapeKey, installLanguageRedraw, setRegistry } from './frame/navigation';
import { installSettingsButton, installWindowControls, startClock } from './frame/statusbar';
import { TOOLS } from './tools/registry';
import { installKeyActivation } from './ui/keyActivation';
import { startTheme } from './ui/theme';

/** Page-wide work of the tools (snippet cache, clipboard capture), side by side; none blocks the rest. */
async function startTools(): Promise<void> {
  await Promise.all(
    TOOLS.map((tool) =>
      tool.start?.().catch((error: unknown) => console.warn(`${tool.id} 启动失败：`, error)),
    ),
  );
}

async function start(): Promise<void> {
  // The tools start listening (to the clipboard, say) at once, beside the language read: a copy
  // made the moment the app starts must not be missed.
  const languageRead = loadLanguage();
  placeFrameIcons();
  setRegistry(TOOLS);
  installLanguageRedraw();
  await Promise.all([languageRead, startTools()]);
  await installWindowControls().catch((error: unknown) => console.warn('窗口控制不可用：', error));
  installSettingsButton();
  await loadSavedOrder(TOOLS);
  installHome(TOOLS);
  installEscapeKey();
  installKeyActivation();
  startClock();
}

startTheme();
void start();
