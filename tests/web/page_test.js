// The page in the browser of the run (ZIFFERON_BROWSER: chromium or firefox) beside the behaviour cases: the
// clipboard's copy and paste events, the face filling its room at every ratio and viewport and hit-tested
// in device pixels, the keys' browser defaults, the accessible part (names, the live status after keys, the
// display's description, axe's rules), the first frame before the module, updates and a broken module in
// the worker's cache, the policy, the offline reload, the folder and the single file from file://.
// Every wait is for an event or a state (a frame, a resize, a navigation); none has a clock of its own:
// ctest's time limit bounds a test that hangs.
// Run as node --test page_test.js, with PAGE_FOLDER, PAGE_SINGLE_FILE, PAGE_SETTINGS, PAGE_ASSEMBLE and
// CMAKE set (run_node_test.sh).
"use strict";
const assert = require("node:assert/strict");
const childProcess = require("node:child_process");
const fs = require("node:fs");
const http = require("node:http");
const os = require("node:os");
const path = require("node:path");
const { after, before, test } = require("node:test");
const { pathToFileURL } = require("node:url");
const axe = require("axe-core");
const { PNG } = require("pngjs");
const { serve, launch, openCalculator, calculatorStarted, faceBox, browserName } = require("./browser.js");

const folder = process.env.PAGE_FOLDER;
const singleFile = process.env.PAGE_SINGLE_FILE;
const CLIPBOARD = ["clipboard-read", "clipboard-write", "clipboard-sanitized-write"];
const chromium = browserName() === "chromium";
const onlyChromium = chromium ? {} : { skip: "Chromium's DevTools protocol only" };

let server;
let browser;
before(async () => {
  server = await serve(folder);
  browser = await launch({ ratio: 1 });
});
after(async () => {
  try {
    await browser?.stop();
  } finally {
    await server?.stop();
  }
});

// An empty page in a browser context of its own (no service worker, cache or clipboard grant carried over).
async function blankPage() {
  const context = await browser.browser.createBrowserContext();
  const page = await context.newPage();
  page.setDefaultTimeout(0);
  return { context, page };
}

// Such a page at a viewport of its own, the calculator loaded.
async function freshPage(url = server.url, viewport = { width: 480, height: 560, deviceScaleFactor: 1 }) {
  const { context, page } = await blankPage();
  if (chromium && url.startsWith("http")) await context.overridePermissions(new URL(url).origin, CLIPBOARD);
  await page.setViewport(viewport);
  const scale = await openCalculator(page, url);
  return { context, page, scale };
}

async function chord(page, modifier, key) {
  await page.keyboard.down(modifier);
  await page.keyboard.press(key);
  await page.keyboard.up(modifier);
}

// Two frames: what a key, a resize or a paint asked for has been drawn.
const frames = (page) => page.evaluate(() => new Promise((resolve) =>
  requestAnimationFrame(() => requestAnimationFrame(resolve))));
const bells = (page) => page.evaluate(() => window.zifferonBells);
// What the live status says now, and the display's name and description.
const said = (page) => page.$eval("#said", (element) => element.textContent);
const displayLabel = (page) => page.$eval("#display", (element) => element.getAttribute("aria-label"));
const displayDetails = (page) => page.$eval("#details", (element) => element.textContent);
// The status once it says want: it changes in the frame after the keys.
async function saidBecomes(page, want) {
  await page.waitForFunction((w) => document.getElementById("said").textContent === w, { polling: 50 }, want);
  return said(page);
}
// The page works: 6 * 7 = says 42.
async function calculates(page) {
  await page.keyboard.type("6*7=");
  assert.equal(await saidBecomes(page, "42"), "42");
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

// The screen's device pixels where the face is, and the canvas's own pixels: equal when nothing resampled
// the face. The number of pixels that differ, and the face box.
async function wrongDevicePixels(page) {
  const box = await faceBox(page);
  const shot = PNG.sync.read(Buffer.from(await page.screenshot({ encoding: "base64", captureBeyondViewport: false }),
                                         "base64"));
  const canvas = await page.evaluate(() => {
    const face = document.getElementById("face");
    const scale = window.zifferonScale, at = window.zifferonFace;
    const data = face.getContext("2d").getImageData(at.x, at.y, 125 * scale, 147 * scale).data;
    let text = "";
    for (let at = 0; at < data.length; at += 0x8000) text += String.fromCharCode(...data.subarray(at, at + 0x8000));
    return btoa(text);
  });
  const own = Buffer.from(canvas, "base64");
  let wrong = 0;
  for (let y = 0; y < box.height; ++y) {
    for (let x = 0; x < box.width; ++x) {
      const at = 4 * (y * box.width + x);
      const sx = box.x + x, sy = box.y + y;
      if (sx >= shot.width || sy >= shot.height) {
        ++wrong;
        continue;
      }
      const on = 4 * (sy * shot.width + sx);
      if (shot.data[on] !== own[at] || shot.data[on + 1] !== own[at + 1] || shot.data[on + 2] !== own[at + 2]) ++wrong;
    }
  }
  return { wrong, box };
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
  assert.equal(await saidBecomes(page, "16"), "16");
  await page.evaluate(() => navigator.clipboard.writeText("-2.5\n"));
  await chord(page, "Shift", "Insert");
  assert.equal(await saidBecomes(page, "minus 2.5"), "minus 2.5");
  // Firefox runs no paste event for Shift+Insert: the page reads the clipboard itself then.
  assert.equal(await page.evaluate(() => window.seenEvents.paste), chromium ? 2 : 1);
  assert.equal(await bells(page), 0);
  // A number in white space, one byte longer than a paste may be: one bell, and the display stays; cut to
  // the length a paste may have, it would be a good one.
  await page.evaluate(() => navigator.clipboard.writeText("5" + " ".repeat(256)));
  await chord(page, "Control", "v");
  await page.waitForFunction(() => window.zifferonBells === 1, { polling: 50 });
  // Longer in bytes, not in letters: its last character is three bytes.
  await page.evaluate(() => navigator.clipboard.writeText("5" + " ".repeat(253) + "\u2003"));
  await chord(page, "Control", "v");
  await page.waitForFunction(() => window.zifferonBells === 2, { polling: 50 });
  await page.keyboard.type("p");
  assert.equal(await clipboardText(page), "-2.5");
  await context.close();
});

test("the face is drawn once, and after it a paint puts only the display window's pixels", async () => {
  const { context, page } = await blankPage();
  await page.evaluateOnNewDocument(() => {
    window.puts = [];
    const put = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function (data, x, y, ...rest) {
      window.puts.push([x, y, data.width, data.height]);
      return put.call(this, data, x, y, ...rest);
    };
  });
  const scale = await openCalculator(page, server.url);
  const { x, y } = await page.evaluate(() => window.zifferonFace);
  assert.deepEqual(await page.evaluate(() => window.puts), [[x, y, 125 * scale, 147 * scale]]);
  // Glyph cells, then the lamps, then the cells again: each paint exactly the glyph cells' row (x 6 to 94,
  // y 6 to 12), one paint for a burst of keys.
  for (const keys of ["1234", "B", "D"]) {
    await page.evaluate(() => { window.puts = []; });
    await page.evaluate((k) => {
      for (const key of k) document.dispatchEvent(new KeyboardEvent("keydown", { key, cancelable: true }));
    }, keys);
    await frames(page);
    const puts = await page.evaluate(() => window.puts);
    assert.equal(puts.length, 1, `one paint for ${keys}`);
    assert.deepEqual(puts[0], [x + 6 * scale, y + 6 * scale, 89 * scale, 7 * scale], `the paint for ${keys}`);
  }
  await context.close();
});

test("a key the calculator takes is the calculator's, one it does not take keeps its browser default", async () => {
  const { context, page } = await freshPage();
  const prevented = await page.evaluate(() => Object.fromEntries(["5", "/", "Backspace", "F5", "Tab"].map((key) =>
    [key, !document.body.dispatchEvent(new KeyboardEvent("keydown", { key, cancelable: true, bubbles: true }))])));
  assert.deepEqual(prevented, { 5: true, "/": true, Backspace: true, F5: false, Tab: false });
  await context.close();
});

test("the page can be installed: manifest, icons and service worker", onlyChromium, async () => {
  // Not in a context of its own: Chromium installs nothing from an incognito one.
  const page = await browser.browser.newPage();
  page.setDefaultTimeout(0);
  await openCalculator(page, server.url);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { polling: 50 });
  const session = await page.createCDPSession();
  const { installabilityErrors } = await session.send("Page.getInstallabilityErrors");
  assert.deepEqual(installabilityErrors, []);
  const { url, errors } = await session.send("Page.getAppManifest");
  assert.ok(url.endsWith("manifest.webmanifest"), url);
  assert.deepEqual(errors, []);
  await page.close();
});

// Changes the viewport and waits for what the page does about it: the frames until the page has the new
// size and ratio (a change of ratio alone fires no resize event), then two more.
async function resize(page, viewport) {
  await page.setViewport(viewport);
  await page.waitForFunction((v) => window.devicePixelRatio === v.deviceScaleFactor && window.innerWidth === v.width &&
                                    window.innerHeight === v.height, { polling: "raf" }, viewport);
  await frames(page);
}

// What axe finds against the page as it is now, as "rule: nodes" lines.
async function axeViolations(page) {
  await page.evaluate(axe.source);
  const violations = await page.evaluate(async () => (await window.axe.run(document)).violations.map(
    (violation) => `${violation.id}: ${violation.nodes.map((node) => node.target.join(" ")).join(", ")}`));
  return violations;
}

// The smallest key as laid over the face, in CSS pixels.
const smallestKey = (page) => page.evaluate(() => {
  const rects = Array.from(document.querySelectorAll("#keys button"), (b) => b.getBoundingClientRect());
  return { width: Math.min(...rects.map((r) => r.width)), height: Math.min(...rects.map((r) => r.height)) };
});

test("the face fills its room at a whole scale, exact, with keys of 24 CSS pixels, and axe finds nothing", async () => {
  // A phone held upright at ratio 3, a desktop screen at 1, and the test's own window: the largest scale
  // that leaves 8 CSS pixels on each side.
  const rows = [
    { name: "phone", viewport: { width: 320, height: 480, deviceScaleFactor: 3 }, scale: 7 },
    { name: "desktop", viewport: { width: 1920, height: 1080, deviceScaleFactor: 1 }, scale: 7 },
    { name: "window", viewport: { width: 480, height: 560, deviceScaleFactor: 1 }, scale: 3 },
  ];
  const { context, page } = await freshPage();
  for (const row of rows) {
    await resize(page, row.viewport);
    assert.equal(await page.evaluate(() => window.zifferonScale), row.scale, row.name);
    const { wrong, box } = await wrongDevicePixels(page);
    assert.equal(wrong, 0, `${row.name}: wrong device pixels`);
    // Centred: the room left and right of the face differ by a device pixel at most.
    const room = Math.floor(row.viewport.width * row.viewport.deviceScaleFactor);
    assert.ok(Math.abs(room - box.width - 2 * box.x) <= 1, `${row.name}: centred, ${JSON.stringify(box)}`);
    const key = await smallestKey(page);
    assert.ok(key.width >= 24 && key.height >= 24, `${row.name}: keys of ${JSON.stringify(key)}`);
    assert.deepEqual(await axeViolations(page), [], row.name);
  }
  await context.close();
});

test("the scale follows the device pixel ratio and the viewport, and a face too large for it scrolls", async () => {
  const { context, page, scale } = await freshPage();
  assert.equal(scale, 3);
  const state = async () => [await page.evaluate(() => window.zifferonScale), (await faceBox(page)).width];
  // 150 CSS pixels at ratio 3 are 450 device pixels: the face at 3 (375) and its margins fit, at 4 not.
  await resize(page, { width: 150, height: 200, deviceScaleFactor: 3 });
  assert.deepEqual(await state(), [3, 375]);
  // The same viewport at ratio 1: scale 1, and the face still exact at the new ratio.
  await resize(page, { width: 150, height: 190, deviceScaleFactor: 1 });
  assert.deepEqual(await state(), [1, 125]);
  assert.equal((await wrongDevicePixels(page)).wrong, 0);
  // Smaller than the face at the ratio's own scale (2 at 1.5): it stays 2 and the page scrolls to the
  // lowest keys, which still work.
  await resize(page, { width: 120, height: 100, deviceScaleFactor: 1.5 });
  assert.deepEqual(await state(), [2, 250]);
  const scrolled = await page.evaluate(() => {
    window.scrollTo(0, document.documentElement.scrollHeight);
    return window.scrollY;
  });
  assert.ok(scrolled > 0, "the page scrolls");
  await frames(page);
  const zero = await page.$eval("#keys button:nth-child(38)", (b) => {
    const r = b.getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2, b.textContent];
  });
  assert.equal(zero[2], "0");
  await page.mouse.click(zero[0], zero[1]);
  assert.equal(await saidBecomes(page, "0"), "0");
  await context.close();
});

test("every device pixel presses the key of the face pixel it shows", async () => {
  // Either side of the boundary between the cells of the 4 and the 5 (face x 49 and 50) and of the 5 and
  // the 2 below it (face y 112 and 113), at ratios where a CSS pixel is no whole number of device pixels.
  const { context, page } = await freshPage();
  for (const ratio of [1.5, 2.5]) {
    await resize(page, { width: 200, height: 200, deviceScaleFactor: ratio });
    const scale = await page.evaluate(() => window.zifferonScale);
    const box = await faceBox(page);
    const at = (fx, fy, dx = 0, dy = 0) => [(box.x + fx * scale + dx + 0.5) / ratio, (box.y + fy * scale + dy + 0.5) / ratio];
    const presses = [
      // the last device pixel of face x 49, the first of 50, in face row y 104 (row 6)
      { where: at(49, 104, scale - 1, 0), key: "4" },
      { where: at(50, 104), key: "5" },
      // the last device pixel of face y 112 (row 6 ends at y 112), the first of 113 (row 7), at face x 60
      { where: at(60, 112, 0, scale - 1), key: "5" },
      { where: at(60, 113), key: "2" },
    ];
    for (const press of presses) {
      await page.keyboard.press("Escape");
      // Firefox's WebDriver BiDi moves the pointer to whole CSS pixels only: there the press is the
      // browser's pointer event, made by hand with the position a device pixel has.
      if (chromium) {
        await page.mouse.click(...press.where);
      } else {
        await page.evaluate(([x, y]) => document.getElementById("face").dispatchEvent(
          new PointerEvent("pointerdown", { clientX: x, clientY: y, button: 0, bubbles: true, cancelable: true })),
                            press.where);
      }
      await frames(page);
      assert.equal(await said(page), press.key, `ratio ${ratio}, ${press.where}`);
    }
  }
  await context.close();
});

test("a touch presses its key, with no double-tap zoom and no selection or callout on a long press", async () => {
  const { context, page } = await freshPage(server.url, { width: 320, height: 480, deviceScaleFactor: 3, hasTouch: true,
                                                         isMobile: true });
  const seven = await page.$eval("#keys button:nth-child(23)", (b) => {
    const r = b.getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2, b.textContent];
  });
  assert.equal(seven[2], "7");
  await page.touchscreen.tap(seven[0], seven[1]);
  await frames(page);
  assert.equal(await said(page), "7");
  const style = await page.evaluate(() => {
    const body = getComputedStyle(document.body);
    return [body.touchAction, body.userSelect || body.webkitUserSelect, body.webkitTouchCallout ?? "none"];
  });
  assert.deepEqual(style, ["manipulation", "none", "none"]);
  await context.close();
});

test("the accessibility tree has the display and the 40 keys as named buttons", onlyChromium, async () => {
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
  assert.ok(nodes.some((node) => node.role === "status"), "a live status");
  assert.ok(nodes.some((node) => node.role === "image" && node.name === "blank"), "the display, named");
  assert.ok(!nodes.some((node) => node.role === "canvas"), "the canvas is hidden");
  assert.ok(nodes.some((node) => node.role === "heading" && node.level === 1), "a heading");
  await context.close();
});

test("every key is answered in the live status, and the display is described", async () => {
  const { context, page } = await freshPage();
  const shortcuts = await page.$$eval("#keys button", (all) => Object.fromEntries(
    all.map((b) => [b.textContent, b.getAttribute("aria-keyshortcuts")])));
  assert.equal(shortcuts.decimal, "Shift+D");
  assert.equal(shortcuts["hex digit D"], "D");
  assert.equal(shortcuts.plus, "Plus");
  assert.equal(shortcuts["clear all"], "Escape");
  assert.equal(await page.$eval("#display", (d) => d.getAttribute("aria-keyshortcuts")), "P Control+C");
  // Each step: the keys, what the status then says, and the display's name and description.
  const steps = [
    { keys: "0", said: "0", label: "0", details: "" },
    { keys: "+", said: "plus", label: "0", details: "pending plus" },
    { keys: "5", said: "5", label: "5", details: "pending plus" },
    // The result equals what was shown: still said.
    { keys: "=", said: "5", label: "5", details: "" },
    // A refused key: the display stays, and says so.
    { keys: "a", said: "refused", label: "5", details: "" },
    { keys: "t", said: "stored", label: "5", details: "memory 5" },
  ];
  // The same announcement again ("refused" twice) is a change of the status too, which screen readers read.
  steps.push({ keys: "a", said: "refused", label: "5", details: "memory 5" });
  // Each announcement changes the status, also one equal to the last ("refused" twice): counted here.
  await page.evaluate(() => {
    window.changes = 0;
    new MutationObserver((records) => { window.changes += records.length; })
      .observe(document.getElementById("said"), { childList: true, characterData: true, subtree: true });
  });
  for (const [index, step] of steps.entries()) {
    await page.keyboard.type(step.keys);
    await frames(page);
    assert.deepEqual([await said(page), await displayLabel(page), await displayDetails(page)],
                     [step.said, step.label, step.details], `after ${step.keys}`);
    assert.equal(await page.evaluate(() => window.changes), index + 1, `the status changed after ${step.keys}`);
  }
  await context.close();
});

test("a key's button presses its key, by click and by keyboard", async () => {
  const { context, page } = await freshPage();
  const button = (name) => page.$(`xpath/.//div[@id="keys"]/button[text()="${name}"]`);
  for (const name of ["7", "plus", "8", "equals"]) await (await button(name)).evaluate((b) => b.click());
  assert.equal(await saidBecomes(page, "15"), "15");
  // Enter and Space on a focused button press it, not the = or the nothing they type elsewhere.
  await (await button("clear all")).focus();
  await page.keyboard.press("Enter");
  assert.equal(await saidBecomes(page, "blank"), "blank");
  await (await button("9")).focus();
  await page.keyboard.press("Enter");
  await page.keyboard.press(" ");
  assert.equal(await saidBecomes(page, "99"), "99");
  // A refused key by its button beeps as its press does.
  await (await button("hex digit A")).evaluate((b) => b.click());
  await page.waitForFunction(() => window.zifferonBells === 1, { polling: 50 });
  assert.equal(await displayLabel(page), "99");
  await context.close();
});

test("the first frame shows the face, exact, before the module has come", async () => {
  const { context, page } = await blankPage();
  await page.setViewport({ width: 400, height: 420, deviceScaleFactor: 1.5 });
  // In the first frame with the script run, the canvas already holds the face: its display window's white
  // frame at face pixel (10, 3). In Chromium that is the first frame: the script holds it back until it
  // ran (blocking="render"); Firefox, which knows no such hold, may show the frames before it ran, the bare
  // panel colour of the page's style.
  await page.evaluateOnNewDocument(() => {
    window.framesBefore = 0;
    const look = () => {
      const at = window.zifferonFace;
      if (!at) {
        window.framesBefore += 1;
        requestAnimationFrame(look);
        return;
      }
      const data = document.getElementById("face").getContext("2d")
        .getImageData(at.x + 10 * at.scale, at.y + 3 * at.scale, 1, 1).data;
      window.firstFrame = Array.from(data.slice(0, 3));
    };
    requestAnimationFrame(look);
  });
  const release = server.hold(/\.wasm$/);
  // The script held back a moment too, the time a slow network takes: the frames a browser would draw
  // meanwhile without the hold.
  const releaseScript = server.hold(/\.js$/);
  releaseScript.arrived.then(() => setTimeout(releaseScript, 300));
  try {
    await page.goto(server.url, { waitUntil: "domcontentloaded" });
    await frames(page);
    assert.deepEqual(await page.evaluate(() => window.firstFrame), [255, 255, 255]);
    if (chromium) assert.equal(await page.evaluate(() => window.framesBefore), 0, "frames before the face");
    assert.equal(await page.evaluate(() => window.zifferonScale), 0, "the module is held back");
    const early = await page.screenshot({ encoding: "base64", captureBeyondViewport: false });
    release();
    await calculatorStarted(page);
    await frames(page);
    const late = await page.screenshot({ encoding: "base64", captureBeyondViewport: false });
    assert.ok(early === late, "the module took the face over with no visible change");
    assert.equal((await wrongDevicePixels(page)).wrong, 0);
  } finally {
    releaseScript();
    release();
  }
  await context.close();
});

test("under the page's policy nothing is refused", async () => {
  const { context, page } = await blankPage();
  await page.evaluateOnNewDocument(() => {
    window.refused = [];
    document.addEventListener("securitypolicyviolation", (event) => window.refused.push(event.violatedDirective));
  });
  await openCalculator(page, server.url);
  await page.keyboard.type("Hff*2=");
  assert.equal(await saidBecomes(page, "hex 1 F E"), "hex 1 F E");
  assert.deepEqual(await page.evaluate(() => window.refused), []);
  await context.close();
});

// A build of the folder as the build makes it, with one part changed: the part's file with text appended.
function rebuild(part, source, text) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "zifferon-build-"));
  const changed = path.join(work, path.basename(source));
  fs.writeFileSync(changed, fs.readFileSync(source, "utf8") + text);
  const output = path.join(work, "page");
  childProcess.execFileSync(process.env.CMAKE, [`-DSETTINGS=${process.env.PAGE_SETTINGS}`, `-D${part}=${changed}`,
                                                `-DOUTPUT=${output}`, "-P", process.env.PAGE_ASSEMBLE]);
  return { folder: output, remove: () => fs.rmSync(work, { recursive: true, force: true }) };
}
const sourceOf = (part) => {
  const settings = fs.readFileSync(process.env.PAGE_SETTINGS, "utf8");
  return new RegExp(`set\\(${part} "(.*)"\\)`).exec(settings)[1];
};
const cacheOf = (folderPath) => /const CACHE = "([^"]+)"/.exec(fs.readFileSync(path.join(folderPath, "sw.js"), "utf8"))[1];
const scriptOf = (folderPath) => /<script src="([^"]+)"/.exec(fs.readFileSync(path.join(folderPath, "index.html"), "utf8"))[1];

// A copy of the folder, served on a server of its own, its files dated long ago.
async function ownDeploy(from) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "zifferon-deploy-"));
  fs.cpSync(from, work, { recursive: true });
  const own = await serve(work);
  return { own, work, remove: async () => { await own.stop(); fs.rmSync(work, { recursive: true, force: true }); } };
}
// Waits until the page's worker has taken version cache over and dropped the others. The cache is there
// as soon as an installing worker begins to fill it, and until that worker is active and controls the page
// a load goes to the network.
const cachesBecome = (page, cache) => page.waitForFunction(async (c) => {
  try {
    const worker = navigator.serviceWorker.controller;
    return worker !== null && worker.state === "activated" && JSON.stringify(await caches.keys()) === JSON.stringify([c]);
  } catch (e) {
    return false;  // the document is being replaced
  }
}, { polling: 100 }, cache);

test("a new version reaches the page: the next load shows it, at once while no key was worked", async () => {
  // A new script, and a rebuild whose only change is one byte of the manifest, a file named as before.
  const rows = [
    { name: "a new script", part: "SCRIPT", shows: async (page, b) =>
      (await page.evaluate(() => document.querySelector("script[src]").getAttribute("src"))) === scriptOf(b) },
    { name: "one byte of the manifest", part: "MANIFEST", shows: async (page, b) =>
      (await page.evaluate(() => fetch("manifest.webmanifest").then((r) => r.text()))) ===
      fs.readFileSync(path.join(b, "manifest.webmanifest"), "utf8") },
  ];
  for (const row of rows) {
    const deploy = await ownDeploy(folder);
    const build = rebuild(row.part, sourceOf(row.part), "\n");
    const { context, page } = await freshPage(deploy.own.url);
    try {
      await cachesBecome(page, cacheOf(folder));
      assert.ok(!(await row.shows(page, build.folder)), `${row.name}: A before the deploy`);
      deploy.own.folder = build.folder;
      // No key worked: the page shows B as soon as its worker has it, without another load by the user.
      await page.reload();
      await cachesBecome(page, cacheOf(build.folder));
      await calculatorStarted(page);
      if (!(await row.shows(page, build.folder))) {
        await page.reload();
        await calculatorStarted(page);
      }
      assert.ok(await row.shows(page, build.folder), `${row.name}: B after the deploy`);
      await calculates(page);
    } finally {
      await context.close();
      build.remove();
      await deploy.remove();
    }
  }
});

test("a module in the worker's cache that does not compile is fetched again and the cache repaired", async () => {
  const deploy = await ownDeploy(folder);
  const { context, page } = await freshPage(deploy.own.url);
  try {
    const cache = cacheOf(folder);
    await cachesBecome(page, cache);
    const module = await page.evaluate(() => document.querySelector('link[rel="preload"]').href);
    await page.evaluate(async (c, m) => {
      await (await caches.open(c)).put(m, new Response("<html>a proxy's error</html>",
                                                       { headers: { "content-type": "application/wasm" } }));
    }, cache, module);
    await page.reload();
    await calculatorStarted(page);
    await calculates(page);
    const kept = await page.evaluate(async (c, m) => (await (await caches.open(c)).match(m)).arrayBuffer()
      .then((bytes) => bytes.byteLength), cache, module);
    assert.equal(kept, fs.statSync(path.join(folder, path.basename(new URL(module).pathname))).size, "the cache repaired");
  } finally {
    await context.close();
    await deploy.remove();
  }
});

test("a deploy while offline: the page keeps working on the version it has", async () => {
  const deploy = await ownDeploy(folder);
  const build = rebuild("SCRIPT", sourceOf("SCRIPT"), "\n");
  const { context, page } = await freshPage(deploy.own.url);
  try {
    await cachesBecome(page, cacheOf(folder));
    deploy.own.offline = true;
    deploy.own.folder = build.folder;
    await page.reload();
    await calculatorStarted(page);
    assert.equal(await page.evaluate(() => document.querySelector("script[src]").getAttribute("src")), scriptOf(folder));
    await calculates(page);
  } finally {
    await context.close();
    build.remove();
    await deploy.remove();
  }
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
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { polling: 50 });
  await own.stop();
  assert.equal(await answers(own.url), false, "the server is stopped");
  await page.reload();
  await calculatorStarted(page);
  await calculates(page);
  await context.close();
});

test("the single file calculates from file://, asking for nothing else", async () => {
  const { context, page } = await blankPage();
  const url = pathToFileURL(singleFile).href;
  await openCalculator(page, url);
  await page.keyboard.type("Hff*2=");
  assert.equal(await saidBecomes(page, "hex 1 F E"), "hex 1 F E");
  const loaded = await page.evaluate(() => performance.getEntriesByType("resource").map((entry) => entry.name));
  assert.deepEqual(loaded.filter((address) => !address.startsWith("data:")), []);
  await context.close();
});

test("the folder's page from file:// points to the single file", async () => {
  const { context, page } = await blankPage();
  await page.goto(pathToFileURL(path.join(folder, "index.html")).href);
  await frames(page);
  assert.equal(await page.$eval("#from-disk", (note) => note.hidden), false, "the note shows");
  const link = await page.$eval("#from-disk a", (a) => a.href);
  assert.equal(link, pathToFileURL(path.join(folder, "..", "zifferon.html")).href);
  assert.equal(await page.$eval("body", (b) => b.textContent.includes("cannot start")), false);
  await context.close();
});
