/**
 * The shared line icons: 24×24 view box, no fill, stroke in the current text colour, width 1.7,
 * rounded caps and joins unless an icon says otherwise. Each value is markup for innerHTML.
 */

function line(body: string, extra = ''): string {
  return (
    '<svg viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.7" ' +
    `stroke-linecap="round" stroke-linejoin="round"${extra} aria-hidden="true">${body}</svg>`
  );
}

/** Icons drawn with rounded joins only keep the default square-free butt caps. */
function joinsOnly(body: string): string {
  return (
    '<svg viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="1.7" ' +
    `stroke-linejoin="round" aria-hidden="true">${body}</svg>`
  );
}

const COG =
  'M18.81 9.67L21.41 10.09L21.41 13.91L18.81 14.33L18.47 15.17L20 17.3L17.3 20L15.17 18.47' +
  'L14.33 18.81L13.91 21.41L10.09 21.41L9.67 18.81L8.83 18.47L6.7 20L4 17.3L5.53 15.17' +
  'L5.19 14.33L2.59 13.91L2.59 10.09L5.19 9.67L5.53 8.83L4 6.7L6.7 4L8.83 5.53L9.67 5.19' +
  'L10.09 2.59L13.91 2.59L14.33 5.19L15.17 5.53L17.3 4L20 6.7L18.47 8.83Z';

export const icons = {
  database: line(
    '<ellipse cx="12" cy="5.5" rx="7.5" ry="2.8"/>' +
      '<path d="M4.5 5.5v13c0 1.55 3.36 2.8 7.5 2.8s7.5-1.25 7.5-2.8v-13"/>' +
      '<path d="M4.5 12c0 1.55 3.36 2.8 7.5 2.8s7.5-1.25 7.5-2.8"/>',
  ),
  text: (glyph: string): string => `<span class="txt">${glyph}</span>`,
  back: line('<path d="M15 18l-6-6 6-6"/>', ' style="stroke-width:2.2"'),
  disk: line(
    '<rect x="3" y="6" width="18" height="12" rx="2.2"/><path d="M3 12.5h18"/>' +
      '<path d="M16 15.3h.01M18.2 15.3h.01" style="stroke-width:2"/>',
  ),
  clipboard: line(
    '<path d="M9 4.5H7a2 2 0 0 0-2 2V19a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V6.5a2 2 0 0 0-2-2h-2"/>' +
      '<rect x="9" y="2.8" width="6" height="3.6" rx="1.1"/>',
  ),
  folder: joinsOnly(
    '<path d="M3 7.2A2.2 2.2 0 0 1 5.2 5h3.9l2.1 2.3h7.6A2.2 2.2 0 0 1 21 9.5v8.3a2.2 2.2 0 0 1-2.2 2.2H5.2A2.2 2.2 0 0 1 3 17.8z"/>',
  ),
  file: joinsOnly(
    '<path d="M14 3H6.5A1.5 1.5 0 0 0 5 4.5v15A1.5 1.5 0 0 0 6.5 21h11a1.5 1.5 0 0 0 1.5-1.5V8z"/>' +
      '<path d="M14 3v5h5"/>',
  ),
  book: line(
    '<path d="M5 4.5A2.5 2.5 0 0 1 7.5 2H19v17H7.5A2.5 2.5 0 0 0 5 21.5z"/>' +
      '<path d="M5 21.5A2.5 2.5 0 0 1 7.5 19H19v3H7.5"/><path d="M9 7h6"/>',
  ),
  star: joinsOnly(
    '<path d="M12 2.8l2.85 5.78 6.38.93-4.62 4.5 1.09 6.35L12 17.36l-5.7 3 1.09-6.35-4.62-4.5 6.38-.93z"/>',
  ),
  gear: line(`<path d="${COG}"/><circle cx="12" cy="12" r="3"/>`),
  search: line('<circle cx="11" cy="11" r="7"/><path d="M20.5 20.5l-4.5-4.5"/>'),
  wrench: line(
    '<path d="M15 3.5a5 5 0 0 0-4.6 6.9l-6.8 6.8a2 2 0 0 0 2.8 2.8l6.8-6.8A5 5 0 0 0 20.1 8.6' +
      'l-3 3-2.7-.7-.7-2.7 3-3A5 5 0 0 0 15 3.5z"/>',
  ),
};

/** The 10×10 glyphs of the window buttons. */
function glyph(body: string): string {
  return (
    '<svg viewBox="0 0 10 10" fill="none" stroke="currentColor" stroke-width="1" ' +
    `aria-hidden="true">${body}</svg>`
  );
}

export const windowGlyphs = {
  minimize: glyph('<path d="M0.5 5h9"/>'),
  maximize: glyph('<rect x="0.5" y="0.5" width="9" height="9"/>'),
  close: glyph('<path d="M0.5 0.5l9 9M9.5 0.5l-9 9"/>'),
};

const FRAME_ICONS: Record<string, string> = {
  wrench: icons.wrench,
  search: icons.search,
  gear: icons.gear,
  ...windowGlyphs,
};

/** Draws the frame's static icons into the elements that name one with `data-icon`. */
export function placeFrameIcons(root: ParentNode = document): void {
  for (const el of root.querySelectorAll<HTMLElement>('[data-icon]')) {
    const markup = FRAME_ICONS[el.dataset.icon ?? ''];
    if (markup) el.innerHTML = markup;
  }
}
