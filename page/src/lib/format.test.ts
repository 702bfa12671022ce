import { afterEach, describe, expect, it, vi } from 'vitest';
import { setLanguage } from '../i18n';
import { formatClock, formatDate, formatRelativeTime, formatSize, grouped, relativeTimeChangesAt } from './format';

describe('formatSize', () => {
  it.each([
    [0, '0 B'],
    [1023, '1023 B'],
    [1023.4, '1023 B'],
    [1023.5, '1.0 KiB'],
    [1024, '1.0 KiB'],
    [1536, '1.5 KiB'],
    [102297, '99.9 KiB'],
    [102359, '100.0 KiB'],
    [102400, '100 KiB'],
    [1048575, '1024 KiB'],
    [1048576, '1.0 MiB'],
    [1073741824, '1.0 GiB'],
    [1099511627776, '1.0 TiB'],
    [1125899906842624, '1024 TiB'],
  ])('%d bytes -> %s', (bytes, text) => {
    expect(formatSize(bytes)).toBe(text);
  });
});

describe('formatRelativeTime', () => {
  const now = 1_700_000_000_000;
  it.each([
    [-5, '刚刚'],
    [0, '刚刚'],
    [59, '刚刚'],
    [60, '1 分钟前'],
    [3599, '59 分钟前'],
    [3600, '1 小时前'],
    [86399, '23 小时前'],
    [86400, '昨天'],
    [172799, '昨天'],
    [172800, '2 天前'],
  ])('%d s ago -> %s', (seconds, text) => {
    expect(formatRelativeTime(now - seconds * 1000, now)).toBe(text);
  });

  it('counts whole seconds, so 59.9 s is still just now', () => {
    expect(formatRelativeTime(now - 59_900, now)).toBe('刚刚');
  });
});

describe('times and dates in English', () => {
  afterEach(() => setLanguage('zh'));

  it('follow the language', () => {
    const now = 1_700_000_000_000;
    setLanguage('en');
    const ago = [-5, 60, 3599, 3600, 86400, 172800].map((s) => formatRelativeTime(now - s * 1000, now));
    expect(ago).toEqual(['just now', '1 min ago', '59 min ago', '1 h ago', 'yesterday', '2 days ago']);
    expect(formatDate(new Date(2025, 2, 7, 23, 59))).toBe('Mar 7, 2025');
    expect(formatClock(new Date(2025, 2, 7, 9, 5, 3))).toBe('3/7/2025, 09:05:03');
    setLanguage('zh');
    expect([formatDate(new Date(2025, 2, 7)), formatClock(new Date(2025, 2, 7, 9, 5, 3))]).toEqual(['2025-03-07', '2025/3/7 09:05:03']);
  });
});

describe('formatDate and formatClock', () => {
  it('pads month and day of the date', () => {
    expect(formatDate(new Date(2025, 2, 7, 23, 59))).toBe('2025-03-07');
    expect(formatDate(new Date(2025, 11, 31).getTime())).toBe('2025-12-31');
  });

  it('writes the clock without leading zeros in the date and with two-digit time', () => {
    expect(formatClock(new Date(2025, 2, 7, 9, 5, 3))).toBe('2025/3/7 09:05:03');
    expect(formatClock(new Date(2025, 11, 31, 0, 0, 0))).toBe('2025/12/31 00:00:00');
  });
});

describe('grouped', () => {
  it.each([
    [0, '0'],
    [7, '7'],
    [999, '999'],
    [1000, '1,000'],
    [12345, '12,345'],
    [300000, '300,000'],
    [1234567, '1,234,567'],
    [52428807, '52,428,807'],
    [9007199254740991, '9,007,199,254,740,991'],
    [-1234, '-1,234'],
    [-0.4, '0'],
    [999.5, '1,000'],
    [Number.NaN, 'NaN'],
  ])('%d -> %s', (n, text) => {
    expect(grouped(n)).toBe(text);
  });

  afterEach(() => {
    vi.restoreAllMocks();
    vi.resetModules();
  });

  it('reads the same when the page runs under a locale that groups with points or spaces', async () => {
    // The engine's own number formatting follows the locale; ours must not.
    for (const locale of ['de-DE', 'fr-FR', 'hi-IN']) {
      const NativeFormat = Intl.NumberFormat;
      vi.spyOn(Intl, 'NumberFormat').mockImplementation(
        (_locales?: Intl.LocalesArgument, options?: Intl.NumberFormatOptions) => new NativeFormat(locale, options),
      );
      const nativeToLocale = Number.prototype.toLocaleString;
      vi.spyOn(Number.prototype, 'toLocaleString').mockImplementation(function (this: number) {
        return nativeToLocale.call(this, locale);
      });
      vi.resetModules();
      const fresh = await import('./format');
      expect([fresh.grouped(300000), fresh.grouped(1234567)]).toEqual(['300,000', '1,234,567']);
      vi.restoreAllMocks();
    }
  });
});

describe('relativeTimeChangesAt', () => {
  const stamp = 1_700_000_000_000;
  it.each([
    [-30_000, 60],
    [0, 60],
    [59_999, 60],
    [60_000, 120],
    [3_599_000, 3600],
    [3_600_000, 7200],
    [86_399_999, 86_400],
    [86_400_000, 172_800],
    [200_000_000, 259_200],
  ])('%d ms after the stamp: the text holds until %d s after it', (elapsed, seconds) => {
    const now = stamp + elapsed;
    const at = relativeTimeChangesAt(stamp, now);
    expect(at).toBe(stamp + seconds * 1000);
    expect(formatRelativeTime(stamp, at - 1)).toBe(formatRelativeTime(stamp, now));
    expect(formatRelativeTime(stamp, at)).not.toBe(formatRelativeTime(stamp, now));
  });
});
