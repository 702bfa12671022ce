/**
 * Keyboard use of the page's clickable rows, heads and cards: elements marked role="button" (and
 * tabindex="0", so that Tab reaches them) answer Enter and Space with a click, as a real button
 * does. One listener for the whole page, so views only mark their elements.
 */
export function installKeyActivation(): void {
  document.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' && event.key !== ' ') return;
    if (event.isComposing || event.altKey || event.ctrlKey || event.metaKey || event.repeat) return;
    const target = event.target;
    if (!(target instanceof HTMLElement) || target.getAttribute('role') !== 'button') return;
    event.preventDefault(); // Space would scroll the view
    target.click();
  });
}

/** Whether an element can take the focus back: still in the page and drawn. */
export function canTakeFocus(el: Element | null): el is HTMLElement {
  return el instanceof HTMLElement && el.isConnected && el !== document.body && el.getClientRects().length > 0;
}

/**
 * Notes where the focus is, for a panel that takes it (an editor, a capture box): the returned
 * function puts it back there, or on `fallback` when that element is gone or hidden by then.
 */
export function rememberFocus(): (fallback?: () => HTMLElement | null | undefined) => void {
  const before = document.activeElement;
  return (fallback) => {
    const target = canTakeFocus(before) ? before : fallback?.();
    target?.focus();
  };
}
