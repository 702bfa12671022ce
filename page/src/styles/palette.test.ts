import { readdirSync, readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';

type Rgba = [number, number, number, number];
type Theme = 'light' | 'dark';

const here = new URL('./', import.meta.url);
const sheets = readdirSync(here)
  .filter((name) => name.endsWith('.css'))
  .map((name) => ({ name, css: readFileSync(new URL(name, here), 'utf8') }));
const base = sheets.find((sheet) => sheet.name === 'base.css')?.css ?? '';

/** The arguments of a function call starting at `open` (its opening parenthesis), split at top-level commas. */
function callArguments(text: string, open: number): { args: string[]; end: number } {
  const args: string[] = [];
  let depth = 0;
  let from = open + 1;
  for (let i = open; i < text.length; i++) {
    const c = text[i];
    if (c === '(') depth++;
    else if (c === ')' && --depth === 0) {
      args.push(text.slice(from, i).trim());
      return { args, end: i };
    } else if (c === ',' && depth === 1) {
      args.push(text.slice(from, i).trim());
      from = i + 1;
    }
  }
  throw new Error(`unclosed call at ${open}`);
}

/** The root block's light-dark pairs, by property name. */
function readPalette(): Map<string, Record<Theme, string>> {
  const root = /:root\s*\{([^}]*)\}/.exec(base)?.[1] ?? '';
  const palette = new Map<string, Record<Theme, string>>();
  for (const match of root.matchAll(/(--[\w-]+):\s*light-dark\(/g)) {
    const { args } = callArguments(root, (match.index ?? 0) + match[0].length - 1);
    if (args.length !== 2) throw new Error(`${match[1]} does not hold two colours`);
    palette.set(match[1] as string, { light: args[0] as string, dark: args[1] as string });
  }
  return palette;
}

function parseColour(text: string): Rgba {
  const hex = /^#([0-9a-f]{3,8})$/i.exec(text)?.[1];
  if (hex && [3, 4, 6, 8].includes(hex.length)) {
    const digits = hex.length <= 4 ? [...hex].map((d) => d + d) : (hex.match(/../g) ?? []);
    const [r, g, b, a = 'ff'] = digits.map((d) => d) as [string, string, string, string?];
    return [parseInt(r, 16), parseInt(g, 16), parseInt(b, 16), parseInt(a, 16) / 255];
  }
  const rgb = /^rgba?\(\s*([\d.]+),\s*([\d.]+),\s*([\d.]+)(?:,\s*([\d.]+))?\s*\)$/.exec(text);
  if (rgb) return [Number(rgb[1]), Number(rgb[2]), Number(rgb[3]), rgb[4] === undefined ? 1 : Number(rgb[4])];
  throw new Error(`not a colour this test reads: ${text}`);
}

/** `top` laid over the opaque `under`. */
function over(top: Rgba, under: Rgba): Rgba {
  const a = top[3];
  return [0, 1, 2].map((i) => (top[i] as number) * a + (under[i] as number) * (1 - a)).concat(1) as Rgba;
}

function luminance([r, g, b]: Rgba): number {
  const linear = (c: number): number => {
    const s = c / 255;
    return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

function contrast(a: Rgba, b: Rgba): number {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x) as [number, number];
  return (hi + 0.05) / (lo + 0.05);
}

const palette = readPalette();

function colour(name: string, theme: Theme): Rgba {
  const pair = palette.get(name);
  if (!pair) throw new Error(`${name} is not in the palette`);
  return parseColour(pair[theme]);
}

/** The opaque colour of a stack of surfaces, the first at the bottom. */
function surface(layers: readonly string[], theme: Theme): Rgba {
  const [bottom, ...rest] = layers.map((name) => colour(name, theme));
  if (!bottom || bottom[3] !== 1) throw new Error(`${layers.join(' + ')} does not start on an opaque surface`);
  return rest.reduce((under, top) => over(top, under), bottom);
}

/**
 * Every text colour of the page with the surfaces it is read on (a stack: a surface and the
 * washes laid over it). Text set at part opacity names its opacity.
 */
interface Use {
  text: readonly string[];
  on: readonly (readonly string[])[];
  opacity?: number;
}

const PANELS = [['--panel'], ['--panel-2']] as const;
const USES: readonly Use[] = [
  // Plain text and its dimmer kinds on every surface of the page
  { text: ['--text', '--text-dim', '--text-faint'], on: [['--bg'], ...PANELS, ['--control'], ['--raised'], ['--code-bg']] },
  { text: ['--text', '--text-dim', '--text-faint'], on: [['--titlebar-top'], ['--titlebar-bottom'], ['--header-top'], ['--header-bottom']] },
  { text: ['--text-faint'], on: [['--statusbar'], ['--panel-2', '--chip']] },
  { text: ['--text-dim'], on: [['--panel-2', '--hover'], ['--panel', '--purple-wash-2']] },
  { text: ['--text'], on: [['--titlebar-bottom', '--hover'], ['--titlebar-bottom', '--press'], ['--raised', '--menu-hover']] },
  { text: ['--text'], on: [['--panel-2', '--mark'], ['--panel', '--accent-soft']], opacity: 1 },
  { text: ['--text'], on: [['--panel']], opacity: 0.7 },
  // Links, hovered buttons, selected and accented text
  { text: ['--accent', '--link'], on: [...PANELS, ['--control'], ['--raised']] },
  { text: ['--accent'], on: [['--control', '--accent-wash'], ['--control', '--accent-wash-2'], ['--panel', '--accent-hover'], ['--statusbar', '--accent-hover'], ['--panel-2', '--accent-tint']] },
  { text: ['--on-accent'], on: [['--accent-fill'], ['--accent-fill-top']] },
  { text: ['--on-green'], on: [['--green']] },
  { text: ['--tip-text'], on: [['--panel', '--tip-bg']] },
  // Hues as text on the page
  { text: ['--red', '--green', '--yellow', '--orange', '--pink', '--purple', '--teal'], on: PANELS },
  // Alerts, badges, notes and tips on their washes
  { text: ['--alert-red'], on: [['--panel', '--red-wash']] },
  { text: ['--red-text'], on: [['--panel', '--red-soft'], ['--panel', '--red-tint'], ['--panel-2', '--red-tint']] },
  { text: ['--green-text'], on: [['--panel', '--green-wash-2'], ['--panel', '--green-soft'], ['--panel', '--green-tint'], ['--panel-2', '--green-wash']] },
  { text: ['--green'], on: [['--panel-2', '--green-wash', '--green-tint-2']] },
  { text: ['--yellow-text'], on: [['--panel', '--yellow-tint'], ['--panel-2', '--yellow-tint']] },
  { text: ['--orange-text'], on: [['--panel-2', '--orange-wash']] },
  { text: ['--orange'], on: [['--panel-2', '--orange-wash', '--orange-tint']] },
  { text: ['--teal'], on: [['--panel-2', '--teal-tint']] },
  { text: ['--purple'], on: [['--panel-2', '--purple-wash']] },
  { text: ['--pink'], on: [['--panel-2', '--pink-wash']] },
  { text: ['--text', '--text-dim', '--text-faint'], on: [['--panel-2', '--pink-wash'], ['--panel-2', '--pink-soft'], ['--panel-2', '--purple-wash'], ['--panel-2', '--purple-soft']] },
  // Highlighted code: SQL on output and code blocks, the JSON tree also on its selected row
  { text: ['--syn-kw', '--syn-str', '--syn-num', '--syn-null', '--syn-com'], on: [['--panel'], ['--code-bg']] },
  { text: ['--json-key', '--json-string', '--json-number', '--json-literal'], on: [['--panel'], ['--panel', '--accent-soft']] },
  // Names painted on the disk map's tiles
  {
    text: ['--map-file-label'],
    on: ['plain', 'image', 'video', 'audio', 'archive', 'code', 'document', 'binary'].map((kind) => [`--map-${kind}`]),
  },
  { text: ['--map-folder-label'], on: [['--map-folder']] },
];

interface Measured {
  pair: string;
  ratio: number;
}

function measure(theme: Theme, uses = USES): Measured[] {
  return uses.flatMap(({ text, on, opacity = 1 }) =>
    text.flatMap((name) =>
      on.map((layers) => {
        const ground = surface(layers, theme);
        const ink = colour(name, theme);
        const seen = over([ink[0], ink[1], ink[2], ink[3] * opacity], ground);
        const pair = `${name}${opacity < 1 ? ` at ${opacity}` : ''} on ${layers.join(' + ')}`;
        return { pair, ratio: Math.round(contrast(seen, ground) * 100) / 100 };
      }),
    ),
  );
}

const AA_TEXT = 4.5;
/** What a focus ring or a glyph needs against what it is drawn on. */
const AA_GRAPHICS = 3;

/** Graphics that carry meaning: the focus ring on every surface, the close button's cross. */
const GRAPHICS: readonly Use[] = [
  { text: ['--accent'], on: [['--bg'], ['--panel'], ['--panel-2'], ['--control'], ['--raised'], ['--code-bg']] },
  { text: ['--on-close'], on: [['--close-hover'], ['--close-press']] },
];

/**
 * The light palette keeps the colours the page has always had; these of its pairs stay under
 * 4.5:1 (faint hints, hue-coloured labels, the map's tile names). Listed so that no other pair
 * can slip under, and so that one mended here is noticed.
 */
const LIGHT_BELOW_AA = [
  '--text-faint on --bg',
  '--text-faint on --panel',
  '--text-faint on --panel-2',
  '--text-faint on --control',
  '--text-faint on --raised',
  '--text-faint on --code-bg',
  '--text-faint on --titlebar-top',
  '--text-faint on --titlebar-bottom',
  '--text-faint on --header-top',
  '--text-faint on --header-bottom',
  '--text-faint on --statusbar',
  '--text-faint on --panel-2 + --chip',
  '--accent on --panel-2',
  '--accent on --control + --accent-wash',
  '--accent on --control + --accent-wash-2',
  '--accent on --panel + --accent-hover',
  '--accent on --statusbar + --accent-hover',
  '--accent on --panel-2 + --accent-tint',
  '--link on --panel-2',
  '--on-accent on --accent-fill-top',
  '--on-green on --green',
  '--red on --panel',
  '--red on --panel-2',
  '--green on --panel',
  '--green on --panel-2',
  '--yellow on --panel',
  '--yellow on --panel-2',
  '--orange on --panel',
  '--orange on --panel-2',
  '--pink on --panel',
  '--pink on --panel-2',
  '--purple on --panel-2',
  '--teal on --panel',
  '--teal on --panel-2',
  '--red-text on --panel + --red-tint',
  '--green-text on --panel + --green-tint',
  '--green on --panel-2 + --green-wash + --green-tint-2',
  '--yellow-text on --panel + --yellow-tint',
  '--yellow-text on --panel-2 + --yellow-tint',
  '--orange on --panel-2 + --orange-wash + --orange-tint',
  '--teal on --panel-2 + --teal-tint',
  '--purple on --panel-2 + --purple-wash',
  '--pink on --panel-2 + --pink-wash',
  '--text-faint on --panel-2 + --pink-wash',
  '--text-faint on --panel-2 + --pink-soft',
  '--text-faint on --panel-2 + --purple-wash',
  '--text-faint on --panel-2 + --purple-soft',
  '--red-text on --panel-2 + --red-tint',
  '--syn-str on --panel',
  '--syn-str on --code-bg',
  '--syn-com on --panel',
  '--syn-com on --code-bg',
  '--json-key on --panel + --accent-soft',
  '--json-string on --panel + --accent-soft',
  '--json-literal on --panel + --accent-soft',
  '--map-file-label on --map-audio',
  '--map-file-label on --map-video',
  '--map-folder-label on --map-folder',
];

describe('the palette', () => {
  it('gives every colour of the page a light and a dark value', () => {
    expect(palette.size).toBeGreaterThan(50);
    for (const [name, pair] of palette) {
      for (const theme of ['light', 'dark'] as const) {
        if (name === '--map-other') continue; // a tone for the map to vary, written as hsl()
        expect(() => parseColour(pair[theme]), `${name} (${theme})`).not.toThrow();
      }
    }
  });

  it('holds every text pair of the dark palette to 4.5:1', () => {
    const below = measure('dark').filter(({ ratio }) => ratio < AA_TEXT);
    expect(below).toEqual([]);
  });

  it('holds the light palette to 4.5:1 but for the pairs it has always had under it', () => {
    const below = measure('light')
      .filter(({ ratio }) => ratio < AA_TEXT)
      .map(({ pair }) => pair);
    expect(below.sort()).toEqual([...LIGHT_BELOW_AA].sort());
  });

  it('holds focus rings and glyphs to 3:1 in both palettes', () => {
    for (const theme of ['light', 'dark'] as const) {
      expect(measure(theme, GRAPHICS).filter(({ ratio }) => ratio < AA_GRAPHICS), theme).toEqual([]);
    }
  });

  it('measures every colour the style sheets give text', () => {
    const measured = new Set(USES.flatMap(({ text }) => text));
    const used = new Set<string>();
    for (const { css } of sheets) {
      for (const match of css.matchAll(/(?<![-\w])color:\s*var\((--[\w-]+)\)/g)) used.add(match[1] as string);
    }
    // Icons only: a tool's own colour, and the close button's cross (measured as graphics).
    used.delete('--tc-ink');
    used.delete('--on-close');
    expect([...used].filter((name) => !measured.has(name))).toEqual([]);
  });

  it('is where every colour of the style sheets comes from, and every name used is defined', () => {
    const literal = /#[0-9a-f]{3,8}\b|\b(?:rgba?|hsla?)\(|\b(?:white|black)\b(?!-)/gi;
    // Besides the palette: the tool colour, fonts, and the texts the page sets for `content` in
    // the language in use (frame/language.ts).
    const defined = new Set([
      ...palette.keys(),
      ...['--tc', '--tc-ink', '--sans', '--mono', '--du-file', '--du-folder'],
      ...['--text-output-empty', '--text-snippet-note', '--text-cheat-tips'],
    ]);
    for (const { name, css } of sheets) {
      // The palette itself, the only place that spells colours out.
      const rules = name === 'base.css' ? css.replace(/:root\s*\{[^}]*\}/, '').replace(/--tc-ink:[^;]*;/, '') : css;
      const found = [...rules.replace(/\/\*[\s\S]*?\*\//g, '').matchAll(literal)].map((m) => m[0]);
      expect(found, `colours spelled out in ${name}`).toEqual([]);
      const unknown = [...css.matchAll(/var\((--[\w-]+)/g)].map((m) => m[1] as string).filter((v) => !defined.has(v));
      expect(unknown, `undefined custom properties in ${name}`).toEqual([]);
    }
  });
});
