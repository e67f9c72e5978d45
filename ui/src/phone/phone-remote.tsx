// The phone's whole screen: the saved connection, the Mac's board in large buttons, and presses
// that run on the Mac. It edits nothing.

import { LoaderCircleIcon, UnplugIcon } from "lucide-react";
import { useEffect, useRef, useState } from "react";

import { BoardGrid } from "../shared/board-grid";
import type { Button, Config } from "../shared/board-types";
import { cn } from "../shared/cn";
import { ConnectForm } from "./connect-form";
import { PageTabs } from "../shared/page-tabs";
import { usePressFeedback } from "../shared/press-feedback";
import { type PressResult, phoneErrorText } from "../shared/press-result";
import { NOT_CONNECTED_TEXT, RemoteClient, type RemoteStatus } from "./remote-client";
import { forgetConnection, loadSavedConnection, type SavedConnection, storeConnection } from "./saved-connection";
import { applyTheme, useThemeFollower } from "../shared/theme-follower";
import { Toast } from "../shared/toast";
import { Button as StyledButton } from "../shared/ui-controls";

/// How long a press makes the phone vibrate, where it can.
const PRESS_VIBRATION_MS = 10;

const isPortrait = () => window.innerHeight > window.innerWidth;

/// Connects with the saved connection (asking for one when there is none or the Mac refused)
/// and shows the Mac's board one page at a time.
export function PhoneRemote() {
  const [savedConnection, setSavedConnection] = useState<SavedConnection | null>(() => loadSavedConnection());
  const [status, setStatus] = useState<RemoteStatus>({ kind: "idle" });
  const [board, setBoard] = useState<Config | null>(null);
  const [pageIndex, setPageIndex] = useState(0);
  const [portrait, setPortrait] = useState(isPortrait);
  const [toastText, setToastText] = useState<string | null>(null);
  const { flashes, track } = usePressFeedback();
  // Presses use the client of the moment, so a press right after a reconnect uses the new one.
  const client = useRef<RemoteClient | null>(null);

  useThemeFollower(board?.settings.theme ?? null);

  useEffect(() => {
    const update = () => setPortrait(isPortrait());
    window.addEventListener("resize", update);
    return () => window.removeEventListener("resize", update);
  }, []);

  useEffect(() => {
    if (savedConnection === null) return;
    const current = new RemoteClient(savedConnection.host, savedConnection.code, {
      onStatus: setStatus,
      onConfig: (config) => {
        // The palette is switched before the board is drawn, so that nothing of it is painted,
        // or starts a colour transition, in the other theme.
        applyTheme(config.settings.theme);
        setBoard(config);
      },
    });
    client.current = current;
    current.connect();
    return () => {
      current.close();
      if (client.current === current) client.current = null;
    };
  }, [savedConnection]);

  const connect = (connection: SavedConnection) => {
    storeConnection(connection);
    setStatus({ kind: "idle" });
    // A new object even for the same values: connecting again always starts a new client.
    setSavedConnection({ ...connection });
  };

  const disconnect = () => {
    forgetConnection();
    setSavedConnection(null);
    setBoard(null);
    setStatus({ kind: "idle" });
    setToastText(null);
  };

  const press = async (button: Button) => {
    if (typeof navigator.vibrate === "function") navigator.vibrate(PRESS_VIBRATION_MS);
    const result = await track(
      button.id,
      (): Promise<PressResult> =>
        client.current?.run(button.id) ?? Promise.resolve({ ok: false, error: NOT_CONNECTED_TEXT }),
    );
    setToastText(result.ok ? null : phoneErrorText(result.error));
  };

  if (savedConnection === null || status.kind === "refused") {
    return (
      <ConnectForm
        initial={savedConnection}
        message={status.kind === "refused" ? status.message : null}
        onConnect={connect}
      />
    );
  }

  if (board === null) {
    return (
      <div className="flex h-full flex-col items-center justify-center gap-4 text-muted-foreground">
        <LoaderCircleIcon className="size-5 animate-spin" />
        <p className="text-sm">Mac につないでいます…</p>
        <StyledButton variant="ghost" size="sm" onClick={disconnect}>
          やめる
        </StyledButton>
      </div>
    );
  }

  const connected = status.kind === "connected";
  // A board without pages shows its header and footer around an empty main area.
  const shownPage = board.pages[Math.min(pageIndex, board.pages.length - 1)];
  const { rows, cols } = board.grid;
  // The tab strip outside edit mode: tabs from two pages on.
  const tabsShown = board.pages.length > 1;

  return (
    <div className="flex h-full flex-col pt-[env(safe-area-inset-top)] pr-[env(safe-area-inset-right)] pb-[env(safe-area-inset-bottom)] pl-[env(safe-area-inset-left)]">
      <header className="flex shrink-0 items-center gap-2 px-4 py-2">
        <span
          data-status-dot={connected ? "connected" : "waiting"}
          className={cn("size-2 shrink-0 rounded-full", connected ? "bg-foreground" : "ring-1 ring-muted-foreground")}
        />
        <span className="text-xs text-muted-foreground">{connected ? "接続中" : "つなぎ直しています…"}</span>
        <StyledButton variant="ghost" size="sm" className="ml-auto text-muted-foreground" onClick={disconnect}>
          <UnplugIcon />
          切断
        </StyledButton>
      </header>

      <main
        data-grid-container=""
        className="flex min-h-0 flex-1 items-center justify-center px-4 py-2 [container-type:size]"
      >
        {shownPage !== undefined && (
          <BoardGrid
            page={shownPage}
            rows={rows}
            cols={cols}
            editing={false}
            large
            transpose={portrait && cols > rows}
            flashes={flashes}
            onPress={press}
          />
        )}
      </main>

      <footer className="relative flex shrink-0 justify-center px-4 pt-1 pb-3">
        {toastText !== null && (
          <Toast
            onClose={() => setToastText(null)}
            // As wide as its text up to the page less 32 px (from the middle of the page it would
            // stop at half the page). Over the tabs it would keep them from being tapped, so with
            // tabs it stands 16 px above them: the footer's top less its 4 px padding.
            className={cn("w-max", tabsShown && "absolute bottom-[calc(100%+12px)]")}
          >
            {toastText}
          </Toast>
        )}
        <PageTabs pages={board.pages} current={pageIndex} editing={false} large onChange={setPageIndex} />
      </footer>
    </div>
  );
}
