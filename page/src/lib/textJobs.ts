/**
 * The text tools' work as plain data in, plain data out: a job and its result can cross to a Web
 * Worker and back unchanged, so the same function runs on the page for a small input and in a
 * worker for a large one.
 */
import { diffJson, type JsonDifference } from './jsonDiff';
import { parseChecked, writeJson } from './jsonFormat';
import { fillMyBatisSql, type MyBatisResult } from './mybatis';
import { formatSql } from './sqlFormat';
import { t } from '../i18n';

export interface ArrayDiffOptions {
  ignoreArrayOrder: boolean;
  matchKey: string;
}

export type TextJob =
  | { kind: 'format'; text: string; indent: string }
  | { kind: 'minify'; text: string }
  | { kind: 'validate'; text: string }
  | { kind: 'diff'; a: string; b: string; options: ArrayDiffOptions }
  | { kind: 'mybatis'; log: string }
  | { kind: 'formatSql'; sql: string };

export type TextJobResult =
  | { kind: 'written'; text: string; inputLength: number }
  | { kind: 'valid' }
  | { kind: 'invalid'; msg: string; where: string; side?: 'A' | 'B' }
  | { kind: 'tooLarge'; msg: string }
  | { kind: 'differences'; list: JsonDifference[] }
  | { kind: 'mybatis'; result: MyBatisResult }
  | { kind: 'sql'; sql: string }
  | { kind: 'failed'; msg: string };

/** What a long job has done so far: a stage, and a count of bytes or entries when there is one. */
export interface JobProgress {
  stage: string;
  done?: number;
  unit?: 'bytes' | 'entries';
}

export type ProgressSink = (progress: JobProgress) => void;

/** Inputs above this size run in a worker; below it a job answers at once on the page. */
export const WORKER_THRESHOLD = 1 << 20;

/** The size a job works through, to choose where it runs. */
export function jobSize(job: TextJob): number {
  switch (job.kind) {
    case 'diff':
      return job.a.length + job.b.length;
    case 'mybatis':
      return job.log.length;
    case 'formatSql':
      return job.sql.length;
    default:
      return job.text.length;
  }
}

function write(text: string, indent: string, progress: ProgressSink): TextJobResult {
  const trimmed = text.trim();
  progress({ stage: t('job.stage.parse'), done: trimmed.length, unit: 'bytes' });
  const parsed = parseChecked(trimmed);
  if (!parsed.ok) return { kind: 'invalid', msg: parsed.msg, where: parsed.where };
  progress({ stage: t('job.stage.write') });
  try {
    return { kind: 'written', text: writeJson(parsed.value, indent), inputLength: trimmed.length };
  } catch (e) {
    // Indenting a very deep document would not fit in the engine's longest string.
    if (e instanceof RangeError) return { kind: 'tooLarge', msg: e.message };
    throw e;
  }
}

function diff(job: Extract<TextJob, { kind: 'diff' }>, progress: ProgressSink): TextJobResult {
  const sides = [
    ['A', job.a],
    ['B', job.b],
  ] as const;
  const values: unknown[] = [];
  for (const [side, text] of sides) {
    progress({ stage: t('job.stage.parseSide', { side }), done: text.length, unit: 'bytes' });
    const parsed = parseChecked(text.trim());
    if (!parsed.ok) return { kind: 'invalid', msg: parsed.msg, where: parsed.where, side };
    values.push(parsed.value);
  }
  const list: JsonDifference[] = [];
  diffJson(values[0], values[1], '$', list, {
    ignoreArrayOrder: job.options.ignoreArrayOrder,
    matchKey: job.options.matchKey,
    progress: (done) => progress({ stage: t('job.stage.compare'), done, unit: 'entries' }),
  });
  return { kind: 'differences', list };
}

/** Runs a job to its end; progress is told now and then. */
export function runTextJob(job: TextJob, progress: ProgressSink = () => undefined): TextJobResult {
  switch (job.kind) {
    case 'format':
      return write(job.text, job.indent, progress);
    case 'minify':
      return write(job.text, '', progress);
    case 'validate': {
      progress({ stage: t('job.stage.validate'), done: job.text.length, unit: 'bytes' });
      const parsed = parseChecked(job.text); // untrimmed: places count in the text as typed
      return parsed.ok ? { kind: 'valid' } : { kind: 'invalid', msg: parsed.msg, where: parsed.where };
    }
    case 'diff':
      return diff(job, progress);
    case 'mybatis':
      progress({ stage: t('job.stage.fill'), done: job.log.length, unit: 'bytes' });
      return { kind: 'mybatis', result: fillMyBatisSql(job.log) };
    case 'formatSql': {
      progress({ stage: t('job.stage.layout'), done: job.sql.length, unit: 'bytes' });
      const formatted = formatSql(job.sql);
      return formatted.ok ? { kind: 'sql', sql: formatted.sql } : { kind: 'failed', msg: formatted.msg };
    }
  }
}
