import { useEffect, useRef, useState } from 'react';
import {
  IMAGE_FILTER,
  onFileDrop,
  PDF_FILTER,
  pickFiles,
  readFileAt,
  type FilterChoice,
  logFailure,
} from '../../bridge';
import './widgets.css';

export interface FileDropAreaProps {
  /** "pdf", "image", or a named list of extensions (an empty list takes every file). */
  filter: FilterChoice;
  multiple?: boolean;
  onFiles(files: File[]): void;
  label?: string;
  hint?: string;
  disabled?: boolean;
}

function extensionsOf(filter: FilterChoice): string[] {
  if (filter === 'pdf') return PDF_FILTER.extensions;
  if (filter === 'image') return IMAGE_FILTER.extensions;
  return filter.extensions.map((extension) => extension.toLowerCase());
}

/** The dropped paths the area takes: those the filter lists, and only the first unless `multiple`. */
export function acceptedPaths(paths: string[], filter: FilterChoice, multiple: boolean): string[] {
  const extensions = extensionsOf(filter);
  const kept = paths.filter((path) => {
    if (extensions.length === 0) return true;
    const dot = path.lastIndexOf('.');
    return dot >= 0 && extensions.includes(path.slice(dot + 1).toLowerCase());
  });
  return multiple ? kept : kept.slice(0, 1);
}

const hasFiles = (event: DragEvent) => event.dataTransfer?.types.includes('Files') ?? false;

/**
 * A large button that opens the native open dialog, and that takes files dropped anywhere on the
 * window while it is on screen.
 */
export function FileDropArea({
  filter,
  multiple = false,
  onFiles,
  label = 'Choose a file',
  hint,
  disabled = false,
}: FileDropAreaProps) {
  const [hovering, setHovering] = useState(false);
  const latest = useRef({ filter, multiple, onFiles, disabled });
  latest.current = { filter, multiple, onFiles, disabled };
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    // dragenter and dragleave fire for every element crossed, so count them.
    let depth = 0;
    const enter = (event: DragEvent) => {
      if (!hasFiles(event)) return;
      depth += 1;
      setHovering(true);
    };
    const leave = (event: DragEvent) => {
      if (!hasFiles(event)) return;
      depth = Math.max(0, depth - 1);
      if (depth === 0) setHovering(false);
    };
    const end = () => {
      depth = 0;
      setHovering(false);
    };
    window.addEventListener('dragenter', enter);
    window.addEventListener('dragleave', leave);
    window.addEventListener('drop', end);
    const stopDrops = onFileDrop((paths) => {
      end();
      const { filter: current, multiple: several, disabled: off } = latest.current;
      if (off) return;
      const kept = acceptedPaths(paths, current, several);
      if (kept.length === 0) return;
      // One unreadable file drops the whole hand-over.
      Promise.all(kept.map((path) => readFileAt(path))).then((files) => {
        if (mounted.current) latest.current.onFiles(files);
      }, logFailure);
    });
    return () => {
      mounted.current = false;
      window.removeEventListener('dragenter', enter);
      window.removeEventListener('dragleave', leave);
      window.removeEventListener('drop', end);
      stopDrops();
    };
  }, []);

  const choose = () => {
    const empty = filter !== 'pdf' && filter !== 'image' && filter.extensions.length === 0;
    pickFiles(empty ? undefined : filter, multiple).then((files) => {
      if (files.length > 0 && mounted.current) latest.current.onFiles(files);
    }, logFailure);
  };

  return (
    <button
      type="button"
      className={hovering ? 'drop-area drop-area-hover' : 'drop-area'}
      disabled={disabled}
      onClick={choose}
    >
      <span className="drop-area-plus" aria-hidden="true">
        ＋
      </span>
      <span className="drop-area-label">{label}</span>
      <span className="drop-area-hint">
        {hint ?? (multiple ? 'Click or drop files here' : 'Click or drop a file here')}
      </span>
    </button>
  );
}
