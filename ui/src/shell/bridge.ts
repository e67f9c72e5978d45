// The page's side of the shell's command bridge: one POST per call to the page's own origin.

/// Calls a core command or a built-in shell operation (`<family>.<operation>`). Resolves with
/// its JSON answer; rejects with the error text (the shell's, or the transport's own).
export async function invoke<T = unknown>(
  command: string,
  args: Record<string, unknown> = {},
): Promise<T> {
  let response: Response;
  let body: string;
  try {
    response = await fetch("/__ipc/" + command, { method: "POST", body: JSON.stringify(args) });
    body = await response.text();
  } catch (error) {
    throw errorText(error);
  }
  const parsed = parseJson(body);
  if (response.status === 200) {
    if (!parsed.ok) throw `invalid answer from ${command}`;
    return parsed.value as T;
  }
  // A non-200 answer from the shell carries its error text as a JSON string; anything else
  // (a page served without the shell) is described by its status.
  if (parsed.ok && typeof parsed.value === "string") throw parsed.value;
  throw `${command} failed with HTTP status ${response.status}`;
}

/// The text form of a rejection: texts pass unchanged, errors give their message.
export function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

function parseJson(text: string): { ok: true; value: unknown } | { ok: false } {
  try {
    return { ok: true, value: JSON.parse(text) };
  } catch {
    return { ok: false };
  }
}
