import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { TOOLS } from './registry';

const PALETTE_OF: Record<string, string> = {
  snippet: '--pink',
  mybatis: '--accent',
  json: '--yellow',
  clip: '--purple',
  disk: '--teal',
  sqlcheat: '--green',
  settings: '--text-dim',
};

function paletteValue(name: string): string | undefined {
  const css = readFileSync(new URL('../styles/base.css', import.meta.url), 'utf8');
  return new RegExp(`${name}:\\s*(?:light-dark\\()?(#[0-9a-f]{6})`, 'i').exec(css)?.[1];
}

describe('tool registry', () => {
  it('holds the seven tools in registry order with only settings hidden', () => {
    expect(TOOLS.map((t) => t.id)).toEqual(['snippet', 'mybatis', 'json', 'clip', 'disk', 'sqlcheat', 'settings']);
    expect(TOOLS.filter((t) => t.hidden).map((t) => t.id)).toEqual(['settings']);
  });

  it('gives every tool a single-word id, a name, a description and at least three keywords', () => {
    for (const tool of TOOLS) {
      expect(tool.id).toMatch(/^[a-z]+$/);
      expect(tool.name.length).toBeGreaterThan(0);
      expect(tool.desc.length).toBeGreaterThan(0);
      expect(tool.kw.length).toBeGreaterThanOrEqual(3);
      expect(tool.icon).toMatch(/^<(svg|span class="txt")/);
    }
  });

  it("uses the style sheet's palette colour for each tool", () => {
    for (const tool of TOOLS) {
      expect(paletteValue(PALETTE_OF[tool.id]), tool.id).toBe(tool.color);
    }
  });
});
