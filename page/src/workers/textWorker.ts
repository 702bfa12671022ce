/**
 * The Web Worker that runs one text job off the page's main thread. It answers with progress
 * messages and then one result; the page ends it (terminate) to cancel.
 */
import { setLanguage, type Language } from '../i18n';
import { runTextJob, type JobProgress, type TextJob, type TextJobResult } from '../lib/textJobs';

/** A job, with the language its messages are written in. */
export type WorkerRequest = { job: TextJob; language: Language };

export type WorkerMessage = { type: 'progress'; progress: JobProgress } | { type: 'done'; result: TextJobResult };

const scope = self as unknown as {
  onmessage: ((event: MessageEvent<WorkerRequest>) => void) | null;
  postMessage(message: WorkerMessage): void;
};

scope.onmessage = (event) => {
  let result: TextJobResult;
  try {
    setLanguage(event.data.language);
    result = runTextJob(event.data.job, (progress) => scope.postMessage({ type: 'progress', progress }));
  } catch (e) {
    result = { kind: 'failed', msg: e instanceof Error ? e.message : String(e) };
  }
  scope.postMessage({ type: 'done', result });
};
