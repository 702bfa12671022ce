/**
 * Where the JSON tree gets its nodes: from a model on the page for a small document, or from a Web
 * Worker that holds a large one. Both answer the same questions as promises; the page's own
 * answers settle before the next task, so a small document behaves as if it were synchronous.
 */
import { parseChecked } from '../lib/jsonFormat';
import { JsonTreeModel, type TreeNodeInfo, type TreePlace } from '../lib/jsonTreeModel';
import { WORKER_THRESHOLD } from '../lib/textJobs';
import { withHandOvers } from './handOver';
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
  /** Lets go of the document. */
  close(): void;
}

class PageTreeSource implements TreeSource {
  readonly root: Promise<TreeNodeInfo | null>;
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
  private readonly pending = new Map<number, { resolve: (v: unknown) => void; reject: (e: Error) => void }>();
  private seq = 0;
  private failure: Error | null = null;
  private posting: Promise<void> = Promise.resolve();

  constructor(private readonly worker: Worker, text: string) {
    worker.onmessage = (event: MessageEvent<TreeReply>) => {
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
    this.worker.terminate();
    this.fail(new Error('closed'));
  }

  private ask(question: Ask): Promise<unknown> {
    if (this.failure) return Promise.reject(this.failure);
    const seq = (this.seq += 1);
    return new Promise((resolve, reject) => {
      this.pending.set(seq, { resolve, reject });
      // Posted in order: a large text is made ready to cross first.
      this.posting = this.posting.then(async () => this.worker.postMessage(await withHandOvers({ ...question, seq })));
    });
  }

  /** Every waiting question, and every later one, fails with this error. */
  private fail(error: Error): void {
    this.failure ??= error;
    for (const waiting of this.pending.values()) waiting.reject(this.failure);
    this.pending.clear();
  }
}

/** A tree source for a document: a large one in a worker, where the engine has workers. */
export function openTreeSource(text: string): TreeSource {
  if (text.length > WORKER_THRESHOLD) {
    try {
      return new WorkerTreeSource(new Worker(new URL('../workers/textWorker.ts', import.meta.url)), text);
    } catch {
      // an engine without workers: the page holds the document itself
    }
  }
  return new PageTreeSource(text);
}
