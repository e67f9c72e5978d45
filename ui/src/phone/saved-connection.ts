// The phone's saved connection to the Mac, kept in the web view's local storage.

export const REMOTE_STORAGE_KEY = "vantorelle.remote";

/// The Mac's address as typed (trimmed) and the pairing code.
export interface SavedConnection {
  host: string;
  code: string;
}

/// The stored connection; none when the key is missing or its text is not a connection.
export function loadSavedConnection(storage: Storage = window.localStorage): SavedConnection | null {
  let value: unknown;
  try {
    value = JSON.parse(storage.getItem(REMOTE_STORAGE_KEY) ?? "null");
  } catch {
    return null;
  }
  // A value of another shape (left by hand or by another page) would break the client.
  if (typeof value !== "object" || value === null) return null;
  const { host, code } = value as Record<string, unknown>;
  return typeof host === "string" && typeof code === "string" ? { host, code } : null;
}

/// Remembers the connection for the next start. A storage that refuses leaves it unsaved.
export function storeConnection(connection: SavedConnection, storage: Storage = window.localStorage): void {
  try {
    storage.setItem(REMOTE_STORAGE_KEY, JSON.stringify({ host: connection.host, code: connection.code }));
  } catch {
    // The connection is still used; only the next start has to ask again.
  }
}

/// Forgets the saved connection.
export function forgetConnection(storage: Storage = window.localStorage): void {
  try {
    storage.removeItem(REMOTE_STORAGE_KEY);
  } catch {
    // Nothing was stored that could be removed.
  }
}
