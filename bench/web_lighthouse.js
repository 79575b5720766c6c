// Lighthouse's report on the page, for the notes: its four category scores, its paint metrics and every
// audit that did not pass, with Lighthouse's default mobile settings (a phone's screen, simulated Slow 4G)
// and with its desktop ones, in the system's Chromium, the page's folder served from the loopback address
// with the page's policy and gzip, as a host serves it. Not a test: it only prints.
// Usage: node web_lighthouse.js FOLDER (web_lighthouse.sh runs it).
"use strict";
const { pathToFileURL } = require("node:url");
const { serve, launch } = require("../tests/web/browser.js");

async function main() {
  const [folder] = process.argv.slice(2);
  // Lighthouse is an ES module, which NODE_PATH does not find; require.resolve does.
  const entry = pathToFileURL(require.resolve("lighthouse")).href;
  const { default: lighthouse, desktopConfig } = await import(entry);
  const server = await serve(folder, { compress: true });
  const browser = await launch({ name: "chromium" });
  try {
    const port = Number(new URL(browser.browser.wsEndpoint()).port);
    for (const [name, config] of [["mobile", undefined], ["desktop", desktopConfig]]) {
      const result = await lighthouse(server.url, { port, output: "json", logLevel: "error" }, config);
      const report = result.lhr;
      const scores = Object.values(report.categories).map((c) =>
        `${c.title} ${c.score === null ? "no score" : Math.round(c.score * 100)}`);
      console.log(`${name}: ${scores.join(", ")}`);
      const metrics = ["first-contentful-paint", "largest-contentful-paint", "total-blocking-time", "cumulative-layout-shift",
                       "speed-index"].map((id) => `${report.audits[id].title} ${report.audits[id].displayValue ?? "none"}`);
      console.log(`  ${metrics.join("; ")}`);
      const failed = Object.values(report.audits).filter((audit) => audit.score !== null && audit.score < 1 &&
        audit.scoreDisplayMode !== "informative" && audit.scoreDisplayMode !== "manual" &&
        audit.scoreDisplayMode !== "notApplicable");
      for (const audit of failed) {
        console.log(`  not passed: ${audit.id} (${audit.score})${audit.displayValue ? `: ${audit.displayValue}` : ""}`);
      }
    }
  } finally {
    await browser.stop();
    await server.stop();
  }
}

main().catch((error) => {
  console.error(`web_lighthouse: ${error && error.stack || error}`);
  process.exit(1);
});
