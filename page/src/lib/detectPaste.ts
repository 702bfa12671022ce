import { findJsonError } from './jsonCheck';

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
 * Whether the text reads as JSON: the whole of it when it fits the limit, else its first part as
 * the start of a valid document (the only error the checker finds is that the text ends early).
 */
function looksLikeJson(trimmedHead: string, cut: boolean): boolean {
  const error = findJsonError(trimmedHead);
  if (error === null) return !cut;
  return cut && error.message.startsWith('Unexpected end of input');
}

/** Recognises a pasted MyBatis log or JSON document from its first megabyte; the first rule that holds wins. */
export function detectPaste(text: string): Detection | null {
  const cut = text.length > DETECT_LIMIT;
  const head = cut ? text.slice(0, DETECT_LIMIT) : text;
  const trimmed = cut ? head.trimStart() : head.trim();
  if (trimmed === '') return null;
  if (MYBATIS_MARKER.test(head)) return { tool: 'mybatis', label: 'MyBatis SQL 日志' };
  const first = trimmed[0];
  if (first !== '[' && first !== '{') return null;
  // A cut inside a white-space run must not read as an early end: drop the run first.
  let end = trimmed.length;
  while (cut && end > 0 && isBlank(trimmed.charCodeAt(end - 1))) end -= 1;
  return looksLikeJson(trimmed.slice(0, end), cut) ? { tool: 'json', label: 'JSON 数据' } : null;
}
