// Runs a WASI program, zifferon-keys.wasm for one, under node's WASI: the arguments after the module are its
// own, its standard streams are node's, and its exit code is node's.
// Usage: node tools/wasi-run.js MODULE [ARGUMENT]...
"use strict";
const fs = require("node:fs");
const path = require("node:path");
const { WASI } = require("node:wasi");

async function main() {
  const [modulePath, ...args] = process.argv.slice(2);
  if (!modulePath) {
    process.stderr.write("usage: node tools/wasi-run.js MODULE [ARGUMENT]...\n");
    return 2;
  }
  const wasi = new WASI({ version: "preview1", args: [path.basename(modulePath, ".wasm"), ...args], env: {},
                          returnOnExit: true });
  const module = await WebAssembly.compile(fs.readFileSync(modulePath));
  const instance = await WebAssembly.instantiate(module, wasi.getImportObject());
  return wasi.start(instance);
}

main().then((code) => { process.exitCode = code; }, (error) => {
  process.stderr.write(`wasi-run: ${error && error.message || error}\n`);
  process.exitCode = 1;
});
