import { requireElement } from './query';

export const TOAST_MS = 1600;

let hideTimer: ReturnType<typeof setTimeout> | undefined;

/** Shows a short message; a newer one replaces it at once and restarts the time. */
export function showToast(text: string): void {
  const toast = requireElement('toast');
  toast.textContent = text; // plain text, never markup
  toast.classList.add('show');
  clearTimeout(hideTimer);
  hideTimer = setTimeout(() => toast.classList.remove('show'), TOAST_MS);
}
