// Three browser engines behind one small interface, for the package's and the page's tests:
// Debian's Chromium and Firefox ESR through puppeteer-core (Firefox over WebDriver BiDi), and
// WebKit through its WebDriver (webkit2gtk-driver) driving MiniBrowser under Xvfb with
// selenium-webdriver. None of them downloads a browser.
//
// Use (from any folder; the drivers come from this folder's node_modules: `npm ci` here):
//
//   import { browser_names, launch, serve } from "../browsers/browsers.mjs";
//   const site = await serve("dist");              // loopback, ports 8120-8139 (MORVANE_STATIC_PORTS)
//   for (const name of browser_names) {            // "chromium", "firefox", "webkit"
//     const browser = await launch(name);          // throws when that browser cannot start
//     const page = await browser.open(site.url, { width: 1366, height: 900 });
//     await page.wait_for(() => window.ready === true, { timeout: 60000 });
//     const jspi = await page.evaluate(() => typeof WebAssembly.Suspending === "function");
//     await page.click("#start");                  // a CSS selector; click_at(x, y) for a point
//     await page.screenshot("shot.png");
//     const errors = await page.errors();          // uncaught errors, console.error, failed loads
//     await browser.close();                       // closes its pages too
//   }
//   await site.close();
//
// page.evaluate(fn, ...args) runs fn in the page (it may be async; args and result go as
// JSON); page.wait_for(fn, { timeout }, ...args) polls it until it returns something truthy
// and gives that back; page.bounding_box(selector) gives { x, y, width, height } in the
// viewport; page.select(selector, value) picks an option as a person would and fires
// "change"; page.set_value(selector, text) fills a field. A person's hands:
// page.drag_at(x1, y1, x2, y2) presses the mouse at one point and lets go at the other;
// page.type(text) types characters into whatever has the focus, page.press(key, ...held)
// presses one key (a name such as "Enter", "ArrowLeft", "Backspace", "Tab", "Home", "End",
// or a letter's code "KeyA") while holding the modifiers named ("Control", "Shift",
// "Alt"). page.reload() reloads and waits for "load". page.raw is the driver's own page (a
// puppeteer Page, or selenium's WebDriver for WebKit) for what only one driver can do, such
// as puppeteer's setOfflineMode. open() takes { width, height,
// mobile } (mobile: a phone's touch screen at twice the density, where the browser can
// pretend one; Firefox and WebKit only take the size, and WebKit's window is at least 447 px
// wide).
//
// WebKit's driver reports no console messages, so serve() puts a small script first in every
// HTML page it sends, which records errors in the page itself; page.errors() reads it there.
// Pages served some other way show WebKit's errors only through what they record themselves.
import { spawn } from "node:child_process";
import { createReadStream, mkdtempSync, rmSync, statSync, writeFileSync, readFileSync } from "node:fs";
import { createServer } from "node:http";
import net from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";
import { Builder, Key, Origin } from "selenium-webdriver";

export const browser_names = ["chromium", "firefox", "webkit"];

export const executables = {
  chromium: "/usr/bin/chromium",
  firefox: "/usr/bin/firefox-esr",
  webkit_driver: "/usr/bin/WebKitWebDriver",
  webkit: "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser",
};

// MORVANE_STATIC_PORTS=FIRST-LAST moves the static servers elsewhere, so that two runs can
// share a machine.
const static_ports = process.env.MORVANE_STATIC_PORTS?.split("-").map(Number) ?? [8120, 8139];
// MORVANE_WEBKIT_DRIVER_PORTS=FIRST-LAST moves WebKit's driver elsewhere, for a machine
// where those are taken or not ours.
const webkit_driver_ports = process.env.MORVANE_WEBKIT_DRIVER_PORTS?.split("-").map(Number) ?? [4441, 4445];

// Records what went wrong in the page from before its own scripts run: uncaught errors,
// rejections nobody handled, console.error, and files that failed to load.
const error_hook = `<script>(() => {
  const errors = (window.__morvane_errors = []);
  const text = (v) => (v instanceof Error ? String(v) + (v.stack ? "\\n" + v.stack : "") : String(v));
  addEventListener("error", (e) => {
    if (e.target && e.target !== window) errors.push("failed to load " + (e.target.src || e.target.href || e.target.tagName));
    else errors.push(text(e.error ?? e.message));
  }, true);
  addEventListener("unhandledrejection", (e) => errors.push("unhandled rejection: " + text(e.reason)));
  const original = console.error.bind(console);
  console.error = (...a) => { errors.push(a.map(text).join(" ")); original(...a); };
})();</script>`;

const mime_types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json",
  ".wasm": "application/wasm",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".ico": "image/x-icon",
  ".map": "application/json",
  ".txt": "text/plain; charset=utf-8",
};

// Listens on the first free port of [first, last] on loopback.
async function listen_in_range(server, [first, last]) {
  for (let port = first; port <= last; ++port) {
    const ok = await new Promise((resolve) => {
      const fail = () => resolve(false);
      server.once("error", fail);
      server.listen(port, "127.0.0.1", () => {
        server.off("error", fail);
        resolve(true);
      });
    });
    if (ok) return port;
  }
  throw new Error(`no free loopback port in ${first}-${last}`);
}

// A plain static server for DIR on loopback, without isolation headers and without caching,
// as a developer's simplest host would be. Gives { url, port, requests, close() }; requests
// lists every path asked for with its status, for tests that check what a page downloaded.
export async function serve(dir, { ports = static_ports } = {}) {
  const root = path.resolve(dir);
  const requests = [];
  const server = createServer((request, response) => {
    // No icon: an empty answer, so that a missing one is not a page error.
    if (request.url === "/favicon.ico") {
      response.writeHead(204).end();
      return;
    }
    let file = decodeURIComponent(new URL(request.url, "http://x").pathname);
    file = path.join(root, path.normalize(file));
    if (!file.startsWith(root)) file = root;
    try {
      if (statSync(file).isDirectory()) file = path.join(file, "index.html");
      statSync(file);
    } catch {
      requests.push({ path: request.url, status: 404 });
      response.writeHead(404, { "content-type": "text/plain" }).end("not found");
      return;
    }
    requests.push({ path: request.url, status: 200 });
    const type = mime_types[path.extname(file)] ?? "application/octet-stream";
    const headers = { "content-type": type, "cache-control": "no-store" };
    if (path.extname(file) === ".html") {
      const html = readFileSync(file, "utf8");
      const at = html.search(/<head[^>]*>/i);
      const end = at < 0 ? 0 : at + html.match(/<head[^>]*>/i)[0].length;
      response.writeHead(200, headers).end(html.slice(0, end) + error_hook + html.slice(end));
      return;
    }
    response.writeHead(200, headers);
    createReadStream(file).pipe(response);
  });
  const port = await listen_in_range(server, ports);
  return {
    url: `http://127.0.0.1:${port}/`,
    port,
    requests,
    close: () => new Promise((resolve) => server.close(resolve).closeAllConnections()),
  };
}

// A loopback port of [first, last] (default the static servers' range) free right now, for
// a server of another program's.
export async function free_port([first, last] = static_ports) {
  for (let port = first; port <= last; ++port) {
    const server = net.createServer();
    try {
      const got = await listen_in_range(server, [port, port]);
      await new Promise((resolve) => server.close(resolve));
      return got;
    } catch {
      // taken: the next
    }
  }
  throw new Error(`no free loopback port in ${first}-${last}`);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// What every page offers, over the few primitives each driver differs in.
function common_page(primitives) {
  const page = {
    ...primitives,
    async wait_for(fn, { timeout = 30000, interval = 100 } = {}, ...args) {
      const until = Date.now() + timeout;
      for (;;) {
        const value = await primitives.evaluate(fn, ...args);
        if (value) return value;
        if (Date.now() > until) throw new Error(`timed out after ${timeout} ms waiting for ${String(fn).slice(0, 200)}`);
        await sleep(interval);
      }
    },
    bounding_box: (selector) =>
      primitives.evaluate((s) => {
        const r = document.querySelector(s).getBoundingClientRect();
        return { x: r.x, y: r.y, width: r.width, height: r.height };
      }, selector),
    select: (selector, value) =>
      primitives.evaluate(
        (s, v) => {
          const e = document.querySelector(s);
          e.value = v;
          e.dispatchEvent(new Event("input", { bubbles: true }));
          e.dispatchEvent(new Event("change", { bubbles: true }));
        },
        selector,
        value,
      ),
    set_value: (selector, value) => page.select(selector, value),
  };
  return page;
}

async function launch_puppeteer(name) {
  const profile = mkdtempSync(path.join(tmpdir(), `morvane-${name}-`));
  const options =
    name === "chromium"
      ? {
          executablePath: executables.chromium,
          headless: true,
          args: [
            ...(process.getuid?.() === 0 ? ["--no-sandbox"] : []),
            "--headless",
            "--disable-gpu",
            "--disable-quic",
            "--no-first-run",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            `--user-data-dir=${profile}`,
          ],
        }
      : { browser: "firefox", executablePath: executables.firefox, headless: true, userDataDir: profile };
  let browser;
  try {
    browser = await puppeteer.launch(options);
  } catch (error) {
    rmSync(profile, { recursive: true, force: true });
    throw error;
  }
  const version = await browser.version();
  return {
    name,
    version,
    async open(url, { width = 1366, height = 900, mobile = false } = {}) {
      const p = await browser.newPage();
      const errors = [];
      p.on("pageerror", (e) => errors.push(String(e?.stack ?? e)));
      p.on("console", (m) => {
        if (m.type() !== "error") return;
        const where = m.location()?.url;
        // The browser's own request for an icon is no error of the page's.
        if (where?.endsWith("/favicon.ico")) return;
        errors.push(where && !m.text().includes(where) ? `${m.text()} (${where})` : m.text());
      });
      const viewport = { width, height };
      if (mobile && name === "chromium") Object.assign(viewport, { isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
      await p.setViewport(viewport);
      await p.goto(url, { waitUntil: "load" });
      return common_page({
        browser: name,
        evaluate: (fn, ...args) => p.evaluate(fn, ...args),
        click: (selector) => p.click(selector),
        click_at: (x, y) => p.mouse.click(x, y),
        async drag_at(x1, y1, x2, y2) {
          await p.mouse.move(x1, y1);
          await p.mouse.down();
          await p.mouse.move(x2, y2, { steps: 4 });
          await p.mouse.up();
        },
        type: (text) => p.keyboard.type(text),
        async press(key, ...held) {
          for (const k of held) await p.keyboard.down(k);
          await p.keyboard.press(key);
          for (const k of held.reverse()) await p.keyboard.up(k);
        },
        reload: () => p.reload({ waitUntil: "load" }),
        raw: p,
        screenshot: (file, { full_page = false } = {}) => p.screenshot({ path: file, fullPage: full_page }),
        errors: async () => [...errors],
        close: () => p.close(),
      });
    },
    async close() {
      await browser.close().catch(() => {});
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// puppeteer's key names in WebDriver's codes.
const webdriver_keys = {
  Enter: Key.ENTER,
  Backspace: Key.BACK_SPACE,
  Tab: Key.TAB,
  Escape: Key.ESCAPE,
  ArrowLeft: Key.ARROW_LEFT,
  ArrowRight: Key.ARROW_RIGHT,
  ArrowUp: Key.ARROW_UP,
  ArrowDown: Key.ARROW_DOWN,
  Home: Key.HOME,
  End: Key.END,
  Control: Key.CONTROL,
  Shift: Key.SHIFT,
  Alt: Key.ALT,
};

// WebKit's driver now and then gives no answer at all (seen once in many runs: its
// MiniBrowser gone, no session left, and the test waiting for ever). So every command has a
// time: a session that does not open is asked for again, anything else fails and says so.
function answer(promise, what, ms = 60000) {
  let timer;
  const late = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`WebKitWebDriver gave no answer to ${what} within ${ms / 1000} s`)), ms);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// WebKitWebDriver under its own Xvfb; each page is a session of its own (one MiniBrowser).
async function launch_webkit() {
  let driver_process;
  let port;
  let stderr = "";
  for (let attempt = 0; attempt < 3 && !driver_process; ++attempt) {
    port = await free_port(webkit_driver_ports);
    // detached: the driver, Xvfb and xvfb-run form one group, ended together by its id.
    const child = spawn("xvfb-run", ["-a", "-s", "-screen 0 1600x1000x24", executables.webkit_driver, `--port=${port}`, "--host=127.0.0.1"], {
      detached: true,
      stdio: ["ignore", "ignore", "pipe"],
    });
    stderr = "";
    child.stderr.on("data", (d) => (stderr = (stderr + d).slice(-20000)));
    let exited = false;
    child.on("exit", () => (exited = true));
    const until = Date.now() + 20000;
    while (!exited && Date.now() < until) {
      const ready = await fetch(`http://127.0.0.1:${port}/status`).then((r) => r.ok, () => false);
      if (ready) {
        driver_process = child;
        break;
      }
      await sleep(200);
    }
    if (!driver_process) {
      try {
        process.kill(-child.pid, "SIGTERM");
      } catch {}
      if (attempt === 2) throw new Error(`WebKitWebDriver did not start on port ${port}: ${stderr.trim()}`);
    }
  }
  // The driver's group outlives this process unless ended: end it however this one ends.
  const end_driver = () => {
    try {
      process.kill(-driver_process.pid, "SIGTERM");
    } catch {}
  };
  process.once("exit", end_driver);
  const drivers = new Set();
  let version = "?";
  const browser = {
    name: "webkit",
    get version() {
      return version;
    },
    // What the driver and MiniBrowser wrote, for a failure's report.
    get log() {
      return stderr;
    },
    async open(url, { width = 1366, height = 900 } = {}) {
      let driver = null;
      for (let attempt = 1; !driver; ++attempt) {
        const request = new Builder()
          .usingServer(`http://127.0.0.1:${port}`)
          .withCapabilities({
            browserName: "MiniBrowser",
            "webkitgtk:browserOptions": { binary: executables.webkit, args: ["--automation"] },
          })
          .build();
        driver = await answer(request, "a new session", 30000).catch((error) => {
          if (attempt === 3) throw error;
          console.log(`webkit: ${error.message}; asked again`);
          // Should it open after all, it is closed.
          Promise.resolve(request).then((late) => late.quit(), () => {}).catch(() => {});
          return null;
        });
      }
      drivers.add(driver);
      version = `MiniBrowser (WebKitGTK ${(await answer(driver.getCapabilities(), "its capabilities")).get("browserVersion")})`;
      await answer(driver.manage().setTimeouts({ script: 120000, pageLoad: 60000 }), "its time limits");
      await answer(driver.manage().window().setRect({ width: Math.max(width, 447), height }), "the window's size");
      await answer(driver.get(url), `the address ${url}`, 90000);
      // Longer than the script time limit, which ends a script first.
      const evaluate = (fn, ...args) => answer(driver.executeScript(`return (${fn}).apply(null, arguments);`, ...args), "a script", 150000);
      const act = (actions, what) => answer(actions.perform(), what);
      return common_page({
        browser: "webkit",
        evaluate,
        click: (selector) => answer(driver.findElement({ css: selector }).then((e) => e.click()), `a click on ${selector}`),
        click_at: (x, y) => act(driver.actions().move({ x: Math.round(x), y: Math.round(y), origin: Origin.VIEWPORT }).click(), "a click"),
        drag_at: (x1, y1, x2, y2) =>
          act(
            driver
              .actions()
              .move({ x: Math.round(x1), y: Math.round(y1), origin: Origin.VIEWPORT })
              .press()
              .move({ x: Math.round(x2), y: Math.round(y2), origin: Origin.VIEWPORT, duration: 60 })
              .release(),
            "a drag",
          ),
        type: (text) => act(driver.actions().sendKeys(text), "typing"),
        async press(key, ...held) {
          const code = (k) => (/^Key[A-Z]$/.test(k) ? k[3].toLowerCase() : webdriver_keys[k] ?? k);
          let actions = driver.actions();
          for (const k of held) actions = actions.keyDown(code(k));
          actions = actions.keyDown(code(key)).keyUp(code(key));
          for (const k of [...held].reverse()) actions = actions.keyUp(code(k));
          await act(actions, `the key ${key}`);
        },
        async reload() {
          await answer(driver.navigate().refresh(), "a reload", 90000);
          await answer(driver.wait(() => driver.executeScript("return document.readyState === 'complete'"), 60000), "the page's load", 90000);
        },
        raw: driver,
        // WebKit's driver can take the last frame painted before a change the page has
        // already made (a theme chosen just before showed the old colours): two frames first.
        screenshot: async (file) => {
          await evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
          writeFileSync(file, Buffer.from(await answer(driver.takeScreenshot(), "a screenshot"), "base64"));
        },
        errors: () => evaluate(() => window.__morvane_errors ?? ["the page was not served by serve(): its errors are not seen"]),
        close: async () => {
          drivers.delete(driver);
          await answer(driver.quit(), "closing the page").catch(() => {});
        },
      });
    },
    async close() {
      for (const driver of drivers) await answer(driver.quit(), "closing a page").catch(() => {});
      drivers.clear();
      end_driver();
      process.off("exit", end_driver);
    },
  };
  return browser;
}

// Whether a test failed because the browser or its driver did (a lost session, a page whose
// script result never came back, a command with no answer), not on a check of the test's
// own. Seen once in many runs, in WebKit only; a test may run that browser again, once.
export function driver_failed(error) {
  return /^(WebDriverError|NoSuchSessionError|SessionNotCreatedError|ProtocolError|TargetCloseError)$/.test(error?.name) ||
    /^WebKitWebDriver gave no answer/.test(error?.message);
}

// Starts one of browser_names; throws when it cannot.
export async function launch(name) {
  if (name === "chromium" || name === "firefox") return launch_puppeteer(name);
  if (name === "webkit") return launch_webkit();
  throw new Error(`unknown browser ${name}: one of ${browser_names.join(", ")}`);
}

// Debian's packages for each browser, for a script's apt-get when they are missing.
export const debian_packages = {
  chromium: ["chromium"],
  firefox: ["firefox-esr"],
  webkit: ["webkit2gtk-driver", "libwebkit2gtk-4.1-0", "xvfb"],
};
