import { detectPaste, type Detection } from '../lib/detectPaste';
import { escapeHtml } from '../lib/escapeHtml';
import { requireElement } from '../ui/query';
import { onGoHome, openTool } from './navigation';
import { t } from '../i18n';

interface Pending {
  det: Detection;
  text: string;
}

let pending: Pending | null = null;

/** A longer paste is only recognised, never put in the search box. */
const SEARCH_PASTE_LIMIT = 4096;

function hint(): HTMLElement {
  return requireElement('smartDetect');
}

export function hasPendingDetection(): boolean {
  return pending !== null;
}

/** Forgets the detection; the hidden hint no longer reacts to clicks. */
export function clearDetection(): void {
  pending = null;
  const bar = hint();
  bar.hidden = true;
  bar.innerHTML = '';
}

/** Opens the detected tool with the pasted text as it was carried, then clears. */
export function usePendingDetection(): void {
  if (!pending) return;
  const { det, text } = pending;
  clearDetection();
  openTool(det.tool, text);
}

/** A paste into the search box: a recognised text replaces any pending detection. */
function handlePaste(event: ClipboardEvent): void {
  const text = event.clipboardData?.getData('text/plain') ?? '';
  // A search needs a few words: megabytes in the box would stall the page on every keystroke.
  if (text.length > SEARCH_PASTE_LIMIT) event.preventDefault();
  const det = detectPaste(text);
  if (!det) return; // an unrecognised paste leaves an earlier hint as it is
  pending = { det, text };
  const bar = hint();
  bar.innerHTML =
    `<span class="tag">${escapeHtml(t('frame.pasteTag'))}</span>` +
    `<span>${t('frame.pasteHint', { label: escapeHtml(det.label) })}</span>`;
  bar.hidden = false;
}

export function installSmartPaste(search: HTMLInputElement): void {
  clearDetection();
  search.addEventListener('paste', handlePaste);
  hint().addEventListener('click', usePendingDetection);
  onGoHome(clearDetection);
}
