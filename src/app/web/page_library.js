// The page around the game (linked with --js-library): the address's
// settings, the page being hidden or in the background, the stopped notice,
// browser storage for the record file, and the scripted mode's entry.

var CorvanetPageLibrary = {
  $CorvanetPage: {
    params: null,
    halted: false,
    storageOk: false,
    syncing: false,
    syncAgain: false,
    folderStamp: -1,
    saveFolder: '/save',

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
    requestAnimationFrame(step);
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
      Module['corvanetStopped'] = false;
      _corvanet_restart();
    };
    // Later than the key that stopped it, which may still be going down.
    setTimeout(function() {
      window.addEventListener('keydown', restart);
      window.addEventListener('pointerdown', restart);
    }, 0);
  },

  corvanet_storage_open__deps: ['$CorvanetPage', '$FS', '$IDBFS', 'corvanet_storage_ready'],
  corvanet_storage_open: function() {
    CorvanetPage.watchVisibility();
    var folder = CorvanetPage.saveFolder;
    var ready = function(ok) {
      CorvanetPage.storageOk = ok;
      Module['corvanetStorage'] = ok ? 'kept' : 'unavailable';
      CorvanetPage.folderStamp = CorvanetPage.folderStampNow();
      _corvanet_storage_ready();
    };
    FS.mkdir(folder);
    FS.chdir(folder);
    // A browser that refuses storage leaves the folder in memory only: the
    // game plays on, and its record lasts as long as the page.
    if (typeof indexedDB === 'undefined') {
      ready(false);
      return;
    }
    try {
      FS.mount(IDBFS, {}, folder);
      FS.chdir(folder);
      FS.syncfs(true, function(error) { ready(!error); });
    } catch (e) {
      ready(false);
    }
  },

  corvanet_storage_sync__deps: ['$CorvanetPage', '$FS'],
  corvanet_storage_sync: function() {
    if (!CorvanetPage.storageOk) return;
    var stamp = CorvanetPage.folderStampNow();
    if (stamp === CorvanetPage.folderStamp) return;
    CorvanetPage.folderStamp = stamp;
    CorvanetPage.writeBack();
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

autoAddDeps(CorvanetPageLibrary, '$CorvanetPage');
mergeInto(LibraryManager.library, CorvanetPageLibrary);
