// The platform question, asked once per load of the page.

import { useEffect, useRef, useState } from "react";

import { detectPlatform } from "./shell/backend-api";

/// Whether the platform answer is a phone's.
export function isPhonePlatform(platform: string): boolean {
  return platform === "ios" || platform === "android";
}

/// The platform answer, or null until it has come.
export function usePlatformAnswer(): string | null {
  const [platform, setPlatform] = useState<string | null>(null);
  const asked = useRef(false);

  useEffect(() => {
    if (asked.current) return;
    asked.current = true;
    detectPlatform().then(setPlatform);
  }, []);

  return platform;
}
