import { act, render, screen } from "@testing-library/react";
import { StrictMode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { RootView } from "./root-view";
import { fakeBridge } from "./shell/test-bridge";

beforeEach(() => {
  vi.stubGlobal("matchMedia", () => ({ matches: false, addEventListener() {}, removeEventListener() {} }));
});
afterEach(() => vi.unstubAllGlobals());

const settle = () => act(async () => {});

describe("RootView", () => {
  it.each(["macos", "linux", "web"])("shows the desktop screen for %j and asks once", async (platform) => {
    const bridge = fakeBridge({ platform: () => platform, load_config: () => new Promise(() => {}) });
    render(
      <StrictMode>
        <RootView />
      </StrictMode>,
    );
    await settle();
    expect(screen.getByText("読み込み中…")).toBeInTheDocument();
    expect(bridge.calls.map((call) => call.name)).toEqual(["platform", "load_config"]);
  });

  it.each(["ios", "android"])("shows the phone screen for %j and calls nothing more", async (platform) => {
    const bridge = fakeBridge({ platform: () => platform });
    render(<RootView />);
    await settle();
    expect(screen.getByRole("button", { name: "つなぐ" })).toBeInTheDocument();
    expect(bridge.calls.map((call) => call.name)).toEqual(["platform"]);
  });

  it("without the shell shows the desktop screen with the load failure", async () => {
    vi.stubGlobal("fetch", async () => {
      throw new TypeError("Failed to fetch");
    });
    render(<RootView />);
    await settle();
    await settle();
    expect(document.body).toHaveTextContent(/^Failed to fetch$/);
  });
});
