// The page around the game (linked with --js-library): the address's
// settings, the page being hidden or in the background, the stopped notice,
// browser storage for the record file and the replays, the scripted mode's
// entry, replays to watch, and the player's key, which signs their replays
// for the board that serves the page (board.js beside it shows that board).

var CorvanetPageLibrary = {
  $CorvanetPage: {
    params: null,
    halted: false,
    storageOk: false,
    syncing: false,
    syncAgain: false,
    folderStamp: -1,
    saveFolder: '/save',
    replayText: null,
    // Signatures WebCrypto found good: {key, message, signature} as bytes.
    checked: [],
    // The player's WebCrypto key pair ({privateKey, publicKey, raw}), or null.
    key: null,

    param: function(name) {
      if (CorvanetPage.params === null) CorvanetPage.params = new URLSearchParams(window.location.search);
      return CorvanetPage.params.get(name);
    },

    watchVisibility: function() {
      var pause = function(halt) {
        if (halt === CorvanetPage.halted) return;
        CorvanetPage.halted = halt;
        if (Module['corvanetWeb']) Module['corvanetWeb'].setPaused(halt);
      };
      var focused = true;  // a page that is never told otherwise counts as in front
      var update = function() { pause(document.hidden || !focused); };
      document.addEventListener('visibilitychange', update);
      window.addEventListener('blur', function() { focused = false; update(); });
      window.addEventListener('focus', function() { focused = true; update(); });
    },

    // The folder's own time stamp moves whenever a file in it is made,
    // replaced or removed, which is how the record file is written.
    folderStampNow: function() {
      try {
        return FS.lookupPath(CorvanetPage.saveFolder).node.timestamp;
      } catch (e) {
        return -1;
      }
    },

    hex: function(bytes) {
      var text = '';
      for (var i = 0; i < bytes.length; ++i) text += (bytes[i] < 16 ? '0' : '') + bytes[i].toString(16);
      return text;
    },

    fromHex: function(text) {
      if (!/^([0-9a-f]{2})*$/.test(text)) return null;
      var bytes = new Uint8Array(text.length / 2);
      for (var i = 0; i < bytes.length; ++i) bytes[i] = parseInt(text.substr(2 * i, 2), 16);
      return bytes;
    },

    sameBytes: function(a, b) {
      if (a.length !== b.length) return false;
      for (var i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
      return true;
    },

    // A signed replay's parts as its format has them: the key named in the
    // header, everything before the last line, and that line's signature.
    signedParts: function(text) {
      var keyLine = /^# corvanet replay [24]\n# game [^\n]*\n# key ([0-9a-f]{64})\n/.exec(text);
      var last = text.lastIndexOf('\n', text.length - 2) + 1;
      var signature = /^# signature ([0-9a-f]{128})\n$/.exec(text.substring(last));
      if (keyLine === null || signature === null) return null;
      return { key: CorvanetPage.fromHex(keyLine[1]), signed: text.substring(0, last),
               signature: CorvanetPage.fromHex(signature[1]) };
    },

    // Checks a signed replay's signature with WebCrypto, remembering a good
    // one for the game's own reading of the file; any other text passes
    // through for the game to judge.
    checkReplay: function(text) {
      var parts = CorvanetPage.signedParts(text);
      if (parts === null || !window.crypto || !crypto.subtle) return Promise.resolve(text);
      var message = new TextEncoder().encode(parts.signed);
      return crypto.subtle.importKey('raw', parts.key, { name: 'Ed25519' }, false, ['verify'])
        .then(function(key) { return crypto.subtle.verify({ name: 'Ed25519' }, key, parts.signature, message); })
        .then(function(good) {
          if (good) CorvanetPage.checked.push({ key: parts.key, message: message, signature: parts.signature });
          return text;
        }, function() { return text; });
    },

    sign: function(text) {
      return crypto.subtle.sign({ name: 'Ed25519' }, CorvanetPage.key.privateKey, new TextEncoder().encode(text))
        .then(function(signature) { return CorvanetPage.hex(new Uint8Array(signature)); });
    },

    readText: function(path) {
      try {
        return FS.readFile(path, { encoding: 'utf8' });
      } catch (e) {
        return null;
      }
    },

    // The replay the game just wrote carries an empty signature line; it is
    // signed over exactly the bytes before that line, as the desktop signs,
    // and written back whole in place of the unsigned one (best.replay too
    // when it is the same game).
    signKept: function() {
      var last = CorvanetPage.readText('replays/last.replay');
      if (last === null) return Promise.resolve(null);
      var parts = CorvanetPage.signedParts(last);
      if (parts === null || CorvanetPage.key === null || /[^0]/.test(CorvanetPage.hex(parts.signature)) ||
          !CorvanetPage.sameBytes(parts.key, CorvanetPage.key.raw)) {
        return Promise.resolve(last);
      }
      var best = CorvanetPage.readText('replays/best.replay');
      return CorvanetPage.sign(parts.signed).then(function(signature) {
        var signed = parts.signed + '# signature ' + signature + '\n';
        // Only if the game has not written another since.
        if (CorvanetPage.readText('replays/last.replay') !== last) return null;
        var write = function(name) {
          FS.writeFile('replays/.' + name + '.signed', signed);
          FS.rename('replays/.' + name + '.signed', 'replays/' + name);
        };
        write('last.replay');
        if (best === last) write('best.replay');
        return signed;
      });
    },

    // The package's pictures come deflated in one file (web.sh): each
    // "NAME SIZE\n" and then its bytes. The browser inflates it and every
    // NAME.bmp is written beside it, the very bytes of data/, before the game
    // reads any.
    inflatePictures: function() {
      var folder = '/corvanet/data/';
      var packed;
      try {
        packed = FS.readFile(folder + 'pictures.z');
      } catch (e) {
        return Promise.resolve();
      }
      var stream = new Blob([packed]).stream().pipeThrough(new DecompressionStream('deflate'));
      return new Response(stream).arrayBuffer().then(function(inflated) {
        var bytes = new Uint8Array(inflated);
        var at = 0;
        while (at < bytes.length) {
          var end = bytes.indexOf(10, at);
          var head = /^([A-Za-z0-9_.-]+) ([0-9]+)$/.exec(String.fromCharCode.apply(null, bytes.subarray(at, end)));
          if (end < 0 || head === null) throw new Error('pictures.z is damaged');
          var size = Number(head[2]);
          FS.writeFile(folder + head[1], bytes.subarray(end + 1, end + 1 + size));
          at = end + 1 + size;
        }
        FS.unlink(folder + 'pictures.z');
      });
    },

    openStorage: function() {
      if (typeof indexedDB === 'undefined') return;
      try {
        IDBFS.getDB(CorvanetPage.saveFolder, function() {});
      } catch (e) {
        // Filling the folder tries again and says what went wrong.
      }
    },

    writeBack: function() {
      if (CorvanetPage.syncing) {
        CorvanetPage.syncAgain = true;
        return;
      }
      CorvanetPage.syncing = true;
      FS.syncfs(false, function() {
        CorvanetPage.syncing = false;
        Module['corvanetStorageWrites'] = (Module['corvanetStorageWrites'] || 0) + 1;
        if (CorvanetPage.syncAgain) {
          CorvanetPage.syncAgain = false;
          CorvanetPage.writeBack();
        }
      });
    },
  },

  corvanet_page_number__deps: ['$CorvanetPage'],
  corvanet_page_number: function(name) {
    var text = CorvanetPage.param(UTF8ToString(name));
    if (text === null || !/^[0-9]+$/.test(text)) return -1;
    return Number(text);
  },

  corvanet_page_text__deps: ['$CorvanetPage', 'malloc'],
  corvanet_page_text: function(name) {
    var text = CorvanetPage.param(UTF8ToString(name));
    if (text === null) return 0;
    var size = lengthBytesUTF8(text) + 1;
    var copy = _malloc(size);
    if (copy) stringToUTF8(text, copy, size);
    return copy;
  },

  corvanet_page_scripted__deps: ['$CorvanetPage'],
  corvanet_page_scripted: function() {
    return CorvanetPage.param('scripted') !== null || CorvanetPage.param('script') !== null ? 1 : 0;
  },

  corvanet_page_now: function() { return performance.now(); },

  corvanet_page_animate__deps: ['corvanet_animation_frame'],
  corvanet_page_animate: function() {
    var step = function() {
      _corvanet_animation_frame();
      requestAnimationFrame(step);
    };
    // The first frame at once rather than at the next animation frame: the
    // pacing rule counts the first step due whenever it comes.
    step();
  },

  corvanet_page_halted__deps: ['$CorvanetPage'],
  corvanet_page_halted: function() { return CorvanetPage.halted ? 1 : 0; },

  corvanet_page_stopped: function() {
    var notice = document.getElementById('stopped');
    if (notice) notice.hidden = false;
    Module['corvanetStopped'] = true;
    var restart = function(event) {
      // Escape is what stopped it; it does not start it again.
      if (event.type === 'keydown' && event.code === 'Escape') return;
      window.removeEventListener('keydown', restart);
      window.removeEventListener('pointerdown', restart);
      if (notice) notice.hidden = true;
      var problem = document.getElementById('problem');
      if (problem) problem.hidden = true;
      Module['corvanetStopped'] = false;
      _corvanet_restart();
    };
    // Later than the key that stopped it, which may still be going down.
    setTimeout(function() {
      window.addEventListener('keydown', restart);
      window.addEventListener('pointerdown', restart);
    }, 0);
  },

  corvanet_storage_open__deps: ['$CorvanetPage', '$FS', '$IDBFS', 'corvanet_storage_ready', 'corvanet_watch', 'malloc', 'free',
                                'corvanet_page_problem_text'],
  corvanet_storage_open: function() {
    CorvanetPage.watchVisibility();
    var folder = CorvanetPage.saveFolder;
    // For the page around the canvas (board.js): signing with the player's
    // key, and watching a replay given as text (a file dropped on the page).
    Module['signText'] = function(text) { return CorvanetPage.sign(text); };
    // Resolves to whether the replay is being watched. One that cannot be
    // read leaves whatever ran as it was, with the reason shown over it
    // until the next click or key.
    Module['watchReplay'] = function(text) {
      return CorvanetPage.checkReplay(text).then(function(checked) {
        var problem = document.getElementById('problem');
        if (problem) problem.hidden = true;
        // On the heap, not the stack: a file dropped may be of any size.
        var size = lengthBytesUTF8(checked) + 1;
        var copy = _malloc(size);
        if (!copy) {
          _corvanet_page_problem_text('the replay is too large to read');
        } else {
          stringToUTF8(checked, copy, size);
          var watching = _corvanet_watch(copy) === 1;
          _free(copy);
          if (watching) {
            document.getElementById('stopped').hidden = true;
            Module['corvanetStopped'] = false;
            return true;
          }
        }
        if (problem && !Module['corvanetStopped']) {
          var dismiss = function() {
            problem.hidden = true;
            window.removeEventListener('keydown', dismiss);
            window.removeEventListener('pointerdown', dismiss);
          };
          window.addEventListener('keydown', dismiss);
          window.addEventListener('pointerdown', dismiss);
        }
        return false;
      });
    };
    // The game starts once the folder is filled, the player's key is at
    // hand and any replay named in the address has arrived and been checked.
    var ready = function(ok) {
      CorvanetPage.storageOk = ok;
      Module['corvanetStorage'] = ok ? 'kept' : 'unavailable';
      CorvanetPage.folderStamp = CorvanetPage.folderStampNow();
      // Both were set going by the page (index.html) before this code arrived.
      var key = Module['corvanetPlayerKeyLoaded'] || Promise.resolve(null);
      var replay = (Module['corvanetReplayFetched'] || Promise.resolve(null)).then(function(text) {
        return text === null ? null : CorvanetPage.checkReplay(text);
      });
      Promise.all([key, replay, pictures]).then(function(got) {
        CorvanetPage.key = got[0];
        CorvanetPage.replayText = got[1];
        Module['corvanetPlayerKey'] = CorvanetPage.key ? CorvanetPage.hex(CorvanetPage.key.raw) : null;
        // A replay the last visit ended before it was signed is signed now.
        CorvanetPage.signKept().then(function(signed) {
          if (signed !== null && CorvanetPage.storageOk) CorvanetPage.writeBack();
        }, function() {});
        _corvanet_storage_ready();
        if (Module['corvanetReady']) Module['corvanetReady']();
      }, function(error) {
        _corvanet_page_problem_text(String(error.message || error));
        if (Module['corvanetReady']) Module['corvanetReady']();
      });
    };
    FS.mkdir(folder);
    FS.chdir(folder);
    // A browser that refuses storage leaves the folder in memory only: the
    // game plays on, and its record lasts as long as the page.
    var filled = new Promise(function(resolve) {
      if (typeof indexedDB === 'undefined') {
        resolve(false);
        return;
      }
      try {
        FS.mount(IDBFS, {}, folder);
        FS.chdir(folder);
        FS.syncfs(true, function(error) { resolve(!error); });
      } catch (e) {
        resolve(false);
      }
    });
    // Inflated while browser storage answers, which takes the longer.
    var pictures = CorvanetPage.inflatePictures();
    filled.then(ready);
  },

  corvanet_storage_sync__deps: ['$CorvanetPage', '$FS'],
  corvanet_storage_sync: function() {
    if (!CorvanetPage.storageOk) return;
    var stamp = CorvanetPage.folderStampNow();
    if (stamp === CorvanetPage.folderStamp) return;
    CorvanetPage.folderStamp = stamp;
    CorvanetPage.writeBack();
  },

  corvanet_page_replay_text__deps: ['$CorvanetPage', 'malloc'],
  corvanet_page_replay_text: function() {
    var text = CorvanetPage.replayText;
    CorvanetPage.replayText = null;
    if (text === null) return 0;
    var size = lengthBytesUTF8(text) + 1;
    var copy = _malloc(size);
    if (copy) stringToUTF8(text, copy, size);
    return copy;
  },

  corvanet_page_problem_text: function(text) {
    var notice = document.getElementById('problem');
    if (notice) {
      notice.textContent = text;
      notice.hidden = false;
    }
    Module['corvanetProblem'] = text;
  },

  corvanet_page_problem__deps: ['corvanet_page_problem_text'],
  corvanet_page_problem: function(text) { _corvanet_page_problem_text(UTF8ToString(text)); },

  corvanet_page_player_key__deps: ['$CorvanetPage'],
  corvanet_page_player_key: function(out) {
    if (CorvanetPage.key === null) return 0;
    HEAPU8.set(CorvanetPage.key.raw, out);
    return 1;
  },

  corvanet_page_signature_checked__deps: ['$CorvanetPage'],
  corvanet_page_signature_checked: function(key, message, size, signature) {
    var k = HEAPU8.subarray(key, key + 32);
    var m = HEAPU8.subarray(message, message + size);
    var s = HEAPU8.subarray(signature, signature + 64);
    return CorvanetPage.checked.some(function(c) {
      return CorvanetPage.sameBytes(c.key, k) && CorvanetPage.sameBytes(c.signature, s) &&
             CorvanetPage.sameBytes(c.message, m);
    }) ? 1 : 0;
  },

  corvanet_page_game_ended__deps: ['$CorvanetPage'],
  corvanet_page_game_ended: function(lost) {
    CorvanetPage.signKept().then(function(text) {
      if (CorvanetPage.storageOk) CorvanetPage.writeBack();
      Module['corvanetReplaysKept'] = (Module['corvanetReplaysKept'] || 0) + 1;
      if (lost && text !== null && Module['corvanetGameEnded']) Module['corvanetGameEnded'](text);
    }, function(error) { console.error('corvanet: the replay could not be signed: ' + error); });
  },

  corvanet_page_run_address_script__deps: ['$CorvanetPage'],
  corvanet_page_run_address_script: function() {
    Module['corvanetScriptedReady'] = true;
    var script = CorvanetPage.param('script');
    if (script === null) return;
    var seed = CorvanetPage.param('seed');
    var frames = CorvanetPage.param('frames');
    var dump = Module['runScript'](seed === null ? 1 : Number(seed), script,
                                   frames === null ? -1 : Number(frames), CorvanetPage.param('state'));
    var out = document.getElementById('dump');
    if (out) {
      out.textContent = dump;
      out.hidden = false;
    }
    Module['corvanetDump'] = dump;
  },
};

// As soon as corvanet.js runs, while the game's code may still be on its
// way: browser storage's database for the game's folder is opened (made, on
// a first visit), so that filling the folder later finds it open.
CorvanetPageLibrary.$CorvanetPage__deps = ['$IDBFS'];
CorvanetPageLibrary.$CorvanetPage__postset = 'CorvanetPage.openStorage();';

autoAddDeps(CorvanetPageLibrary, '$CorvanetPage');
mergeInto(LibraryManager.library, CorvanetPageLibrary);
