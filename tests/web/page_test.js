// The page in headless Chromium beside the behaviour cases: the clipboard's copy and paste events, the scale
// following the ratio and the viewport, the accessible part as Chromium's accessibility tree shows it (the
// keys' names in reading order, the status's text after keys, a press by button), the offline reload with
// python3 -m http.server stopped, and the single file from file://.
// Run as node --test page_test.js, with PAGE_FOLDER and PAGE_SINGLE_FILE set.
"use strict";
const assert = require("node:assert/strict");
const childProcess = require("node:child_process");
const http = require("node:http");
const { after, before, test } = require("node:test");
const { pathToFileURL } = require("node:url");
const { serve, launch, openCalculator } = require("./browser.js");

const folder = process.env.PAGE_FOLDER;
const singleFile = process.env.PAGE_SINGLE_FILE;
const CLIPBOARD = ["clipboard-read", "clipboard-write", "clipboard-sanitized-write"];

let server;
let chromium;
before(async () => {
  server = await serve(folder);
  chromium = await launch({ ratio: 1 });
});
after(async () => {
  try {
    await chromium?.stop();
  } finally {
    await server?.stop();
  }
});

// A page of its own in a browser context of its own (no service worker or clipboard grant carried over).
async function freshPage(url = server.url) {
  const context = await chromium.browser.createBrowserContext();
  if (url.startsWith("http")) await context.overridePermissions(new URL(url).origin, CLIPBOARD);
  const page = await context.newPage();
  const scale = await openCalculator(page, url);
  return { context, page, scale };
}

async function chord(page, modifier, key) {
  await page.keyboard.down(modifier);
  await page.keyboard.press(key);
  await page.keyboard.up(modifier);
}

const bells = (page) => page.evaluate(() => window.zifferonBells);
const statusText = (page) => page.$eval('[role="status"]', (element) => element.textContent);
// The status's text once it is want: it changes with the paint after the keys.
async function statusBecomes(page, want) {
  await page.waitForFunction((w) => document.querySelector('[role="status"]').textContent === w, {}, want)
    .catch(() => {});
  return statusText(page);
}
const clipboardText = (page) => page.evaluate(() => navigator.clipboard.readText());

// Counts the clipboard events that reach the document, from before the page's own handlers.
function countClipboardEvents(page) {
  return page.evaluate(() => {
    window.seenEvents = { copy: 0, paste: 0 };
    for (const type of ["copy", "paste"]) {
      window.addEventListener(type, () => { window.seenEvents[type] += 1; }, { capture: true });
    }
  });
}

test("Ctrl+C and Ctrl+Insert copy the literal in the browser's copy event", async () => {
  const { context, page } = await freshPage();
  await countClipboardEvents(page);
  await page.keyboard.type("Hdeadbeef");
  await page.evaluate(() => navigator.clipboard.writeText("stale"));
  await chord(page, "Control", "c");
  assert.equal(await clipboardText(page), "0xDEADBEEF");
  await page.keyboard.type("_");
  await chord(page, "Control", "Insert");
  assert.equal(await clipboardText(page), "-0xDEADBEEF");
  assert.equal(await page.evaluate(() => window.seenEvents.copy), 2);
  await context.close();
});

test("Ctrl+V and Shift+Insert paste the paste event's text, all of it or nothing", async () => {
  const { context, page } = await freshPage();
  await countClipboardEvents(page);
  await page.evaluate(() => navigator.clipboard.writeText("0x10"));
  await chord(page, "Control", "v");
  await statusBecomes(page, "16");
  assert.equal(await statusText(page), "16");
  await page.evaluate(() => navigator.clipboard.writeText("-2.5\n"));
  await chord(page, "Shift", "Insert");
  assert.equal(await statusBecomes(page, "minus 2.5"), "minus 2.5");
  assert.equal(await page.evaluate(() => window.seenEvents.paste), 2);
  assert.equal(await bells(page), 0);
  // A number in white space, one byte longer than a paste may be: one bell, and the display stays; cut to
  // the length a paste may have, it would be a good one.
  await page.evaluate(() => navigator.clipboard.writeText("5" + " ".repeat(256)));
  await chord(page, "Control", "v");
  await page.waitForFunction(() => window.zifferonBells === 1);
  // Longer in bytes, not in letters: its last character is three bytes.
  await page.evaluate(() => navigator.clipboard.writeText("5" + " ".repeat(253) + "\u2003"));
  await chord(page, "Control", "v");
  await page.waitForFunction(() => window.zifferonBells === 2);
  await page.keyboard.type("p");
  assert.equal(await clipboardText(page), "-2.5");
  await context.close();
});

test("after the face, a paint puts only the display window's pixels", async () => {
  const context = await chromium.browser.createBrowserContext();
  const page = await context.newPage();
  await page.evaluateOnNewDocument(() => {
    window.puts = [];
    const put = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function (data, x, y, ...rest) {
      window.puts.push([x, y, data.width, data.height]);
      return put.call(this, data, x, y, ...rest);
    };
  });
  const scale = await openCalculator(page, server.url);
  assert.deepEqual(await page.evaluate(() => window.puts), [[0, 0, 125 * scale, 147 * scale]]);
  // Glyph cells, then the lamps, then the cells again: each paint exactly the glyph cells' row (x 6 to 94,
  // y 6 to 12), one paint for a burst of keys.
  for (const keys of ["1234", "B", "D"]) {
    await page.evaluate(() => { window.puts = []; });
    await page.evaluate((k) => {
      for (const key of k) document.dispatchEvent(new KeyboardEvent("keydown", { key }));
    }, keys);
    await page.waitForFunction(() => window.puts.length > 0);
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const puts = await page.evaluate(() => window.puts);
    assert.equal(puts.length, 1, `one paint for ${keys}`);
    assert.deepEqual(puts[0], [6 * scale, 6 * scale, 89 * scale, 7 * scale], `the paint for ${keys}`);
  }
  await context.close();
});

test("the page can be installed: manifest, icons and service worker", async () => {
  // Not in a context of its own: Chromium installs nothing from an incognito one.
  const page = await chromium.browser.newPage();
  await openCalculator(page, server.url);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
  const session = await page.createCDPSession();
  const { installabilityErrors } = await session.send("Page.getInstallabilityErrors");
  assert.deepEqual(installabilityErrors, []);
  const { url, errors } = await session.send("Page.getAppManifest");
  assert.ok(url.endsWith("manifest.webmanifest"), url);
  assert.deepEqual(errors, []);
  await page.close();
});

test("the scale follows the device pixel ratio and the viewport", async () => {
  const { context, page, scale } = await freshPage();
  assert.equal(scale, 1);
  const scaleNow = () => page.evaluate(() => [window.zifferonScale, document.getElementById("face").width]);
  await page.setViewport({ width: 400, height: 500, deviceScaleFactor: 3 });
  await page.waitForFunction(() => window.zifferonScale === 3);
  assert.deepEqual(await scaleNow(), [3, 375]);
  // 100 CSS pixels are 300 device pixels: the face at scale 3 (375) does not fit, at 2 it does.
  await page.setViewport({ width: 100, height: 200, deviceScaleFactor: 3 });
  await page.waitForFunction(() => window.zifferonScale === 2);
  assert.deepEqual(await scaleNow(), [2, 250]);
  await context.close();
});

test("the accessibility tree has the display as a status and the 40 keys as named buttons", async () => {
  const { context, page } = await freshPage();
  const tree = await page.accessibility.snapshot();
  const nodes = [];
  const walk = (node) => {
    nodes.push(node);
    (node.children || []).forEach(walk);
  };
  walk(tree);
  const buttons = nodes.filter((node) => node.role === "button").map((node) => node.name);
  assert.equal(buttons.length, 40);
  assert.equal(new Set(buttons).size, 40, "every key's name differs");
  assert.equal(buttons[0], "clear all");
  assert.equal(buttons[39], "change sign");
  for (const [earlier, later] of [["7", "8"], ["8", "9"], ["9", "minus"], ["hex digit A", "hex digit B"],
                                  ["decimal", "hexadecimal"], ["3", "equals"], ["equals", "clear entry"]]) {
    assert.ok(buttons.indexOf(earlier) >= 0 && buttons.indexOf(earlier) < buttons.indexOf(later),
              `${earlier} before ${later} in ${buttons}`);
  }
  assert.ok(nodes.some((node) => node.role === "status"), "a status");
  assert.ok(!nodes.some((node) => node.role === "image" || node.role === "canvas"), "the canvas is hidden");
  assert.equal(await statusText(page), "blank");
  await page.keyboard.type("12345");
  assert.equal(await statusBecomes(page, "12,345"), "12,345");
  await page.keyboard.type("_");
  assert.equal(await statusBecomes(page, "minus 12,345"), "minus 12,345");
  await context.close();
});

test("a key's button presses its key, by click and by keyboard", async () => {
  const { context, page } = await freshPage();
  const button = (name) => page.$(`::-p-aria([name="${name}"][role="button"])`);
  for (const name of ["7", "plus", "8", "equals"]) await (await button(name)).evaluate((b) => b.click());
  assert.equal(await statusBecomes(page, "15"), "15");
  // Enter and Space on a focused button press it, not the = or the nothing they type elsewhere.
  await (await button("clear all")).focus();
  await page.keyboard.press("Enter");
  assert.equal(await statusBecomes(page, "blank"), "blank");
  await (await button("9")).focus();
  await page.keyboard.press("Enter");
  await page.keyboard.press(" ");
  assert.equal(await statusBecomes(page, "99"), "99");
  // A refused key by its button beeps as its press does.
  await (await button("hex digit A")).evaluate((b) => b.click());
  await page.waitForFunction(() => window.zifferonBells === 1);
  assert.equal(await statusText(page), "99");
  await context.close();
});

// Whether anything answers at url now.
function answers(url) {
  return new Promise((resolve) => {
    http.get(url, (response) => {
      response.resume();
      resolve(true);
    }).on("error", () => resolve(false));
  });
}

// The folder on python3 -m http.server, as the README serves it: its address, and stop(), by process id.
async function pythonServer() {
  const child = childProcess.spawn("python3", ["-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "-d", folder],
                                   { stdio: ["ignore", "pipe", "inherit"] });
  const ended = new Promise((resolve) => child.once("exit", resolve));
  const url = await new Promise((resolve, reject) => {
    let seen = "";
    child.stdout.setEncoding("utf8");
    child.stdout.on("data", (chunk) => {
      seen += chunk;
      const found = /port (\d+)/.exec(seen);
      if (found) resolve(`http://127.0.0.1:${found[1]}/`);
    });
    child.once("exit", (code) => reject(new Error(`python3 -m http.server ended (${code}): ${seen}`)));
  });
  return { url, stop: () => { child.kill("SIGTERM"); return ended; } };
}

test("once loaded the page calculates offline: a reload with its server stopped", async () => {
  const own = await pythonServer();
  const { context, page } = await freshPage(own.url);
  // The service worker has taken the page: what it keeps is what a reload gets.
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
  await own.stop();
  assert.equal(await answers(own.url), false, "the server is stopped");
  await page.reload();
  await page.waitForFunction(() => window.zifferonScale > 0);
  await page.keyboard.type("6*7=");
  assert.equal(await statusBecomes(page, "42"), "42");
  await context.close();
});

test("the single file calculates from file://, asking for nothing else", async () => {
  const context = await chromium.browser.createBrowserContext();
  const page = await context.newPage();
  const requests = [];
  page.on("request", (request) => requests.push(request.url()));
  const url = pathToFileURL(singleFile).href;
  await openCalculator(page, url);
  await page.keyboard.type("Hff*2=");
  assert.equal(await statusBecomes(page, "hex 1 F E"), "hex 1 F E");
  assert.deepEqual(requests.filter((address) => !address.startsWith("data:")), [url]);
  await context.close();
});
