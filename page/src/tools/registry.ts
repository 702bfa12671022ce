import { tool as clip } from './clip';
import { tool as disk } from './disk';
import { tool as json } from './json';
import { tool as mybatis } from './mybatis';
import { tool as settings } from './settings';
import { tool as snippet } from './snippet';
import { tool as sqlcheat } from './sqlcheat';
import type { ToolDescriptor } from './types';

/** The seven tools in registry order: the default grid order and the tie-break of a saved one. */
export const TOOLS: readonly ToolDescriptor[] = [snippet, mybatis, json, clip, disk, sqlcheat, settings];
