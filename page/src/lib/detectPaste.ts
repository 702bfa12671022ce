import { findJsonError } from './jsonCheck';
import { t } from '../i18n';

export interface Detection {
  /** Id of the tool that takes the pasted text. */
  tool: 'mybatis' | 'json';
  /** What the hint bar says was recognised. */
  label: string;
}

const MYBATIS_MARKER = /(?:Preparing|Parameters)\s*:/;

/** No more than this much of a paste is read to recognise it, whatever its size. */
export const DETECT_LIMIT = 1 << 20;

const isBlank = (code: number): boolean => code === 32 || code === 9 || code === 10 || code === 13;

/**
 * Whether a text reads as a JSON document, from its first megabyte only: the whole text when it
 * fits, else its start as the start of a valid document (the checker's only complaint being that
 * the text ends early). The text is trimmed here; it must begin with "[" or "{".
 */
export function startsAsJson(text: string): boolean {
  const cut = text.length > DETECT_LIMIT;
  return headReadsAsJson(cut ? text.slice(0, DETECT_LIMIT) : text, cut);
}

function headReadsAsJson(untrimmed: string, cut: boolean): boolean {
  let head = cut ? untrimmed.trimStart() : untrimmed.trim();
  if (head[0] !== '[' && head[0] !== '{') return false;
  if (!cut) return findJsonError(head) === null;
  // A cut inside a white-space run must not read as an early end: drop the run first.
  let end = head.length;
  while (end > 0 && isBlank(head.charCodeAt(end - 1))) end -= 1;
  head = head.slice(0, end);
  const error = findJsonError(head);
  return error !== null && error.message.startsWith('Unexpected end of input');
}

/** Recognises a pasted MyBatis log or JSON document from its first megabyte; the first rule that holds wins. */
export function detectPaste(text: string): Detection | null {
  const head = text.length > DETECT_LIMIT ? text.slice(0, DETECT_LIMIT) : text;
  if (head.trim() === '') return null;
  if (MYBATIS_MARKER.test(head)) return { tool: 'mybatis', label: t('paste.mybatis') };
  return headReadsAsJson(head, text.length > DETECT_LIMIT) ? { tool: 'json', label: t('paste.json') } : null;
}
