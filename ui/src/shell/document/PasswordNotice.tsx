import { PanelHeader } from './PanelHeader';

export interface PasswordNoticeProps {
  onClose(): void;
  onUnlock(): void;
}

export function PasswordNotice({ onClose, onUnlock }: PasswordNoticeProps) {
  return (
    <section className="rail-panel" aria-labelledby="password-notice-title">
      <PanelHeader title="Password-protected" titleId="password-notice-title" onClose={onClose} />
      <p>
        This PDF is protected, so its contents are encrypted. Remove the password to edit or convert
        it.
      </p>
      <button type="button" className="button button-primary" onClick={onUnlock}>
        Unlock PDF
      </button>
      <p className="rail-panel-fine">The password you used to open it is filled in for you.</p>
    </section>
  );
}
