import { Component, type ErrorInfo, type ReactNode } from 'react';

interface ErrorBoundaryState {
  failed: boolean;
  attempt: number;
}

/** When drawing fails anywhere, the whole window offers to start over instead of going blank. */
export class ErrorBoundary extends Component<{ children: ReactNode }, ErrorBoundaryState> {
  override state: ErrorBoundaryState = { failed: false, attempt: 0 };

  static getDerivedStateFromError(): Partial<ErrorBoundaryState> {
    return { failed: true };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error('render error', error, info.componentStack);
  }

  private retry = () => {
    this.setState(({ attempt }) => ({ failed: false, attempt: attempt + 1 }));
  };

  override render() {
    if (this.state.failed) {
      return (
        <div className="error-view" role="alert">
          <p className="error-view-title">Something went wrong on this screen.</p>
          <p className="error-view-hint">Try again, and reopen Parvelo if it keeps happening.</p>
          <button type="button" className="button button-primary" onClick={this.retry}>
            Try again
          </button>
        </div>
      );
    }
    // A new key builds everything afresh, so start-up runs again.
    return (
      <div key={this.state.attempt} className="error-boundary">
        {this.props.children}
      </div>
    );
  }
}
