import { canTakeFocus } from './keyActivation';

const FOCUSABLE =
  'button:not(:disabled), input:not(:disabled), select:not(:disabled), textarea:not(:disabled), [tabindex="0"]';

/** The dialog's controls that can take the focus now, in document order. */
function controlsOf(dialog: HTMLElement): HTMLElement[] {
  return Array.from(dialog.querySelectorAll<HTMLElement>(FOCUSABLE)).filter((el) => el.getClientRects().length > 0);
}

/**
 * Keeps the keyboard inside a modal dialog while it is open: Tab and Shift+Tab go round its own
 * controls, focus that lands outside it (a click on the shade, say) is brought back, and Escape
 * calls `onEscape` without reaching the page, where it would close the view. The returned
 * function ends all that and puts the focus back on the control that had it when the dialog
 * opened. A dialog taken out of the page or hidden with its view (the user went elsewhere) stops
 * holding the keyboard by itself.
 */
export function trapFocus(dialog: HTMLElement, onEscape: () => void): () => void {
  const opener = document.activeElement;
  const gone = (): boolean => !dialog.isConnected || dialog.getClientRects().length === 0;
  const onKey = (event: KeyboardEvent): void => {
    if (gone()) {
      release();
      return;
    }
    if (event.key === 'Escape') {
      event.stopPropagation();
      event.preventDefault();
      onEscape();
      return;
    }
    if (event.key !== 'Tab' || event.altKey || event.ctrlKey || event.metaKey) return;
    const controls = controlsOf(dialog);
    if (controls.length === 0) return;
    const at = controls.indexOf(document.activeElement as HTMLElement);
    const step = event.shiftKey ? -1 : 1;
    const next = at < 0 ? controls[0] : controls[(at + step + controls.length) % controls.length];
    event.preventDefault();
    next?.focus();
  };
  const onFocus = (event: FocusEvent): void => {
    if (gone()) {
      release();
      return;
    }
    if (!dialog.contains(event.target as Node)) controlsOf(dialog)[0]?.focus();
  };
  const release = (): void => {
    document.removeEventListener('keydown', onKey, true);
    document.removeEventListener('focusin', onFocus, true);
  };
  document.addEventListener('keydown', onKey, true);
  document.addEventListener('focusin', onFocus, true);
  return () => {
    release();
    focusOpener(opener);
  };
}

/**
 * Puts the focus back on the control that opened a dialog. A row's buttons show only while the
 * row holds the focus, so the row takes it first; when the control is gone, nothing moves.
 */
function focusOpener(opener: Element | null): void {
  if (!(opener instanceof HTMLElement) || !opener.isConnected) return;
  if (opener.getClientRects().length === 0) opener.parentElement?.closest<HTMLElement>('[tabindex="0"]')?.focus();
  if (canTakeFocus(opener)) opener.focus();
}
