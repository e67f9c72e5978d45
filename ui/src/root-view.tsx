// The page's root: asks the platform once and shows the screen for it.

import { useEffect, useRef, useState } from "react";

import { detectPlatform } from "./shell/backend-api";
import { DesktopBoard } from "./desktop/desktop-board";
import { PhoneRemote } from "./phone/phone-remote";

/// Whether the platform answer is a phone's.
export function isPhonePlatform(platform: string): boolean {
  return platform === "ios" || platform === "android";
}

/// Nothing until the platform is known; then the phone screen for a phone, else the desktop screen.
export function RootView() {
  const [platform, setPlatform] = useState<string | null>(null);
  const asked = useRef(false);

  useEffect(() => {
    if (asked.current) return;
    asked.current = true;
    detectPlatform().then(setPlatform);
  }, []);

  if (!platform) return null;
  if (isPhonePlatform(platform)) return <PhoneRemote />;
  return <DesktopBoard />;
}
