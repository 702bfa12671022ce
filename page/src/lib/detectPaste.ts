import { isValidJson } from './jsonCheck';

export interface Detection {
  /** Id of the tool that takes the pasted text. */
  tool: 'mybatis' | 'json';
  /** What the hint bar says was recognised. */
  label: string;
}

const MYBATIS_MARKER = /(?:Preparing|Parameters)\s*:/;

/** Recognises a pasted MyBatis log or JSON document; the first rule that holds wins. */
export function detectPaste(text: string): Detection | null {
  const trimmed = text.trim();
  if (trimmed === '') return null;
  if (MYBATIS_MARKER.test(text)) return { tool: 'mybatis', label: 'MyBatis SQL 日志' };
  const first = trimmed[0];
  if ((first === '[' || first === '{') && isValidJson(trimmed)) {
    return { tool: 'json', label: 'JSON 数据' };
  }
  return null;
}
