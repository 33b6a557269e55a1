// Test programs of the browser build run under Node on the real file system: they see the
// environment of the process as the desktop tests do, and read their module from disk (Node's
// fetch takes no file paths).
Module['wasmBinary'] = require('fs').readFileSync(__filename.replace(/\.js$/, '.wasm'));
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  for (var name in process.env) ENV[name] = process.env[name];
});
