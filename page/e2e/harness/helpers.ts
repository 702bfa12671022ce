import '../../src/styles/base.css';
import '../../src/styles/shell.css';
import '../../src/styles/components.css';
import { findJsonError, parseJson } from '../../src/lib/jsonCheck';
import { copyText } from '../../src/ui/copyText';
import { queryAll, queryOne } from '../../src/ui/query';
import { showToast } from '../../src/ui/toast';

Object.assign(window, { helpers: { showToast, copyText, queryOne, queryAll, findJsonError, parseJson } });
