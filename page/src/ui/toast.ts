import { requireElement } from './query';

export const TOAST_MS = 1600;
/** How long a toast offers to undo what was just done. */
export const UNDO_MS = 8000;

let hideTimer: ReturnType<typeof setTimeout> | undefined;

function show(text: string, ms: number): HTMLElement {
  const toast = requireElement('toast');
  toast.textContent = text; // plain text, never markup
  toast.classList.remove('actionable');
  toast.classList.add('show');
  clearTimeout(hideTimer);
  hideTimer = setTimeout(() => toast.classList.remove('show', 'actionable'), ms);
  return toast;
}

/** Shows a short message; a newer one replaces it at once and restarts the time. */
export function showToast(text: string): void {
  show(text, TOAST_MS);
}

/**
 * Shows a message with one button (such as "撤销") for UNDO_MS. The button runs `action` once,
 * and the toast goes; a newer toast replaces the offer.
 */
export function showToastWithAction(text: string, label: string, action: () => void): void {
  const toast = show(text, UNDO_MS);
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'toast-action';
  button.textContent = label;
  button.addEventListener(
    'click',
    () => {
      clearTimeout(hideTimer);
      toast.classList.remove('show', 'actionable');
      button.remove();
      action();
    },
    { once: true },
  );
  toast.append(' ', button);
  toast.classList.add('actionable');
}
