// The phone's form for the Mac's address and the pairing code.

import { LayoutGridIcon } from "lucide-react";
import { type ClipboardEvent, type FormEvent, useState } from "react";

import type { SavedConnection } from "./saved-connection";
import { Button, Input, Label } from "../shared/ui-controls";
import { trimWhiteSpace } from "../shared/white-space";

const CODE_LENGTH = 6;

/// The decimal digits of `text`, in order, at most six of them.
export function codeDigits(text: string): string {
  return text.replace(/[^0-9]/g, "").slice(0, CODE_LENGTH);
}

/// Whether the form can connect: an address that is not blank and exactly six digits.
export function isConnectionValid(host: string, code: string): boolean {
  return trimWhiteSpace(host) !== "" && /^[0-9]{6}$/.test(code);
}

export interface ConnectFormProps {
  initial: SavedConnection | null;
  message: string | null;
  onConnect: (connection: SavedConnection) => void;
}

/// Asks for the address and the code; pre-filled from `initial` when it is created.
export function ConnectForm({ initial, message, onConnect }: ConnectFormProps) {
  const [host, setHost] = useState(initial?.host ?? "");
  const [code, setCode] = useState(initial?.code ?? "");
  const valid = isConnectionValid(host, code);

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (valid) onConnect({ host: trimWhiteSpace(host), code });
  };

  // The field's length limit would cut a pasted "123 456" before its blank is removed.
  const paste = (event: ClipboardEvent<HTMLInputElement>) => {
    event.preventDefault();
    const field = event.currentTarget;
    const before = field.value.slice(0, field.selectionStart ?? field.value.length);
    const after = field.value.slice(field.selectionEnd ?? field.value.length);
    setCode(codeDigits(before + event.clipboardData.getData("text") + after));
  };

  return (
    <form
      onSubmit={submit}
      className="mx-auto flex h-full w-full max-w-sm flex-col gap-6 px-6 pt-[calc(env(safe-area-inset-top)+48px)] pb-6"
    >
      <div className="flex flex-col gap-3">
        <div className="flex size-10 items-center justify-center rounded-xl bg-primary">
          <LayoutGridIcon className="size-5 text-primary-foreground" />
        </div>
        <h1 className="text-2xl font-semibold tracking-tight">Vantorelle</h1>
        <p className="text-sm text-muted-foreground">
          Mac の Vantorelle で「設定 → iPhone から操作」をオンにして、表示された 2 つを入力してください。
        </p>
      </div>
      <div className="flex flex-col gap-2">
        <Label htmlFor="host">Mac のアドレス</Label>
        <Input
          id="host"
          value={host}
          onChange={(event) => setHost(event.target.value)}
          placeholder="192.168.0.10"
          inputMode="decimal"
          autoCapitalize="off"
          autoCorrect="off"
          className="h-11 text-base md:text-base"
        />
      </div>
      <div className="flex flex-col gap-2">
        <Label htmlFor="code">ペアリングコード</Label>
        <Input
          id="code"
          value={code}
          onChange={(event) => setCode(codeDigits(event.target.value))}
          onPaste={paste}
          placeholder="000000"
          inputMode="numeric"
          maxLength={CODE_LENGTH}
          className="h-11 font-mono text-base tracking-[0.3em] md:text-base"
        />
      </div>
      {message && <p className="text-sm text-destructive">{message}</p>}
      <Button type="submit" size="lg" disabled={!valid}>
        つなぐ
      </Button>
    </form>
  );
}
