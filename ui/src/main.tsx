import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { applyStoredTheme } from './shell/appearance';
import { App } from './shell/App';
import './shell/styles.css';

// Before anything draws, so the window never flashes the wrong palette. The page's policy allows
// no inline script, so this is the earliest point; index.html starts on the light palette.
applyStoredTheme();

const root = document.getElementById('root');
if (!root) throw new Error('The page has no #root element.');

createRoot(root).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
