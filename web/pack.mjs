// Build steps for the page's files that CMake cannot do itself.
//   node pack.mjs gzip IN OUT             IN compressed, the same bytes every build
//   node pack.mjs unembed IN.js OUT.js OUT.wasm
//                                         an Emscripten script whose WebAssembly is
//                                         embedded in it as base64, the module moved
//                                         out to OUT.wasm beside it (a third smaller),
//                                         its Module taken from globalThis
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";

const [command, ...args] = process.argv.slice(2);
function fail(message) {
  console.error(`pack.mjs: ${message}`);
  process.exit(1);
}

if (command === "gzip" && args.length === 2) {
  // Node's gzip header carries no time or name: the output depends on the input alone.
  fs.writeFileSync(args[1], zlib.gzipSync(fs.readFileSync(args[0]), { level: 9 }));
} else if (command === "unembed" && args.length === 3) {
  const [input, script, wasm] = args;
  const text = fs.readFileSync(input, "latin1");
  const embedded = /"data:application\/octet-stream;base64,([A-Za-z0-9+/=]+)"/g;
  const found = [...text.matchAll(embedded)];
  if (found.length !== 1) fail(`${input}: ${found.length} embedded modules where one was expected`);
  const bytes = Buffer.from(found[0][1], "base64");
  if (bytes.readUInt32BE(0) !== 0x0061736d) fail(`${input}: what is embedded is no WebAssembly module`);
  // Its Module is the scope's, also where the script runs as a module (an
  // audio worklet's), so that the page can give it instantiateWasm.
  const module = 'var Module=typeof Module!="undefined"?Module:{};';
  if (text.split(module).length !== 2) fail(`${input}: no ${module} to take the scope's Module`);
  fs.writeFileSync(wasm, bytes);
  fs.writeFileSync(script, text.replace(found[0][0], JSON.stringify(path.basename(wasm)))
    .replace(module, 'var Module=globalThis.Module||{};'), "latin1");
} else {
  fail("usage: node pack.mjs gzip IN OUT | unembed IN.js OUT.js OUT.wasm");
}
