/**
 * Runs a text job where it keeps the window answering: a small input at once on the page, a large
 * one in a Web Worker, with its progress and a "取消" button shown in the tool's job bar. A new run
 * ends the one before it; cancelling ends the worker at once.
 */
import { language, t } from '../i18n';
import { formatSize, grouped } from '../lib/format';
import type { JsonDifference } from '../lib/jsonDiff';
import { jobSize, runTextJob, WORKER_THRESHOLD, type JobProgress, type TextJob, type TextJobResult } from '../lib/textJobs';
import type { WorkerMessage } from '../workers/textWorker';
import { withHandOvers } from './handOver';
import { WatchedWorker } from './watchedWorker';

function progressText(label: string, progress: JobProgress): string {
  let text = t('job.running', { label, stage: progress.stage });
  if (progress.done !== undefined) {
    text += progress.unit === 'entries' ? t('job.entries', { count: grouped(progress.done) }) : ` · ${formatSize(progress.done)}`;
  }
  return `${text}…`;
}

export class JobRunner {
  private worker: WatchedWorker | null = null;
  /** The worker of the last run that ended well, kept for the next: loaded, and its code warm. */
  private spare: WatchedWorker | null = null;
  private readonly stage: HTMLElement;

  /** bar: the tool's job bar, hidden while nothing runs; onCancel: told when the user cancels. */
  constructor(
    private readonly bar: HTMLElement,
    private readonly onCancel: () => void,
  ) {
    bar.classList.add('job-bar');
    bar.hidden = true;
    bar.dataset.state = 'idle';
    bar.innerHTML =
      '<span class="job-spin" aria-hidden="true"></span><span class="job-stage"></span>' +
      `<button type="button" class="btn sm job-cancel">${t('common.cancel')}</button>`;
    this.stage = bar.querySelector('.job-stage') as HTMLElement;
    (bar.querySelector('.job-cancel') as HTMLElement).addEventListener('click', () => this.cancel());
  }

  get running(): boolean {
    return this.worker !== null;
  }

  /**
   * Runs job and hands its result to done; a job replaced or cancelled never calls done. With
   * batch, a comparison in the worker hands its differences over in batches as it finds them,
   * and its result then holds only the rest (see runTextJob).
   */
  run(job: TextJob, label: string, done: (result: TextJobResult) => void, batch?: (list: JsonDifference[]) => void): void {
    this.end();
    if (jobSize(job) <= WORKER_THRESHOLD) {
      done(runTextJob(job));
      return;
    }
    let worker: WatchedWorker;
    // The worker speaks as soon as it starts; before that, a failure of a new one means its
    // script could not be loaded at all.
    let started = this.spare !== null;
    try {
      worker = this.spare ?? new WatchedWorker('job');
    } catch {
      done(runTextJob(job)); // an engine without workers: the page does the work itself
      return;
    }
    this.spare = null;
    this.worker = worker;
    this.show(progressText(label, { stage: t('job.prepare') }));
    const finish = (result: TextJobResult, keep: boolean): void => {
      if (this.worker !== worker) return;
      if (keep) {
        this.worker = null;
        this.spare = worker;
        worker.onGone = () => {
          if (this.spare === worker) this.spare = null;
        };
      }
      this.end();
      this.bar.dataset.state = 'done';
      done(result);
    };
    const crashed = t('job.crashed');
    // A worker gone without a word (closed, or ended by the engine) fails the run as a crash does.
    worker.onGone = () => finish({ kind: 'failed', msg: crashed }, false);
    worker.worker.onmessage = (event: MessageEvent<WorkerMessage>) => {
      if (worker.takes(event.data)) {
        if (this.worker === worker) started = true;
        return;
      }
      if (this.worker !== worker) return;
      started = true;
      const message = event.data;
      if (message.type === 'progress') this.stage.textContent = progressText(label, message.progress);
      else if (message.type === 'batch') batch?.(message.list);
      else if (message.type === 'done') finish(message.result, true);
    };
    worker.worker.onerror = (event) => {
      event.preventDefault();
      if (this.worker !== worker) return;
      if (!started) {
        // No worker can run here: the page does the work itself, as for a small input.
        this.end();
        done(runTextJob(job));
        return;
      }
      finish({ kind: 'failed', msg: event.message ? t('job.crashedWith', { crashed, message: event.message }) : crashed }, false);
    };
    worker.worker.onmessageerror = () => finish({ kind: 'failed', msg: crashed }, false);
    void withHandOvers({ ...job, batches: batch !== undefined, language: language() }).then((message) => {
      if (this.worker === worker) worker.worker.postMessage(message);
    });
  }

  /** Ends the running job, if any, and says so. */
  cancel(): void {
    if (!this.running) return;
    this.end();
    this.bar.dataset.state = 'cancelled';
    this.onCancel();
  }

  private show(text: string): void {
    this.stage.textContent = text;
    this.bar.hidden = false;
    this.bar.dataset.state = 'running';
  }

  /** Ends the running job, if any, without a word: its result is no longer wanted. */
  end(): void {
    this.worker?.terminate();
    this.worker = null;
    this.bar.hidden = true;
    this.bar.dataset.state = 'idle';
  }
}
