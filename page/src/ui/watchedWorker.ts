/**
 * The text tools' worker as the page holds it, watched for an end without a word. A worker whose
 * context closes itself, or that the engine ends for memory, fires no error event: the job or tree
 * waiting on it would wait for ever. So the worker holds a Web Lock named as itself for its whole
 * life and says so once it has it; the page then asks for the same lock, and is given it only when
 * the worker is gone. An engine without Web Locks does without the watch.
 */

/** The worker's word that it holds its lock; it comes before any answer. */
export interface HoldingMessage {
  type: 'holding';
}

export function isHolding(message: unknown): message is HoldingMessage {
  return typeof message === 'object' && message !== null && (message as { type?: unknown }).type === 'holding';
}

/** The page's lock manager, when the engine has one here. */
function lockManager(): LockManager | null {
  return typeof navigator !== 'undefined' && 'locks' in navigator && navigator.locks ? navigator.locks : null;
}

/** A name no other worker of any window of the app has: the lock names are shared by the origin. */
function uniqueName(role: string): string {
  const random =
    typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function'
      ? crypto.randomUUID()
      : `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;
  return `kitbench-${role}-${random}`;
}

export class WatchedWorker {
  readonly worker: Worker;
  /** Told once when the worker is found gone without the page ending it. */
  onGone: () => void = () => undefined;
  private readonly name: string;
  private watching: AbortController | null = null;
  private over = false;

  /** role: what the worker is for ("job", "tree"), the start of its name. Throws where workers cannot start. */
  constructor(role: string) {
    this.name = uniqueName(role);
    this.worker = new Worker(new URL('../workers/textWorker.ts', import.meta.url), { name: this.name });
  }

  /**
   * Whether a message from the worker is its word that it holds its lock, which the caller then
   * leaves aside; the watch starts with it.
   */
  takes(message: unknown): boolean {
    if (!isHolding(message)) return false;
    const locks = lockManager();
    if (locks === null || this.over || this.watching !== null) return true;
    const watching = new AbortController();
    this.watching = watching;
    locks
      .request(this.name, { signal: watching.signal }, () => {
        if (this.over) return;
        this.over = true;
        this.onGone();
      })
      .catch(() => undefined); // asking is given up when the page ends the worker itself
    return true;
  }

  /** Ends the worker; its end is not told as a loss. */
  terminate(): void {
    this.over = true;
    this.watching?.abort();
    this.worker.terminate();
  }
}
