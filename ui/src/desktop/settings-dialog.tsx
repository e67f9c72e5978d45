// The modal dialog for the board's grid and settings; every change goes to the screen's updater.

import { type ReactNode, useEffect, useId, useRef, useState } from "react";

import { backendApi, type RemoteInfo } from "../shell/backend-api";
import type { Config, Settings } from "../shared/board-types";
import { ButtonIcon } from "../shared/icon-set";
import { captureToggleHotkey, formatToggleHotkey, IS_MAC_LIKE } from "./key-names";
import { KeyRecorder } from "./key-recorder";
import {
  Button,
  Dialog,
  DialogContent,
  DialogDescription,
  DialogHeader,
  DialogTitle,
  Label,
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
  Separator,
  Switch,
  ToggleGroup,
  ToggleGroupItem,
} from "../shared/ui-controls";

const ROW_CHOICES = [1, 2, 3, 4, 5, 6];
const COL_CHOICES = [2, 3, 4, 5, 6, 7, 8];
const THEMES = [
  { value: "system", label: "自動" },
  { value: "light", label: "ライト" },
  { value: "dark", label: "ダーク" },
];

export interface SettingsDialogProps {
  open: boolean;
  config: Config;
  onChange: (config: Config) => void;
  onOpenChange: (open: boolean) => void;
}

/// Grid size, toggle hotkey, always on top, theme and remote operation.
export function SettingsDialog({ open, config, onChange, onOpenChange }: SettingsDialogProps) {
  const [remoteInfo, setRemoteInfo] = useState<RemoteInfo | null>(null);
  const hotkeyLabel = useId();
  // A pairing code answered later goes into the board as it is then.
  const latest = useRef({ config, onChange });
  latest.current = { config, onChange };

  const fetchRemoteInfo = () => {
    backendApi.remoteInfo().then(setRemoteInfo, () => setRemoteInfo(null));
  };

  // Asked when the dialog opens with remote operation on; the ref keeps a re-run of the
  // effect from asking twice for one opening.
  const wasOpen = useRef(false);
  useEffect(() => {
    if (open && !wasOpen.current && latest.current.config.settings.remote.enabled) fetchRemoteInfo();
    wasOpen.current = open;
  }, [open]);

  const { grid, settings } = config;
  const setSettings = (change: Partial<Settings>) => onChange({ ...config, settings: { ...settings, ...change } });
  const hidesButtons = config.pages.some((page) =>
    page.buttons.some((button) => button.row >= grid.rows || button.col >= grid.cols),
  );
  const addresses = remoteInfo?.addresses ?? [];

  const renewCode = () => {
    backendApi.newPairingCode().then(
      (code) => {
        const { config: current, onChange: change } = latest.current;
        change({
          ...current,
          settings: { ...current.settings, remote: { ...current.settings.remote, code } },
        });
      },
      () => {},
    );
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent className="max-w-[440px] gap-5">
        <DialogHeader>
          <DialogTitle>設定</DialogTitle>
          <DialogDescription>変更はすぐに保存されます。</DialogDescription>
        </DialogHeader>

        <SettingRow
          title="ボタンの数"
          description={hidesButtons ? "はみ出したボタンは隠れるだけで、消えません。" : "縦 × 横"}
        >
          {(ids) => (
            <div
              id={ids.control}
              role="group"
              aria-labelledby={ids.label}
              aria-describedby={ids.description}
              className="flex items-center gap-2 text-muted-foreground"
            >
              <NumberSelect
                label="縦"
                value={grid.rows}
                choices={ROW_CHOICES}
                onChange={(rows) => onChange({ ...config, grid: { ...grid, rows } })}
              />
              <span>×</span>
              <NumberSelect
                label="横"
                value={grid.cols}
                choices={COL_CHOICES}
                onChange={(cols) => onChange({ ...config, grid: { ...grid, cols } })}
              />
            </div>
          )}
        </SettingRow>

        <div role="group" aria-labelledby={hotkeyLabel} className="flex flex-col gap-2">
          <Label id={hotkeyLabel}>盤を出す / しまうキー</Label>
          <KeyRecorder
            display={formatToggleHotkey(settings.toggleHotkey)}
            capture={(event) => {
              const accelerator = captureToggleHotkey(event);
              if (accelerator === null) return false;
              setSettings({ toggleHotkey: accelerator });
              return true;
            }}
            onClear={settings.toggleHotkey !== "" ? () => setSettings({ toggleHotkey: "" }) : undefined}
          />
        </div>

        <Separator />

        <SettingRow title="いつも最前面に出す">
          {(ids) => (
            <Switch
              id={ids.control}
              checked={settings.alwaysOnTop}
              onCheckedChange={(alwaysOnTop) => setSettings({ alwaysOnTop })}
            />
          )}
        </SettingRow>

        <SettingRow title="テーマ">
          {(ids) => (
            <ToggleGroup
              id={ids.control}
              type="single"
              variant="outline"
              size="sm"
              aria-labelledby={ids.label}
              value={settings.theme}
              onValueChange={(theme) => {
                if (theme !== "") setSettings({ theme });
              }}
            >
              {THEMES.map(({ value, label }) => (
                <ToggleGroupItem key={value} value={value} className="px-3 text-xs">
                  {label}
                </ToggleGroupItem>
              ))}
            </ToggleGroup>
          )}
        </SettingRow>

        <Separator />

        <SettingRow title="iPhone から操作" description="同じ Wi-Fi の iPhone からこの盤を使えます">
          {(ids) => (
            <Switch
              id={ids.control}
              aria-describedby={ids.description}
              checked={settings.remote.enabled}
              onCheckedChange={(enabled) => {
                setSettings({ remote: { ...settings.remote, enabled } });
                if (enabled) fetchRemoteInfo();
              }}
            />
          )}
        </SettingRow>

        {settings.remote.enabled && (
          <div data-remote-box="" className="flex flex-col gap-3 rounded-lg border bg-muted/40 p-4">
            <div className="flex items-center justify-between gap-4">
              <span className="text-xs text-muted-foreground">{IS_MAC_LIKE ? "Mac" : "この PC"} のアドレス</span>
              <span className="font-mono text-sm select-text">
                {addresses.length > 0 ? addresses.join(" / ") : "Wi-Fi に接続してください"}
              </span>
            </div>
            <div className="flex items-center justify-between gap-4">
              <span className="text-xs text-muted-foreground">ペアリングコード</span>
              <div className="flex items-center gap-1">
                <span className="font-mono text-lg font-semibold tracking-[0.25em] select-text">
                  {settings.remote.code}
                </span>
                <Button variant="ghost" size="icon-sm" aria-label="コードを作り直す" onClick={renewCode}>
                  <ButtonIcon name="refresh-cw" />
                </Button>
              </div>
            </div>
          </div>
        )}
      </DialogContent>
    </Dialog>
  );
}

/// The element ids of one row: its control (which its title labels), its title and its
/// description, for a control that names itself through them.
export interface SettingRowIds {
  control: string;
  label: string;
  description?: string;
}

/// One row of the dialog: title and description on the left, the control on the right. The
/// control is drawn with the row's ids, so that the title labels it and the description
/// describes it.
export function SettingRow({
  title,
  description,
  children,
}: {
  title: string;
  description?: string;
  children: (ids: SettingRowIds) => ReactNode;
}) {
  const id = useId();
  const ids = {
    control: `${id}control`,
    label: `${id}label`,
    description: description === undefined ? undefined : `${id}description`,
  };
  return (
    <div className="flex items-center justify-between gap-4">
      <div className="flex flex-col gap-1">
        <Label id={ids.label} htmlFor={ids.control}>
          {title}
        </Label>
        {description !== undefined && (
          <p id={ids.description} className="text-xs text-muted-foreground">
            {description}
          </p>
        )}
      </div>
      {children(ids)}
    </div>
  );
}

function NumberSelect({
  label,
  value,
  choices,
  onChange,
}: {
  label: string;
  value: number;
  choices: number[];
  onChange: (value: number) => void;
}) {
  return (
    <Select value={String(value)} onValueChange={(text) => onChange(Number(text))}>
      <SelectTrigger size="sm" aria-label={label} className="w-16">
        <SelectValue />
      </SelectTrigger>
      <SelectContent>
        {choices.map((choice) => (
          <SelectItem key={choice} value={String(choice)}>
            {String(choice)}
          </SelectItem>
        ))}
      </SelectContent>
    </Select>
  );
}
