/**
 * The text tools' work as plain data in, plain data out: a job and its result can cross to a Web
 * Worker and back unchanged, so the same function runs on the page for a small input and in a
 * worker for a large one.
 */
import { findJsonErrorFrom } from './jsonCheck';
import { diffJson, type JsonDifference } from './jsonDiff';
import { locationText, parseChecked, writeJson } from './jsonFormat';
import { rewriteJson, type ResumePoint, type WrittenText } from './jsonRewrite';
import { scanJson } from './jsonScan';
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
  | { kind: 'written'; written: WrittenText; inputLength: number }
  | { kind: 'valid' }
  | { kind: 'invalid'; msg: string; where: string; side?: 'A' | 'B' }
  | { kind: 'tooLarge'; msg: string }
  /** streamed: the list holds only what the batches told before did not. */
  | { kind: 'differences'; list: JsonDifference[]; streamed?: boolean }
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

/** Told the next differences found, in order, while a comparison runs. */
export type BatchSink = (list: JsonDifference[]) => void;

// A batch goes out once this many differences wait, or the first at once.
const BATCH = 2000;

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

/** A text as code units with its line starts, as the rewriter gives them. */
export function asWritten(text: string): WrittenText {
  const units = new Uint16Array(text.length);
  const starts = [0];
  for (let k = 0; k < text.length; k += 1) {
    const c = text.charCodeAt(k);
    units[k] = c;
    if (c === 10) starts.push(k + 1);
  }
  return { units, length: text.length, lineStarts: Uint32Array.from(starts), lines: starts.length };
}

/** The error a scan stopped at, worded and placed by the checker from the scan's last sound point. */
function invalidAt(text: string, resume: ResumePoint): TextJobResult {
  const error = findJsonErrorFrom(text, resume);
  if (error === null) return invalidByParse(text);
  return { kind: 'invalid', msg: error.message, where: locationText(text, error.offset) };
}

function invalidByParse(text: string): TextJobResult {
  const parsed = parseChecked(text);
  return parsed.ok ? { kind: 'valid' } : { kind: 'invalid', msg: parsed.msg, where: parsed.where };
}

/**
 * Formats or minifies: the rewriter copies the tokens and writes the white space anew; what it
 * leaves aside (nesting deeper than it handles) is parsed and written back by the engine.
 */
function write(text: string, indent: string, progress: ProgressSink): TextJobResult {
  const trimmed = text.trim();
  progress({ stage: t('job.stage.write'), done: trimmed.length, unit: 'bytes' });
  const rewritten = rewriteJson(trimmed, indent);
  if (rewritten.ok) return { kind: 'written', written: rewritten.written as WrittenText, inputLength: trimmed.length };
  if (rewritten.why === 'invalid') return invalidAt(trimmed, rewritten.resume);
  if (rewritten.why === 'tooLarge') return { kind: 'tooLarge', msg: rewritten.msg };
  const parsed = parseChecked(trimmed);
  if (!parsed.ok) return { kind: 'invalid', msg: parsed.msg, where: parsed.where };
  try {
    return { kind: 'written', written: asWritten(writeJson(parsed.value, indent)), inputLength: trimmed.length };
  } catch (e) {
    // Indenting a very deep document would not fit in the engine's longest string.
    if (e instanceof RangeError) return { kind: 'tooLarge', msg: e.message };
    throw e;
  }
}

/** Checks a text as typed (untrimmed, so that places count in it) without building its values. */
function validate(text: string): TextJobResult {
  const resume = scanJson(text);
  return resume === null ? { kind: 'valid' } : invalidAt(text, resume);
}

function diff(job: Extract<TextJob, { kind: 'diff' }>, progress: ProgressSink, batch?: BatchSink): TextJobResult {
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
  let sent = 0;
  diffJson(values[0], values[1], '$', list, {
    ignoreArrayOrder: job.options.ignoreArrayOrder,
    matchKey: job.options.matchKey,
    progress: (done) => {
      progress({ stage: t('job.stage.compare'), done, unit: 'entries' });
      if (batch && list.length > sent && (sent === 0 || list.length - sent >= BATCH)) {
        batch(list.slice(sent));
        sent = list.length;
      }
    },
  });
  if (!batch || sent === 0) return { kind: 'differences', list };
  return { kind: 'differences', list: list.slice(sent), streamed: true };
}

/**
 * Runs a job to its end; progress is told now and then. With a batch sink, a comparison tells its
 * differences in batches as it finds them, and its result holds only the rest.
 */
export function runTextJob(job: TextJob, progress: ProgressSink = () => undefined, batch?: BatchSink): TextJobResult {
  switch (job.kind) {
    case 'format':
      return write(job.text, job.indent, progress);
    case 'minify':
      return write(job.text, '', progress);
    case 'validate':
      progress({ stage: t('job.stage.validate'), done: job.text.length, unit: 'bytes' });
      return validate(job.text);
    case 'diff':
      return diff(job, progress, batch);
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
