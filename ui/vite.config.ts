import tailwindcss from "@tailwindcss/vite";
import react from "@vitejs/plugin-react";
import type { Plugin } from "vite";
import { defineConfig } from "vitest/config";

const sourceFile = (name: string) => decodeURIComponent(new URL(`./src/${name}`, import.meta.url).pathname);
// The phone build's stand-ins: the phone's shell for the bridge, its own entry for the page's.
const PHONE_SWAPS = new Map([
  [sourceFile("shell/bridge.ts"), sourceFile("shell/phone-shell.ts")],
  [sourceFile("main.tsx"), sourceFile("phone-main.tsx")],
]);
const PHONE_STAND_INS = new Set(PHONE_SWAPS.values());

/// The phone build: every import of a swapped module gets its stand-in instead, so the phone's
/// page has no bridge to a shell and no desktop screen.
function phoneBuild(): Plugin {
  return {
    name: "vantorelle-phone-build",
    enforce: "pre",
    async resolveId(source, importer, options) {
      // A stand-in may use what it stands in for (the phone's shell takes the bridge's error texts).
      if (importer === undefined || PHONE_STAND_INS.has(importer)) return null;
      const resolved = await this.resolve(source, importer, { ...options, skipSelf: true });
      return (resolved && PHONE_SWAPS.get(resolved.id)) ?? null;
    },
  };
}

// The native shell embeds exactly index.html, one script and one style sheet; the phone build
// (`--mode phone`) has the same form in dist-phone.
export default defineConfig(({ mode }) => ({
  plugins: [react(), tailwindcss(), ...(mode === "phone" ? [phoneBuild()] : [])],
  // `npm run dev` serves the page on this machine only; the program never contacts it.
  server: { host: "localhost", port: 1420, strictPort: true },
  build: {
    outDir: mode === "phone" ? "dist-phone" : "dist",
    emptyOutDir: true,
    cssCodeSplit: false,
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    sourcemap: false,
    rolldownOptions: {
      output: {
        codeSplitting: false,
        entryFileNames: "assets/index-[hash].js",
        assetFileNames: "assets/index-[hash][extname]",
      },
    },
  },
  test: {
    environment: "jsdom",
    globals: true,
    setupFiles: ["./src/test-setup.ts"],
    include: ["src/**/*.test.{ts,tsx}"],
  },
}));
