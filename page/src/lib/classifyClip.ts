import { t as tr } from '../i18n';
import { DETECT_LIMIT, startsAsJson } from './detectPaste';

export type ClipKind = 'text' | 'sql' | 'json' | 'error' | 'url';

const CLIP_KINDS: readonly string[] = ['text', 'sql', 'json', 'error', 'url'];

/** Whether a stored key is one of the kinds. */
export function isClipKey(key: string): key is ClipKind {
  return CLIP_KINDS.includes(key);
}

export interface ClipType {
  key: ClipKind;
  label: string;
}

const MYBATIS = /(?:Preparing|Parameters)\s*:/;
const SQL_START = /^(?:select|insert|update|delete|create|alter)(?![A-Za-z0-9_])/i;
const ERROR_WORD = /Exception|Error/;
// A stack frame "at pkg.Class.method(": the run holds letters, digits, "_", "." and "$".
const STACK_FRAME = /at\s+[\p{L}\p{Nd}_.$]+\(/u;

/**
 * The kind of a clipboard text, tested on the trimmed text; the first rule that holds wins. Only
 * the first megabyte is read, so a copy of many megabytes is recorded without a stall.
 */
export function classifyClip(text: string): ClipType {
  const t = (text.length > DETECT_LIMIT ? text.slice(0, DETECT_LIMIT) : text).trim();
  if (t === '') return { key: 'text', label: tr('clip.type.text') };
  if (MYBATIS.test(t)) return { key: 'sql', label: 'MyBatis SQL' };
  if ((t[0] === '[' || t[0] === '{') && startsAsJson(text)) return { key: 'json', label: 'JSON' };
  if (SQL_START.test(t)) return { key: 'sql', label: 'SQL' };
  if (ERROR_WORD.test(t) || STACK_FRAME.test(t)) return { key: 'error', label: tr('clip.type.error') };
  if (t.startsWith('http://') || t.startsWith('https://')) return { key: 'url', label: 'URL' };
  return { key: 'text', label: tr('clip.type.text') };
}

/** A kind's name in the language in use; the kept label (a name of its own, such as "MyBatis SQL") otherwise. */
export function clipTypeLabel(type: ClipType): string {
  if (type.key === 'text') return tr('clip.type.text');
  if (type.key === 'error') return tr('clip.type.error');
  return type.label;
}
