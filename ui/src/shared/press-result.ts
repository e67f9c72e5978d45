// The outcome of a button press as both screens see it, and the marker of a missing permission.

/// The outcome of one button press.
export type PressResult = { ok: true } | { ok: false; error: string };

/// Starts the Mac's error text when the Accessibility permission is missing.
export const PERMISSION_PREFIX = "PERMISSION:";

/// What the phone shows in place of the prefix with its blank: it cannot open the Mac's settings.
export const PHONE_PERMISSION_TEXT = "Mac 側で許可が必要です：";

/// Whether an error text reports the missing Accessibility permission.
export function isPermissionError(text: string): boolean {
  return text.startsWith(PERMISSION_PREFIX);
}

/// The phone's form of a press's error text: a leading "PERMISSION: " is put into words.
export function phoneErrorText(text: string): string {
  const marker = PERMISSION_PREFIX + " ";
  return text.startsWith(marker) ? PHONE_PERMISSION_TEXT + text.slice(marker.length) : text;
}
