import { act, render, screen } from "@testing-library/react";
import { StrictMode } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import { PhoneRootView } from "./phone-root-view";
import { fakeBridge } from "./shell/test-bridge";

beforeEach(() => {
  vi.stubGlobal("matchMedia", () => ({ matches: false, addEventListener() {}, removeEventListener() {} }));
});
afterEach(() => vi.unstubAllGlobals());

describe("PhoneRootView", () => {
  // The phone build holds no other screen, whatever the answer.
  it.each(["ios", "android", "macos"])("shows the phone screen for %j and asks once", async (platform) => {
    const bridge = fakeBridge({ platform: () => platform });
    render(
      <StrictMode>
        <PhoneRootView />
      </StrictMode>,
    );
    expect(document.body).toHaveTextContent(/^$/);
    await act(async () => {});
    expect(screen.getByRole("button", { name: "つなぐ" })).toBeInTheDocument();
    expect(bridge.calls.map((call) => call.name)).toEqual(["platform"]);
  });
});
