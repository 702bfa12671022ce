/**
 * Makes any value safe to place in element content or in a double-quoted attribute value.
 * "&" goes first so that the entities produced by the later replacements are not escaped again.
 */
export function escapeHtml(value: unknown): string {
  return String(value)
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;');
}
