// Mounts one foundation component per `?view=` for the browser tests.

import "./harness.css";

import { StrictMode, useState } from "react";
import { createRoot } from "react-dom/client";

import { BoardGrid } from "../../src/shared/board-grid";
import type { Button } from "../../src/shared/board-types";
import { captureButtonKeys, formatButtonKeys } from "../../src/desktop/key-names";
import { KeyRecorder } from "../../src/desktop/key-recorder";
import { useThemeFollower } from "../../src/shared/theme-follower";
import { Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "../../src/shared/ui-controls";

const params = new URLSearchParams(location.search);
const number = (name: string, fallback: number) => Number(params.get(name) ?? fallback);

function ThemeView() {
  const [theme, setTheme] = useState(params.get("theme"));
  useThemeFollower(theme);
  (window as unknown as { setTheme: typeof setTheme }).setTheme = setTheme;
  return <div className="h-full bg-background text-foreground">theme</div>;
}

function GridView() {
  const rows = number("rows", 3);
  const cols = number("cols", 5);
  const buttons: Button[] = [{ id: "a", row: 0, col: 0, label: "a very long label that must not widen its cell", icon: "camera", color: "solid" }];
  return (
    <div id="container" style={{ containerType: "size", width: number("w", 400), height: number("h", 300) }}>
      <BoardGrid
        page={{ id: "p", name: "p", buttons }}
        rows={rows}
        cols={cols}
        editing={params.has("editing")}
        large={params.has("large")}
        flashes={{}}
        onPress={() => {}}
      />
    </div>
  );
}

function DialogView() {
  return (
    <Dialog open>
      <DialogContent className="gap-5">
        <DialogHeader>
          <DialogTitle>設定</DialogTitle>
          <DialogDescription>説明</DialogDescription>
        </DialogHeader>
        <p>本文</p>
      </DialogContent>
    </Dialog>
  );
}

function RecorderView() {
  const [keys, setKeys] = useState<string[]>([]);
  return (
    <div style={{ display: "flex", flexDirection: "column", gap: 8, padding: 16 }}>
      <input aria-label="before" />
      <KeyRecorder
        display={formatButtonKeys(keys)}
        capture={(event) => {
          const captured = captureButtonKeys(event);
          if (captured) setKeys(captured);
          return captured !== null;
        }}
      />
      <input aria-label="after" />
    </div>
  );
}

const VIEWS = { theme: ThemeView, grid: GridView, dialog: DialogView, recorder: RecorderView };
const View = VIEWS[(params.get("view") ?? "theme") as keyof typeof VIEWS];

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <View />
  </StrictMode>,
);
