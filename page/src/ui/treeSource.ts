/**
 * Where the JSON tree gets its nodes: from a model on the page for a small document, or from a Web
 * Worker that holds a large one. Both answer the same questions as promises; the page's own
 * answers settle before the next task, so a small document behaves as if it were synchronous.
 */
import { parseChecked } from '../lib/jsonFormat';
import { JsonTreeModel, type TreeNodeInfo, type TreePlace } from '../lib/jsonTreeModel';
import { WORKER_THRESHOLD } from '../lib/textJobs';
import { withHandOvers } from './handOver';
import { WatchedWorker } from './watchedWorker';
import { t } from '../i18n';

type Ask =
  | { op: 'open'; text: string }
  | { op: 'children'; node: number; from: number; to: number }
  | { op: 'value'; node: number }
  | { op: 'next'; query: string };

export type TreeRequest = Ask & { seq: number };
export type TreeReply = { seq: number; ok: true; result: unknown } | { seq: number; ok: false; msg: string };

export interface TreeSource {
  /** The root node, or null when the text is no valid JSON. */
  readonly root: Promise<TreeNodeInfo | null>;
  children(node: number, from: number, to: number): Promise<TreeNodeInfo[]>;
  value(node: number): Promise<string>;
  /** The next search match, or null at the end (the call after that starts again). */
  next(query: string): Promise<TreePlace | null>;
  /**
   * Settles with the error when the source stops answering on its own (its worker ended), even
   * while nothing is asked; never for the page's own source or after close().
   */
  readonly failed: Promise<Error>;
  /** Lets go of the document. */
  close(): void;
}

class PageTreeSource implements TreeSource {
  readonly root: Promise<TreeNodeInfo | null>;
  readonly failed: Promise<Error> = new Promise(() => undefined);
  private readonly model: JsonTreeModel | null;

  constructor(text: string) {
    const parsed = parseChecked(text);
    this.model = parsed.ok ? new JsonTreeModel(parsed.value) : null;
    this.root = Promise.resolve(this.model ? this.model.root() : null);
  }

  children(node: number, from: number, to: number): Promise<TreeNodeInfo[]> {
    return Promise.resolve(this.model ? this.model.children(node, from, to) : []);
  }

  value(node: number): Promise<string> {
    return Promise.resolve(this.model ? this.model.value(node) : '');
  }

  next(query: string): Promise<TreePlace | null> {
    return Promise.resolve(this.model ? this.model.next(query) : null);
  }

  close(): void {}
}

class WorkerTreeSource implements TreeSource {
  readonly root: Promise<TreeNodeInfo | null>;
  readonly failed: Promise<Error>;
  private tellFailed: (error: Error) => void = () => undefined;
  private readonly pending = new Map<number, { resolve: (v: unknown) => void; reject: (e: Error) => void }>();
  private seq = 0;
  private failure: Error | null = null;
  private posting: Promise<void> = Promise.resolve();

  constructor(private readonly watched: WatchedWorker, text: string) {
    this.failed = new Promise((resolve) => (this.tellFailed = resolve));
    const worker = watched.worker;
    // A worker gone without a word (closed, or ended by the engine) fails as a crash does.
    watched.onGone = () => this.fail(new Error(t('jsonTree.workerFailed')));
    worker.onmessage = (event: MessageEvent<TreeReply>) => {
      if (watched.takes(event.data)) return;
      const reply = event.data;
      const waiting = this.pending.get(reply.seq);
      if (!waiting) return;
      this.pending.delete(reply.seq);
      if (reply.ok) waiting.resolve(reply.result);
      else waiting.reject(new Error(reply.msg));
    };
    worker.onerror = (event) => {
      event.preventDefault();
      this.fail(new Error(t('jsonTree.workerFailed')));
    };
    worker.onmessageerror = () => this.fail(new Error(t('jsonTree.workerFailed')));
    this.root = this.ask({ op: 'open', text }) as Promise<TreeNodeInfo | null>;
  }

  children(node: number, from: number, to: number): Promise<TreeNodeInfo[]> {
    return this.ask({ op: 'children', node, from, to }) as Promise<TreeNodeInfo[]>;
  }

  value(node: number): Promise<string> {
    return this.ask({ op: 'value', node }) as Promise<string>;
  }

  next(query: string): Promise<TreePlace | null> {
    return this.ask({ op: 'next', query }) as Promise<TreePlace | null>;
  }

  close(): void {
    this.watched.terminate();
    this.failure ??= new Error('closed');
    this.fail(this.failure);
  }

  private ask(question: Ask): Promise<unknown> {
    if (this.failure) return Promise.reject(this.failure);
    const seq = (this.seq += 1);
    return new Promise((resolve, reject) => {
      this.pending.set(seq, { resolve, reject });
      // Posted in order: a large text is made ready to cross first.
      this.posting = this.posting.then(async () => this.watched.worker.postMessage(await withHandOvers({ ...question, seq })));
    });
  }

  /** Every waiting question, and every later one, fails with this error. */
  private fail(error: Error): void {
    if (this.failure === null) {
      this.failure = error;
      this.tellFailed(error);
    }
    for (const waiting of this.pending.values()) waiting.reject(this.failure);
    this.pending.clear();
  }
}

/** A tree source for a document: a large one in a worker, where the engine has workers. */
export function openTreeSource(text: string): TreeSource {
  if (text.length > WORKER_THRESHOLD) {
    try {
      return new WorkerTreeSource(new WatchedWorker('tree'), text);
    } catch {
      // an engine without workers: the page holds the document itself
    }
  }
  return new PageTreeSource(text);
}
