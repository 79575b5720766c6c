// First paint of the page against an empty canvas page in the same browser: for each, the browser's own
// first contentful paint after a navigation in a fresh browser context (nothing cached, no service worker),
// served from the loopback address, alternating, the median of many runs; the ratio printed last.
// Not a test: it only prints. Usage: node web_first_paint.js FOLDER [RUNS] (web_first_paint.sh runs it).
"use strict";
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { serve, launch } = require("../tests/web/browser.js");

// A canvas of the face's size with one rectangle drawn by an inline script: the least a canvas page paints.
const EMPTY_PAGE = `<!doctype html><html lang="en"><head><meta charset="utf-8"><title>canvas</title></head>
<body style="margin:0;background:#bdbdbd"><canvas id="c" width="125" height="147"></canvas><script>
document.getElementById("c").getContext("2d").fillRect(0, 0, 125, 147);
</script></body></html>`;

async function firstPaint(browser, url, ready) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setCacheEnabled(false);
  await page.goto(url);
  await page.waitForFunction(ready);
  const paint = await page.waitForFunction(() => {
    const entry = performance.getEntriesByName("first-contentful-paint")[0];
    return entry && entry.startTime;
  });
  const milliseconds = await paint.jsonValue();
  await context.close();
  return milliseconds;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function main() {
  const [folder, runsText] = process.argv.slice(2);
  const runs = Number(runsText || 41);
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "zifferon-first-paint-"));
  fs.cpSync(folder, path.join(work, "page"), { recursive: true });
  fs.writeFileSync(path.join(work, "page", "empty-canvas.html"), EMPTY_PAGE);
  const server = await serve(path.join(work, "page"));
  const chromium = await launch();
  try {
    const page = [], empty = [];
    // One of each first, not counted: the browser's own first-use costs.
    await firstPaint(chromium.browser, server.url, () => window.zifferonScale > 0);
    await firstPaint(chromium.browser, server.url + "empty-canvas.html", () => document.readyState === "complete");
    for (let i = 0; i < runs; ++i) {
      page.push(await firstPaint(chromium.browser, server.url, () => window.zifferonScale > 0));
      empty.push(await firstPaint(chromium.browser, server.url + "empty-canvas.html",
                                  () => document.readyState === "complete"));
    }
    const sizes = ["index.html", "zifferon.wasm"].map((name) => fs.statSync(path.join(folder, name)).size);
    console.log(`runs: ${runs} each, alternating; index.html ${sizes[0]} bytes, zifferon.wasm ${sizes[1]} bytes`);
    console.log(`first paint, median: page ${median(page).toFixed(1)} ms, empty canvas page ${median(empty).toFixed(1)} ms`);
    console.log(`ratio: ${(median(page) / median(empty)).toFixed(2)}`);
  } finally {
    await chromium.stop();
    await server.stop();
    fs.rmSync(work, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(`web_first_paint: ${error && error.stack || error}`);
  process.exit(1);
});
