import './viewer.css';

/** Shown instead of the pages of a dynamic XFA form, which the engine can only draw as a stub. */
export function XfaNotice() {
  return (
    <section className="xfa-notice" aria-labelledby="xfa-notice-heading">
      <h2 id="xfa-notice-heading">This is an Adobe XFA form</h2>
      <p>
        It is a dynamic Adobe LiveCycle (XFA) form. Its layout lives in an XML layer that only Adobe
        Acrobat or Reader can display, so Parvelo, like most PDF viewers, cannot render or fill it.
        Open it in Adobe Acrobat to view and complete the form.
      </p>
    </section>
  );
}
