/**
 * The path of a value inside a JSON document, written two ways: as a JSONPath query ("$.a.b[3]",
 * with "$['a.b']" for a name that is no plain word) and as a JavaScript accessor on a variable
 * named data ("data.a.b[3]", 'data["a.b"]'). Both lead back to exactly that value.
 */

export type PathStep = string | number;

// A name JSONPath writes after a dot: a letter, "_" or any non-ASCII character, then digits too.
const JSONPATH_NAME = /^[A-Za-z_\u0080-\uffff][A-Za-z0-9_\u0080-\uffff]*$/;
// A name JavaScript takes after a dot.
const JS_NAME = /^[\p{ID_Start}$_][\p{ID_Continue}$\u200c\u200d]*$/u;

const hex4 = (code: number): string => code.toString(16).padStart(4, '0');

/** A name in single quotes as JSONPath reads it: backslash and quote escaped, controls as \uXXXX. */
function quotedName(name: string): string {
  let out = "'";
  for (let i = 0; i < name.length; i += 1) {
    const code = name.charCodeAt(i);
    if (code === 39) out += "\\'";
    else if (code === 92) out += '\\\\';
    else if (code < 0x20) out += `\\u${hex4(code)}`;
    else if (code >= 0xd800 && code <= 0xdfff) {
      // A lone surrogate cannot stand in the text as itself; a pair can.
      const next = name.charCodeAt(i + 1);
      if (code <= 0xdbff && next >= 0xdc00 && next <= 0xdfff) {
        out += name[i] + name[i + 1];
        i += 1;
      } else {
        out += `\\u${hex4(code)}`;
      }
    } else out += name[i];
  }
  return `${out}'`;
}

/** Whether a name may follow a dot: no surrogate (half of a pair is no name character alone). */
function plainJsonPathName(name: string): boolean {
  return JSONPATH_NAME.test(name) && !/[\ud800-\udfff]/.test(name);
}

export function jsonPathOf(steps: readonly PathStep[]): string {
  let out = '$';
  for (const step of steps) {
    if (typeof step === 'number') out += `[${step}]`;
    else out += plainJsonPathName(step) ? `.${step}` : `[${quotedName(step)}]`;
  }
  return out;
}

export function jsAccessorOf(steps: readonly PathStep[], root = 'data'): string {
  let out = root;
  for (const step of steps) {
    if (typeof step === 'number') out += `[${step}]`;
    else out += JS_NAME.test(step) ? `.${step}` : `[${JSON.stringify(step)}]`;
  }
  return out;
}
