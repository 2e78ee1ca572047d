import { cloneElement, isValidElement, useId, type ReactElement, type ReactNode } from 'react';
import './widgets.css';

export interface LabelledFieldProps {
  label: string;
  children: ReactNode;
  className?: string;
}

const LABELABLE = new Set(['input', 'select', 'textarea']);

function isNativeControl(node: ReactNode): node is ReactElement<{ id?: string }> {
  return isValidElement(node) && typeof node.type === 'string' && LABELABLE.has(node.type);
}

/**
 * A caption above one control. A native input, select or text area is labelled by the caption;
 * anything else (a segmented control, a group of checkboxes) becomes a group named by it.
 */
export function LabelledField({ label, children, className }: LabelledFieldProps) {
  const ownId = useId();
  const classes = `field${className ? ` ${className}` : ''}`;
  if (isNativeControl(children)) {
    const id = children.props.id ?? ownId;
    return (
      <div className={classes}>
        <label className="field-caption" htmlFor={id}>
          {label}
        </label>
        {cloneElement(children, { id })}
      </div>
    );
  }
  const captionId = `${ownId}-caption`;
  return (
    <div className={classes} role="group" aria-labelledby={captionId}>
      <span className="field-caption" id={captionId}>
        {label}
      </span>
      {children}
    </div>
  );
}
