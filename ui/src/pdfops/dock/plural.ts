/** "{n} thing" for exactly one, "{n} things" for any other count. */
export function counted(n: number, one: string, many: string): string {
  return `${n} ${n === 1 ? one : many}`;
}
