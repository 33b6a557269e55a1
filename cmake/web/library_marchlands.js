// The page's side of the game's web back end (src/platform/web). The page (web/index.html)
// prepares Module.marchlands before the game starts: the save lock, the clipboard's text.
mergeInto(LibraryManager.library, {
  // The page's state; without a page (the tests under Node) this program is the only one.
  $marchlandsState: function () {
    if (!Module.marchlands) Module.marchlands = {saveLockHeld: true, clipboard: '', durable: true};
    return Module.marchlands;
  },

  // SDL's audio calls back into the program through dynCall from its page-side code.
  marchlands_first_frame__deps: ['$marchlandsState', '$dynCall'],
  marchlands_first_frame: function () {
    var m = marchlandsState();
    if (m.onFirstFrame) m.onFirstFrame();
  },

  marchlands_persist_files: function () {
    var m = marchlandsState();
    if (m.syncing) {
      m.syncAgain = true;
      return;
    }
    m.syncing = true;
    m.durable = false;
    FS.syncfs(false, function (error) {
      m.syncing = false;
      if (error) console.warn('saves: cannot write to IndexedDB: ' + error);
      if (m.syncAgain) {
        m.syncAgain = false;
        _marchlands_persist_files();
        return;
      }
      m.durable = !error;
    });
  },
  marchlands_persist_files__deps: ['$FS', '$marchlandsState'],

  marchlands_holds_save_lock__deps: ['$marchlandsState'],
  marchlands_holds_save_lock: function () {
    return marchlandsState().saveLockHeld ? 1 : 0;
  },

  marchlands_clipboard_get__deps: ['$marchlandsState'],
  marchlands_clipboard_get: function () {
    var text = marchlandsState().clipboard || '';
    var size = lengthBytesUTF8(text) + 1;
    var p = _malloc(size);
    stringToUTF8(text, p, size);
    return p;
  },

  marchlands_clipboard_set__deps: ['$marchlandsState'],
  marchlands_clipboard_set: function (text) {
    var s = UTF8ToString(text);
    marchlandsState().clipboard = s;
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(s).catch(function () {
        console.info('clipboard: the browser kept the text to this page');
      });
    }
  },

  marchlands_open_url: function (url) {
    var w = window.open(UTF8ToString(url), '_blank', 'noopener');
    return w === null ? 0 : 1;
  },

  marchlands_language: function () {
    var text = (navigator.languages && navigator.languages[0]) || navigator.language || 'en';
    var size = lengthBytesUTF8(text) + 1;
    var p = _malloc(size);
    stringToUTF8(text, p, size);
    return p;
  },

  // 0: shown when due; 1: the player has not decided yet (asked now); 2: refused or missing.
  marchlands_notify__deps: ['$marchlandsState'],
  marchlands_notify: function (title, text, minutes) {
    if (typeof Notification === 'undefined') return 2;
    var t = UTF8ToString(title), body = UTF8ToString(text);
    var schedule = function () {
      var due = Date.now() + minutes * 60000;
      try {
        localStorage.setItem('marchlands-reminder', JSON.stringify({title: t, body: body, due: due}));
      } catch (e) {}
      setTimeout(marchlandsState().showReminder, Math.min(minutes * 60000, 2147483647));
    };
    if (Notification.permission === 'granted') {
      schedule();
      return 0;
    }
    if (Notification.permission === 'denied') return 2;
    Notification.requestPermission().then(function (answer) {
      if (answer === 'granted') schedule();
      else console.info('notifications: reminders are unavailable (not allowed)');
    });
    return 1;
  },

  // The page names each late file's address (content-hashed) in Module.marchlands.lateFiles.
  marchlands_fetch_late_file: function (path) {
    var p = UTF8ToString(path);
    var m = marchlandsState();
    var u = (m.lateFiles && m.lateFiles[p]) || p.replace(/^\//, '');
    m.late = m.late || {};
    if (m.late[p]) return;
    m.late[p] = 'loading';
    fetch(u).then(function (r) {
      if (!r.ok) throw new Error('status ' + r.status);
      return r.arrayBuffer();
    }).then(function (bytes) {
      FS.writeFile(p, new Uint8Array(bytes));
      m.late[p] = 'done';
      Module['_marchlands_late_file_arrived']();
    }).catch(function (e) {
      m.late[p] = 'failed';
      console.warn('fonts: cannot fetch ' + u + ': ' + e.message);
    });
  },
  marchlands_fetch_late_file__deps: ['$FS', '$marchlandsState'],

  // SDL's renderer asks whether the framebuffer is complete at every change of render target,
  // and each answer is a round trip to the browser's GPU process (a tenth of a busy frame). The
  // answer only changes with what is attached, and SDL gives a texture its storage once, when it
  // makes it (texture names are never reused): a "complete" is kept for the framebuffer and the
  // texture attached to it. These stand for emscripten's own calls, which SDL looks up by name.
  $marchlandsFramebuffers: {bound: 0, attached: {}, complete: {}},
  emscripten_glBindFramebuffer__deps: ['$GL', '$marchlandsFramebuffers'],
  emscripten_glBindFramebuffer: function (target, framebuffer) {
    if (target === 0x8D40 /* GL_FRAMEBUFFER */) marchlandsFramebuffers.bound = framebuffer;
    else marchlandsFramebuffers.complete = {};
    GLctx.bindFramebuffer(target, GL.framebuffers[framebuffer]);
  },
  emscripten_glFramebufferTexture2D__deps: ['$GL', '$marchlandsFramebuffers'],
  emscripten_glFramebufferTexture2D: function (target, attachment, textarget, texture, level) {
    var f = marchlandsFramebuffers;
    if (target === 0x8D40) f.attached[f.bound] = [attachment, textarget, texture, level].join();
    else f.complete = {};
    GLctx.framebufferTexture2D(target, attachment, textarget, GL.textures[texture], level);
  },
  emscripten_glFramebufferRenderbuffer__deps: ['$GL', '$marchlandsFramebuffers'],
  emscripten_glFramebufferRenderbuffer: function (target, attachment, renderbuffertarget, renderbuffer) {
    marchlandsFramebuffers.attached[marchlandsFramebuffers.bound] = undefined;
    GLctx.framebufferRenderbuffer(target, attachment, renderbuffertarget, GL.renderbuffers[renderbuffer]);
  },
  emscripten_glCheckFramebufferStatus__deps: ['$marchlandsFramebuffers'],
  emscripten_glCheckFramebufferStatus: function (target) {
    var f = marchlandsFramebuffers, key = f.bound + ':' + f.attached[f.bound];
    if (target !== 0x8D40 || f.attached[f.bound] === undefined) return GLctx.checkFramebufferStatus(target);
    if (f.complete[key]) return 0x8CD5;  // GL_FRAMEBUFFER_COMPLETE
    var status = GLctx.checkFramebufferStatus(target);
    if (status === 0x8CD5) f.complete[key] = true;
    return status;
  },
});
