/** What the grid order needs to know of a tool. */
export interface OrderedTool {
  id: string;
  hidden?: boolean;
}

const ABSENT_RANK = 1_000_000_000;

/**
 * The saved order taken from a `get_settings` answer: its `toolOrder` list without unknown ids,
 * in stored order; empty when there is no answer or no list.
 */
export function savedOrderFromSettings(settings: unknown, knownIds: readonly string[]): string[] {
  if (settings === null || typeof settings !== 'object') return [];
  const order = (settings as { toolOrder?: unknown }).toolOrder;
  if (!Array.isArray(order)) return [];
  return order.filter((id): id is string => typeof id === 'string' && knownIds.includes(id));
}

/**
 * Tools in grid order: ranked by their (last) position in the saved order, tools absent from it
 * after all saved ones in registry order; hidden tools left out.
 */
export function effectiveOrder<T extends OrderedTool>(registry: readonly T[], saved: readonly string[]): T[] {
  const rank = new Map<string, number>();
  saved.forEach((id, index) => rank.set(id, index)); // a repeated id keeps its last position
  return registry
    .map((tool, index) => ({ tool, index, rank: rank.get(tool.id) ?? ABSENT_RANK }))
    .sort((a, b) => a.rank - b.rank || a.index - b.index)
    .filter((entry) => !entry.tool.hidden)
    .map((entry) => entry.tool);
}

/** Whether the grid's current order must be sent: it differs from the saved one as joined text. */
export function orderChanged(current: readonly string[], saved: readonly string[]): boolean {
  return current.join(',') !== saved.join(',');
}
