// Switches the page between the light and dark palette from the board's theme setting.

import { useEffect } from "react";

export const DARK_QUERY = "(prefers-color-scheme: dark)";

/// Whether `theme` shows the dark palette, given the system's preference.
export function isDarkTheme(theme: string | null | undefined, systemPrefersDark: boolean): boolean {
  if (theme === "dark") return true;
  return (theme === "system" || theme == null) && systemPrefersDark;
}

/// Sets or clears the `dark` class on the root element for `theme` and the system's preference now.
export function applyTheme(theme: string | null | undefined, root: HTMLElement = document.documentElement): void {
  root.classList.toggle("dark", isDarkTheme(theme, window.matchMedia(DARK_QUERY).matches));
}

/// Sets the `dark` class on the root element now and on every change of the system's
/// preference; answers the function that stops following.
export function followTheme(theme: string | null | undefined, root: HTMLElement = document.documentElement): () => void {
  const query = window.matchMedia(DARK_QUERY);
  const decide = () => {
    root.classList.toggle("dark", isDarkTheme(theme, query.matches));
  };
  decide();
  query.addEventListener("change", decide);
  return () => query.removeEventListener("change", decide);
}

/// Follows `theme` (none while no board is there) for as long as the calling screen lives.
export function useThemeFollower(theme: string | null | undefined): void {
  useEffect(() => followTheme(theme), [theme]);
}
