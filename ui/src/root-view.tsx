// The page's root: asks the platform once and shows the screen for it.

import { DesktopBoard } from "./desktop/desktop-board";
import { PhoneRemote } from "./phone/phone-remote";
import { isPhonePlatform, usePlatformAnswer } from "./platform-answer";

/// Nothing until the platform is known; then the phone screen for a phone, else the desktop screen.
export function RootView() {
  const platform = usePlatformAnswer();
  if (!platform) return null;
  if (isPhonePlatform(platform)) return <PhoneRemote />;
  return <DesktopBoard />;
}
