import { afterEach, describe, expect, it, vi } from 'vitest';
import { WatchedWorker } from './watchedWorker';

/** A worker that does nothing but remember whether it was ended. */
class FakeWorker {
  terminated = false;
  constructor(
    readonly url: URL,
    readonly options: { name: string },
  ) {}
  terminate(): void {
    this.terminated = true;
  }
}

/** A lock manager whose requests wait until the test grants them, as while the worker holds the lock. */
function fakeLocks() {
  const requests: { name: string; signal: AbortSignal; grant: () => void }[] = [];
  const locks = {
    request(name: string, options: { signal: AbortSignal }, callback: () => void): Promise<void> {
      return new Promise((resolve, reject) => {
        options.signal.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')));
        requests.push({ name, signal: options.signal, grant: () => resolve(callback()) });
      });
    },
  };
  return { locks, requests };
}

afterEach(() => vi.unstubAllGlobals());

describe('WatchedWorker', () => {
  it('asks for the lock of its own name once the worker holds it, and tells a loss once', () => {
    const { locks, requests } = fakeLocks();
    vi.stubGlobal('Worker', FakeWorker);
    vi.stubGlobal('navigator', { locks });
    const watched = new WatchedWorker('job');
    const gone = vi.fn();
    watched.onGone = gone;
    const name = (watched.worker as unknown as FakeWorker).options.name;
    expect(name).toMatch(/^kitbench-job-./);
    expect(new WatchedWorker('job').worker).not.toBe(watched.worker);
    expect((new WatchedWorker('job').worker as unknown as FakeWorker).options.name).not.toBe(name);

    expect(watched.takes({ type: 'progress' })).toBe(false);
    expect(requests).toHaveLength(0);
    expect(watched.takes({ type: 'holding' })).toBe(true);
    expect(watched.takes({ type: 'holding' })).toBe(true); // said twice, asked once
    expect(requests.map((r) => r.name)).toEqual([name]);
    requests[0].grant();
    requests[0].grant();
    expect(gone).toHaveBeenCalledTimes(1);
  });

  it('ending the worker from the page gives up asking and tells no loss', async () => {
    const { locks, requests } = fakeLocks();
    vi.stubGlobal('Worker', FakeWorker);
    vi.stubGlobal('navigator', { locks });
    const watched = new WatchedWorker('tree');
    const gone = vi.fn();
    watched.onGone = gone;
    watched.takes({ type: 'holding' });
    watched.terminate();
    expect((watched.worker as unknown as FakeWorker).terminated).toBe(true);
    expect(requests[0].signal.aborted).toBe(true);
    requests[0].grant(); // the lock is free once the ended worker lets go of it
    await Promise.resolve();
    expect(gone).not.toHaveBeenCalled();
  });

  it('without Web Locks, the word is still taken and nothing is watched', () => {
    vi.stubGlobal('Worker', FakeWorker);
    vi.stubGlobal('navigator', {});
    const watched = new WatchedWorker('job');
    expect(watched.takes({ type: 'holding' })).toBe(true);
    watched.terminate();
    expect((watched.worker as unknown as FakeWorker).terminated).toBe(true);
  });
});
