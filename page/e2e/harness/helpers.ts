import '../../src/styles/base.css';
import '../../src/styles/frame.css';
import '../../src/styles/components.css';
import { findJsonError, parseJson } from '../../src/lib/jsonCheck';
import { findMatch, readAhead } from '../../src/lib/pinyinSearch';
import { visibleSnippets } from '../../src/lib/snippetCache';
import { copyText } from '../../src/ui/copyText';
import { queryAll, queryOne } from '../../src/ui/query';
import { showToast } from '../../src/ui/toast';

// The snippet search is exposed for the page benchmark (bench/page-data/pinyin.mjs).
Object.assign(window, {
  helpers: { showToast, copyText, queryOne, queryAll, findJsonError, parseJson, visibleSnippets, findMatch, readAhead },
});
