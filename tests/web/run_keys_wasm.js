// Runs zifferon-keys.wasm under node's WASI once for each input file of a folder, with the same arguments
// each time: standard input from FOLDER/N.in, standard output into FOLDER/N.wasm.out, the exit code into
// FOLDER/N.wasm.code. The module is compiled once; each run is a fresh instance.
// Usage: node --expose-gc run_keys_wasm.js MODULE FOLDER COUNT [ARGUMENT]...
"use strict";
const fs = require("node:fs");
const path = require("node:path");
const { WASI } = require("node:wasi");

async function main() {
  const [modulePath, folder, countText, ...args] = process.argv.slice(2);
  const module = await WebAssembly.compile(fs.readFileSync(modulePath));
  for (let i = 0; i < Number(countText); ++i) {
    const input = fs.openSync(path.join(folder, `${i}.in`), "r");
    const output = fs.openSync(path.join(folder, `${i}.wasm.out`), "w");
    const wasi = new WASI({ version: "preview1", args: ["zifferon-keys", ...args], env: {}, stdin: input,
                            stdout: output, stderr: 2, returnOnExit: true });
    const instance = await WebAssembly.instantiate(module, wasi.getImportObject());
    const code = wasi.start(instance);
    fs.closeSync(input);
    fs.closeSync(output);
    fs.writeFileSync(path.join(folder, `${i}.wasm.code`), String(code));
    // Each instance holds a large reservation for its memory; node 20 now and then crashes when many such
    // wait for the collector, so each goes before the next is made (node --expose-gc).
    global.gc();
  }
}

main().catch((error) => {
  process.stderr.write(`run_keys_wasm: ${error && error.stack || error}\n`);
  process.exit(1);
});
