/** The first element inside root (the whole page by default) that matches, or null. */
export function queryOne<E extends Element = HTMLElement>(selector: string, root: ParentNode = document): E | null {
  return root.querySelector<E>(selector);
}

/** Every element inside root (the whole page by default) that matches, in document order. */
export function queryAll<E extends Element = HTMLElement>(selector: string, root: ParentNode = document): E[] {
  return Array.from(root.querySelectorAll<E>(selector));
}

/** An element the page cannot work without; its absence is a build fault, not a user error. */
export function requireElement<E extends HTMLElement = HTMLElement>(id: string): E {
  const el = document.getElementById(id);
  if (!el) throw new Error(`missing element #${id}`);
  return el as E;
}
