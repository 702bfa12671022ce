/**
 * A text tool's input that takes text of any size without freezing the window. Small text is typed
 * and pasted in a text area as usual. A large text (pasted, dropped, or read from a file) never
 * enters the text area, whose layout of megabytes would stall the page: it is held as data, and the
 * view shows its size and a read-only preview of its start. Clearing drops the data at once.
 * Binary content (a NUL character) is refused with a line that says why.
 */
import { escapeHtml } from '../lib/escapeHtml';
import { grouped } from '../lib/format';
import { MAX_TEXT_LENGTH } from '../lib/jsonFormat';
import { forgetHandOver, handOver } from './handOver';
import { queryOne } from './query';
import { t } from '../i18n';

/** Text longer than this is held as data with a preview rather than put in the text area. */
export const LARGE_TEXT = 256 * 1024;
const PREVIEW_CHARS = 4000;


/**
 * The markup of an input panel: a head with the title, extra buttons and "打开文件", then the text
 * area, the large-text preview and the refusal line.
 */
export function textInputMarkup(id: string, title: string, placeholder: string, headButtons = ''): string {
  return (
    `<div class="panel text-input" id="${id}Panel"><div class="panel-head">${escapeHtml(title)}<span class="sp"></span>` +
    headButtons +
    `<button type="button" class="btn sm ghost" id="${id}Open">${t('input.openFile')}</button>` +
    `<input type="file" id="${id}File" hidden></div>` +
    `<textarea class="io" id="${id}" spellcheck="false" placeholder="${escapeHtml(placeholder)}"></textarea>` +
    `<div class="big-text" id="${id}Big" hidden><div class="big-head" id="${id}BigHead"><span class="big-size"></span>` +
    `<span class="big-note">${t('input.bigNote')}</span></div>` +
    // Read as the input it stands for: a read-only text, described by its size and the note.
    `<pre class="big-preview" tabindex="0" role="textbox" aria-readonly="true" aria-multiline="true" ` +
    `aria-label="${escapeHtml(title)}" aria-describedby="${id}BigHead"></pre></div>` +
    `<div class="input-note" id="${id}Note" hidden></div></div>`
  );
}

export class TextInput {
  readonly area: HTMLTextAreaElement;
  private readonly big: HTMLElement;
  private readonly note: HTMLElement;
  private held: string | null = null;

  /** root holds the markup of textInputMarkup(id, …); onChange is told after every change. */
  constructor(
    root: HTMLElement,
    id: string,
    private readonly onChange: () => void = () => undefined,
  ) {
    const el = <E extends HTMLElement>(suffix: string) => queryOne<E>(`#${id}${suffix}`, root) as E;
    this.area = el<HTMLTextAreaElement>('');
    this.big = el('Big');
    this.note = el('Note');
    const file = el<HTMLInputElement>('File');
    el('Open').addEventListener('click', () => file.click());
    file.addEventListener('change', () => {
      const chosen = file.files?.[0];
      file.value = ''; // the same file chosen again is read again
      if (chosen) void this.loadFile(chosen);
    });
    const panel = el('Panel');
    panel.addEventListener('paste', (event) => this.paste(event));
    panel.addEventListener('dragover', (event) => {
      if (event.dataTransfer) {
        event.preventDefault();
        event.dataTransfer.dropEffect = 'copy';
      }
    });
    panel.addEventListener('drop', (event) => this.drop(event));
    this.area.addEventListener('input', () => this.hideNote());
  }

  /** The whole text, held or typed. */
  get value(): string {
    return this.held ?? this.area.value;
  }

  /** Whether a large text is held (and only previewed). */
  get isLarge(): boolean {
    return this.held !== null;
  }

  /** Replaces the text; a large one is held and previewed. */
  set(text: string): void {
    this.hideNote();
    if (text.length > LARGE_TEXT) {
      if (this.held !== null && this.held !== text) forgetHandOver(this.held);
      this.held = text;
      this.area.value = '';
      this.area.hidden = true;
      (this.big.querySelector('.big-size') as HTMLElement).textContent = t('input.bigSize', { count: grouped(text.length) });
      const head = text.slice(0, PREVIEW_CHARS);
      (this.big.querySelector('.big-preview') as HTMLElement).textContent = text.length > PREVIEW_CHARS ? `${head}\n…` : head;
      this.big.hidden = false;
      // Made ready to cross to a worker now, a part per task while the preview is read, so that
      // the first run on it does not wait for that.
      void handOver(text);
    } else {
      this.dropHeld();
      this.area.value = text;
    }
    this.onChange();
  }

  clear(): void {
    this.hideNote();
    this.dropHeld();
    this.area.value = '';
    this.onChange();
  }

  /** Takes text that arrived from outside: refused when binary, else set. Returns whether taken. */
  take(text: string): boolean {
    if (text.includes('\0')) {
      this.showNote(t('input.binaryRefused'));
      return false;
    }
    this.set(text);
    return true;
  }

  /** Reads a file as UTF-8 text into the input. */
  async loadFile(file: Blob): Promise<boolean> {
    if (file.size > MAX_TEXT_LENGTH) {
      this.showNote(t('input.fileTooLarge'));
      return false;
    }
    let text: string;
    try {
      text = await file.text();
    } catch {
      this.showNote(t('input.fileTooLarge'));
      return false;
    }
    return this.take(text);
  }

  private paste(event: ClipboardEvent): void {
    const text = event.clipboardData?.getData('text/plain') ?? '';
    const typedPaste = this.held === null && text.length <= LARGE_TEXT && !text.includes('\0');
    if (typedPaste) return; // the text area takes it as usual
    event.preventDefault();
    if (this.held === null && !text.includes('\0')) {
      // A large paste into typed text lands where the caret is, as a small one would.
      const { selectionStart, selectionEnd, value } = this.area;
      this.take(value.slice(0, selectionStart) + text + value.slice(selectionEnd));
      return;
    }
    this.take(text);
  }

  private drop(event: DragEvent): void {
    const data = event.dataTransfer;
    if (!data) return;
    event.preventDefault();
    const file = data.files[0];
    if (file) void this.loadFile(file);
    else this.take(data.getData('text/plain'));
  }

  private dropHeld(): void {
    if (this.held === null) return;
    forgetHandOver(this.held);
    this.held = null;
    (this.big.querySelector('.big-preview') as HTMLElement).textContent = '';
    this.big.hidden = true;
    this.area.hidden = false;
  }

  private showNote(text: string): void {
    this.note.textContent = text;
    this.note.hidden = false;
  }

  private hideNote(): void {
    this.note.hidden = true;
    this.note.textContent = '';
  }
}
