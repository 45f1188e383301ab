// Only for Vite 7's dev server, which otherwise pre-bundles the package into
// node_modules/.vite/deps/ and leaves its worker behind; `vite build` takes no configuration.
export default { optimizeDeps: { exclude: ["morvane"] } };
