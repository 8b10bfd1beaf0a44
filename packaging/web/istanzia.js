// Put by the link (--pre-js) into the program built for the page, inside
// emscripten's own code, where its names are in scope. The WebAssembly is
// in vettore.js itself (SINGLE_FILE), written as a data: address, which
// emscripten would hand to fetch(): a request that a host's
// Content-Security-Policy refuses (connect-src), to get bytes already at
// hand. They are compiled straight from the text instead, once for all
// the runs of the page: it gives every run the same object, tenuto, where
// the compiled module stays. A failure rejects the promise that Vettore()
// gives, as emscripten's own does, and the next run tries again.
Module['instantiateWasm'] = function (imports, receive) {
  var tenuto = Module['tenuto'] || {};
  if (!tenuto.modulo) tenuto.modulo = WebAssembly.compile(getBinary(wasmBinaryFile));
  tenuto.modulo.then(function (modulo) {
    return WebAssembly.instantiate(modulo, imports);
  }).then(function (istanza) {
    receive(istanza);
  }, function (errore) {
    tenuto.modulo = null;
    readyPromiseReject(errore);
  });
  return {};
};
