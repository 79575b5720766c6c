// Time to the first face: how long after a navigation the page's first frame with the face in it comes,
// against an empty canvas page's first frame with its canvas drawn, in the same browser (ZIFFERON_BROWSER,
// Chromium by default, whose network emulation also gives the 4G rows), each in a fresh browser context
// (nothing cached, no service worker), alternating, the median of many runs. A frame counts once the
// canvas holds its picture when the frame begins (requestAnimationFrame, before its paint): the face's
// display window frame is white, the empty page's canvas black; the time is when that frame's callback ran. Served from the loopback address with the
// page's policy, as is and gzipped, and under Chromium's "Slow 4G" emulation (150 ms, 1.6 Mbit/s down).
// Also the bytes the face needs before its first frame (the page, its style and its script; the module
// comes after), as is and gzipped.
// Not a test: it only prints. Usage: node web_first_face.js FOLDER [RUNS] (web_first_face.sh runs it).
"use strict";
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const zlib = require("node:zlib");
const { PredefinedNetworkConditions } = require("puppeteer-core");
const { serve, launch, browserName } = require("../tests/web/browser.js");

// A canvas of the face's size filled by a script of its own file: the least a canvas page under the same
// policy draws.
const EMPTY_PAGE = `<!doctype html><html lang="en"><head><meta charset="utf-8"><title>canvas</title>
<link rel="stylesheet" href="empty.css"><script src="empty.js" defer></script></head>
<body><canvas id="c" width="125" height="147"></canvas></body></html>`;
const EMPTY_STYLE = "body { margin: 0; background: #bdbdbd; }\n";
const EMPTY_SCRIPT = 'document.getElementById("c").getContext("2d").fillRect(0, 0, 125, 147);\n';

// Records, from the document's start, the time of the first frame whose canvas shows its picture.
function probe() {
  const shows = () => {
    const canvas = document.querySelector("canvas");
    if (!canvas) return false;
    const at = window.zifferonFace;
    const scale = at ? at.scale : 1;
    const [x, y] = at ? [at.x + 10 * scale, at.y + 3 * scale] : [0, 0];
    const pixel = canvas.getContext("2d").getImageData(x, y, 1, 1).data;
    return at ? pixel[0] === 255 && pixel[1] === 255 && pixel[2] === 255 : pixel[3] === 255;
  };
  const look = () => {
    if (shows()) window.firstFaceAt = performance.now();
    else requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
}

async function firstFace(browser, url, network) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  page.setDefaultTimeout(0);
  await page.setViewport({ width: 480, height: 560, deviceScaleFactor: 1 });
  await page.setCacheEnabled(false);
  if (network) await page.emulateNetworkConditions(network);
  await page.evaluateOnNewDocument(probe);
  await page.goto(url, { waitUntil: "domcontentloaded" });
  const at = await (await page.waitForFunction(() => window.firstFaceAt !== undefined && window.firstFaceAt,
                                               { polling: 20 })).jsonValue();
  await context.close();
  return at;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// The bytes of the files the first face needs, as they are and gzipped.
function firstFaceBytes(folder) {
  const html = fs.readFileSync(path.join(folder, "index.html"), "utf8");
  const names = ["index.html", /href="(page\.[0-9a-f]+\.css)"/.exec(html)[1], /src="(page\.[0-9a-f]+\.js)"/.exec(html)[1]];
  let plain = 0, gzipped = 0;
  for (const name of names) {
    const data = fs.readFileSync(path.join(folder, name));
    plain += data.length;
    gzipped += zlib.gzipSync(data, { level: 9 }).length;
  }
  const module = fs.readdirSync(folder).find((name) => name.endsWith(".wasm"));
  const moduleData = fs.readFileSync(path.join(folder, module));
  return { names, plain, gzipped, module: moduleData.length, moduleGzipped: zlib.gzipSync(moduleData, { level: 9 }).length };
}

async function main() {
  const [folder, runsText] = process.argv.slice(2);
  const runs = Number(runsText || 21);
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "zifferon-first-face-"));
  const site = path.join(work, "page");
  fs.cpSync(folder, site, { recursive: true });
  fs.writeFileSync(path.join(site, "empty-canvas.html"), EMPTY_PAGE);
  fs.writeFileSync(path.join(site, "empty.css"), EMPTY_STYLE);
  fs.writeFileSync(path.join(site, "empty.js"), EMPTY_SCRIPT);
  const plain = await serve(site);
  const gzipped = await serve(site, { compress: true });
  const browser = await launch();
  const slow4g = browser.name === "chromium" ? PredefinedNetworkConditions["Slow 4G"] : null;
  try {
    const bytes = firstFaceBytes(folder);
    console.log(`browser: ${browserName()}; runs: ${runs} of each, alternating`);
    console.log(`bytes before the first face (${bytes.names.join(", ")}): ${bytes.plain}, gzipped ${bytes.gzipped}; ` +
                `the module after it: ${bytes.module}, gzipped ${bytes.moduleGzipped}`);
    const rows = [["loopback", plain, null], ["loopback, gzip", gzipped, null]];
    if (slow4g) rows.push(["Slow 4G", plain, slow4g], ["Slow 4G, gzip", gzipped, slow4g]);
    for (const [name, server, network] of rows) {
      // One of each first, not counted: the browser's own first-use costs.
      await firstFace(browser.browser, server.url, network);
      await firstFace(browser.browser, server.url + "empty-canvas.html", network);
      const page = [], empty = [];
      for (let i = 0; i < runs; ++i) {
        page.push(await firstFace(browser.browser, server.url, network));
        empty.push(await firstFace(browser.browser, server.url + "empty-canvas.html", network));
      }
      console.log(`${name}: first face, median: page ${median(page).toFixed(1)} ms, empty canvas page ` +
                  `${median(empty).toFixed(1)} ms, ratio ${(median(page) / median(empty)).toFixed(2)}`);
    }
  } finally {
    await browser.stop();
    await plain.stop();
    await gzipped.stop();
    fs.rmSync(work, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(`web_first_face: ${error && error.stack || error}`);
  process.exit(1);
});
