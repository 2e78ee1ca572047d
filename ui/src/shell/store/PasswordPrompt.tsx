import { useState, type FormEvent } from 'react';
import { Dialog } from '../widgets/Dialog';
import { useBusy } from '../widgets/BusyButton';
import { useDocument } from './DocumentProvider';

/** Asks for the password of the file waiting to open, until an attempt succeeds or is dropped. */
export function PasswordPrompt() {
  const { passwordRequest } = useDocument();
  if (!passwordRequest) return null;
  // A new file starts with an empty field; a wrong attempt keeps what was typed.
  return (
    <PasswordDialog
      key={passwordRequest.key}
      name={passwordRequest.name}
      wrong={passwordRequest.wrong}
    />
  );
}

// Several files can wait behind one another (a drop, a launch, a hand-over): the prompt names
// the one it is for.
function PasswordDialog({ name, wrong }: { name: string; wrong: boolean }) {
  const { submitPassword, cancelPassword } = useDocument();
  const [password, setPassword] = useState('');
  const [busy, run] = useBusy();

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (password !== '') void run(() => submitPassword(password));
  };

  return (
    <Dialog label="Password required" onClose={cancelPassword}>
      <form onSubmit={submit}>
        <h2 className="dialog-title">Password required</h2>
        <p className="dialog-text password-file" title={name}>
          {name}
        </p>
        <p className="dialog-text">
          {wrong
            ? 'That password was incorrect. Try again.'
            : 'This PDF is protected. Enter its password to open it.'}
        </p>
        <input
          type="password"
          className="dialog-input"
          placeholder="Password"
          aria-label="Password"
          autoComplete="off"
          value={password}
          onChange={(event) => setPassword(event.target.value)}
        />
        <div className="dialog-actions">
          <button type="button" className="button" onClick={cancelPassword}>
            Cancel
          </button>
          <button
            type="submit"
            className="button button-primary"
            disabled={password === '' || busy}
          >
            Open
          </button>
        </div>
      </form>
    </Dialog>
  );
}
