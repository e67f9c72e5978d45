// The side panel that sets up one button: icon, label, colour and action.

import { XIcon } from "lucide-react";
import { useLayoutEffect, useRef, useState } from "react";

import { appBaseName, appPickerOptions } from "./app-picker";
import { ACTION_KINDS, COLOR_LABELS, effectiveColor, emptyAction } from "../shared/board-model";
import type { Action, Button } from "../shared/board-types";
import { cn } from "../shared/cn";
import { ButtonIcon, ICON_NAMES } from "../shared/icon-set";
import { captureButtonKeys, formatButtonKeys, IS_MAC_LIKE } from "./key-names";
import { KeyRecorder } from "./key-recorder";
import { open } from "../shell/shell-dialog";
import {
  Button as StyledButton,
  Input,
  Label,
  Popover,
  PopoverContent,
  PopoverTrigger,
  Separator,
  Textarea,
  ToggleGroup,
  ToggleGroupItem,
} from "../shared/ui-controls";

export interface ButtonEditorProps {
  button: Button;
  onChange: (button: Button) => void;
  onTest: (button: Button) => void;
  onDelete: (button: Button) => void;
  onClose: () => void;
}

const KIND_ICONS: Record<Action["type"], string> = {
  hotkey: "keyboard",
  launchApp: "app-window",
  open: "link",
  typeText: "type",
};

/// Shows `button` as given and reports every edit as a whole new button; keeps no copy.
export function ButtonEditor({ button, onChange, onTest, onDelete, onClose }: ButtonEditorProps) {
  const [pickerOpen, setPickerOpen] = useState(false);
  const fields = useRef<HTMLDivElement>(null);
  const actionField = useRef<HTMLDivElement>(null);
  const setAction = (action: Action) => onChange({ ...button, action });
  const chooseIcon = (icon: string) => {
    onChange({ ...button, icon });
    setPickerOpen(false);
  };

  // A kind's field stands low in the fields, where the pinned footer would hide part of it.
  useLayoutEffect(() => {
    if (fields.current !== null && actionField.current !== null) revealField(fields.current, actionField.current);
  }, [button.id, button.action?.type]);

  return (
    <aside
      data-button-editor=""
      className="flex w-[300px] shrink-0 flex-col border-l border-border bg-background"
    >
      {/* The fields scroll; the footer below them stays in view at any window height. */}
      <div
        ref={fields}
        data-editor-fields=""
        className="flex min-h-0 flex-1 flex-col gap-5 overflow-y-auto p-4 pb-5"
      >
        <div className="flex items-center justify-between">
          <h2 className="text-sm font-semibold">ボタンの設定</h2>
          <StyledButton variant="ghost" size="icon-sm" aria-label="閉じる" onClick={onClose}>
            <XIcon />
          </StyledButton>
        </div>

        <section className="flex flex-col gap-3">
          <Label className="text-xs text-muted-foreground">見た目</Label>
          <div className="flex items-center gap-2">
            <Popover open={pickerOpen} onOpenChange={setPickerOpen}>
              <PopoverTrigger asChild>
                <StyledButton variant="outline" size="icon" aria-label="アイコンを選ぶ">
                  {button.icon === "" ? (
                    <span className="text-muted-foreground">—</span>
                  ) : (
                    <ButtonIcon name={button.icon} className="size-4" />
                  )}
                </StyledButton>
              </PopoverTrigger>
              <PopoverContent align="start" className="w-[264px] p-2">
                <div className="grid grid-cols-8 gap-0.5">
                  {ICON_NAMES.map((name) => (
                    <button
                      key={name}
                      type="button"
                      title={name}
                      aria-pressed={name === button.icon}
                      onClick={() => chooseIcon(name)}
                      className={cn(
                        "flex size-7 items-center justify-center rounded-md",
                        name === button.icon
                          ? "bg-primary text-primary-foreground"
                          : "text-muted-foreground hover:bg-accent hover:text-foreground",
                      )}
                    >
                      <ButtonIcon name={name} className="size-4" />
                    </button>
                  ))}
                </div>
                <Separator className="my-2" />
                <StyledButton
                  variant="ghost"
                  size="sm"
                  className="w-full text-muted-foreground"
                  onClick={() => chooseIcon("")}
                >
                  アイコンなし
                </StyledButton>
              </PopoverContent>
            </Popover>
            <Input
              value={button.label}
              placeholder="ラベル"
              aria-label="ラベル"
              onChange={(event) => onChange({ ...button, label: event.target.value })}
            />
          </div>
          <ToggleGroup
            type="single"
            variant="outline"
            size="sm"
            className="w-full"
            value={effectiveColor(button)}
            onValueChange={(color) => {
              // Turning the chosen item off would leave no colour: ignored.
              if (color !== "") onChange({ ...button, color });
            }}
          >
            {COLOR_LABELS.map(({ value, label }) => (
              <ToggleGroupItem key={value} value={value} className="text-xs">
                {label}
              </ToggleGroupItem>
            ))}
          </ToggleGroup>
        </section>

        <Separator />

        <section className="flex flex-col gap-3">
          <Label className="text-xs text-muted-foreground">押したときの動き</Label>
          <div className="grid grid-cols-2 gap-2">
            {ACTION_KINDS.map((kind) => {
              const marked = button.action?.type === kind.type;
              return (
                <button
                  key={kind.type}
                  type="button"
                  aria-pressed={marked}
                  onClick={() => {
                    if (!marked) setAction(emptyAction(kind.type)!);
                  }}
                  className={cn(
                    "flex flex-col items-start gap-1 rounded-[10px] border p-2.5 text-left shadow-sm transition-colors hover:bg-accent",
                    marked && "border-foreground ring-1 ring-foreground",
                  )}
                >
                  <ButtonIcon name={KIND_ICONS[kind.type]} className="size-4" />
                  <span className="text-xs font-medium">{kind.name}</span>
                  <span className="text-[11px] leading-tight text-muted-foreground">{kind.hint}</span>
                </button>
              );
            })}
          </div>
          {button.action && (
            <div ref={actionField} className="flex flex-col">
              <ActionInput button={button} setAction={setAction} onChange={onChange} />
            </div>
          )}
        </section>
      </div>

      <div data-editor-footer="" className="flex shrink-0 items-center justify-between gap-2 px-4 pb-4">
        <StyledButton disabled={!button.action} onClick={() => onTest(button)}>
          <ButtonIcon name="play" />
          試しに押す
        </StyledButton>
        <StyledButton
          variant="ghost"
          className="text-muted-foreground hover:text-destructive"
          onClick={() => onDelete(button)}
        >
          <ButtonIcon name="trash-2" />
          削除
        </StyledButton>
      </div>
    </aside>
  );
}

/// Scrolls the fields just enough to show `field` whole, or its top when it is taller than the
/// fields' area.
function revealField(area: HTMLElement, field: HTMLElement) {
  const view = area.getBoundingClientRect();
  const box = field.getBoundingClientRect();
  if (box.top < view.top || box.height > view.height) area.scrollTop += box.top - view.top;
  else if (box.bottom > view.bottom) area.scrollTop += box.bottom - view.bottom;
}

function ActionInput({
  button,
  setAction,
  onChange,
}: {
  button: Button;
  setAction: (action: Action) => void;
  onChange: (button: Button) => void;
}) {
  const action = button.action;
  switch (action?.type) {
    case "hotkey":
      return (
        <KeyRecorder
          display={formatButtonKeys(action.keys)}
          capture={(event) => {
            const keys = captureButtonKeys(event);
            if (keys === null) return false;
            setAction({ type: "hotkey", keys });
            return true;
          }}
          onClear={action.keys.length > 0 ? () => setAction({ type: "hotkey", keys: [] }) : undefined}
        />
      );
    case "launchApp":
      return (
        <div className="flex items-center gap-2">
          <Input
            value={action.app}
            placeholder="アプリ名（例：Slack）"
            onChange={(event) => setAction({ type: "launchApp", app: event.target.value })}
          />
          <StyledButton variant="outline" onClick={() => pickApp(button, onChange)}>
            選ぶ…
          </StyledButton>
        </div>
      );
    case "open":
      return (
        <Input
          value={action.target}
          placeholder={IS_MAC_LIKE ? "https://… または ~/Documents" : "https://… または C:\\Users\\…"}
          onChange={(event) => setAction({ type: "open", target: event.target.value })}
        />
      );
    case "typeText":
      return (
        <Textarea
          rows={3}
          value={action.text}
          placeholder="入力する文字"
          onChange={(event) => setAction({ type: "typeText", text: event.target.value })}
        />
      );
    default:
      return null;
  }
}

/// Stores the picked application by its full path; an empty label takes its base name.
async function pickApp(opened: Button, onChange: (button: Button) => void) {
  let path: string | null;
  try {
    path = await open(appPickerOptions());
  } catch {
    return;
  }
  if (path === null) return;
  onChange({
    ...opened,
    label: opened.label !== "" ? opened.label : appBaseName(path),
    action: { type: "launchApp", app: path },
  });
}
