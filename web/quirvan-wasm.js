// The page's WebAssembly modules (the viewer's and FluidSynth's) ship
// gzip-compressed beside the plain ones: less than half the bytes, from any
// static server, unpacked here. A server or a cache that already unpacked one
// (Content-Encoding) gives the plain bytes, which are taken as they are; a
// browser without DecompressionStream fetches the plain file.
"use strict";

(function () {
  const kGzipMagic = [0x1f, 0x8b];

  // Compiles as the bytes come: from the compressed file through the browser's
  // own gzip, or from the plain one.
  async function compileFrom(name) {
    if (typeof DecompressionStream === "function") {
      const response = await fetch(name + ".gz");
      if (response.ok) {
        const [head, body] = response.body.tee();
        const reader = head.getReader();
        const first = (await reader.read()).value || new Uint8Array(0);
        reader.cancel();
        const packed = first[0] === kGzipMagic[0] && first[1] === kGzipMagic[1];
        const bytes = packed ? body.pipeThrough(new DecompressionStream("gzip")) : body;
        return WebAssembly.compileStreaming(new Response(bytes, { headers: { "content-type": "application/wasm" } }));
      }
    }
    const response = await fetch(name);
    if (!response.ok) throw new Error(name + ": " + response.status);
    return WebAssembly.compile(await response.arrayBuffer());
  }

  // The compiled module of `name` (quirvan.wasm), once per page.
  const compiled = new Map();
  function compile(name) {
    if (!compiled.has(name)) compiled.set(name, compileFrom(name));
    return compiled.get(name);
  }

  // An Emscripten module's instantiateWasm, for a module compiled beforehand
  // or on its way (where a failure to fetch it is said).
  function instantiator(module) {
    return (imports, receive) => {
      Promise.resolve(module).then(
        (m) => WebAssembly.instantiate(m, imports).then((instance) => receive(instance, m)), () => {});
      return {};
    };
  }

  window.QuirvanWasm = { compile, instantiator };
})();
