/**
 * The Web Worker that runs one text job off the page's main thread. It answers with progress
 * messages and then one result; the page ends it (terminate) to cancel.
 */
import { runTextJob, type JobProgress, type TextJob, type TextJobResult } from '../lib/textJobs';

export type WorkerMessage = { type: 'progress'; progress: JobProgress } | { type: 'done'; result: TextJobResult };

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<TextJob>) => void) | null;
  postMessage(message: WorkerMessage): void;
};

scope.onmessage = (event) => {
  let result: TextJobResult;
  try {
    result = runTextJob(event.data, (progress) => scope.postMessage({ type: 'progress', progress }));
  } catch (e) {
    result = { kind: 'failed', msg: e instanceof Error ? e.message : String(e) };
  }
  scope.postMessage({ type: 'done', result });
};
