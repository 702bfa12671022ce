/**
 * Text from an indented template, as it is written inside a table: the line break after the
 * opening backtick and the common indentation are dropped, empty lines stay empty, and there is
 * no final line feed. The raw text is used, so a backslash stays as typed.
 */
export function dedent(strings: TemplateStringsArray): string {
  const lines = strings.raw.join('').split('\n');
  if (lines[0].trim() === '') lines.shift();
  if (lines.length > 0 && lines[lines.length - 1].trim() === '') lines.pop();
  const indents = lines.filter((l) => l.trim() !== '').map((l) => l.length - l.trimStart().length);
  const cut = Math.min(...indents);
  return lines.map((l) => (l.trim() === '' ? '' : l.slice(cut))).join('\n');
}
