// What the page tests and the first-paint benchmark share: a static server of their own for a folder, on
// the loopback address, and the system's Chromium, started headless with a fresh profile in a temporary
// folder, driven through puppeteer-core and stopped by its process id. Chromium is the CHROMIUM setting,
// else the first chromium on PATH.
"use strict";
const childProcess = require("node:child_process");
const fs = require("node:fs");
const http = require("node:http");
const os = require("node:os");
const path = require("node:path");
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

// Serves the files of folder, index.html for "/", until stop(); nothing outside the folder.
function serve(folder) {
  folder = path.resolve(folder);
  const sockets = new Set();
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
    const file = path.join(folder, name.endsWith("/") ? name + "index.html" : name);
    if (!file.startsWith(folder + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, { "content-type": TYPES[path.extname(file)] || "application/octet-stream" });
      response.end(data);
    });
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

// The Chromiums running, so that a test or driver ended by a signal (ctest's time limit) stops them too.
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

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const folder of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const candidate = path.join(folder, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch (e) {
        // not here
      }
    }
  }
  throw new Error("no chromium on PATH (tools/install-deps installs it) and no CHROMIUM setting");
}

// Starts Chromium at a device pixel ratio (forced, so that nothing resamples the page) with a window of
// width x height CSS pixels; the browser, connected, and stop(), which ends it by its process id.
async function launch({ ratio = 1, width = 480, height = 560, extraArgs = [] } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "zifferon-chromium-"));
  const args = [
    "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`,
    `--force-device-scale-factor=${ratio}`, `--window-size=${width},${height}`, "--remote-debugging-port=0",
    ...extraArgs,
  ];
  // Chromium's sandbox cannot run as root.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  args.push("about:blank");
  const child = childProcess.spawn(findChromium(), args, { stdio: ["ignore", "ignore", "pipe"] });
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
  const browser = await puppeteer.connect({ browserWSEndpoint: endpoint, defaultViewport: null });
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
  return { browser, pid: child.pid, stop };
}

// The calculator page loaded fresh in page, which gets the focus (the clipboard is only for a focused
// page): waits until its face is painted; its face scale.
async function openCalculator(page, url) {
  await page.goto(url);
  await page.bringToFront();
  return (await page.waitForFunction(() => window.zifferonScale)).jsonValue();
}

module.exports = { serve, launch, openCalculator };
