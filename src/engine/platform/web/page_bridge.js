// The page side of the program's bridge. C++ asks through short script texts that call
// tansywickPage (every text it hands over is a JSON string literal); the page answers
// through the script's value, and later events go back through _tw_page_event.
(function () {
  'use strict';
  var encoder = new TextEncoder();
  var decoder = new TextDecoder();

  function heapText(text) {
    var bytes = encoder.encode(text);
    var ptr = _malloc(bytes.length + 1);
    HEAPU8.set(bytes, ptr);
    HEAPU8[ptr + bytes.length] = 0;
    return ptr;
  }

  function asJson(value) {
    try {
      var text = JSON.stringify(value === undefined ? null : value);
      return text === undefined ? 'null' : text;
    } catch (e) {
      return 'null';
    }
  }

  function bytesOf(b64) {
    var bin = atob(b64);
    var out = new Uint8Array(bin.length);
    for (var i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
    return out;
  }

  function base64Of(buffer) {
    var bytes = new Uint8Array(buffer);
    var parts = [];
    for (var i = 0; i < bytes.length; i += 0x8000)
      parts.push(String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000)));
    return btoa(parts.join(''));
  }

  // The browser profile's sealing key: made once, never extractable, kept in IndexedDB.
  var KEY_DB = 'tansywick-keys', KEY_STORE = 'keys', KEY_NAME = 'session';
  var keyPromise = null;

  function openKeyDb() {
    return new Promise(function (resolve, reject) {
      var req = indexedDB.open(KEY_DB, 1);
      req.onupgradeneeded = function () { req.result.createObjectStore(KEY_STORE); };
      req.onsuccess = function () { resolve(req.result); };
      req.onerror = function () { reject(req.error); };
    });
  }

  function sealingKey() {
    if (keyPromise) return keyPromise;
    keyPromise = openKeyDb().then(function (db) {
      // Made before the transaction (WebCrypto cannot run inside one); the transaction keeps the
      // first stored key, so two tabs starting together agree on one.
      return crypto.subtle.generateKey({ name: 'AES-GCM', length: 256 }, false, ['encrypt', 'decrypt'])
        .then(function (fresh) {
          return new Promise(function (resolve, reject) {
            var tx = db.transaction(KEY_STORE, 'readwrite');
            var store = tx.objectStore(KEY_STORE);
            var chosen = null;
            var get = store.get(KEY_NAME);
            get.onsuccess = function () {
              if (get.result) {
                chosen = get.result;
              } else {
                chosen = fresh;
                store.put(fresh, KEY_NAME);
              }
            };
            tx.oncomplete = function () { db.close(); resolve(chosen); };
            tx.onerror = tx.onabort = function () { db.close(); reject(tx.error); };
          });
        });
    });
    keyPromise.catch(function () { keyPromise = null; });
    return keyPromise;
  }

  var page = {
    // The page's own timing: performance.now() of the first frame's end, and per frame the
    // milliseconds of work (what the benchmark reads); the program's exit status once it ends.
    timing: {
      firstFrameMs: null, frames: 0, workMs: 0, worstMs: 0, exitCode: null,
      frame: function (start, work) {
        var t = page.timing;
        if (t.firstFrameMs === null) t.firstFrameMs = start + work;
        t.frames++;
        t.workMs += work;
        if (work > t.worstMs) t.worstMs = work;
      },
      reset: function () {
        page.timing.frames = 0;
        page.timing.workMs = 0;
        page.timing.worstMs = 0;
      },
      ended: function (code) { page.timing.exitCode = code; }
    },

    // ---- the bridge itself ----
    evalToHeap: function (ptr, len) {
      var script = decoder.decode(HEAPU8.subarray(ptr, ptr + len));
      var value;
      try {
        value = (0, eval)(script);
      } catch (e) {
        console.warn('Page script failed: ' + e);
        value = null;
      }
      return heapText(asJson(value));
    },
    send: function (id, value) {
      var ptr = heapText(asJson(value));
      try {
        Module._tw_page_event(id, ptr);
      } finally {
        _free(ptr);
      }
    },

    // ---- the page ----
    desktopBrowser: function () {
      try {
        if (window.matchMedia) {
          var fine = window.matchMedia('(pointer: fine)');
          var hover = window.matchMedia('(hover: hover)');
          if (fine && hover && typeof fine.matches === 'boolean' && typeof hover.matches === 'boolean')
            return fine.matches && hover.matches;
        }
      } catch (e) {}
      return !('ontouchstart' in window) && !(navigator.maxTouchPoints > 0);
    },
    pageUrl: function (drop) {
      var query = location.search.replace(/^\?/, '');
      var kept = query.split('&').filter(function (part) {
        if (!part) return false;
        var name = part.split('=')[0].replace(/\+/g, ' ');
        try { name = decodeURIComponent(name); } catch (e) {}
        return drop.indexOf(name) < 0;
      });
      return { url: location.origin + location.pathname + (kept.length ? '?' + kept.join('&') : ''),
               rest: kept.length ? '?' + kept.join('&') : '' };
    },
    queryParams: function () {
      var out = {};
      try {
        new URLSearchParams(location.search).forEach(function (value, name) { out[name] = value; });
      } catch (e) {}
      return out;
    },
    stripQueryParams: function (names) {
      try {
        history.replaceState(history.state, '', location.pathname + page.pageUrl(names).rest + location.hash);
      } catch (e) {}
    },
    navigate: function (url) { location.assign(url); },
    reload: function () { location.reload(); },
    openUrl: function (url) {
      var w = window.open(url, '_blank', 'noopener');
      return !!w || w === null;
    },
    storeGet: function (key) {
      try {
        var v = window.localStorage.getItem(key);
        return v === null ? '' : v;
      } catch (e) {
        return '';
      }
    },
    storeSet: function (key, value) {
      try { window.localStorage.setItem(key, value); } catch (e) {}
    },
    storeRemove: function (key) {
      try { window.localStorage.removeItem(key); } catch (e) {}
    },
    keepalivePost: function (url, headers, body) {
      try {
        fetch(url, { method: 'POST', headers: headers, body: body, keepalive: true }).catch(function () {});
      } catch (e) {}
    },
    onVisibility: function (hiddenId, visibleId) {
      document.addEventListener('visibilitychange', function () {
        if (document.visibilityState === 'hidden') page.send(hiddenId, false);
        else page.send(visibleId, null);
      });
      window.addEventListener('pagehide', function () { page.send(hiddenId, true); });
    },

    // ---- the single-tab lock ----
    claimTab: function (name) {
      if (window.tansywickTab) return;
      var tab = window.tansywickTab = { state: 'checking', release: null, channel: null, takeover: null };
      if (!(navigator.locks && navigator.locks.request) || typeof BroadcastChannel !== 'function') {
        tab.state = 'owner';
        return;
      }
      // Holding the lock: its request stays open on a promise only the stored release resolves.
      var hold = function () {
        tab.state = 'owner';
        return new Promise(function (resolve) { tab.release = resolve; });
      };
      tab.channel = new BroadcastChannel(name);
      tab.channel.onmessage = function (ev) {
        if (ev.data !== 'takeover' || !tab.release) return;
        var release = tab.release;
        tab.state = 'replaced';
        tab.release = null;
        release();
      };
      tab.takeover = function () {
        if (tab.release) return;  // this tab holds it already
        tab.state = 'checking';
        tab.channel.postMessage('takeover');
        navigator.locks.request(name, hold);
      };
      navigator.locks.request(name, { ifAvailable: true }, function (lock) {
        if (!lock) {
          tab.state = 'busy';
          return;
        }
        return hold();
      });
    },
    tabState: function () {
      var tab = window.tansywickTab;
      return tab && typeof tab.state === 'string' ? tab.state : 'owner';
    },
    takeOverTab: function () {
      var tab = window.tansywickTab;
      if (tab && typeof tab.takeover === 'function') tab.takeover();
    },

    // ---- a Web Lock held while C++ runs one step inside the grant ----
    runLocked: function (name, timeoutMs, id) {
      if (!(navigator.locks && navigator.locks.request)) {
        page.send(id, 'unsupported');
        return;
      }
      var ctrl = new AbortController();
      var timer = setTimeout(function () { ctrl.abort(); }, timeoutMs);
      var granted = false;
      navigator.locks.request(name, { signal: ctrl.signal }, function () {
        clearTimeout(timer);
        granted = true;
        page.send(id, 'granted');
      }).catch(function () {
        if (!granted) page.send(id, 'timeout');
      });
    },

    // ---- WebCrypto ----
    sha256: function (dataB64, id) {
      crypto.subtle.digest('SHA-256', bytesOf(dataB64)).then(function (d) {
        page.send(id, { ok: true, data: base64Of(d) });
      }, function () {
        page.send(id, { ok: false });
      });
    },
    seal: function (aadB64, plainB64, id) {
      sealingKey().then(function (key) {
        var iv = crypto.getRandomValues(new Uint8Array(12));
        return crypto.subtle.encrypt({ name: 'AES-GCM', iv: iv, additionalData: bytesOf(aadB64), tagLength: 128 },
                                     key, bytesOf(plainB64)).then(function (ct) {
          var out = new Uint8Array(12 + ct.byteLength);
          out.set(iv, 0);
          out.set(new Uint8Array(ct), 12);
          page.send(id, { ok: true, data: base64Of(out) });
        });
      }).catch(function () {
        page.send(id, { ok: false });
      });
    },
    open: function (aadB64, sealedB64, id) {
      var sealed = bytesOf(sealedB64);
      if (sealed.length < 12 + 16) {
        setTimeout(function () { page.send(id, { ok: false }); }, 0);
        return;
      }
      sealingKey().then(function (key) {
        return crypto.subtle.decrypt({ name: 'AES-GCM', iv: sealed.subarray(0, 12), additionalData: bytesOf(aadB64),
                                       tagLength: 128 }, key, sealed.subarray(12)).then(function (plain) {
          page.send(id, { ok: true, data: base64Of(plain) });
        });
      }).catch(function () {
        page.send(id, { ok: false });
      });
    },

    // ---- sound: browsers keep it off until the player's first gesture ----
    resumeAudio: function () {
      try {
        if (typeof AL !== 'undefined' && AL.contexts) {
          for (var id in AL.contexts) {
            var ctx = AL.contexts[id];
            if (ctx && ctx.audioCtx && ctx.audioCtx.state === 'suspended') ctx.audioCtx.resume();
          }
        }
      } catch (e) {}
    },

    // ---- clipboard and text ----
    clipboard: '',
    clipboardSet: function (text) {
      page.clipboard = text;
      try {
        if (navigator.clipboard && navigator.clipboard.writeText) navigator.clipboard.writeText(text).catch(function () {});
      } catch (e) {}
    },
    textField: function () { return document.getElementById('tansywick-text'); },
    listenText: function (id) {
      var field = page.textField();
      if (!field) return;
      field.addEventListener('input', function () {
        var text = field.value;
        field.value = '';
        if (text) page.send(id, text);
      });
    },
    showKeyboard: function (show) {
      var field = page.textField();
      if (!field) return;
      if (show) field.focus();
      else field.blur();
    },
    vibrate: function (ms) {
      try { if (navigator.vibrate) navigator.vibrate(ms); } catch (e) {}
    },
    keyboardHeight: function () {
      var vv = window.visualViewport;
      if (!vv) return 0;
      return Math.max(0, Math.round((window.innerHeight - vv.height) * (window.devicePixelRatio || 1)));
    }
  };

  document.addEventListener('paste', function (ev) {
    try {
      var text = ev.clipboardData ? ev.clipboardData.getData('text/plain') : '';
      if (text) page.clipboard = text;
    } catch (e) {}
  });

  window.tansywickPage = page;
})();
