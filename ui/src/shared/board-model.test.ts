import { afterEach, describe, expect, it, vi } from "vitest";

import { effectiveColor, emptyAction, makeId } from "./board-model";
import { isDarkTheme } from "./theme-follower";

describe("effectiveColor", () => {
  it.each([
    ["solid", "solid"],
    ["muted", "muted"],
    ["outline", "outline"],
    ["", "solid"], // empty draws as solid
    ["Muted", "solid"], // exact match only
    ["red", "solid"],
  ])("%j draws as %s", (color, shown) => {
    const button = { color };
    expect(effectiveColor(button)).toBe(shown);
    expect(button.color).toBe(color);
  });
});

describe("emptyAction", () => {
  it.each([
    ["hotkey", { type: "hotkey", keys: [] }],
    ["launchApp", { type: "launchApp", app: "" }],
    ["open", { type: "open", target: "" }],
    ["typeText", { type: "typeText", text: "" }],
    ["launchapp", null], // not a kind
    ["", null],
  ])("%s starts as %o", (type, action) => {
    expect(emptyAction(type)).toEqual(action);
  });
});

describe("makeId", () => {
  afterEach(() => vi.restoreAllMocks());

  it("joins the prefix, the base-36 time and five base-36 random digits", () => {
    vi.spyOn(Date, "now").mockReturnValue(1_700_000_000_000);
    vi.spyOn(Math, "random").mockReturnValue(0.123456789);
    expect(makeId("btn")).toBe(`btn-${(1_700_000_000_000).toString(36)}-${(0.123456789).toString(36).slice(2, 7)}`);
    expect(makeId("page")).toMatch(/^page-loyw3v28-[0-9a-z]{5}$/);
  });

  it.each([
    [0, "btn-1-"], // a fraction without digits gives no random part
    [0.5, "btn-1-i"], // 0.5 is "0.i" in base 36
  ])("random %d gives %s", (random, id) => {
    vi.spyOn(Date, "now").mockReturnValue(1);
    vi.spyOn(Math, "random").mockReturnValue(random);
    expect(makeId("btn")).toBe(id);
  });

  it("differs only in the random part within one millisecond", () => {
    vi.spyOn(Date, "now").mockReturnValue(42);
    const [a, b] = [makeId("page"), makeId("page")];
    expect(a.split("-").slice(0, 2)).toEqual(b.split("-").slice(0, 2));
    expect(a).toMatch(/^page-16-[0-9a-z]{0,5}$/);
  });
});

describe("isDarkTheme", () => {
  it.each([
    ["dark", false, true],
    ["light", true, false], // light ignores a dark system
    ["system", true, true],
    ["system", false, false],
    [null, true, true], // before the board arrives the system decides
    ["sepia", true, false], // unknown themes are light
  ])("%s with a dark system %s is dark: %s", (theme, systemDark, dark) => {
    expect(isDarkTheme(theme, systemDark)).toBe(dark);
  });
});
