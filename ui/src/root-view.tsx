// The page's root: asks the platform once and shows the screen for it.

import { useEffect, useRef, useState } from "react";

import { detectPlatform } from "./backend-api";
import { DesktopBoard } from "./desktop-board";

/// Whether the platform answer is a phone's.
export function isPhonePlatform(platform: string): boolean {
  return platform === "ios" || platform === "android";
}

/// Nothing until the platform is known; then the desktop screen for every answer but a phone's.
export function RootView() {
  const [platform, setPlatform] = useState<string | null>(null);
  const asked = useRef(false);

  useEffect(() => {
    if (asked.current) return;
    asked.current = true;
    detectPlatform().then(setPlatform);
  }, []);

  if (!platform) return null;
  // The phone screen mounts here once the phone build carries it.
  if (isPhonePlatform(platform)) return null;
  return <DesktopBoard />;
}
