import { language, t } from '../i18n';
const SIZE_UNITS = ['KiB', 'MiB', 'GiB', 'TiB'] as const;

/** Byte count as text in 1024-based units named so: "0 B", "1.5 KiB", "100 KiB"; TiB is the last. */
export function formatSize(bytes: number): string {
  const n = Math.floor(bytes + 0.5); // halves round upwards, also for fractions below 1024
  if (n < 1024) return `${n} B`;
  let value = n / 1024;
  let unit = 0;
  while (value >= 1024 && unit < SIZE_UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  const digits = value >= 100 ? value.toFixed(0) : value.toFixed(1);
  return `${digits} ${SIZE_UNITS[unit]}`;
}

/**
 * A count with a comma between every three digits ("300,000"), whatever the locale the page runs
 * under: every count the page shows goes through here, so they all read alike.
 */
export function grouped(n: number): string {
  const whole = Math.round(n);
  // Beyond 1e21 numbers print in exponent form; no count comes near that.
  if (!Number.isFinite(whole) || Math.abs(whole) >= 1e21) return String(n);
  const digits = Math.abs(whole).toFixed(0);
  let out = digits.slice(0, ((digits.length - 1) % 3) + 1);
  for (let at = out.length; at < digits.length; at += 3) out += `,${digits.slice(at, at + 3)}`;
  return whole < 0 ? `-${out}` : out;
}

function pad2(n: number): string {
  return n < 10 ? `0${n}` : String(n);
}

let englishDate: Intl.DateTimeFormat | undefined;
let englishClock: Intl.DateTimeFormat | undefined;

/** Local calendar date: YYYY-MM-DD in Chinese, "Mar 7, 2025" in English. */
export function formatDate(date: Date | number): string {
  const d = typeof date === 'number' ? new Date(date) : date;
  if (language() === 'en') {
    englishDate ??= new Intl.DateTimeFormat('en', { year: 'numeric', month: 'short', day: 'numeric' });
    return englishDate.format(d);
  }
  return `${d.getFullYear()}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())}`;
}

/** Elapsed time since a millisecond time stamp, in words; future stamps count as "just now". */
export function formatRelativeTime(timestamp: number, now: number = Date.now()): string {
  const s = Math.max(0, Math.floor((now - timestamp) / 1000));
  if (s < 60) return t('time.justNow');
  if (s < 3600) return t('time.minutesAgo', { n: Math.floor(s / 60) });
  if (s < 86400) return t('time.hoursAgo', { n: Math.floor(s / 3600) });
  const days = Math.floor(s / 86400);
  return days === 1 ? t('time.yesterday') : t('time.daysAgo', { n: days });
}

/**
 * The moment from which formatRelativeTime(timestamp) reads differently than it does at now, so
 * that a list can leave a text alone until then.
 */
export function relativeTimeChangesAt(timestamp: number, now: number = Date.now()): number {
  const s = Math.max(0, Math.floor((now - timestamp) / 1000));
  const unit = s < 3600 ? 60 : s < 86400 ? 3600 : 86400;
  return timestamp + (Math.floor(s / unit) + 1) * unit * 1000;
}

/**
 * The status-bar clock: local date without leading zeros, 24-hour time with two digits each,
 * e.g. "2025/3/7 09:05:03". Built by hand so that it reads the same in every engine and locale data;
 * in English the engine's own "3/7/2025, 09:05:03".
 */
export function formatClock(date: Date): string {
  if (language() === 'en') {
    englishClock ??= new Intl.DateTimeFormat('en', {
      year: 'numeric',
      month: 'numeric',
      day: 'numeric',
      hour: '2-digit',
      minute: '2-digit',
      second: '2-digit',
      hourCycle: 'h23',
    });
    return englishClock.format(date);
  }
  const day = `${date.getFullYear()}/${date.getMonth() + 1}/${date.getDate()}`;
  const time = `${pad2(date.getHours())}:${pad2(date.getMinutes())}:${pad2(date.getSeconds())}`;
  return `${day} ${time}`;
}
