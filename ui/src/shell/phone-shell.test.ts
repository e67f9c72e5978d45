import { describe, expect, it } from "vitest";

import { invoke, phonePlatform } from "./phone-shell";

const IPHONE = "Mozilla/5.0 (iPhone; CPU iPhone OS 17_5 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/15E148";
const IPAD = "Mozilla/5.0 (iPad; CPU OS 16_7 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/15E148";
const IPOD = "Mozilla/5.0 (iPod touch; CPU iPhone OS 15_8 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko)";
const MAC = "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.5 Safari/605.1.15";
const ANDROID = "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0 Mobile Safari/537.36";
const LINUX = "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/126.0 Safari/537.36";

describe("phonePlatform", () => {
  it.each([
    [IPHONE, 5, "ios"],
    [IPAD, 5, "ios"],
    [IPOD, 5, "ios"],
    [MAC, 5, "ios"], // an iPad that asks for desktop pages
    [MAC, 0, "android"], // a real Mac: the phone build still shows the phone screen
    [ANDROID, 5, "android"],
    [LINUX, 0, "android"],
  ])("%s with %i touch points is %s", (userAgent, touchPoints, platform) => {
    expect(phonePlatform(userAgent, touchPoints)).toBe(platform);
  });

  it("answers no command but the platform", async () => {
    await expect(invoke("platform")).resolves.toMatch(/^(ios|android)$/);
    await expect(invoke("load_config")).rejects.toBe("load_config is not available on the phone");
  });
});
