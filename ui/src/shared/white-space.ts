// Unicode White_Space, which String.prototype.trim does not match exactly (it misses U+0085
// and takes U+FEFF).
const WHITE_SPACE = "\\t\\n\\v\\f\\r \\u0085\\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000";
const EDGES = new RegExp(`^[${WHITE_SPACE}]+|[${WHITE_SPACE}]+$`, "g");

/// `text` without leading and trailing white space of every kind.
export function trimWhiteSpace(text: string): string {
  return text.replace(EDGES, "");
}
