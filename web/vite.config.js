// The page's build: web/src bundled into web/dist, with relative URLs so that the site
// works from any folder of any static server.
import { defineConfig } from "vite";

export default defineConfig({
  root: "src",
  base: "./",
  publicDir: false,
  logLevel: "warn",
  build: {
    outDir: process.env.MORVANE_PAGE_OUT ?? "../dist",
    emptyOutDir: true,
    target: "es2022",
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
  },
});
