/**
 * The Web Worker of the text tools. It runs one text job off the page's main thread, answering
 * with progress messages and then one result (the page ends it to cancel); or it holds a
 * document for the JSON tree and answers the view's questions about it one message at a time.
 */
import type { JsonDifference } from '../lib/jsonDiff';
import { JsonTextTree } from '../lib/jsonTextTree';
import { setLanguage, t, type Language } from '../i18n';
import { runTextJob, type JobProgress, type TextJob, type TextJobResult } from '../lib/textJobs';
import { readHandOvers } from '../ui/handOver';
import type { TreeReply, TreeRequest } from '../ui/treeSource';
import type { HoldingMessage } from '../ui/watchedWorker';

/** A job as posted: whether differences go over in batches, and the language of its messages. */
export type WorkerJob = TextJob & { batches?: boolean; language?: Language };

export type WorkerMessage =
  | HoldingMessage
  | { type: 'progress'; progress: JobProgress }
  | { type: 'batch'; list: JsonDifference[] }
  | { type: 'done'; result: TextJobResult };

const scope = self as unknown as {
  name: string;
  navigator: { locks?: LockManager };
  onmessage: ((event: MessageEvent<WorkerJob | TreeRequest>) => void) | null;
  postMessage(message: WorkerMessage | TreeReply, transfer?: Transferable[]): void;
};

// The worker holds a lock named as itself for its whole life and says so: the page asks for the
// same lock and is given it only once the worker is gone, however it ended.
const locks = scope.navigator.locks;
if (scope.name && locks) {
  locks
    .request(scope.name, () => {
      scope.postMessage({ type: 'holding' });
      return new Promise<never>(() => undefined);
    })
    .catch(() => undefined);
}

// The document of the JSON tree, read from its text as its nodes are opened.
let tree: JsonTextTree | null = null;

function answerTree(request: TreeRequest): unknown {
  if (request.op === 'open') {
    tree = null;
    tree = JsonTextTree.open(request.text);
    return tree === null ? null : tree.root();
  }
  if (tree === null) throw new Error('no document');
  switch (request.op) {
    case 'children':
      return tree.children(request.node, request.from, request.to);
    case 'value':
      return tree.value(request.node);
    case 'next':
      return tree.next(request.query);
  }
}

function runJob(job: WorkerJob): void {
  let result: TextJobResult;
  try {
    if (job.language) setLanguage(job.language);
    result = runTextJob(
      job,
      (progress) => scope.postMessage({ type: 'progress', progress }),
      job.batches ? (list) => scope.postMessage({ type: 'batch', list }) : undefined,
    );
  } catch (e) {
    result = { kind: 'failed', msg: e instanceof Error ? e.message : String(e) };
  }
  // A written text goes over as its buffers, handed over rather than copied.
  const transfer = result.kind === 'written' ? [result.written.units.buffer, result.written.lineStarts.buffer] : [];
  scope.postMessage({ type: 'done', result }, transfer);
}

// Messages are taken one at a time, each after the large texts of the one before were read back.
let queue: Promise<void> = Promise.resolve();

scope.onmessage = (event) => {
  // A job's first word comes at once: the page takes a failure before any word for a worker that
  // could not start at all.
  if (!('op' in event.data)) scope.postMessage({ type: 'progress', progress: { stage: t('job.stage.read') } });
  queue = queue.then(async () => take(await readHandOvers(event.data)));
};

function take(message: WorkerJob | TreeRequest): void {
  if (!('op' in message)) {
    runJob(message);
    return;
  }
  try {
    scope.postMessage({ seq: message.seq, ok: true, result: answerTree(message) });
  } catch (e) {
    scope.postMessage({ seq: message.seq, ok: false, msg: e instanceof Error ? e.message : String(e) });
  }
}
