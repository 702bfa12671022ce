/**
 * Ctrl+Enter (Cmd+Enter on a Mac keyboard) in any of `fields` runs `action`, the tool's main
 * action, so that a text can be pasted and processed without leaving the keyboard. A plain Enter
 * still breaks the line, and a key that finishes an input-method composition does nothing here.
 */
export function runOnCtrlEnter(fields: readonly HTMLElement[], action: () => void): void {
  for (const field of fields) {
    field.addEventListener('keydown', (event) => {
      if (event.key !== 'Enter' || !(event.ctrlKey || event.metaKey) || event.isComposing) return;
      event.preventDefault();
      if (event.repeat) return; // a held key runs it once: a save must not store the snippet twice
      action();
    });
  }
}
