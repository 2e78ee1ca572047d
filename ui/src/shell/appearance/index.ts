export {
  applyStoredTheme,
  followSystemTheme,
  readTheme,
  setTheme,
  THEME_CHOICES,
  THEME_KEY,
  useTheme,
  type ThemeChoice,
} from './theme';
export {
  installScaleShortcuts,
  readScale,
  scaleLabel,
  scaleShortcutFor,
  SCALE_KEY,
  SCALE_STEPS,
  setScale,
  stepScale,
  useScale,
} from './scale';
