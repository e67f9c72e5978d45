// The board screen of window `main`: presses, edit mode, the editor and the settings.

import { PencilIcon, SettingsIcon } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";

import { backendApi } from "../shell/backend-api";
import { BoardGrid, cellKey } from "../shared/board-grid";
import {
  addPage as addPageTo,
  deletePageQuestion,
  moveButton as moveButtonOn,
  newButtonAt,
  removeButton,
  removePage,
  renamePage as renamePageIn,
  replaceButton,
  shownPageIndex,
  updatePageById,
} from "./board-edits";
import type { Button, Config, Page } from "../shared/board-types";
import { errorText, invoke } from "../shell/bridge";
import { ButtonEditor } from "./button-editor";
import { cn } from "../shared/cn";
import { editModeSwitcher } from "./edit-window-size";
import { IS_MAC_LIKE } from "./key-names";
import { PageTabs } from "../shared/page-tabs";
import { usePressFeedback } from "../shared/press-feedback";
import { isPermissionError } from "../shared/press-result";
import { SettingsDialog } from "./settings-dialog";
import { ask } from "../shell/shell-dialog";
import { currentWindow, DRAG_REGION_ATTRIBUTE } from "../shell/shell-window";
import { Toast } from "../shared/toast";
import { applyTheme, useThemeFollower } from "../shared/theme-follower";
import { Button as StyledButton } from "../shared/ui-controls";

/// Quiet time after the last change before the board is saved.
export const SAVE_DELAY_MS = 300;

const PERMISSION_PROMPT = "キー操作を送るには、Mac の「アクセシビリティ」で Vantorelle を許可してください。";

/// Loads the board once and owns the page's copy of it; every change goes through
/// `updateConfig`, which saves the whole board 300 ms after the last change.
export function DesktopBoard() {
  const [config, setConfig] = useState<Config | null>(null);
  const [pageIndex, setPageIndex] = useState(0);
  const [editing, setEditing] = useState(false);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const [toastText, setToastText] = useState<string | null>(null);
  const { flashes, track } = usePressFeedback();

  // The board as last changed, for operations that finish after an await.
  const configRef = useRef<Config | null>(null);
  const saveTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const loadStarted = useRef(false);
  // Edit mode as last switched, for a second switch before the screen has rendered the first.
  const editingNow = useRef(false);
  const switchEditMode = useMemo(() => editModeSwitcher(currentWindow(), backendApi.setEditMode), []);
  const gridArea = useRef<HTMLDivElement>(null);
  // The cell that takes the focus after the next render, when the editor closed under it.
  const focusAfterEditor = useRef<string | null>(null);

  useThemeFollower(config?.settings.theme ?? null);

  useEffect(() => {
    if (loadStarted.current) return;
    loadStarted.current = true;
    backendApi.loadConfig().then(
      (loaded) => {
        // The palette is switched before the board is first drawn, so that nothing of it
        // is painted, or starts a colour transition, in the other theme.
        applyTheme(loaded.settings.theme);
        configRef.current = loaded;
        setConfig(loaded);
      },
      (error) => setToastText(errorText(error)),
    );
  }, []);

  // Closing the editor removes the focused control: the focus goes back to the grid, to the
  // cell of the button that was open, rather than to the page's body.
  useEffect(() => {
    const key = focusAfterEditor.current;
    focusAfterEditor.current = null;
    const area = gridArea.current;
    if (key === null || area === null || document.activeElement !== document.body) return;
    const cell = area.querySelector<HTMLElement>(`[data-cell="${key}"]`) ?? area.querySelector<HTMLElement>("button");
    cell?.focus();
  });

  if (config === null) {
    return (
      <div className="flex h-full items-center justify-center text-muted-foreground">{toastText ?? "読み込み中…"}</div>
    );
  }

  const cancelPendingSave = () => {
    if (saveTimer.current !== null) clearTimeout(saveTimer.current);
    saveTimer.current = null;
  };

  const updateConfig = (next: Config) => {
    configRef.current = next;
    setConfig(next);
    cancelPendingSave();
    saveTimer.current = setTimeout(() => {
      saveTimer.current = null;
      backendApi.saveConfig(next).catch((error) => setToastText("保存できませんでした：" + errorText(error)));
    }, SAVE_DELAY_MS);
  };

  const board = () => configRef.current ?? config;
  const shownIndex = shownPageIndex(config, pageIndex);
  const shownPage: Page | undefined = config.pages[shownIndex];
  const selected = shownPage?.buttons.find((b) => b.id === selectedId);

  const updatePage = (change: (page: Page) => Page) => {
    const latest = board();
    const page = latest.pages[shownPageIndex(latest, pageIndex)];
    if (page === undefined) return;
    updateConfig(updatePageById(latest, page.id, change));
  };

  const showPage = (index: number) => {
    setPageIndex(index);
    setSelectedId(null);
  };

  const closeEditor = (button: Button) => {
    focusAfterEditor.current = cellKey(button.row, button.col);
    setSelectedId(null);
  };

  const pressButton = async (button: Button) => {
    const result = await track(button.id, () => backendApi.run(button.id));
    setToastText(result.ok ? null : result.error);
  };

  const testButton = async (button: Button) => {
    cancelPendingSave();
    try {
      await backendApi.saveConfig(board());
    } catch {
      return;
    }
    await pressButton(button);
  };

  const toggleEditMode = () => {
    const next = !editingNow.current;
    editingNow.current = next;
    setEditing(next);
    setSelectedId(null);
    setSettingsOpen(false);
    void switchEditMode(next);
  };

  const createButtonAt = (row: number, col: number) => {
    const button = newButtonAt(row, col);
    updatePage((page) => ({ ...page, buttons: [...page.buttons, button] }));
    setSelectedId(button.id);
  };

  const addPage = () => {
    const next = addPageTo(board());
    updateConfig(next);
    showPage(next.pages.length - 1);
  };

  const deletePage = async (index: number) => {
    const page = board().pages[index];
    if (page === undefined) return;
    if (page.buttons.length > 0) {
      let confirmed: boolean;
      try {
        confirmed = await ask(deletePageQuestion(page), {
          title: "ページを削除",
          kind: "warning",
          okLabel: "削除",
          cancelLabel: "やめる",
        });
      } catch {
        return;
      }
      if (!confirmed) return;
    }
    updateConfig(removePage(board(), index));
    showPage(Math.max(0, index - 1));
  };

  const permissionDue = toastText !== null && isPermissionError(toastText);
  const editorOpen = editing && selected !== undefined;

  return (
    <div className="flex h-full flex-col">
      <header
        {...{ [DRAG_REGION_ATTRIBUTE]: "true" }}
        className={cn("flex h-11 shrink-0 items-center gap-2 pr-2.5", IS_MAC_LIKE ? "pl-[78px]" : "pl-3")}
      >
        <PageTabs
          pages={config.pages}
          current={shownIndex}
          editing={editing}
          onChange={showPage}
          onAdd={addPage}
          onRename={(index, name) => updateConfig(renamePageIn(board(), index, name))}
          onDelete={deletePage}
        />
        <div className="ml-auto flex shrink-0 items-center gap-1">
          {editing ? (
            <>
              <StyledButton variant="ghost" size="icon-sm" aria-label="設定" onClick={() => setSettingsOpen(true)}>
                <SettingsIcon />
              </StyledButton>
              <StyledButton size="sm" onClick={toggleEditMode}>
                完了
              </StyledButton>
            </>
          ) : (
            <StyledButton variant="ghost" size="icon-sm" aria-label="編集する" onClick={toggleEditMode}>
              <PencilIcon className="text-muted-foreground" />
            </StyledButton>
          )}
        </div>
      </header>

      <main className="flex min-h-0 flex-1">
        <div className="flex min-w-0 flex-1 flex-col items-center gap-3 px-3.5 pb-3.5">
          <div ref={gridArea} data-grid-container="" className="flex min-h-0 w-full flex-1 items-center justify-center [container-type:size]">
            {shownPage !== undefined && (
              <BoardGrid
                page={shownPage}
                rows={config.grid.rows}
                cols={config.grid.cols}
                editing={editing}
                selectedId={selectedId}
                flashes={flashes}
                onPress={pressButton}
                onSelect={(button) => setSelectedId(button.id)}
                onCreateAt={createButtonAt}
                onMove={(id, row, col) => updatePage((page) => moveButtonOn(page, id, row, col))}
              />
            )}
          </div>
          {editing && selected === undefined && (
            <p className="text-center text-xs text-muted-foreground">
              ボタンを選ぶと設定できます。＋ で追加、ドラッグで並べ替え。
            </p>
          )}
        </div>
        {editorOpen && (
          <ButtonEditor
            button={selected}
            onChange={(button) => updatePage((page) => replaceButton(page, button))}
            onTest={testButton}
            onDelete={(button) => {
              updatePage((page) => removeButton(page, button.id));
              closeEditor(button);
            }}
            onClose={() => closeEditor(selected)}
          />
        )}
      </main>

      {toastText && (
        <Toast
          onClose={() => setToastText(null)}
          // With the editor open the toast stays over the board column, clear of the editor's buttons.
          className={editorOpen ? "left-[calc((100%-300px)/2)] max-w-[calc(100%-300px-2rem)]" : undefined}
        >
          {permissionDue ? (
            <div className="flex items-center gap-3">
              <span>{PERMISSION_PROMPT}</span>
              <StyledButton
                variant="outline"
                size="sm"
                onClick={() => {
                  invoke("open_accessibility_settings").catch(() => {});
                }}
              >
                設定を開く
              </StyledButton>
            </div>
          ) : (
            toastText
          )}
        </Toast>
      )}

      <SettingsDialog open={settingsOpen} config={config} onChange={updateConfig} onOpenChange={setSettingsOpen} />
    </div>
  );
}
