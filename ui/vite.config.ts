import tailwindcss from "@tailwindcss/vite";
import react from "@vitejs/plugin-react";
import type { Plugin } from "vite";
import { defineConfig } from "vitest/config";

const sourceFile = (name: string) => decodeURIComponent(new URL(`./src/${name}`, import.meta.url).pathname);
const BRIDGE = sourceFile("shell/bridge.ts");
const PHONE_SHELL = sourceFile("shell/phone-shell.ts");

/// The phone build: every import of the shell's bridge gets the phone's stand-in instead.
function phoneShell(): Plugin {
  return {
    name: "vantorelle-phone-shell",
    enforce: "pre",
    async resolveId(source, importer, options) {
      if (importer === undefined || importer === PHONE_SHELL) return null;
      const resolved = await this.resolve(source, importer, { ...options, skipSelf: true });
      return resolved?.id === BRIDGE ? PHONE_SHELL : null;
    },
  };
}

// The native shell embeds exactly index.html, one script and one style sheet; the phone build
// (`--mode phone`) has the same form in dist-phone.
export default defineConfig(({ mode }) => ({
  plugins: [react(), tailwindcss(), ...(mode === "phone" ? [phoneShell()] : [])],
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
