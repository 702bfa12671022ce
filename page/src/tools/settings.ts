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

const CAPTURE_PROMPT = '按下新的快捷键组合…（Enter 确认，Esc 取消）';
const NOT_IN_PREVIEW = '浏览器预览无此功能';
/** What start-up registers when the configured combination cannot be registered. */
const FALLBACK_SHORTCUT = 'alt+shift+space';
/** Shown when the desktop holds no global shortcut for the app. */
const NO_SHORTCUT_HINT =
  '当前桌面未提供全局快捷键：可在系统设置中添加自定义快捷键，命令填 kitbench，按下即可显示 / 隐藏窗口。';

/** Shown beside the close choice when no tray shows the icon, so nothing could bring the window back. */
const NO_TRAY_NOTE = '未检测到系统托盘：关闭窗口时将直接退出程序，此项暂不生效。';

const VIEW_MARKUP =
  '<div class="panel"><div class="panel-head">全局呼出快捷键</div><div class="set-body">' +
  '<div class="set-row"><span class="set-label">当前组合</span><span class="set-value set-kbd" id="stSc">—</span></div>' +
  '<div class="set-note" id="stScNote" hidden></div>' +
  '<div class="set-actions" id="stScRow"><button type="button" class="btn" id="stScEdit" data-start-focus>修改快捷键</button></div>' +
  '<div class="set-capture" id="stScCap" hidden>' +
  `<div class="cap-box" id="stCapBox" tabindex="0" role="textbox" aria-readonly="true" aria-label="新的快捷键">${CAPTURE_PROMPT}</div>` +
  '<button type="button" class="btn primary" id="stScSave" disabled>保存</button>' +
  '<button type="button" class="btn" id="stScCancel">取消</button></div>' +
  '<div class="set-err" id="stScErr" role="alert"></div>' +
  '<div class="set-hint">保存后立即生效，无需重启。支持纯修饰键组合（如 Alt+Shift）与常规组合（如 Ctrl+Alt+K）。组合被其他程序占用时会提示失败，可重新录入。</div>' +
  '</div></div>' +
  '<div class="panel"><div class="panel-head">数据存储</div><div class="set-body">' +
  '<div class="set-row"><span class="set-label">数据库</span><span class="set-value mono" id="stDb">—</span></div>' +
  '<div class="set-row"><span class="set-label">占用空间</span><span class="set-value" id="stDbSize">—</span></div>' +
  '<div class="set-actions"><button type="button" class="btn" id="stOpenDir">打开所在目录</button>' +
  '<button type="button" class="btn" id="stMigrate">更改存储位置…</button></div>' +
  '<div class="set-row set-row-gap"><span class="set-label">配置文件</span><span class="set-value mono" id="stCfg">—</span></div>' +
  '<div class="set-hint">选择新目录后：数据库复制过去并<b>立即切换</b>（无需重启），原库文件保留，确认无误后可手动删除。所有配置（快捷键 / 存储位置）均在本页直接修改，持久化到 settings.json。</div>' +
  '</div></div>' +
  '<div class="panel"><div class="panel-head">启动与关闭</div><div class="set-body">' +
  '<label class="set-row set-check"><span class="set-label">开机自动启动</span>' +
  '<input type="checkbox" id="stLogin" disabled /><span class="set-value">登录系统后自动运行，窗口隐藏在托盘</span></label>' +
  '<div class="set-err" id="stLoginErr" role="alert"></div>' +
  '<label class="set-row"><span class="set-label">关闭窗口时</span>' +
  '<select id="stClose" class="set-select" disabled><option value="quit">退出程序</option>' +
  '<option value="tray">隐藏到托盘</option></select></label>' +
  '<div class="set-note" id="stCloseNote" hidden></div>' +
  '<div class="set-err" id="stCloseErr" role="alert"></div>' +
  '<div class="set-hint">隐藏到托盘后，托盘图标、全局快捷键与剪贴板历史照常工作；用托盘菜单的“退出”结束程序。</div>' +
  '</div></div>' +
  '<div class="panel"><div class="panel-head">外观</div><div class="set-body">' +
  '<label class="set-row"><span class="set-label">主题</span>' +
  '<select id="stTheme" class="set-select"><option value="system">跟随系统</option>' +
  '<option value="light">浅色</option><option value="dark">深色</option></select></label>' +
  '<div class="set-err" id="stThemeErr"></div>' +
  '<div class="set-hint">跟随系统时随桌面的浅色 / 深色外观切换；更改立即生效。</div>' +
  '</div></div>' +
  '<div class="panel"><div class="panel-head">剪贴板历史</div><div class="set-body">' +
  '<label class="set-row set-check"><input type="checkbox" id="stClipKeep"><span>保留剪贴板历史</span></label>' +
  '<div class="set-row"><label class="set-label" for="stClipLimit">最多保留</label>' +
  `<input type="number" class="set-number" id="stClipLimit" min="${CLIP_LIMIT_MIN}" max="${CLIP_LIMIT_MAX}" step="100" value="${CLIP_LIMIT_MIN}"><span class="set-unit">条（置顶的不计）</span></div>` +
  '<div class="set-row"><label class="set-label" for="stClipExpiry">过期天数</label>' +
  `<input type="number" class="set-number" id="stClipExpiry" min="0" max="${CLIP_EXPIRY_MAX}" step="1" value="0"><span class="set-unit">天（0 表示永不过期；置顶的不过期）</span></div>` +
  '<div class="set-actions"><button type="button" class="btn" id="stClipSave">保存</button></div>' +
  '<div class="set-capture" id="stClipAsk" hidden><span>已保存在本机的剪贴板历史要删除吗？</span>' +
  '<button type="button" class="btn primary" id="stClipDrop">删除已保存的记录</button>' +
  '<button type="button" class="btn" id="stClipKeepRows">保留在本机</button>' +
  '<button type="button" class="btn" id="stClipCancel">取消</button></div>' +
  '<div class="set-err" id="stClipErr" role="alert"></div>' +
  '<div class="set-hint">关闭时（默认）历史只存内存，重启清空。打开后每条记录都保存在本机的数据库中，重启后仍在；密码管理器标记的内容从不记录。</div>' +
  '</div></div>' +
  '<div class="panel"><div class="panel-head">磁盘扫描排除目录</div><div class="set-body">' +
  '<div class="st-excluded" id="stExcluded"><div class="set-note">—</div></div>' +
  '<div class="set-actions"><button type="button" class="btn" id="stExcludeAdd">添加目录…</button></div>' +
  '<div class="set-hint">磁盘空间分析不进入这些目录（及其下的一切），扫描摘要会说明跳过了几个。</div>' +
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
    root.innerHTML = VIEW_MARKUP;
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
              `<button type="button" class="btn" data-remove="${i}" aria-label="移除 ${escapeHtml(folder)}">移除</button></div>`,
          )
          .join('')
      : '<div class="set-note">未排除任何目录</div>';
    if (removing < 0) return;
    const buttons = list.querySelectorAll<HTMLElement>('[data-remove]');
    (buttons[Math.min(removing, buttons.length - 1)] ?? this.el('stExcludeAdd')).focus();
  }

  private async readExcluded(): Promise<void> {
    try {
      const folders = await callBackend('get_excluded_folders');
      this.excluded = Array.isArray(folders) ? folders.filter((f): f is string => typeof f === 'string') : [];
    } catch (message) {
      showToast(`读取排除目录失败：${String(message)}`);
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
      showToast(NOT_IN_PREVIEW);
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
      this.el('stClipErr').textContent = `保存失败：${String(message)}`;
      return;
    }
    this.el('stClipErr').textContent = '';
    const setting = clipSettingOf(saved) ?? wanted;
    this.showClip(setting);
    applyClipSetting(setting);
    showToast(dropStored ? '已关闭并删除已保存的剪贴板历史' : '剪贴板历史设置已保存');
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
      this.el('stThemeErr').textContent = `保存失败：${String(message)}`;
      chooseTheme(before);
      this.themeSelect.value = before;
    }
  }

  private async addExcluded(): Promise<void> {
    if (!isDesktop) {
      showToast(NOT_IN_PREVIEW);
      return;
    }
    let folder: string | null;
    try {
      folder = await pickDirectory(this.excluded[this.excluded.length - 1]);
    } catch (message) {
      showToast(`添加失败：${String(message)}`);
      return;
    }
    if (folder !== null) await this.saveExcluded([...this.excluded, folder]);
  }

  private async saveExcluded(folders: string[]): Promise<void> {
    try {
      const saved = await callBackend('set_excluded_folders', { folders });
      this.excluded = Array.isArray(saved) ? saved.filter((f): f is string => typeof f === 'string') : folders;
    } catch (message) {
      showToast(`保存排除目录失败：${String(message)}`);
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
      this.el('stSc').textContent = '浏览器预览不可用';
      this.el('stDb').textContent = '浏览器预览不可用';
      this.el('stExcluded').innerHTML = `<div class="set-note">${NOT_IN_PREVIEW}</div>`;
      return;
    }
    void this.readExcluded();
    let info: SettingsInfo | null;
    try {
      info = (await callBackend('get_settings')) as SettingsInfo | null;
    } catch (message) {
      showToast(`读取设置失败：${String(message)}`);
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
    note.textContent = tray === false ? NO_TRAY_NOTE : '';
    note.hidden = tray !== false;
  }

  private async saveStartAtLogin(): Promise<void> {
    const wanted = this.loginBox.checked;
    this.el('stLoginErr').textContent = '';
    try {
      await setStartAtLogin(wanted);
    } catch (message) {
      this.el('stLoginErr').textContent = `设置开机启动失败：${String(message)}`;
    }
    // Shows what the system holds now, whichever way the change went.
    const atLogin = await startsAtLogin().catch(() => null);
    if (atLogin !== null) this.loginBox.checked = atLogin;
  }

  private async saveCloseAction(): Promise<void> {
    const chosen = this.closeSelect.value;
    this.el('stCloseErr').textContent = '';
    try {
      await callBackend('set_close_action', { action: chosen });
    } catch (message) {
      this.el('stCloseErr').textContent = `保存失败：${String(message)}`;
      this.closeSelect.value = chosen === 'tray' ? 'quit' : 'tray';
      return;
    }
    showToast(chosen === 'tray' ? '关闭窗口时将隐藏到托盘' : '关闭窗口时将退出程序');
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
      line = NO_SHORTCUT_HINT;
    } else if (held !== null && !held.includes(configured) && held.includes(FALLBACK_SHORTCUT)) {
      line = `${formatShortcut(configured)} 未能注册，当前生效的是备用组合 ${formatShortcut(FALLBACK_SHORTCUT)}`;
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
    this.el('stCapBox').textContent = CAPTURE_PROMPT;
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
      showToast(NOT_IN_PREVIEW);
      return;
    }
    try {
      await callBackend('set_shortcut', { shortcut: candidate });
    } catch (message) {
      this.el('stScErr').textContent = `${String(message)} —— 请重新录入`;
      this.saveButton.disabled = true;
      this.candidate = '';
      this.el('stCapBox').textContent = '注册失败，重新按下组合…';
      this.el('stCapBox').focus();
      return;
    }
    showToast(`快捷键已更新：${formatShortcut(candidate)}`);
    this.el('stSc').textContent = formatShortcut(candidate);
    this.el('stScNote').hidden = true; // the configured combination is the one in effect now
    this.endCapture();
  }

  private async openDir(): Promise<void> {
    if (!isDesktop || !this.dbPath) {
      showToast(NOT_IN_PREVIEW);
      return;
    }
    try {
      await revealInFolder(this.dbPath);
    } catch {
      showToast('打开目录失败');
    }
  }

  private async migrate(): Promise<void> {
    if (!isDesktop) {
      showToast(NOT_IN_PREVIEW);
      return;
    }
    let moved: unknown;
    try {
      const folder = await pickDirectory(folderOf(this.dbPath));
      if (folder === null) return;
      moved = await callBackend('migrate_db', { newDir: folder });
    } catch (message) {
      showToast(`切换失败：${String(message)}`);
      return;
    }
    showToast('存储位置已切换，立即生效');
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
  name: '应用设置',
  color: '#5c6579',
  icon: icons.gear,
  desc: '全局快捷键、数据存储位置、磁盘扫描排除目录',
  kw: ['设置', 'settings', '快捷键', 'hotkey', '存储', '配置'],
  hidden: true,
  mount(root) {
    void new SettingsView(root).readSettings();
  },
};
