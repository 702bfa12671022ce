/** A whole number from a field's text, brought into [min, max]; `fallback` when it holds none. */
export function fieldNumber(value: string, min: number, max: number, fallback: number): number {
  const text = value.trim();
  const n = Number(text);
  if (text === '' || !Number.isFinite(n)) return fallback;
  return Math.min(max, Math.max(min, Math.round(n)));
}
