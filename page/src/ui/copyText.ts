import { showToast } from './toast';
import { t } from '../i18n';


/** The selection copy used when the asynchronous clipboard write is missing or refused. */
function copyBySelection(text: string): void {
  const area = document.createElement('textarea');
  area.value = text;
  area.setAttribute('readonly', '');
  area.style.cssText = 'position:fixed;top:0;left:0;opacity:0;pointer-events:none;';
  document.body.appendChild(area);
  try {
    area.select();
    // A refused copy returns false instead of throwing; it is a failure all the same.
    if (!document.execCommand('copy')) throw new Error('copy command refused');
    showToast(t('copy.copied'));
  } catch {
    showToast(t('copy.failed'));
  } finally {
    area.remove();
  }
}

/** Puts text on the system clipboard and says so in a toast. */
export function copyText(text: string): void {
  const clipboard = navigator.clipboard as Clipboard | undefined;
  if (clipboard && typeof clipboard.writeText === 'function') {
    let pending: Promise<void>;
    try {
      pending = clipboard.writeText(text);
    } catch {
      pending = Promise.reject(new Error('clipboard write refused'));
    }
    pending.then(
      () => showToast(t('copy.copied')),
      () => copyBySelection(text),
    );
    return;
  }
  copyBySelection(text);
}
