export { RestartGuard, useRequestRestart } from './RestartGuard';
export { SettingsDialog, type SettingsDialogProps } from './SettingsDialog';
export { UpdateBar, type UpdateBarProps } from './UpdateBar';
