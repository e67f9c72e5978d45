// The phone build's root: the phone screen alone, so that the phone never loads the desktop's.

import { PhoneRemote } from "./phone/phone-remote";
import { usePlatformAnswer } from "./platform-answer";

/// Nothing until the platform is known, as on every page; then the phone screen, the one screen
/// this build holds (its stand-in shell answers a phone's platform in any browser).
export function PhoneRootView() {
  const platform = usePlatformAnswer();
  if (!platform) return null;
  return <PhoneRemote />;
}
