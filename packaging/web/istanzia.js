// Put by the link (--pre-js) into the program built for the page, inside
// emscripten's own code, where its names are in scope. The WebAssembly is
// in vettore.js itself (SINGLE_FILE), written as a data: address, which
// emscripten would hand to fetch(): a request that a host's
// Content-Security-Policy refuses (connect-src), to get bytes already at
// hand. They are compiled straight from the text instead; a failure to do
// so rejects the promise that Vettore() gives, as emscripten's own does.
Module['instantiateWasm'] = function (imports, receive) {
  WebAssembly.instantiate(getBinary(wasmBinaryFile), imports).then(function (result) {
    receive(result.instance);
  }, readyPromiseReject);
  return {};
};
