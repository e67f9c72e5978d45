import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { useState } from "react";
import { describe, expect, it, vi } from "vitest";

import { captureButtonKeys, captureToggleHotkey, formatButtonKeys, formatToggleHotkey } from "./key-names";
import { KeyRecorder } from "./key-recorder";

const LISTENING = "キーを押してください…";

/// A caller that stores what its capture yields, as the editor and the settings do.
function ButtonKeysField({ onStore }: { onStore?: (keys: string[]) => void }) {
  const [keys, setKeys] = useState<string[]>([]);
  return (
    <KeyRecorder
      display={formatButtonKeys(keys, true)}
      capture={(event) => {
        const captured = captureButtonKeys(event);
        if (captured === null) return false;
        setKeys(captured);
        onStore?.(captured);
        return true;
      }}
      onClear={keys.length > 0 ? () => setKeys([]) : undefined}
    />
  );
}

function ToggleHotkeyField() {
  const [text, setText] = useState("CommandOrControl+Shift+Space");
  return (
    <KeyRecorder
      display={formatToggleHotkey(text, true)}
      capture={(event) => {
        const captured = captureToggleHotkey(event, true);
        if (captured === null) return false;
        setText(captured);
        return true;
      }}
    />
  );
}

const recorder = () => screen.getAllByRole("button")[0];

describe("KeyRecorder", () => {
  it("records a combination and offers clearing only while idle", async () => {
    const user = userEvent.setup();
    render(<ButtonKeysField />);
    expect(recorder()).toHaveTextContent("未設定");
    expect(screen.queryByText("クリア")).toBeNull(); // nothing to clear

    await user.click(recorder());
    expect(recorder()).toHaveTextContent(LISTENING);
    await user.keyboard("{Shift>}"); // a modifier alone keeps listening
    await user.keyboard("{/Shift}");
    expect(recorder()).toHaveTextContent(LISTENING);
    await user.keyboard("{Meta>}{Shift>}k{/Shift}{/Meta}");
    expect(recorder()).toHaveTextContent("⇧ ⌘ K");

    await user.click(recorder());
    expect(screen.queryByText("クリア")).toBeNull(); // hidden while listening
    await user.click(recorder()); // a second click ends listening, changing nothing
    expect(recorder()).toHaveTextContent("⇧ ⌘ K");
    await user.click(screen.getByText("クリア"));
    expect(recorder()).toHaveTextContent("未設定");
  });

  it.each([
    ["{Escape}", "未設定"], // plain Escape ends listening without a change
    ["{Shift>}{Escape}{/Shift}", "⇧ esc"], // with a modifier it is recorded
    ["{Tab}", "⇥"],
  ])("%s while listening leaves %s", async (keys, shown) => {
    const user = userEvent.setup();
    render(<ButtonKeysField />);
    await user.click(recorder());
    await user.keyboard(keys);
    expect(recorder()).toHaveTextContent(shown);
    expect(recorder()).toHaveFocus();
  });

  it("keeps listening for a toggle hotkey without modifier, and stops on focus loss", async () => {
    const user = userEvent.setup();
    render(
      <>
        <ToggleHotkeyField />
        <input aria-label="other" />
      </>,
    );
    expect(recorder()).toHaveTextContent("⌘ ⇧ Space");
    await user.click(recorder());
    await user.keyboard("k");
    expect(recorder()).toHaveTextContent(LISTENING);
    await user.keyboard("{Meta>}{Shift>}k{/Shift}{/Meta}");
    expect(recorder()).toHaveTextContent("⌘ ⇧ K");

    await user.click(recorder());
    await user.click(screen.getByLabelText("other"));
    expect(recorder()).toHaveAttribute("aria-pressed", "false");
    await user.keyboard("{Meta>}j{/Meta}");
    expect(recorder()).toHaveTextContent("⌘ ⇧ K");
  });

  it("hides keys from the page while listening and calls the latest capture", async () => {
    const user = userEvent.setup();
    const pageKeys = vi.fn();
    const first = vi.fn(() => false);
    const latest = vi.fn(() => true);
    const { rerender } = render(
      <div onKeyDown={pageKeys}>
        <KeyRecorder display="x" capture={first} />
      </div>,
    );
    await user.click(recorder());
    rerender(
      <div onKeyDown={pageKeys}>
        <KeyRecorder display="x" capture={latest} />
      </div>,
    );
    fireEvent.keyDown(recorder(), { key: "a", code: "KeyA" });
    expect(first).not.toHaveBeenCalled();
    expect(latest).toHaveBeenCalledOnce();
    expect(pageKeys).not.toHaveBeenCalled();
    expect(recorder()).toHaveTextContent("x");
  });
});
