/**
 * Large texts cross to a worker as Blobs. Posting a string copies it on the page's main thread,
 * a few hundred milliseconds for a hundred megabytes, on every run; a Blob is made once per text
 * and posted as a handle, and the worker reads it back. The engine writes a Blob's text as UTF-8
 * at once, so it is made a few megabytes per task (never cutting a surrogate pair) and the window
 * keeps answering meanwhile. A worker kept for the next run keeps the texts it read, by the number
 * each Blob goes with, and reads the same text only once. A text with a lone surrogate would not
 * survive UTF-8 and goes as itself.
 */
import { WORKER_THRESHOLD } from '../lib/textJobs';

const KEPT = 2; // the diff's two sides
const PART = 1_000_000;

/** A large text as it crosses: its Blob, and a number that is the same on every run. */
export interface HandedOver {
  handOver: number;
  blob: Blob;
}

const kept: { text: string; handed: Promise<HandedOver | string> }[] = [];
let counter = 0;

function wellFormed(text: string): boolean {
  const check = (text as { isWellFormed?: () => boolean }).isWellFormed;
  return typeof check === 'function' && check.call(text);
}

// A chain of timers is held back a few milliseconds a link by the engine (a hundred links for a
// hundred megabytes); a message to itself is taken as the next task without that wait, and the
// window still draws between two tasks.
const turns = typeof MessageChannel === 'function' ? new MessageChannel() : null;
const waiting: (() => void)[] = [];
if (turns) turns.port1.onmessage = () => waiting.shift()?.();

const nextTask = (): Promise<void> =>
  new Promise((done) => {
    if (turns === null) {
      setTimeout(done, 0);
      return;
    }
    waiting.push(done);
    turns.port2.postMessage(null);
  });

/** The text as a Blob made a part per task, or null when a part is not well-formed UTF-16. */
async function blobOf(text: string): Promise<Blob | null> {
  const parts: Blob[] = [];
  for (let from = 0; from < text.length; ) {
    let to = Math.min(text.length, from + PART);
    const last = text.charCodeAt(to - 1);
    if (to < text.length && last >= 0xd800 && last <= 0xdbff) to += 1; // a pair stays whole
    const part = text.slice(from, to);
    if (!wellFormed(part)) return null;
    parts.push(new Blob([part]));
    from = to;
    if (from < text.length) await nextTask();
  }
  return new Blob(parts, { type: 'text/plain;charset=utf-8' });
}

/** What to post for a text: a Blob for a large text, made once and kept for the next run. */
export function handOver(text: string): Promise<string | HandedOver> {
  if (text.length <= WORKER_THRESHOLD) return Promise.resolve(text);
  const known = kept.find((k) => k.text === text);
  if (known) return known.handed;
  counter += 1;
  const number = counter;
  const handed = blobOf(text).then((blob) => (blob === null ? text : { handOver: number, blob }));
  kept.unshift({ text, handed });
  kept.length = Math.min(kept.length, KEPT);
  return handed;
}

/** Lets go of the Blob of a text that is no longer held. */
export function forgetHandOver(text: string): void {
  const at = kept.findIndex((k) => k.text === text);
  if (at >= 0) kept.splice(at, 1);
}

/** A message with each of its large text fields as handOver gives it. */
export async function withHandOvers<T extends object>(message: T): Promise<T> {
  const copy = { ...message } as Record<string, unknown>;
  for (const [name, value] of Object.entries(copy)) {
    if (typeof value === 'string') copy[name] = await handOver(value);
  }
  return copy as T;
}

const read = new Map<number, string>();

/** The worker's side: the message with every text that crossed as a Blob read back. */
export async function readHandOvers<T extends object>(message: T): Promise<T> {
  const copy = { ...message } as Record<string, unknown>;
  for (const [name, value] of Object.entries(copy)) {
    if (value === null || typeof value !== 'object' || !('handOver' in value)) continue;
    const { handOver: number, blob } = value as HandedOver;
    let text = read.get(number);
    if (text === undefined) {
      text = await blob.text();
      read.set(number, text);
      for (const old of read.keys()) if (read.size > KEPT) read.delete(old);
    }
    copy[name] = text;
  }
  return copy as T;
}
