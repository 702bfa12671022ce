import { afterEach, describe, expect, it } from 'vitest';
import { keywords, language, languageNamed, LANGUAGES, locale, messages, placeholders, setLanguage, t } from './index';

const CJK = /[\u3000-\u303f\u3400-\u9fff\uff00-\uffef]/u;

afterEach(() => setLanguage('zh'));

describe('message tables', () => {
  const zh = messages('zh');
  const en = messages('en');

  it('hold the same keys in every language', () => {
    for (const lang of LANGUAGES) {
      const keys = Object.keys(messages(lang)).sort();
      expect(keys, `keys of ${lang}`).toEqual(Object.keys(zh).sort());
    }
  });

  it('use the same placeholders for each key in every language', () => {
    const differing = Object.keys(zh).filter((key) => {
      const want = placeholders(zh[key as keyof typeof zh]).sort();
      return LANGUAGES.some((lang) => placeholders(messages(lang)[key as keyof typeof zh]).sort().join() !== want.join());
    });
    expect(differing).toEqual([]);
  });

  it('hold no empty message and no Chinese in the English one', () => {
    for (const lang of LANGUAGES) {
      expect(Object.entries(messages(lang)).filter(([, text]) => text.trim() === '').map(([key]) => key), lang).toEqual([]);
    }
    expect(Object.entries(en).filter(([, text]) => CJK.test(text)).map(([key]) => key)).toEqual([]);
  });
});

describe('t', () => {
  it('fills placeholders, leaves unknown ones, and takes a value literally', () => {
    expect(t('clip.total', { total: '1,234' })).toBe('共 1,234 条');
    expect(t('clip.total')).toBe('共 {total} 条');
    expect(t('common.saveFailed', { message: '$& {message} $1' })).toBe('保存失败：$& {message} $1');
    setLanguage('en');
    expect(t('clip.total', { total: 7 })).toBe('7 entries');
  });

  it('follows the language with the locale, and splits keyword lists', () => {
    expect([language(), locale()]).toEqual(['zh', 'zh-CN']);
    expect(keywords('tool.clip.kw')[0]).toBe('剪贴板');
    setLanguage('en');
    expect([language(), locale()]).toEqual(['en', 'en']);
    expect(keywords('tool.clip.kw')[0]).toBe('clipboard');
  });

  it('reads only the two known language names; anything else is Chinese', () => {
    const cases: Array<[unknown, string]> = [['en', 'en'], ['zh', 'zh'], ['EN', 'zh'], ['fr', 'zh'], [null, 'zh'], [undefined, 'zh'], [1, 'zh'], ['', 'zh']];
    expect(cases.map(([value]) => languageNamed(value))).toEqual(cases.map(([, want]) => want));
  });
});
