import { useState } from 'react';
import { useDrive } from '../../cloud/drive/useDrive';
import { useDocument } from '../store';
import { AllToolsView, TOOLS, type ToolId } from '../tools';
import { Note } from '../widgets';
import { DriveCard } from './DriveCard';
import { DriveView } from './DriveView';
import { FilesSection } from './FilesSection';
import { HomeNav, type HomeView } from './HomeNav';
import type { PreviewQueue } from './previewQueue';
import { ToolsYouUseCard } from './ToolsYouUseCard';
import { useRecentView } from './useRecentView';
import './home.css';

export interface HomeScreenProps {
  /** A tool card or suggestion was chosen: record it and open its page or ask for a PDF. */
  onStartTool(toolId: ToolId): void;
  /** The "Open a PDF" card: the open dialog for one PDF. */
  onOpenDialog(): void;
  /** Opens the sign-in dialog; without it the drive offers no "Sign in" button. */
  onSignIn?: () => void;
  /** Opens the drive's web page in the browser; without it the Drive view has no "All files →". */
  onOpenDriveWebsite?: () => void;
  /** Where recent-file previews come from; the app-wide queue unless a test brings its own. */
  previews?: PreviewQueue;
}

export function HomeScreen({
  onStartTool,
  onOpenDialog,
  onSignIn,
  onOpenDriveWebsite,
  previews,
}: HomeScreenProps) {
  const { error, recents, openPath, openFile, toggleStar, clearRecents } = useDocument();
  const drive = useDrive(openFile);
  const [view, setView] = useState<HomeView>('recent');
  const [layout, setLayout] = useRecentView();
  const starred = recents.filter((file) => file.starred === true);

  const files = (title: string, listed: typeof recents, starredOnly: boolean) => (
    <FilesSection
      // A fresh section per view, so a search typed in one does not carry over to the other.
      key={title}
      title={title}
      files={listed}
      starredOnly={starredOnly}
      layout={layout}
      onLayoutChange={setLayout}
      onOpen={(path) => void openPath(path)}
      onToggleStar={(path) => void toggleStar(path)}
      onClear={() => void clearRecents()}
      previews={previews}
    />
  );

  return (
    <div className="home">
      <HomeNav
        view={view}
        onChange={setView}
        recentCount={recents.length}
        starredCount={starred.length}
        toolCount={TOOLS.length}
      />
      <div className="home-main">
        {error && <Note kind="error">{error}</Note>}
        {view === 'recent' && (
          <>
            <div className="home-cards">
              <ToolsYouUseCard
                toolCount={TOOLS.length}
                onShowAllTools={() => setView('tools')}
                onStartTool={onStartTool}
                onOpenDialog={onOpenDialog}
              />
              <DriveCard drive={drive} onShowDrive={() => setView('drive')} onSignIn={onSignIn} />
            </div>
            {files('Recent', recents, false)}
          </>
        )}
        {view === 'starred' && files('Starred', starred, true)}
        {view === 'drive' && (
          <DriveView drive={drive} onOpenDriveWebsite={onOpenDriveWebsite} onSignIn={onSignIn} />
        )}
        {view === 'tools' && <AllToolsView onPick={onStartTool} />}
      </div>
    </div>
  );
}
