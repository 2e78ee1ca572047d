import { useEffect, useRef, useState } from 'react';
import { appVersion, isMacPlatform, openDefaultAppsSettings, logFailure } from '../../bridge';
import { setUsageSharing, usageSharingAllowed } from '../../bridge/telemetry';
import { openWebPage } from '../../bridge/endpoints';
import {
  scaleLabel,
  SCALE_STEPS,
  setScale,
  setTheme,
  THEME_CHOICES,
  useScale,
  useTheme,
  type ThemeChoice,
} from '../appearance';
import { Dialog, SegmentedControl } from '../widgets';
import { loadLicenseNotices } from './licenses';
import { LicensesDialog } from './LicensesDialog';
import { UpdateControl } from './UpdateControl';
import './settings.css';

const THEME_NAMES: Readonly<Record<ThemeChoice, string>> = {
  system: 'System',
  light: 'Light',
  dark: 'Dark',
};

const SCALE_OPTIONS = SCALE_STEPS.map((step) => ({ value: String(step), label: scaleLabel(step) }));

const MAC_DEFAULT_APP_HINT =
  'Opens System Settings. On a Mac you set this per file: right-click a PDF, Get Info, Open with, Change All.';
const DESKTOP_DEFAULT_APP_HINT = 'Open your desktop settings to make Parvelo your default.';

/** A miniature window (side bar, main area, three lines) drawn in one palette. */
function PalettePreview({ palette }: { palette: 'light' | 'dark' }) {
  return (
    <span className={`theme-preview palette-${palette}`}>
      <span className="theme-preview-side" />
      <span className="theme-preview-main">
        <span className="theme-preview-line" />
        <span className="theme-preview-line" />
        <span className="theme-preview-line" />
      </span>
    </span>
  );
}

function ThemePreview({ theme }: { theme: ThemeChoice }) {
  if (theme !== 'system') return <PalettePreview palette={theme} />;
  // Split on the diagonal: light above it, dark below.
  return (
    <span className="theme-preview-split">
      <PalettePreview palette="light" />
      <PalettePreview palette="dark" />
    </span>
  );
}

function ThemeCards() {
  const theme = useTheme();
  return (
    <div className="theme-cards">
      {THEME_CHOICES.map((choice) => {
        const chosen = choice === theme;
        return (
          <button
            key={choice}
            type="button"
            className={chosen ? 'theme-card theme-card-chosen' : 'theme-card'}
            aria-pressed={chosen}
            onClick={() => setTheme(choice)}
          >
            <ThemePreview theme={choice} />
            <span className="theme-card-label">
              {THEME_NAMES[choice]}
              {chosen && (
                <span className="theme-card-check" aria-hidden="true">
                  ✓
                </span>
              )}
            </span>
          </button>
        );
      })}
    </div>
  );
}

function InterfaceSize() {
  const scale = useScale();
  return (
    <div className="settings-card">
      <div className="settings-row settings-row-static">
        <span className="settings-row-text">
          <span className="settings-row-title">Interface size</span>
          <span className="settings-row-sub">
            Scales the whole window, text and everything around it. Ctrl with plus or minus does the
            same.
          </span>
        </span>
        <SegmentedControl
          label="Interface size"
          options={SCALE_OPTIONS}
          value={String(scale)}
          onChange={(value) => setScale(Number(value))}
          className="scale-steps"
        />
      </div>
    </div>
  );
}

function General() {
  const [sharing, setSharing] = useState(usageSharingAllowed);
  const toggleSharing = () => {
    const on = !sharing;
    setUsageSharing(on);
    setSharing(on);
  };
  return (
    <div className="settings-card">
      <button
        type="button"
        className="settings-row"
        onClick={() => openDefaultAppsSettings().catch(logFailure)}
      >
        <span className="settings-row-text">
          <span className="settings-row-title">Default PDF app</span>
          <span className="settings-row-sub">
            {isMacPlatform() ? MAC_DEFAULT_APP_HINT : DESKTOP_DEFAULT_APP_HINT}
          </span>
        </span>
        <span className="settings-row-end" aria-hidden="true">
          →
        </span>
      </button>
      <button
        type="button"
        className="settings-row"
        role="switch"
        aria-checked={sharing}
        onClick={toggleSharing}
      >
        <span className="settings-row-text">
          <span className="settings-row-title">Share anonymous usage</span>
          <span className="settings-row-sub">App version and OS only, never your files.</span>
        </span>
        <span className={sharing ? 'switch switch-on' : 'switch'} aria-hidden="true">
          <span className="switch-knob" />
        </span>
      </button>
    </div>
  );
}

function About({ onOpenLicenses }: { onOpenLicenses(): void }) {
  const [version, setVersion] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    appVersion().then(
      (value) => {
        if (live && typeof value === 'string' && value !== '') setVersion(value);
      },
      // Without a version the line stays out.
      logFailure,
    );
    return () => {
      live = false;
    };
  }, []);

  const openPage = (path: string) => openWebPage(path).catch(logFailure);

  return (
    <div className="settings-card settings-about">
      <div className="about-head">
        <img className="about-icon" src="/icon.png" width={40} height={40} alt="" />
        <div className="about-name">
          <span className="about-title">Parvelo PDF</span>
          {version !== null && <span className="about-version">v{version}</span>}
        </div>
        <div className="about-update">
          <UpdateControl />
        </div>
      </div>
      <div className="about-links">
        <button type="button" className="link-button" onClick={() => openPage('/terms')}>
          Terms ↗
        </button>
        <span aria-hidden="true">·</span>
        <button type="button" className="link-button" onClick={() => openPage('/privacy')}>
          Privacy ↗
        </button>
        <span aria-hidden="true">·</span>
        <button type="button" className="link-button" onClick={onOpenLicenses}>
          Licenses
        </button>
      </div>
    </div>
  );
}

export interface SettingsDialogProps {
  onClose(): void;
}

/** Appearance, general preferences and about, opened from the title bar. */
export function SettingsDialog({ onClose }: SettingsDialogProps) {
  const [licenses, setLicenses] = useState<string | null>(null);
  const [licensesOpen, setLicensesOpen] = useState(false);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  // The view opens once the text is there; if it cannot be loaded it does not open.
  const openLicenses = () => {
    loadLicenseNotices().then((text) => {
      if (!mounted.current) return;
      setLicenses(text);
      setLicensesOpen(true);
    }, logFailure);
  };

  return (
    <>
      <Dialog label="Settings" onClose={onClose} className="settings-dialog">
        <div className="settings-head">
          <h2 className="dialog-title">Settings</h2>
          <button type="button" className="settings-close" aria-label="Close" onClick={onClose}>
            ×
          </button>
        </div>
        <div className="settings-body">
          <section className="settings-section" aria-labelledby="settings-appearance">
            <h3 id="settings-appearance" className="settings-section-title">
              Appearance
            </h3>
            <ThemeCards />
            <p className="settings-hint">System follows your desktop appearance setting.</p>
            <InterfaceSize />
          </section>
          <section className="settings-section" aria-labelledby="settings-general">
            <h3 id="settings-general" className="settings-section-title">
              General
            </h3>
            <General />
          </section>
          <section className="settings-section" aria-labelledby="settings-about">
            <h3 id="settings-about" className="settings-section-title">
              About
            </h3>
            <About onOpenLicenses={openLicenses} />
          </section>
        </div>
        <div className="settings-foot">
          <button type="button" className="button button-primary" onClick={onClose}>
            Done
          </button>
        </div>
      </Dialog>
      {licensesOpen && <LicensesDialog text={licenses} onClose={() => setLicensesOpen(false)} />}
    </>
  );
}
