/**
 * The tokens of a JSON text, read where they stand: each function answers the offset just past a
 * token that starts at a given offset, or -1 when no valid token starts there. The scans that
 * check a large text without building its values share them.
 */

export function isWhite(c: number): boolean {
  return c === 32 || c === 10 || c === 13 || c === 9;
}

/** Past the end of the string token at `at`, or -1 when it is no valid string. */
export function stringEnd(text: string, at: number, n: number): number {
  let j = at + 1;
  for (;;) {
    const d = text.charCodeAt(j);
    if (d === 34) return j + 1;
    if (d === 92) {
      const e = text.charCodeAt(j + 1);
      if (e === 117) {
        for (let k = j + 2; k < j + 6; k += 1) {
          const h = text.charCodeAt(k);
          const letter = h | 32; // a to f in either case
          if (!((h >= 48 && h <= 57) || (letter >= 97 && letter <= 102))) return -1;
        }
        j += 6;
        continue;
      }
      if (e !== 34 && e !== 92 && e !== 47 && e !== 98 && e !== 102 && e !== 110 && e !== 114 && e !== 116) return -1;
      j += 2;
      continue;
    }
    if (d < 32 || j >= n) return -1; // past the end charCodeAt answers NaN, which matches no test above
    j += 1;
  }
}

function digitsEnd(text: string, at: number): number {
  let j = at;
  for (let c = text.charCodeAt(j); c >= 48 && c <= 57; c = text.charCodeAt(j)) j += 1;
  return j;
}

/** Past the end of the number token at `at`, or -1 when it is no valid number. */
export function numberEnd(text: string, at: number): number {
  let j = at;
  if (text.charCodeAt(j) === 45) j += 1;
  const first = text.charCodeAt(j);
  if (first === 48) j += 1;
  else if (first >= 49 && first <= 57) j = digitsEnd(text, j + 1);
  else return -1;
  if (text.charCodeAt(j) === 46) {
    const end = digitsEnd(text, j + 1);
    if (end === j + 1) return -1;
    j = end;
  }
  const e = text.charCodeAt(j);
  if (e === 101 || e === 69) {
    j += 1;
    const sign = text.charCodeAt(j);
    if (sign === 43 || sign === 45) j += 1;
    const end = digitsEnd(text, j);
    if (end === j) return -1;
    j = end;
  }
  const after = text.charCodeAt(j);
  return after >= 48 && after <= 57 ? -1 : j; // a leading zero ("01")
}

/** Past the end of the scalar token at `at`, or -1 when there is none. */
export function scalarEnd(text: string, at: number, n: number): number {
  const c = text.charCodeAt(at);
  if (c === 34) return stringEnd(text, at, n);
  if (c === 45 || (c >= 48 && c <= 57)) return numberEnd(text, at);
  const word = c === 116 ? 'true' : c === 102 ? 'false' : c === 110 ? 'null' : '';
  return word !== '' && text.startsWith(word, at) ? at + word.length : -1;
}
