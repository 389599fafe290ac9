// The page's side of the game in the browser, run before the program starts
// (emcc --pre-js, before vrem_menu.js, the popup menu): the message dialog,
// the keys that stay the browser's, the page's full-screen mode, the end of
// the game and the fault report.
// The program reaches it through Module.vrem; it calls the program through
// the functions the platform layer exports (PlatWeb*).
var Module = typeof Module !== 'undefined' ? Module : {};

Module.vrem = (function () {
  var vrem = {};
  var doc = typeof document !== 'undefined' ? document : null;

  // The element that holds the canvas, the menu and the dialog; the page's
  // template names it #game.
  function gameElement() {
    return doc && doc.getElementById('game');
  }

  // The page shows what state the game is in: running, ended or faulted.
  function setState(state, code) {
    if (!doc) return;
    doc.body.dataset.state = state;
    if (code !== undefined) doc.body.dataset.exitCode = String(code);
    if (Module.onGameState) Module.onGameState(state, code);
  }
  vrem.setState = setState;

  // Steps run so far, and the page's clock at the first one's end.
  vrem.steps = 0;
  vrem.firstStepAt = 0;
  vrem.stepDone = function () {
    if (vrem.steps++ === 0) vrem.firstStepAt = performance.now();
  };

  function element(tag, cls, text) {
    var e = doc.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  }
  vrem.element = element;
  vrem.gameElement = gameElement;

  // --- Message dialog ------------------------------------------------------
  vrem.messageBox = function (title, text) {
    var game = gameElement();
    if (!game) {
      (Module.printErr || console.error)((title ? title + ': ' : '') + text);
      return;
    }
    var box = element('div', 'vrem-dialog');
    box.setAttribute('role', 'alertdialog');
    box.appendChild(element('div', 'vrem-dialog-title', title));
    box.appendChild(element('div', 'vrem-dialog-text', text));
    var ok = element('button', 'vrem-dialog-ok', 'OK');
    ok.addEventListener('click', function () { box.remove(); });
    box.appendChild(ok);
    game.appendChild(box);
    ok.focus();
  };

  // --- Keys ----------------------------------------------------------------
  // The game takes every key it sees from the browser (Tab, Escape, Space,
  // the function keys). It uses no key with Ctrl, Alt or Meta held, nor F5 or
  // F11: those stay the browser's (reload, address bar, its own full screen).
  // Releases always reach the game, so that no key stays down.
  var browserKeys = { F5: true, F11: true };
  function browserKey(e) {
    if (browserKeys[e.code]) return true;
    return e.type === 'keydown' && (e.ctrlKey || e.altKey || e.metaKey);
  }
  if (typeof window !== 'undefined') {
    ['keydown', 'keyup'].forEach(function (type) {
      window.addEventListener(type, function (e) {
        // Stopped on the way down: SDL listens on the window on the way up.
        if (!(vrem.menu && vrem.menu.isOpen()) && browserKey(e)) e.stopPropagation();
      }, true);
    });
  }

  // --- Full screen ---------------------------------------------------------
  function fullscreenChanged() {
    var on = !!doc.fullscreenElement;
    call('_PlatWebFullscreenChanged', on ? 1 : 0, window.innerWidth, window.innerHeight);
  }
  vrem.fullscreen = function (on) {
    var game = gameElement();
    if (!game) return;
    if (on) {
      if (doc.fullscreenElement) return;
      // Refused (no key or click just before): the window stays as it was.
      var asked = game.requestFullscreen ? game.requestFullscreen() : null;
      if (asked && asked.catch) asked.catch(function () { call('_PlatWebFullscreenChanged', 0, 0, 0); });
      else if (!asked) setTimeout(function () { call('_PlatWebFullscreenChanged', 0, 0, 0); });
    } else if (doc.fullscreenElement && doc.exitFullscreen) {
      doc.exitFullscreen().catch(function () {});
    }
  };
  if (doc) doc.addEventListener('fullscreenchange', fullscreenChanged);

  // --- End and faults ------------------------------------------------------
  var ended = false;

  // Calls an exported function of the program unless it has ended; a fault
  // inside it is reported like any other.
  function call(name) {
    if (ended || !Module[name]) return;
    var args = Array.prototype.slice.call(arguments, 1);
    try {
      Module[name].apply(null, args);
    } catch (e) {
      if (!handled(e)) throw e;
    }
  }

  vrem.call = call;

  // The program ended (exit code `code`): no more frames, nothing left running.
  function end(code) {
    if (ended) return;
    ended = true;
    ABORT = true;
    try { if (typeof Browser !== 'undefined') Browser.mainLoop.pause(); } catch (e) { }
    if (doc && doc.fullscreenElement && doc.exitFullscreen) doc.exitFullscreen().catch(function () {});
    setState('ended', code);
  }

  // Windows' exception code of a fault the browser reports, 0 for what is no
  // processor fault of the program.
  var faultCodes = [
    [/memory access out of bounds|offset is out of bounds/i, 0xC0000005],
    [/null function|function signature mismatch|table index is out of bounds/i, 0xC0000005],
    [/divide by zero|remainder by zero/i, 0xC0000094],
    [/divide result unrepresentable|integer overflow/i, 0xC0000095],
    [/float unrepresentable/i, 0xC0000090],
    [/unreachable/i, 0xC000001D],
    [/call stack|stack size exceeded|stack overflow/i, 0xC00000FD]
  ];
  function faultCode(e) {
    var fault = (typeof WebAssembly !== 'undefined' && e instanceof WebAssembly.RuntimeError) ||
      e instanceof RangeError;
    if (!fault) return 0;
    var message = String(e.message || e);
    for (var i = 0; i < faultCodes.length; i++) if (faultCodes[i][0].test(message)) return faultCodes[i][1];
    return 0xFFFFFFFF;
  }

  // Byte offsets of the program's frames in the error's stack, innermost first.
  function wasmOffsets(e) {
    var offsets = [];
    var re = /wasm-function\[\d+\]:0x([0-9a-f]+)/g, m;
    var stack = String(e.stack || '');
    while ((m = re.exec(stack))) offsets.push(parseInt(m[1], 16));
    return offsets;
  }

  // The source map's segments as [offset, source, line] sorted by offset.
  var base64 = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
  function decodeMappings(map) {
    var segments = [], fields = [0, 0, 0, 0], text = map.mappings || '';
    var field = 0, value = 0, shift = 0, seg = [];
    for (var i = 0; i <= text.length; i++) {
      var c = i < text.length ? text[i] : ',';
      if (c === ',' || c === ';') {
        if (seg.length >= 3) segments.push([seg[0], seg[1], seg[2]]);
        field = 0;
        seg = [];
        continue;
      }
      var digit = base64.indexOf(c);
      value += (digit & 31) << shift;
      if (digit & 32) { shift += 5; continue; }
      var v = value & 1 ? -(value >>> 1) : value >>> 1;
      fields[field] += v;
      seg.push(fields[field]);
      field++;
      value = 0;
      shift = 0;
    }
    return segments;
  }
  function lookup(segments, offset) {
    var lo = 0, hi = segments.length - 1, found = -1;
    while (lo <= hi) {
      var mid = (lo + hi) >> 1;
      if (segments[mid][0] <= offset) { found = mid; lo = mid + 1; } else hi = mid - 1;
    }
    return found;
  }

  // The source lines of the frames, innermost first, from the program's
  // source map; none when there is no map.
  function sourceLines(offsets, done) {
    var url = typeof wasmBinaryFile === 'string' ? wasmBinaryFile + '.map' : null;
    if (!url || !offsets.length || typeof fetch === 'undefined') return done([]);
    fetch(url).then(function (r) { return r.ok ? r.json() : null; }).then(function (map) {
      if (!map) return done([]);
      var segments = decodeMappings(map), lines = [];
      offsets.forEach(function (offset) {
        var i = lookup(segments, offset);
        if (i >= 0) lines.push([map.sources[segments[i][1]], segments[i][2] + 1]);
      });
      done(lines);
    }).catch(function () { done([]); });
  }

  // A copy of `text` in the program's memory, NUL-terminated; the caller frees it.
  function cString(text) {
    var bytes = new TextEncoder().encode(text);
    var ptr = _malloc(bytes.length + 1);
    HEAPU8.set(bytes, ptr);
    HEAPU8[ptr + bytes.length] = 0;
    return ptr;
  }

  // A fault of the program: frames stop at once, and the program's own
  // report is shown once the source lines are known. False for an error
  // that is no fault of the program's code.
  var faulted = false;
  function handled(e) {
    if (e instanceof ExitStatus) return true; // an end, already seen through quit
    var code = faultCode(e);
    if (!code || !vrem.faultArmed) return false;
    if (faulted) return true;
    faulted = true;
    ABORT = true;
    try { if (typeof Browser !== 'undefined') Browser.mainLoop.pause(); } catch (x) { }
    var offsets = wasmOffsets(e);
    sourceLines(offsets, function (lines) {
      // Every frame of the program is gone: its stack starts anew.
      if (Module.asm && Module.asm.stackRestore && vrem.stackTop !== undefined) {
        Module.asm.stackRestore(vrem.stackTop);
      }
      try {
        Module._PlatWebFaultBegin();
        for (var i = 0; i < lines.length; i++) {
          var ptr = cString(lines[i][0]);
          var stop = Module._PlatWebFaultFrame(ptr, lines[i][1]);
          _free(ptr);
          if (stop) break;
        }
        Module._PlatWebFaultReport(code >>> 0);
      } catch (x) {
        if (!(x instanceof ExitStatus)) throw x;
      }
      if (!ended) end(0);
      setState('faulted', 0);
    });
    return true;
  }
  vrem.faultArmed = false;

  // exit() and faults in the program's frames end here (emscripten's quit).
  Module.quit = function (status, toThrow) {
    if (toThrow instanceof ExitStatus) {
      end(status);
      throw toThrow;
    }
    if (handled(toThrow)) return;
    throw toThrow;
  };
  if (typeof window !== 'undefined') {
    window.addEventListener('error', function (ev) {
      if (ev.error && handled(ev.error)) ev.preventDefault();
    });
  }

  var initialized = Module.onRuntimeInitialized;
  Module.onRuntimeInitialized = function () {
    vrem.initializedAt = performance.now();
    if (Module.asm && Module.asm.stackSave) vrem.stackTop = Module.asm.stackSave();
    setState('running');
    if (initialized) initialized();
  };
  return vrem;
})();
