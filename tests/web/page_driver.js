// The page's side of the behaviour cases' driver (page_case_driver.h): Chromium at one device pixel ratio
// with the page's folder on a server of its own, worked by one JSON command a line on standard input, each
// answered by one JSON line on standard output. Keys and clicks go in as the browser's input events, the
// picture comes back from a screenshot (what the screen shows, not what the canvas holds), the clipboard
// is the browser's own, read and written through its clipboard interface, and the bells are the page's count.
// Usage: node page_driver.js FOLDER RATIO
"use strict";
const readline = require("node:readline");
const { PNG } = require("pngjs");
const { serve, launch, openCalculator } = require("./browser.js");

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

async function main() {
  const server = await serve(folder);
  const chromium = await launch({ ratio });
  const stop = async () => {
    await chromium.stop();
    await server.stop();
  };
  try {
    await drive(chromium.browser, server);
  } finally {
    await stop();
  }
}

async function drive(browser, server) {
  const page = (await browser.pages())[0] || (await browser.newPage());
  await browser.defaultBrowserContext().overridePermissions(
    new URL(server.url).origin, ["clipboard-read", "clipboard-write", "clipboard-sanitized-write"]);

  const commands = {
    open: async () => ({ scale: await openCalculator(page, server.url) }),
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
      await page.mouse.click(x / ratio, y / ratio, { button: button === 3 ? "right" : "left" });
      return {};
    },
    // The top-left width x height device pixels of the page, as 0xRRGGBB in hex, six digits a pixel.
    capture: async ({ width, height }) => {
      const png = PNG.sync.read(await page.screenshot({ type: "png", captureBeyondViewport: false }));
      const w = Math.min(width, png.width), h = Math.min(height, png.height);
      const rows = [];
      for (let y = 0; y < h; ++y) {
        const start = y * png.width * 4;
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
