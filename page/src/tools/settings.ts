import '../styles/tools-data.css';
import {
  callBackend,
  holdKeyboard,
  isDesktop,
  pickDirectory,
  registeredShortcuts,
  revealInFolder,
  setStartAtLogin,
  startsAtLogin,
  trayShown,
} from '../bridge';
import { saveLanguage } from '../frame/language';
import { keywords, language, languageNamed, t } from '../i18n';
import { icons } from '../icons';
import { fieldNumber } from '../lib/fieldNumber';
import { escapeHtml } from '../lib/escapeHtml';
import { formatSize } from '../lib/format';
import { formatShortcut, ShortcutRecorder, shortcutRefusal } from '../lib/shortcutFormat';
import { rememberFocus } from '../ui/keyActivation';
import { queryOne } from '../ui/query';
import { applyThemeFromSettings, chooseTheme, currentTheme, themeChoiceOf } from '../ui/theme';
import { showToast } from '../ui/toast';
import { applyClipSetting, type ClipSetting } from './clip';
import { loadSnippets } from './snippet';
import type { ToolDescriptor } from './types';

const CLIP_LIMIT_MIN = 200;
const CLIP_LIMIT_MAX = 10_000;
const CLIP_EXPIRY_MAX = 365;

/** What start-up registers when the configured combination cannot be registered. */
const FALLBACK_SHORTCUT = 'alt+shift+space';

const viewMarkup = (): string =>
  `<div class="panel"><div class="panel-head">${t('settings.languageTitle')}</div><div class="set-body">` +
  `<label class="set-row"><span class="set-label">${t('settings.languageLabel')}</span>` +
  '<select id="stLanguage" class="set-select"><option value="zh" lang="zh-CN">中文</option>' +
  '<option value="en" lang="en">English</option></select></label>' +
  '<div class="set-err" id="stLanguageErr"></div>' +
  '</div></div>' +
  `<div class="panel"><div class="panel-head">${t('settings.shortcutTitle')}</div><div class="set-body">` +
  `<div class="set-row"><span class="set-label">${t('settings.shortcutCurrent')}</span><span class="set-value set-kbd" id="stSc">—</span></div>` +
  '<div class="set-note" id="stScNote" hidden></div>' +
  `<div class="set-actions" id="stScRow"><button type="button" class="btn" id="stScEdit" data-start-focus>${t('settings.shortcutEdit')}</button></div>` +
  '<div class="set-capture" id="stScCap" hidden>' +
  `<div class="cap-box" id="stCapBox" tabindex="0" role="textbox" aria-readonly="true" aria-label="${t('settings.newShortcut')}">${t('settings.capturePrompt')}</div>` +
  `<button type="button" class="btn primary" id="stScSave" disabled>${t('common.save')}</button>` +
  `<button type="button" class="btn" id="stScCancel">${t('common.cancel')}</button></div>` +
  '<div class="set-err" id="stScErr" role="alert"></div>' +
  `<div class="set-hint">${t('settings.shortcutHint')}</div>` +
  '</div></div>' +
  `<div class="panel"><div class="panel-head">${t('settings.storageTitle')}</div><div class="set-body">` +
  `<div class="set-row"><span class="set-label">${t('settings.database')}</span><span class="set-value mono" id="stDb">—</span></div>` +
  `<div class="set-row"><span class="set-label">${t('settings.databaseSize')}</span><span class="set-value" id="stDbSize">—</span></div>` +
  `<div class="set-actions"><button type="button" class="btn" id="stOpenDir">${t('settings.openFolder')}</button>` +
  `<button type="button" class="btn" id="stMigrate">${t('settings.moveStorage')}</button></div>` +
  `<div class="set-row set-row-gap"><span class="set-label">${t('settings.configFile')}</span><span class="set-value mono" id="stCfg">—</span></div>` +
  `<div class="set-hint">${t('settings.storageHint')}</div>` +
  '</div></div>' +
  `<div class="panel"><div class="panel-head">${t('settings.startCloseTitle')}</div><div class="set-body">` +
  `<label class="set-row set-check"><span class="set-label">${t('settings.startAtLogin')}</span>` +
  `<input type="checkbox" id="stLogin" disabled /><span class="set-value">${t('settings.startAtLoginNote')}</span></label>` +
  '<div class="set-err" id="stLoginErr" role="alert"></div>' +
  `<label class="set-row"><span class="set-label">${t('settings.whenClosing')}</span>` +
  `<select id="stClose" class="set-select" disabled><option value="quit">${t('settings.closeQuit')}</option>` +
  `<option value="tray">${t('settings.closeTray')}</option></select></label>` +
  '<div class="set-note" id="stCloseNote" hidden></div>' +
  '<div class="set-err" id="stCloseErr" role="alert"></div>' +
  `<div class="set-hint">${t('settings.closeHint')}</div>` +
  '</div></div>' +
  `<div class="panel"><div class="panel-head">${t('settings.appearanceTitle')}</div><div class="set-body">` +
  `<label class="set-row"><span class="set-label">${t('settings.themeLabel')}</span>` +
  `<select id="stTheme" class="set-select"><option value="system">${t('settings.themeSystem')}</option>` +
  `<option value="light">${t('settings.themeLight')}</option><option value="dark">${t('settings.themeDark')}</option></select></label>` +
  '<div class="set-err" id="stThemeErr" role="alert"></div>' +
  `<div class="set-hint">${t('settings.themeHint')}</div>` +
  '</div></div>' +
  `<div class="panel"><div class="panel-head">${t('settings.clipTitle')}</div><div class="set-body">` +
  `<label class="set-row set-check"><input type="checkbox" id="stClipKeep"><span>${t('settings.clipKeep')}</span></label>` +
  `<div class="set-row"><label class="set-label" for="stClipLimit">${t('settings.clipLimit')}</label>` +
  `<input type="number" class="set-number" id="stClipLimit" min="${CLIP_LIMIT_MIN}" max="${CLIP_LIMIT_MAX}" step="100" value="${CLIP_LIMIT_MIN}"><span class="set-unit">${t('settings.clipLimitUnit')}</span></div>` +
  `<div class="set-row"><label class="set-label" for="stClipExpiry">${t('settings.clipExpiry')}</label>` +
  `<input type="number" class="set-number" id="stClipExpiry" min="0" max="${CLIP_EXPIRY_MAX}" step="1" value="0"><span class="set-unit">${t('settings.clipExpiryUnit')}</span></div>` +
  `<div class="set-actions"><button type="button" class="btn" id="stClipSave">${t('common.save')}</button></div>` +
  `<div class="set-capture" id="stClipAsk" hidden><span>${t('settings.clipAsk')}</span>` +
  `<button type="button" class="btn primary" id="stClipDrop">${t('settings.clipDrop')}</button>` +
  `<button type="button" class="btn" id="stClipKeepRows">${t('settings.clipKeepRows')}</button>` +
  `<button type="button" class="btn" id="stClipCancel">${t('common.cancel')}</button></div>` +
  '<div class="set-err" id="stClipErr" role="alert"></div>' +
  `<div class="set-hint">${t('settings.clipHint')}</div>` +
  '</div></div>' +
  `<div class="panel"><div class="panel-head">${t('settings.excludedTitle')}</div><div class="set-body">` +
  '<div class="st-excluded" id="stExcluded"><div class="set-note">—</div></div>' +
  `<div class="set-actions"><button type="button" class="btn" id="stExcludeAdd">${t('settings.excludedAdd')}</button></div>` +
  `<div class="set-hint">${t('settings.excludedHint')}</div>` +
  '</div></div>';


interface SettingsInfo {
  clipHistory?: unknown;
  shortcut?: unknown;
  dbPath?: unknown;
  dbSize?: unknown;
  configPath?: unknown;
  closeAction?: unknown;
  theme?: unknown;
}

const text = (v: unknown): string => (typeof v === 'string' ? v : '');

function clipSettingOf(value: unknown): ClipSetting | null {
  if (!value || typeof value !== 'object') return null;
  const { keep, limit, expiryDays } = value as Record<string, unknown>;
  if (typeof keep !== 'boolean' || !Number.isSafeInteger(limit) || !Number.isSafeInteger(expiryDays)) return null;
  return { keep, limit: limit as number, expiryDays: expiryDays as number };
}

/** The folder that holds a file, by its path: "/a/b/kitbench.db" → "/a/b". */
function folderOf(path: string): string {
  const slash = path.lastIndexOf('/');
  return slash > 0 ? path.slice(0, slash) : slash === 0 ? '/' : '';
}

class SettingsView {
  /** The database path from the last settings read or move. */
  private dbPath = '';
  /** The folders disk scans leave out, as last read or saved. */
  private excluded: string[] = [];
  /** The captured notation; empty while none has been captured. */
  private candidate = '';
  private readonly recorder = new ShortcutRecorder();
  /** Whether the capture row is open. */
  private capturing = false;
  /** The last keyboard hold or release asked of the host: each waits for the one before. */
  private keyHold: Promise<void> = Promise.resolve();
  /** Puts the focus back where it was when the capture started. */
  private restoreFocus: ReturnType<typeof rememberFocus> | null = null;

  constructor(private readonly root: HTMLElement) {
    root.innerHTML = viewMarkup();
    this.el('stScEdit').addEventListener('click', () => this.startCapture());
    this.el('stScCancel').addEventListener('click', () => this.endCapture());
    this.el('stScSave').addEventListener('click', () => void this.saveShortcut());
    const box = this.el('stCapBox');
    box.addEventListener('keydown', (event) => this.onCaptureKey(event));
    box.addEventListener('keyup', (event) => this.recorder.keyUp(event));
    // While the box has the focus every key press comes to this window, also the ones another
    // program holds as its global shortcut; otherwise such a press never reaches the page.
    box.addEventListener('focus', () => {
      if (this.capturing) this.holdKeys(true);
    });
    box.addEventListener('blur', () => {
      this.recorder.reset(); // the key-ups go elsewhere from now on
      this.holdKeys(false);
    });
    this.el('stOpenDir').addEventListener('click', () => void this.openDir());
    this.el('stMigrate').addEventListener('click', () => void this.migrate());
    this.loginBox.addEventListener('change', () => void this.saveStartAtLogin());
    this.closeSelect.addEventListener('change', () => void this.saveCloseAction());
    this.themeSelect.value = currentTheme();
    this.themeSelect.addEventListener('change', () => void this.saveTheme());
    this.languageSelect.value = language();
    this.languageSelect.addEventListener('change', () => void this.saveLanguage());
    this.el('stClipSave').addEventListener('click', () => this.saveClip());
    this.el('stClipDrop').addEventListener('click', () => void this.sendClip(true));
    this.el('stClipKeepRows').addEventListener('click', () => void this.sendClip(false));
    this.el('stClipCancel').addEventListener('click', () => {
      this.el('stClipAsk').hidden = true;
    });
    this.el('stExcludeAdd').addEventListener('click', () => void this.addExcluded());
    this.el('stExcluded').addEventListener('click', (event) => {
      const button = (event.target as Element).closest<HTMLElement>('[data-remove]');
      const folder = button ? this.excluded[Number(button.dataset.remove)] : undefined;
      if (folder !== undefined) void this.saveExcluded(this.excluded.filter((f) => f !== folder));
    });
  }

  /**
   * Draws the list of left-out folders. A remove button that had the focus hands it to the one
   * now at its place, else to the add button, so the keyboard keeps its place in the list.
   */
  private drawExcluded(): void {
    const list = this.el('stExcluded');
    const focused = document.activeElement;
    const removing =
      focused instanceof HTMLElement && list.contains(focused) && focused.dataset.remove !== undefined ? Number(focused.dataset.remove) : -1;
    list.innerHTML = this.excluded.length
      ? this.excluded
          .map(
            (folder, i) =>
              `<div class="set-row"><span class="set-value mono">${escapeHtml(folder)}</span>` +
              `<button type="button" class="btn" data-remove="${i}" aria-label="${escapeHtml(t('settings.removeFolder', { folder }))}">${t('settings.remove')}</button></div>`,
          )
          .join('')
      : `<div class="set-note">${t('settings.noneExcluded')}</div>`;
    if (removing < 0) return;
    const buttons = list.querySelectorAll<HTMLElement>('[data-remove]');
    (buttons[Math.min(removing, buttons.length - 1)] ?? this.el('stExcludeAdd')).focus();
  }

  private async readExcluded(): Promise<void> {
    try {
      const folders = await callBackend('get_excluded_folders');
      this.excluded = Array.isArray(folders) ? folders.filter((f): f is string => typeof f === 'string') : [];
    } catch (message) {
      showToast(t('settings.readExcludedFailed', { message: String(message) }));
      return;
    }
    this.drawExcluded();
  }

  /** The clipboard setting as last read or saved. */
  private clip: ClipSetting = { keep: false, limit: CLIP_LIMIT_MIN, expiryDays: 0 };

  private showClip(setting: ClipSetting): void {
    this.clip = setting;
    (this.el('stClipKeep') as HTMLInputElement).checked = setting.keep;
    (this.el('stClipLimit') as HTMLInputElement).value = String(setting.limit);
    (this.el('stClipExpiry') as HTMLInputElement).value = String(setting.expiryDays);
  }

  private wantedClip(): ClipSetting {
    return {
      keep: (this.el('stClipKeep') as HTMLInputElement).checked,
      limit: fieldNumber((this.el('stClipLimit') as HTMLInputElement).value, CLIP_LIMIT_MIN, CLIP_LIMIT_MAX, this.clip.limit),
      expiryDays: fieldNumber((this.el('stClipExpiry') as HTMLInputElement).value, 0, CLIP_EXPIRY_MAX, this.clip.expiryDays),
    };
  }

  /** Turning keeping off asks first what becomes of the stored entries. */
  private saveClip(): void {
    if (!isDesktop) {
      showToast(t('settings.notInPreview'));
      return;
    }
    if (this.clip.keep && !this.wantedClip().keep) {
      this.el('stClipAsk').hidden = false;
      return;
    }
    void this.sendClip(false);
  }

  private async sendClip(dropStored: boolean): Promise<void> {
    this.el('stClipAsk').hidden = true;
    const wanted = this.wantedClip();
    let saved: unknown;
    try {
      saved = await callBackend('set_clip_history', { ...wanted, dropStored });
    } catch (message) {
      this.el('stClipErr').textContent = t('common.saveFailed', { message: String(message) });
      return;
    }
    this.el('stClipErr').textContent = '';
    const setting = clipSettingOf(saved) ?? wanted;
    this.showClip(setting);
    applyClipSetting(setting);
    showToast(dropStored ? t('settings.clipDropped') : t('settings.clipSaved'));
  }

  private get loginBox(): HTMLInputElement {
    return this.el('stLogin') as HTMLInputElement;
  }

  private get closeSelect(): HTMLSelectElement {
    return this.el('stClose') as HTMLSelectElement;
  }

  private get themeSelect(): HTMLSelectElement {
    return this.el('stTheme') as HTMLSelectElement;
  }

  /** Shown at once; on the desktop kept in the settings file, and taken back when that fails. */
  private async saveTheme(): Promise<void> {
    const before = currentTheme();
    const chosen = themeChoiceOf(this.themeSelect.value);
    this.el('stThemeErr').textContent = '';
    chooseTheme(chosen);
    if (!isDesktop) return;
    try {
      await callBackend('set_theme', { theme: chosen });
    } catch (message) {
      this.el('stThemeErr').textContent = t('common.saveFailed', { message: String(message) });
      chooseTheme(before);
      this.themeSelect.value = before;
    }
  }

  private async addExcluded(): Promise<void> {
    if (!isDesktop) {
      showToast(t('settings.notInPreview'));
      return;
    }
    let folder: string | null;
    try {
      folder = await pickDirectory(this.excluded[this.excluded.length - 1]);
    } catch (message) {
      showToast(t('settings.addFailed', { message: String(message) }));
      return;
    }
    if (folder !== null) await this.saveExcluded([...this.excluded, folder]);
  }

  private async saveExcluded(folders: string[]): Promise<void> {
    try {
      const saved = await callBackend('set_excluded_folders', { folders });
      this.excluded = Array.isArray(saved) ? saved.filter((f): f is string => typeof f === 'string') : folders;
    } catch (message) {
      showToast(t('settings.saveExcludedFailed', { message: String(message) }));
      return;
    }
    this.drawExcluded();
  }

  private el(id: string): HTMLElement {
    return queryOne(`#${id}`, this.root) as HTMLElement;
  }

  private get saveButton(): HTMLButtonElement {
    return this.el('stScSave') as HTMLButtonElement;
  }

  async readSettings(): Promise<void> {
    if (!isDesktop) {
      this.el('stSc').textContent = t('settings.previewUnavailable');
      this.el('stDb').textContent = t('settings.previewUnavailable');
      this.el('stExcluded').innerHTML = `<div class="set-note">${t('settings.notInPreview')}</div>`;
      return;
    }
    void this.readExcluded();
    let info: SettingsInfo | null;
    try {
      info = (await callBackend('get_settings')) as SettingsInfo | null;
    } catch (message) {
      showToast(t('settings.readFailed', { message: String(message) }));
      return;
    }
    if (!info || typeof info !== 'object') return;
    this.dbPath = text(info.dbPath);
    this.el('stSc').textContent = formatShortcut(text(info.shortcut));
    this.el('stDb').textContent = this.dbPath;
    this.el('stDbSize').textContent = formatSize(typeof info.dbSize === 'number' ? info.dbSize : 0);
    this.el('stCfg').textContent = text(info.configPath);
    this.closeSelect.value = info.closeAction === 'tray' ? 'tray' : 'quit';
    this.closeSelect.disabled = false;
    applyThemeFromSettings(info);
    this.themeSelect.value = currentTheme();
    const clip = clipSettingOf(info.clipHistory);
    if (clip) this.showClip(clip);
    void this.showFallbackNote(text(info.shortcut));
    void this.readStartAndClose();
  }

  /** The login state as the system has it, and whether a tray would bring a hidden window back. */
  private async readStartAndClose(): Promise<void> {
    const [atLogin, tray] = await Promise.all([
      startsAtLogin().catch(() => null),
      trayShown().catch(() => null),
    ]);
    if (atLogin !== null) {
      this.loginBox.checked = atLogin;
      this.loginBox.disabled = false;
    }
    const note = this.el('stCloseNote');
    // Without a tray nothing could bring a hidden window back.
    note.textContent = tray === false ? t('settings.noTrayNote') : '';
    note.hidden = tray !== false;
  }

  private async saveStartAtLogin(): Promise<void> {
    const wanted = this.loginBox.checked;
    this.el('stLoginErr').textContent = '';
    try {
      await setStartAtLogin(wanted);
    } catch (message) {
      this.el('stLoginErr').textContent = t('settings.loginFailed', { message: String(message) });
    }
    // Shows what the system holds now, whichever way the change went.
    const atLogin = await startsAtLogin().catch(() => null);
    if (atLogin !== null) this.loginBox.checked = atLogin;
  }

  private get languageSelect(): HTMLSelectElement {
    return this.el('stLanguage') as HTMLSelectElement;
  }

  /** The view is drawn afresh in the new language once it is saved. */
  private async saveLanguage(): Promise<void> {
    const chosen = languageNamed(this.languageSelect.value);
    try {
      await saveLanguage(chosen);
    } catch (message) {
      this.el('stLanguageErr').textContent = t('settings.languageFailed', { message: String(message) });
      this.languageSelect.value = language();
    }
  }

  private async saveCloseAction(): Promise<void> {
    const chosen = this.closeSelect.value;
    this.el('stCloseErr').textContent = '';
    try {
      await callBackend('set_close_action', { action: chosen });
    } catch (message) {
      this.el('stCloseErr').textContent = t('common.saveFailed', { message: String(message) });
      this.closeSelect.value = chosen === 'tray' ? 'quit' : 'tray';
      return;
    }
    showToast(chosen === 'tray' ? t('settings.closeToTray') : t('settings.closeQuits'));
  }

  /**
   * Says so when start-up could not register the configured combination and fell back, and how
   * to summon the window when no global shortcut is held at all (a desktop without a shortcut
   * service, as Wayland sessions without the portal are: a second launch toggles the window).
   */
  private async showFallbackNote(configured: string): Promise<void> {
    let held: string[] | null;
    try {
      held = await registeredShortcuts();
    } catch {
      return;
    }
    const note = this.el('stScNote');
    let line = '';
    if (held !== null && held.length === 0) {
      line = t('settings.noShortcutHint');
    } else if (held !== null && !held.includes(configured) && held.includes(FALLBACK_SHORTCUT)) {
      line = t('settings.fallbackNote', {
        configured: formatShortcut(configured),
        fallback: formatShortcut(FALLBACK_SHORTCUT),
      });
    }
    note.textContent = line;
    note.hidden = line === '';
  }

  private holdKeys(on: boolean): void {
    this.keyHold = this.keyHold
      .then(() => holdKeyboard(on))
      .catch((message: unknown) => console.warn('键盘独占失败：', message));
  }

  private startCapture(): void {
    this.candidate = '';
    this.el('stScErr').textContent = '';
    this.el('stCapBox').textContent = t('settings.capturePrompt');
    this.saveButton.disabled = true;
    this.restoreFocus ??= rememberFocus();
    this.el('stScRow').hidden = true;
    this.el('stScCap').hidden = false;
    this.capturing = true;
    this.recorder.reset();
    this.el('stCapBox').focus();
  }

  private endCapture(): void {
    this.capturing = false;
    this.holdKeys(false);
    this.el('stScCap').hidden = true;
    this.el('stScRow').hidden = false;
    this.restoreFocus?.(() => this.el('stScEdit'));
    this.restoreFocus = null;
  }

  private onCaptureKey(event: KeyboardEvent): void {
    event.preventDefault(); // Tab and the like stay in the box
    if (event.key === 'Escape') {
      this.endCapture();
      return;
    }
    if (event.key === 'Enter') {
      if (this.candidate) void this.saveShortcut();
      return;
    }
    const notation = this.recorder.keyDown(event);
    if (notation === null) return;
    this.el('stCapBox').textContent = formatShortcut(notation);
    const refusal = shortcutRefusal(notation);
    this.candidate = refusal ? '' : notation;
    this.saveButton.disabled = refusal !== null;
    this.el('stScErr').textContent = refusal ?? '';
  }

  private async saveShortcut(): Promise<void> {
    const candidate = this.candidate;
    if (!candidate) return;
    if (!isDesktop) {
      showToast(t('settings.notInPreview'));
      return;
    }
    try {
      await callBackend('set_shortcut', { shortcut: candidate });
    } catch (message) {
      this.el('stScErr').textContent = t('settings.registerRetry', { message: String(message) });
      this.saveButton.disabled = true;
      this.candidate = '';
      this.el('stCapBox').textContent = t('settings.registerFailed');
      this.el('stCapBox').focus();
      return;
    }
    showToast(t('settings.shortcutUpdated', { shortcut: formatShortcut(candidate) }));
    this.el('stSc').textContent = formatShortcut(candidate);
    this.el('stScNote').hidden = true; // the configured combination is the one in effect now
    this.endCapture();
  }

  private async openDir(): Promise<void> {
    if (!isDesktop || !this.dbPath) {
      showToast(t('settings.notInPreview'));
      return;
    }
    try {
      await revealInFolder(this.dbPath);
    } catch {
      showToast(t('settings.openFolderFailed'));
    }
  }

  private async migrate(): Promise<void> {
    if (!isDesktop) {
      showToast(t('settings.notInPreview'));
      return;
    }
    let moved: unknown;
    try {
      const folder = await pickDirectory(folderOf(this.dbPath));
      if (folder === null) return;
      moved = await callBackend('migrate_db', { newDir: folder });
    } catch (message) {
      showToast(t('settings.moveFailed', { message: String(message) }));
      return;
    }
    showToast(t('settings.moved'));
    if (typeof moved === 'string' && moved !== '') {
      this.dbPath = moved;
      this.el('stDb').textContent = moved;
    }
    await loadSnippets();
    void this.readSettings();
  }
}

export const tool: ToolDescriptor = {
  id: 'settings',
  get name() {
    return t('tool.settings.name');
  },
  color: '#5c6579',
  icon: icons.gear,
  get desc() {
    return t('tool.settings.desc');
  },
  get kw() {
    return keywords('tool.settings.kw');
  },
  hidden: true,
  mount(root) {
    void new SettingsView(root).readSettings();
  },
};
