export const APPLY_FAILED = 'Could not apply this tool.';
