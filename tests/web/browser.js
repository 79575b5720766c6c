// What the page tests and the first-face benchmark share: a static server of their own for a folder, on the
// loopback address, sending the page's Content-Security-Policy, and the system's browser, Chromium or Firefox
// (the ZIFFERON_BROWSER setting, chromium when unset), started with a fresh profile in a temporary folder,
// driven through puppeteer-core (Chromium through its DevTools protocol, Firefox through WebDriver BiDi) and
// stopped by its process id. The browser is the CHROMIUM or FIREFOX setting, else the first on PATH.
"use strict";
const childProcess = require("node:child_process");
const fs = require("node:fs");
const http = require("node:http");
const os = require("node:os");
const path = require("node:path");
const zlib = require("node:zlib");
const puppeteer = require("puppeteer-core");

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".wasm": "application/wasm",
  ".webmanifest": "application/manifest+json",
  ".ico": "image/x-icon",
  ".png": "image/png",
};

// The policy the README gives a host for the folder: nothing inline, nothing from elsewhere; WebAssembly
// compiles only with 'wasm-unsafe-eval'.
const POLICY = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'";
// What an old deploy's files say, so that an HTTP cache keeps them for long on its own reckoning.
const OLD_DATE = new Date(Date.UTC(2020, 0, 1)).toUTCString();

// Serves the files of folder, index.html for "/", with the policy and old Last-Modified dates, until stop();
// nothing outside the folder. folder may be changed (a new deploy) and hold(match) keeps back the answers to
// requests whose path matches until the release() it returns (release.arrived: the first such request came);
// requests lists the paths asked for.
// With compress, a client that accepts gzip gets the files gzipped, as most hosts send them.
function serve(folder, { policy = POLICY, compress = false } = {}) {
  const sockets = new Set();
  const held = [];
  const state = { folder: path.resolve(folder), requests: [], offline: false };
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
    state.requests.push(name);
    const answer = () => {
      const root = state.folder;
      const file = path.join(root, name.endsWith("/") ? name + "index.html" : name);
      if (!file.startsWith(root + path.sep)) {
        response.writeHead(403).end();
        return;
      }
      fs.readFile(file, (error, data) => {
        if (error) {
          response.writeHead(404).end();
          return;
        }
        const headers = {
          "content-type": TYPES[path.extname(file)] || "application/octet-stream",
          "last-modified": OLD_DATE,
        };
        if (policy) headers["content-security-policy"] = policy;
        if (compress && /\bgzip\b/.test(request.headers["accept-encoding"] || "")) {
          headers["content-encoding"] = "gzip";
          data = zlib.gzipSync(data, { level: 9 });
        }
        response.writeHead(200, headers);
        response.end(data);
      });
    };
    if (state.offline) {
      request.socket.destroy();
      return;
    }
    const hold = held.find((h) => h.match.test(name));
    if (hold) {
      hold.waiting.push(answer);
      hold.came();
    } else {
      answer();
    }
  });
  server.on("connection", (socket) => {
    sockets.add(socket);
    socket.on("close", () => sockets.delete(socket));
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}/`,
        get requests() { return state.requests; },
        set folder(next) { state.folder = path.resolve(next); },
        // Offline: every request's connection is closed unanswered, as with no network.
        set offline(yes) { state.offline = yes; },
        hold: (match) => {
          const entry = { match, waiting: [] };
          const arrived = new Promise((resolve) => { entry.came = resolve; });
          held.push(entry);
          const release = () => {
            if (held.includes(entry)) held.splice(held.indexOf(entry), 1);
            for (const answer of entry.waiting.splice(0)) answer();
          };
          release.arrived = arrived;
          return release;
        },
        // Closes the listening socket and every open connection: the address answers no more.
        stop: () => new Promise((done) => {
          server.close(() => done());
          for (const socket of sockets) socket.destroy();
        }),
      });
    });
  });
}

// Chromium's helper processes may still write into the profile for a moment after the browser ended, so
// the removal is tried again until it succeeds, for a few seconds at most; a profile left in the temporary
// folder then is only told of.
async function removeProfile(profile) {
  for (let attempt = 0; ; ++attempt) {
    try {
      fs.rmSync(profile, { recursive: true, force: true });
      return;
    } catch (error) {
      if (attempt === 50) {
        process.stderr.write(`browser.js: cannot remove ${profile}: ${error.message}\n`);
        return;
      }
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
}

// The browsers running, so that a test or driver ended by a signal (ctest's time limit) stops them too.
const running = new Map();  // the process and its profile's folder
for (const signal of ["SIGTERM", "SIGINT", "SIGHUP"]) {
  process.on(signal, () => {
    for (const [child, profile] of running) {
      child.kill("SIGKILL");
      try {
        fs.rmSync(profile, { recursive: true, force: true });
      } catch (error) {
        // a helper process still writes into it: it stays in the temporary folder
      }
    }
    process.exit(128 + (signal === "SIGHUP" ? 1 : signal === "SIGINT" ? 2 : 15));
  });
}

const BROWSERS = {
  chromium: { setting: "CHROMIUM", names: ["chromium", "chromium-browser"] },
  firefox: { setting: "FIREFOX", names: ["firefox-esr", "firefox"] },
};
const browserName = () => process.env.ZIFFERON_BROWSER || "chromium";

// The browser's program, or null when there is none.
function findBrowser(name = browserName()) {
  const known = BROWSERS[name];
  if (!known) throw new Error(`no browser called ${name} (chromium or firefox)`);
  const runs = (candidate) => {
    try {
      fs.accessSync(candidate, fs.constants.X_OK);
      return true;
    } catch (e) {
      return false;
    }
  };
  if (process.env[known.setting]) return runs(process.env[known.setting]) ? process.env[known.setting] : null;
  for (const folder of (process.env.PATH || "").split(path.delimiter)) {
    for (const program of known.names) {
      if (runs(path.join(folder, program))) return path.join(folder, program);
    }
  }
  return null;
}

// Starts the browser at a device pixel ratio (the browser's own, not emulation, so that nothing resamples
// the page) with a window of about width x height CSS pixels, headless unless headful (which needs DISPLAY);
// the browser, connected, its name, and stop(), which ends it by its process id.
async function launch({ ratio = 1, width = 480, height = 560, headful = false, extraArgs = [], name = browserName() } = {}) {
  const program = findBrowser(name);
  if (!program) throw new Error(`no ${name} on PATH (tools/install-deps installs it) and no ${BROWSERS[name].setting} setting`);
  return name === "firefox" ? launchFirefox(program, { ratio, width, height, headful })
                            : launchChromium(program, { ratio, width, height, headful, extraArgs });
}

async function launchFirefox(program, { ratio, width, height, headful }) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "zifferon-firefox-"));
  const browser = await puppeteer.launch({
    browser: "firefox",
    executablePath: program,
    headless: !headful,
    userDataDir: profile,
    defaultViewport: null,
    protocolTimeout: 0,
    args: [`--width=${width}`, `--height=${height}`],
    // The ratio as the screen's; the asynchronous clipboard without its paste menu, for the tests.
    extraPrefsFirefox: {
      "layout.css.devPixelsPerPx": String(ratio),
      "dom.events.testing.asyncClipboard": true,
      "browser.shell.checkDefaultBrowser": false,
    },
    handleSIGINT: false, handleSIGTERM: false, handleSIGHUP: false,
  });
  const child = browser.process();
  running.set(child, profile);
  const ended = child.exitCode === null ? new Promise((resolve) => child.once("exit", resolve)) : Promise.resolve();
  ended.then(() => running.delete(child));
  let stopped = null;
  const stop = () => {
    if (!stopped) {
      stopped = (async () => {
        await Promise.race([browser.close().catch(() => {}), ended]);
        if (child.exitCode === null && child.signalCode === null) child.kill("SIGTERM");
        await ended;
        await removeProfile(profile);
      })();
    }
    return stopped;
  };
  return { browser, name: "firefox", pid: child.pid, stop };
}

async function launchChromium(program, { ratio, width, height, headful, extraArgs }) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "zifferon-chromium-"));
  const args = [
    ...(headful ? [] : ["--headless"]), "--disable-gpu", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`,
    `--window-size=${width},${height}`, "--remote-debugging-port=0", ...extraArgs,
  ];
  // Headful, the ratio is the screen's (zoom changes it); headless, it is forced.
  if (!headful) args.push(`--force-device-scale-factor=${ratio}`);
  // Chromium's sandbox cannot run as root.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  args.push("about:blank");
  const child = childProcess.spawn(program, args, { stdio: ["ignore", "ignore", "pipe"] });
  running.set(child, profile);
  const ended = new Promise((resolve) => child.once("exit", resolve));
  ended.then(() => running.delete(child));
  const endpoint = await new Promise((resolve, reject) => {
    let seen = "";
    const onData = (chunk) => {
      seen += chunk;
      const found = /DevTools listening on (ws:\/\/\S+)/.exec(seen);
      if (found) {
        child.stderr.off("data", onData);
        child.stderr.resume();
        resolve(found[1]);
      }
    };
    child.stderr.setEncoding("utf8");
    child.stderr.on("data", onData);
    child.once("exit", (code) => reject(new Error(`chromium ended (${code}) before it listened: ${seen}`)));
    child.once("error", reject);
  });
  // No time limit of puppeteer's own on a call: the test's waits are for events, and ctest's limit ends a
  // test that hangs.
  const browser = await puppeteer.connect({ browserWSEndpoint: endpoint, defaultViewport: null, protocolTimeout: 0 });
  let stopped = null;
  const stop = () => {
    if (!stopped) {
      stopped = (async () => {
        browser.disconnect().catch(() => {});
        if (child.exitCode === null && child.signalCode === null) child.kill("SIGTERM");
        await ended;
        await removeProfile(profile);
      })();
    }
    return stopped;
  };
  return { browser, name: "chromium", pid: child.pid, stop };
}

// The calculator page loaded fresh in page, which gets the focus (the clipboard is only for a focused
// page): waits until the module has taken the face over, however long a busy machine takes (the test's
// own time limit bounds it); its face scale.
async function openCalculator(page, url) {
  page.setDefaultTimeout(0);
  await page.goto(url);
  await page.bringToFront();
  return calculatorStarted(page);
}

// Waits until the page's module has taken the face over, or the page says it cannot start (which throws
// what it says); the face scale.
async function calculatorStarted(page) {
  const scale = await (await page.waitForFunction(
    () => window.zifferonScale || document.body.textContent.startsWith("Zifferon cannot start") && -1,
    { polling: 50 })).jsonValue();
  if (scale < 0) throw new Error(await page.evaluate(() => document.body.textContent));
  return scale;
}

// Where the face is in the viewport in device pixels (the page says where it drew it on its canvas), and
// the device pixel ratio.
const faceBox = (page) => page.evaluate(() => {
  const ratio = window.devicePixelRatio;
  const bounds = document.getElementById("face").getBoundingClientRect();
  return { x: Math.round(bounds.left * ratio) + window.zifferonFace.x, y: Math.round(bounds.top * ratio) + window.zifferonFace.y,
           width: 125 * window.zifferonScale, height: 147 * window.zifferonScale, ratio };
});

module.exports = { serve, launch, openCalculator, calculatorStarted, faceBox, findBrowser, browserName, POLICY };
