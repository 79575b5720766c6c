// Real zoom, as a person zooms: a headful browser (ZIFFERON_BROWSER, Chromium by default) on an Xvfb of the
// test's own, the page zoomed with the keyboard's Ctrl+plus from 100 % to 200 % and back with Ctrl+minus,
// the keys typed into the X server by xdotool (XTEST), as a keyboard's are. After each step: the page's
// ratio is the zoom's, not one device pixel of the face on the screen differs from the face the page drew,
// and a press on a key lands on it, also on either side of a boundary between two keys. The pixels are the X
// server's, as the monitor shows them.
// Run as node --test zoom_test.js, with PAGE_FOLDER set (run_node_test.sh, which also checks for Xvfb,
// xdotool, xwd and ImageMagick's convert).
"use strict";
const assert = require("node:assert/strict");
const childProcess = require("node:child_process");
const { after, before, test } = require("node:test");
const { PNG } = require("pngjs");
const { serve, launch, openCalculator } = require("./browser.js");

let xvfb;
let server;
let browser;

// An X server of the test's own on the first free display (it picks it and says which), stopped by id.
function startXvfb() {
  const child = childProcess.spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1400x1100x24", "-nolisten", "tcp"],
                                   { stdio: ["ignore", "ignore", "ignore", "pipe"] });
  const ended = new Promise((resolve) => child.once("exit", resolve));
  return new Promise((resolve, reject) => {
    let seen = "";
    child.stdio[3].setEncoding("utf8");
    child.stdio[3].on("data", (chunk) => {
      seen += chunk;
      if (seen.includes("\n")) resolve({ display: `:${seen.trim()}`, stop: () => { child.kill("SIGTERM"); return ended; } });
    });
    child.once("exit", (code) => reject(new Error(`Xvfb ended (${code}) before it said its display`)));
  });
}

function xdotool(...args) {
  return childProcess.execFileSync("xdotool", args, { env: { ...process.env, DISPLAY: xvfb.display } }).toString().trim();
}

before(async () => {
  xvfb = await startXvfb();
  process.env.DISPLAY = xvfb.display;
  server = await serve(process.env.PAGE_FOLDER);
  browser = await launch({ headful: true, width: 900, height: 1000 });
});
after(async () => {
  try {
    await browser?.stop();
    await server?.stop();
  } finally {
    await xvfb?.stop();
  }
});

const frames = (page) => page.evaluate(() => new Promise((resolve) =>
  requestAnimationFrame(() => requestAnimationFrame(resolve))));

// The X server's screen as the monitor would show it (xwd, converted by ImageMagick).
function screen() {
  const png = childProcess.execSync("xwd -root -silent | convert xwd:- png:-",
                                    { env: { ...process.env, DISPLAY: xvfb.display }, maxBuffer: 64 << 20 });
  return PNG.sync.read(png);
}

// The face on the X screen against the face the page drew: found by the top edge of its display window
// (white from face x 4 to 96 on face row 3, each face pixel scale device pixels wide), then compared pixel
// by pixel; the count that differ (all of them when the face is not found at its size).
async function wrongDevicePixels(page) {
  const scale = await page.evaluate(() => window.zifferonScale);
  const width = 125 * scale, height = 147 * scale;
  const own = Buffer.from(await page.evaluate(() => {
    const at = window.zifferonFace, scale = window.zifferonScale;
    const data = document.getElementById("face").getContext("2d").getImageData(at.x, at.y, 125 * scale, 147 * scale).data;
    let text = "";
    for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
    return btoa(text);
  }), "base64");
  const shot = screen();
  const white = (x, y) => {
    const o = 4 * (y * shot.width + x);
    return shot.data[o] === 255 && shot.data[o + 1] === 255 && shot.data[o + 2] === 255;
  };
  let origin = null;
  for (let y = 0; y < shot.height && !origin; ++y) {
    for (let x = 1; x + 93 * scale < shot.width; ++x) {
      if (!white(x, y) || white(x - 1, y)) continue;
      let run = 0;
      while (x + run < shot.width && white(x + run, y)) ++run;
      if (run === 93 * scale) {
        origin = { x: x - 4 * scale, y: y - 3 * scale };
        break;
      }
      x += run;
    }
  }
  if (!origin) return { wrong: width * height, origin: null };
  let wrong = 0;
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const a = 4 * (y * width + x), sx = origin.x + x, sy = origin.y + y;
      const o = 4 * (sy * shot.width + sx);
      if (sx < 0 || sy < 0 || sx >= shot.width || sy >= shot.height || shot.data[o] !== own[a] ||
          shot.data[o + 1] !== own[a + 1] || shot.data[o + 2] !== own[a + 2]) ++wrong;
    }
  }
  return { wrong, origin };
}

// Presses at face pixel (fx, fy), at its device pixel (dx, dy) within it, with the X server's pointer on
// that pixel of the screen, after clearing: what the status says.
async function pressAt(page, origin, scale, fx, fy, dx = 0, dy = 0) {
  await page.keyboard.press("Escape");
  xdotool("mousemove", "--sync", String(origin.x + fx * scale + dx), String(origin.y + fy * scale + dy), "click", "1");
  await page.waitForFunction(() => document.getElementById("said").textContent !== "blank", { polling: "raf" });
  return page.$eval("#said", (element) => element.textContent);
}

test("the face stays exact and its keys land through every zoom step and back", async () => {
  const page = (await browser.browser.pages())[0];
  await openCalculator(page, server.url);
  const windows = xdotool("search", "--sync", "--onlyvisible", "--name", "Zifferon");
  xdotool("windowfocus", "--sync", windows.split("\n")[0]);
  // Up by the browser's own zoom steps to 200 % (Chromium's 110, 125, 150, 175, 200) and down again to 100.
  let ratio = await page.evaluate(() => window.devicePixelRatio);
  assert.equal(ratio, 1);
  const table = ["zoom  ratio  scale  wrong device pixels  presses"];
  let up = true;
  for (let step = 0; step < 30 && !(!up && ratio === 1); ++step) {
    const before = ratio;
    xdotool("key", "--clearmodifiers", up ? "ctrl+plus" : "ctrl+minus");
    await page.waitForFunction((r) => window.devicePixelRatio !== r, { polling: "raf" }, before);
    await frames(page);
    ratio = await page.evaluate(() => window.devicePixelRatio);
    assert.ok(up ? ratio > before : ratio < before, `a zoom step from ${before} to ${ratio}`);
    if (ratio >= 2) up = false;
    const zoom = Math.round(ratio * 100);
    const { wrong, origin } = await wrongDevicePixels(page);
    assert.ok(origin, `zoom ${zoom} %: the face at its scale is on the screen`);
    const scale = await page.evaluate(() => window.zifferonScale);
    // Either side of the boundary of the 4's and the 5's cells (face x 49 and 50) and of the 5's and the 2's
    // (face y 112 and 113), and the middle of the 7.
    const presses = [await pressAt(page, origin, scale, 49, 104, scale - 1, 0), await pressAt(page, origin, scale, 50, 104),
                     await pressAt(page, origin, scale, 60, 112, 0, scale - 1), await pressAt(page, origin, scale, 60, 113),
                     await pressAt(page, origin, scale, 35, 89)];
    table.push(`${String(zoom).padStart(3)} %  ${ratio.toFixed(2)}  ${String(scale).padStart(5)}  ` +
               `${String(wrong).padStart(19)}  ${presses.join(" ")}`);
    assert.equal(wrong, 0, `zoom ${zoom} %: wrong device pixels`);
    assert.deepEqual(presses, ["4", "5", "5", "2", "7"], `zoom ${zoom} %: presses`);
  }
  process.stdout.write(table.join("\n") + "\n");
});
