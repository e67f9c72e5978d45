import { act, fireEvent, render, renderHook, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { PressResult } from "./press-result";
import { FLASH_ERROR_MS, FLASH_OK_MS, usePressFeedback } from "./press-feedback";
import { Toast } from "./toast";

/// A press whose answer the test gives.
function pendingPress() {
  let answer!: (result: PressResult) => void;
  const promise = new Promise<PressResult>((resolve) => (answer = resolve));
  return { press: () => promise, answer };
}

describe("usePressFeedback", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it.each([
    [{ ok: true } as PressResult, "ok", FLASH_OK_MS, 900],
    [{ ok: false, error: "だめ" } as PressResult, "error", FLASH_ERROR_MS, 2500],
  ])("answer %o: busy, then %s until %d ms after the answer", async (result, mark, duration, expected) => {
    expect(duration).toBe(expected);
    const { result: feedback } = renderHook(() => usePressFeedback());
    const { press, answer } = pendingPress();
    let tracked!: Promise<PressResult>;
    act(() => {
      tracked = feedback.current.track("a", press);
    });
    expect(feedback.current.flashes).toEqual({ a: "busy" });
    await act(() => vi.advanceTimersByTimeAsync(10_000)); // busy has no time limit
    expect(feedback.current.flashes).toEqual({ a: "busy" });

    await act(async () => answer(result));
    await expect(tracked).resolves.toBe(result);
    expect(feedback.current.flashes).toEqual({ a: mark });
    await act(() => vi.advanceTimersByTimeAsync(duration - 1));
    expect(feedback.current.flashes).toEqual({ a: mark });
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(feedback.current.flashes).toEqual({});
  });

  it("lets a second press cancel the first mark's timer and keeps ids apart", async () => {
    const { result: feedback } = renderHook(() => usePressFeedback());
    await act(() => feedback.current.track("a", async () => ({ ok: true })));
    await act(() => feedback.current.track("b", async () => ({ ok: false, error: "x" })));
    await act(() => vi.advanceTimersByTimeAsync(500));

    const second = pendingPress();
    act(() => void feedback.current.track("a", second.press));
    expect(feedback.current.flashes).toEqual({ a: "busy", b: "error" });
    await act(() => vi.advanceTimersByTimeAsync(FLASH_OK_MS)); // the first ok timer is gone
    expect(feedback.current.flashes).toEqual({ a: "busy", b: "error" });

    await act(async () => second.answer({ ok: true })); // at 1,400 ms
    await act(() => vi.advanceTimersByTimeAsync(FLASH_OK_MS - 1));
    expect(feedback.current.flashes).toEqual({ a: "ok", b: "error" });
    await act(() => vi.advanceTimersByTimeAsync(1)); // 900 ms after the last answer
    expect(feedback.current.flashes).toEqual({ b: "error" });
    await act(() => vi.advanceTimersByTimeAsync(200)); // b's own 2,500 ms
    expect(feedback.current.flashes).toEqual({});
  });
});

describe("Toast", () => {
  it("replaces its content in place and closes by its button", () => {
    const onClose = vi.fn();
    const { rerender } = render(<Toast onClose={onClose}>一つ目</Toast>);
    const alert = screen.getByRole("alert");
    rerender(<Toast onClose={onClose}>二つ目</Toast>);
    expect(screen.getByRole("alert")).toBe(alert); // no new entrance
    expect(alert).toHaveTextContent("二つ目");
    expect(alert).not.toHaveTextContent("一つ目");
    fireEvent.click(screen.getByRole("button", { name: "閉じる" }));
    expect(onClose).toHaveBeenCalledOnce();
  });
});
