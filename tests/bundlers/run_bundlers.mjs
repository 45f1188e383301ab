// The npm package as a web developer meets it: packed, installed into a small app per
// bundler (each bundler pinned by the app's lockfile), built with no bundler configuration,
// served from loopback and run in a browser, where the app starts the engine, searches to
// depth 8 and stops an endless search. Every move the engine gives is judged by chess.js.
//
//   node tests/bundlers/run_bundlers.mjs [--package DIR] [--work DIR] [--bundlers a,b]
//                                        [--browsers chromium,firefox,webkit]
//                                        [--all-browsers a,b] [--dev]
//
// --package: the package folder to pack (default wasm/, after wasm/build.sh). --work: the
// scratch folder (default build-wasm/bundlers; emptied first). --bundlers: the apps to run
// (default all: the folders beside this file; each is app/ with its own folder on top).
// --browsers: where every app runs (default chromium); --all-browsers: apps that run in all
// three browsers whatever --browsers says (default vite8). --dev: also Vite's dev servers
// (in Chromium). Besides the engine's answers, each built app must download one engine
// module only; and the esbuild app's output, broken by hand (modules missing, a page in
// their place, no worker), must make createEngine() reject with an Error saying so.
//
// The package goes in after `npm ci` with `npm install --no-save` of the fresh tarball: a
// lockfile that named a tarball of the same version could be served old contents from npm's
// cache. The installed files are then compared byte for byte with the packed ones.
// Needs tests/browsers' packages (`npm ci` there). Exits 1 when any app fails.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { cpSync, existsSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { browser_names, driver_failed, free_port, launch, serve } from "../browsers/browsers.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, "../..");
const { Chess } = await import(pathToFileURL(createRequire(path.join(here, "../browsers/")).resolve("chess.js")));

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i < 0 ? fallback : args[i + 1];
};
const list = (text) => text.split(",").filter(Boolean);
const package_dir = path.resolve(option("--package", path.join(repo, "wasm")));
const work = path.resolve(option("--work", path.join(repo, "build-wasm/bundlers")));
const bundlers = list(option("--bundlers", readdirSync(here).filter((d) => existsSync(path.join(here, d, "package-lock.json"))).join(",")));
const browsers = list(option("--browsers", "chromium"));
const all_browsers = list(option("--all-browsers", "vite8"));
const dev = args.includes("--dev");
for (const b of [...browsers]) assert(browser_names.includes(b), `unknown browser ${b}`);

const quiet = { stdio: ["ignore", "pipe", "pipe"], encoding: "utf8", maxBuffer: 64 << 20 };
function run(command, argv, cwd) {
  try {
    return execFileSync(command, argv, { ...quiet, cwd });
  } catch (error) {
    const output = `${error.stdout ?? ""}${error.stderr ?? ""}`.trim().split("\n");
    throw new Error(`${command} ${argv.join(" ")} failed:\n    ${output.slice(-25).join("\n    ")}`);
  }
}

function files_under(dir, base = dir) {
  return readdirSync(dir).flatMap((name) => {
    const file = path.join(dir, name);
    return statSync(file).isDirectory() ? files_under(file, base) : [path.relative(base, file)];
  });
}

// The tarball, and the files in it as npm packed them.
rmSync(work, { recursive: true, force: true });
mkdirSync(path.join(work, "packed"), { recursive: true });
const [packed] = JSON.parse(run("npm", ["pack", package_dir, "--pack-destination", work, "--json"], work));
const tarball = path.join(work, packed.filename);
run("tar", ["-xzf", tarball, "-C", path.join(work, "packed")]);
const packed_files = files_under(path.join(work, "packed/package")).sort();
console.log(`packed ${packed.filename}: ${packed_files.length} files, ${packed.size} bytes (from ${package_dir})`);

function check_installed(app_dir) {
  const installed = path.join(app_dir, "node_modules/morvane");
  assert.deepEqual(files_under(installed).sort(), packed_files, "the installed package has the packed files");
  for (const f of packed_files) {
    assert(readFileSync(path.join(installed, f)).equals(readFileSync(path.join(work, "packed/package", f))), `installed ${f} differs from the packed one`);
  }
}

// What the app left in the page, judged: uciok, a legal move after depth 8, a legal move
// that answers stop during the endless search and comes only after it.
function judge(app) {
  assert.equal(app.error, null, `the app failed: ${app.error}`);
  const lines = app.lines.map((l) => l.line);
  assert(lines.some((l) => l.startsWith("uciok")), "uciok");
  assert(lines.some((l) => /^info +(.* )?depth 8 (.* )?pv /.test(l)), "a line of the search at depth 8");
  const depth_move = app.depth_bestmove.split(" ")[1];
  const game = new Chess(app.depth_fen);
  assert.doesNotThrow(() => game.move(depth_move), `bestmove ${depth_move} is legal in ${app.depth_fen}`);
  const stop_move = app.stop_bestmove.split(" ")[1];
  assert.doesNotThrow(() => new Chess().move(stop_move), `bestmove ${stop_move} after stop is legal from the start`);
  const endless = app.lines.filter((l) => l.line.startsWith("bestmove")).at(-1);
  assert(endless.at >= app.stop_sent_at, "the endless search gave its move only after stop");
  assert.equal(app.exit, 1, "quit ends the engine with its native status after quit, 1");
  return { depth_move, stop_move, stop_ms: app.stop_answered_at - app.stop_sent_at };
}

const opened = new Map();
async function browser(name) {
  if (!opened.has(name)) opened.set(name, launch(name));
  return opened.get(name);
}

// Runs the app at url in one browser; with site (our own server), also checks that the page
// downloaded one engine module, the one it runs, not both. A run that fails because the
// browser or its driver did, not on a check, is made again once, and said.
async function run_in(name, url, site) {
  try {
    return await run_once_in(name, url, site);
  } catch (error) {
    if (!error.driver_failed && !driver_failed(error)) throw error;
    console.log(`  ${name}: the browser or its driver failed (${error.message.split("\n")[0]}); run again, once`);
    return run_once_in(name, url, site);
  }
}

async function run_once_in(name, url, site) {
  const b = await browser(name);
  site?.requests.splice(0);
  const page = await b.open(url, { width: 900, height: 600 });
  try {
    // Done, or an error in the page: a failed start would otherwise only show as a timeout.
    const app = await page.wait_for(() => (window.morvane_app?.done || window.__morvane_errors?.length) && (window.morvane_app ?? {}), { timeout: 90000 });
    const errors = await page.errors();
    const verdict = judge(app);
    assert.deepEqual(errors, [], "no page errors");
    if (site) {
      const modules = [...new Set(site.requests.filter((r) => r.path.endsWith(".wasm")).map((r) => r.path))];
      assert.equal(modules.length, 1, `one engine module downloaded, not ${modules.join(", ") || "none"}`);
    }
    return { runtime: app.runtime, ...verdict, browser_version: b.version };
  } catch (error) {
    const errors = await page.errors().catch(() => []);
    const state = await page.evaluate(() => JSON.stringify(window.morvane_app?.lines?.slice(-3) ?? null)).catch(() => "?");
    const failure = new Error(`${error.message}${errors.length ? `\n    page errors: ${errors.join(" | ")}` : ""}\n    last lines: ${state}`);
    failure.driver_failed = driver_failed(error);
    throw failure;
  } finally {
    await page.close();
  }
}

function version_of(app_dir, name) {
  try {
    return JSON.parse(readFileSync(path.join(app_dir, "node_modules", name, "package.json"), "utf8")).version;
  } catch {
    return "?";
  }
}

// Vite's dev server on a free port of ours, until it says where it listens; with the app's
// dev.config.js where it has one (Vite 7's, the one line it needs).
async function dev_server(app_dir) {
  const config = existsSync(path.join(app_dir, "dev.config.js")) ? ["--config", "dev.config.js"] : [];
  const port = await free_port();
  // detached: Vite and the esbuild service it starts are one group, ended together by its id.
  const child = spawn(path.join(app_dir, "node_modules/.bin/vite"), [...config, "--port", String(port), "--strictPort", "--host", "127.0.0.1"], {
    cwd: app_dir,
    detached: true,
    stdio: ["ignore", "pipe", "pipe"],
    env: { ...process.env, NO_COLOR: "1", FORCE_COLOR: "0" },
  });
  const close = () => {
    try {
      process.kill(-child.pid, "SIGTERM");
    } catch {}
    process.off("exit", close);
  };
  process.once("exit", close);
  let output = "";
  try {
    await new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`vite dev did not start: ${output}`)), 30000);
      const seen = (d) => {
        output += String(d).replace(/\x1b\[[0-9;]*m/g, "");
        if (output.includes(`127.0.0.1:${port}`)) {
          clearTimeout(timer);
          resolve();
        }
      };
      child.stdout.on("data", seen);
      child.stderr.on("data", seen);
      child.on("exit", () => reject(new Error(`vite dev exited: ${output}`)));
    });
  } catch (error) {
    close();
    throw error;
  }
  return { url: `http://127.0.0.1:${port}/`, close };
}

// Installs broken by hand, in a copy of the esbuild app's output (its package files are
// plain copies there): createEngine() must reject with an Error that says what failed.
const page_text = "<!doctype html><title>Not found</title>";
const broken_installs = [
  { what: "modules missing", break: (dir) => ["morvane.wasm", "morvane-node.wasm"].forEach((f) => rmSync(path.join(dir, f))), says: /^Error: morvane: \S+\.wasm answered 404/ },
  { what: "a page for the modules", break: (dir) => ["morvane.wasm", "morvane-node.wasm"].forEach((f) => writeFileSync(path.join(dir, f), page_text)), says: /^Error: morvane: \S+\.wasm is not a WebAssembly module/ },
  { what: "worker missing", break: (dir) => rmSync(path.join(dir, "worker.js")), says: /^Error: morvane: the worker did not start/ },
];

async function run_broken(name, dir, broken) {
  const site = await serve(dir);
  const page = await (await browser(name)).open(site.url, { width: 900, height: 600 });
  try {
    const app = await page.wait_for(() => window.morvane_app?.done && window.morvane_app, { timeout: 60000 });
    assert.equal(app.runtime, undefined, "createEngine() rejected");
    assert(app.error_is_error, `it rejected with an Error: ${app.error}`);
    assert.match(app.error, broken.says);
    return { runtime: `rejected: ${app.error.split("\n")[0]}`, browser_version: (await browser(name)).version };
  } finally {
    await page.close();
    await site.close();
  }
}

const outcomes = [];
for (const bundler of bundlers) {
  const app_dir = path.join(work, bundler);
  const bundler_name = { vite7: "vite", vite8: "vite", webpack5: "webpack" }[bundler] ?? bundler;
  const record = (what, result) => {
    outcomes.push({ bundler, what, ...result });
    const text = result.error
      ? `FAIL ${result.error}`
      : result.depth_move
        ? `ok (${result.runtime}; bestmove ${result.depth_move} at depth 8, ${result.stop_move} ${result.stop_ms.toFixed(0)} ms after stop)`
        : `ok (${result.runtime})`;
    console.log(`  ${what}: ${text}`);
  };
  let version = "?";
  const started = Date.now();
  try {
    cpSync(path.join(here, "app"), app_dir, { recursive: true });
    cpSync(path.join(here, bundler), app_dir, { recursive: true });
    run("npm", ["ci", "--no-audit", "--no-fund"], app_dir);
    version = version_of(app_dir, bundler_name);
    console.log(`== ${bundler} (${bundler_name} ${version})`);
    run("npm", ["install", "--no-save", "--no-audit", "--no-fund", tarball], app_dir);
    check_installed(app_dir);
    run("npm", ["run", "build"], app_dir);
  } catch (error) {
    if (version === "?") console.log(`== ${bundler}`);
    record("build", { version, error: error.message });
    continue;
  }
  console.log(`  built in ${((Date.now() - started) / 1000).toFixed(0)} s`);
  const site = await serve(path.join(app_dir, "dist"));
  const where = all_browsers.includes(bundler) ? [...new Set([...browsers, ...browser_names])] : browsers;
  for (const name of where) {
    try {
      record(`built, ${name}`, { version, ...(await run_in(name, site.url, site)) });
    } catch (error) {
      record(`built, ${name}`, { version, error: error.message });
    }
  }
  await site.close();
  if (bundler === "esbuild") {
    for (const broken of broken_installs) {
      const dir = path.join(work, `esbuild-${broken.what.replaceAll(" ", "-")}`);
      cpSync(path.join(app_dir, "dist"), dir, { recursive: true });
      broken.break(dir);
      for (const name of where) {
        try {
          record(`${broken.what}, ${name}`, { version, ...(await run_broken(name, dir, broken)) });
        } catch (error) {
          record(`${broken.what}, ${name}`, { version, error: error.message });
        }
      }
    }
  }
  if (dev && bundler_name === "vite") {
    let server;
    try {
      server = await dev_server(app_dir);
      record("dev server, chromium", { version, ...(await run_in("chromium", server.url)) });
    } catch (error) {
      record("dev server, chromium", { version, error: error.message });
    } finally {
      server?.close();
    }
  }
}
for (const b of opened.values()) await (await b.catch(() => null))?.close();

console.log("\n== bundlers");
for (const o of outcomes) {
  const result = o.error ? `FAIL ${o.error.split("\n")[0]}` : `pass  ${o.runtime} (${o.browser_version})`;
  console.log(`${o.bundler.padEnd(9)} ${String(o.version).padEnd(8)} ${o.what.padEnd(32)} ${result}`);
}
const failed = outcomes.filter((o) => o.error).length;
console.log(`bundlers: ${outcomes.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
