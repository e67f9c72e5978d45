// Stands in for a phone's application shell in the phone build (`vite build --mode phone`),
// where it takes the place of the bridge: the platform comes from the browser, and no other
// command exists, since the phone screen calls none.

export { errorText } from "./bridge";

/// "ios" for an iPhone, iPad or iPod, also an iPad that reports itself as a Mac but has touch
/// points; "android" for everything else, since this build only ever shows the phone screen.
export function phonePlatform(userAgent: string, maxTouchPoints: number): "ios" | "android" {
  if (/iPhone|iPad|iPod/.test(userAgent)) return "ios";
  if (/Macintosh/.test(userAgent) && maxTouchPoints > 1) return "ios";
  return "android";
}

/// Answers `platform`; every other command fails with a text that says why.
export async function invoke<T = unknown>(command: string, _args: Record<string, unknown> = {}): Promise<T> {
  if (command === "platform") return phonePlatform(navigator.userAgent, navigator.maxTouchPoints) as T;
  throw `${command} is not available on the phone`;
}
