export { BusyButton, useBusy, type BusyButtonProps } from './BusyButton';
export { Dialog, focusableIn, type DialogProps } from './Dialog';
export { acceptedPaths, FileDropArea, type FileDropAreaProps } from './FileDropArea';
export { LabelledField, type LabelledFieldProps } from './LabelledField';
export { Note, type NoteKind, type NoteProps } from './Note';
export { ResultCard, type ResultCardProps } from './ResultCard';
export {
  SegmentedControl,
  type SegmentedControlProps,
  type SegmentOption,
} from './SegmentedControl';
