// Test programs of the browser build run under Node on the real file system: they see the
// environment of the process as the desktop tests do, and read their module from disk (Node's
// fetch takes no file paths). They are offline: a request is sent and never answered (the
// game plays on without the news, as it does on a network that does not answer).
Module['wasmBinary'] = require('fs').readFileSync(__filename.replace(/\.js$/, '.wasm'));
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  for (var name in process.env) ENV[name] = process.env[name];
});
if (typeof XMLHttpRequest === 'undefined') {
  globalThis.XMLHttpRequest = function () {
    this.readyState = 0;
    this.status = 0;
    this.response = null;
  };
  XMLHttpRequest.prototype.open = function () {};
  XMLHttpRequest.prototype.setRequestHeader = function () {};
  XMLHttpRequest.prototype.overrideMimeType = function () {};
  XMLHttpRequest.prototype.abort = function () {};
  XMLHttpRequest.prototype.send = function () {};
}
