// The page's side of the behaviour cases' driver (page_case_driver.h): the browser (ZIFFERON_BROWSER, see
// browser.js) at one device pixel ratio with the page's folder on a server of its own, under the page's
// Content-Security-Policy, worked by one JSON command a line on standard input, each answered by one JSON
// line on standard output. Keys and clicks go in as the browser's input events, the picture comes back from
// a screenshot (what the screen shows, not what the canvas holds) from the face's corner, the clipboard is
// the browser's own, read and written through its clipboard interface, and the bells are the page's count.
// The viewport holds the face at the ratio's own scale and no larger one, so that the cases see that scale.
// Usage: node page_driver.js FOLDER RATIO
"use strict";
const readline = require("node:readline");
const { PNG } = require("pngjs");
const { serve, launch, openCalculator, faceBox, findBrowser, browserName } = require("./browser.js");

const [folder, ratioText] = process.argv.slice(2);
const ratio = Number(ratioText);

const CHORDS = {
  BackSpace: [[], "Backspace"],
  Return: [[], "Enter"],
  Escape: [[], "Escape"],
  CtrlV: [["Control"], "v"],
  ShiftInsert: [["Shift"], "Insert"],
  CtrlC: [["Control"], "c"],
  CtrlInsert: [["Control"], "Insert"],
};

// The face at the ratio's own scale and a margin of 8 CSS pixels, with 24 device pixels to spare: too
// small for the next scale.
function viewportFor(ratio) {
  const own = Math.max(1, Math.floor((Math.round(96 * ratio) + 48) / 96));
  const spare = 2 * Math.round(8 * ratio) + 24;
  return { width: Math.ceil((125 * own + spare) / ratio), height: Math.ceil((147 * own + spare) / ratio) };
}

// The first line says the driver is ready, or why it cannot be: a browser that is not installed.
async function main() {
  if (!findBrowser()) {
    process.stdout.write(JSON.stringify({ ok: false, skip: `${browserName()} is not installed` }) + "\n");
    return;
  }
  const server = await serve(folder);
  const browser = await launch({ ratio });
  const stop = async () => {
    await browser.stop();
    await server.stop();
  };
  try {
    await drive(browser, server);
  } finally {
    await stop();
  }
}

async function drive({ browser, name }, server) {
  const page = (await browser.pages())[0] || (await browser.newPage());
  page.setDefaultTimeout(0);
  await page.setViewport({ ...viewportFor(ratio), deviceScaleFactor: ratio });
  if (name === "chromium") {
    await browser.defaultBrowserContext().overridePermissions(
      new URL(server.url).origin, ["clipboard-read", "clipboard-write", "clipboard-sanitized-write"]);
  }
  let face = { x: 0, y: 0 };

  const commands = {
    open: async () => {
      const scale = await openCalculator(page, server.url);
      face = await faceBox(page);
      return { scale };
    },
    focus: async () => {
      await page.bringToFront();
      return {};
    },
    type: async ({ text }) => {
      await page.keyboard.type(text);
      return {};
    },
    chord: async ({ name }) => {
      const [modifiers, key] = CHORDS[name];
      for (const modifier of modifiers) await page.keyboard.down(modifier);
      await page.keyboard.press(key);
      for (const modifier of modifiers.reverse()) await page.keyboard.up(modifier);
      return {};
    },
    click: async ({ x, y, button }) => {
      await page.mouse.click((face.x + x + 0.5) / ratio, (face.y + y + 0.5) / ratio,
                             { button: button === 3 ? "right" : "left" });
      return {};
    },
    // The width x height device pixels from the face's corner, as 0xRRGGBB in hex, six digits a pixel.
    capture: async ({ width, height }) => {
      const png = PNG.sync.read(Buffer.from(await page.screenshot({ type: "png", encoding: "base64", captureBeyondViewport: false }), "base64"));
      const w = Math.max(0, Math.min(width, png.width - face.x)), h = Math.max(0, Math.min(height, png.height - face.y));
      const rows = [];
      for (let y = 0; y < h; ++y) {
        const start = ((face.y + y) * png.width + face.x) * 4;
        let row = "";
        for (let x = 0; x < w; ++x) {
          const at = start + 4 * x;
          row += ((png.data[at] << 16) | (png.data[at + 1] << 8) | png.data[at + 2]).toString(16).padStart(6, "0");
        }
        rows.push(row);
      }
      return { width: w, height: h, pixels: rows.join("") };
    },
    hold: async ({ text }) => {
      await page.evaluate((t) => navigator.clipboard.writeText(t), text);
      return { held: (await page.evaluate(() => navigator.clipboard.readText())) === text };
    },
    // The clipboard's text in one of its forms (a MIME type), or null when it has none in that form.
    // Chromium keeps no empty text: a copy of one empties the clipboard, which is how it holds "".
    clipboard: async ({ form }) => ({
      text: await page.evaluate(async (type) => {
        const items = await navigator.clipboard.read();
        if (items.every((item) => item.types.length === 0)) return "";
        for (const item of items) {
          if (item.types.includes(type)) return (await item.getType(type)).text();
        }
        return null;
      }, form),
    }),
    bells: async () => ({ bells: await page.evaluate(() => window.zifferonBells) }),
  };

  process.stdout.write(JSON.stringify({ ok: true, browser: name }) + "\n");
  const lines = readline.createInterface({ input: process.stdin });
  for await (const line of lines) {
    const command = JSON.parse(line);
    if (command.do === "quit") break;
    let answer;
    try {
      answer = { ok: true, ...(await commands[command.do](command)) };
    } catch (error) {
      answer = { ok: false, error: String(error && error.message || error) };
    }
    process.stdout.write(JSON.stringify(answer) + "\n");
  }
}

main().catch((error) => {
  process.stderr.write(`page_driver: ${error && error.stack || error}\n`);
  process.exit(1);
});
