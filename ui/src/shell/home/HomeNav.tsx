import type { ComponentType } from 'react';
import { AllToolsIcon, DriveIcon, RecentIcon, StarIcon } from './homeIcons';
import './home.css';

export type HomeView = 'recent' | 'starred' | 'drive' | 'tools';

interface HomeNavProps {
  view: HomeView;
  onChange(view: HomeView): void;
  recentCount: number;
  starredCount: number;
  toolCount: number;
}

interface Entry {
  view: HomeView;
  label: string;
  icon: ComponentType;
  count: number;
}

export function HomeNav({ view, onChange, recentCount, starredCount, toolCount }: HomeNavProps) {
  const entries: Entry[] = [
    { view: 'recent', label: 'Recent', icon: RecentIcon, count: recentCount },
    { view: 'starred', label: 'Starred', icon: StarIcon, count: starredCount },
    // The drive's list is its own business; the entry carries no count.
    { view: 'drive', label: 'Drive', icon: DriveIcon, count: 0 },
    { view: 'tools', label: 'All tools', icon: AllToolsIcon, count: toolCount },
  ];
  return (
    <nav className="home-nav" aria-label="Home">
      <ul>
        {entries.map(({ view: entryView, label, icon: Icon, count }) => (
          <li key={entryView}>
            <button
              type="button"
              className="home-nav-item"
              aria-current={entryView === view ? 'page' : undefined}
              onClick={() => onChange(entryView)}
            >
              <Icon />
              <span className="home-nav-label">{label}</span>
              {count !== 0 && <span className="home-nav-count">{count}</span>}
            </button>
          </li>
        ))}
      </ul>
    </nav>
  );
}
