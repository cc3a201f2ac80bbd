// The browser side of the web backend: canvas, Web Audio, keyboard and the
// Gamepad API. Linked into the build with --js-library; the C++ side calls
// the corvanet_* functions below.

var CorvanetLibrary = {
  $CorvanetWeb: {
    canvasContext: null,
    imageData: null,
    audio: null,
    keyBits: 0,
    escape: false,
    tab: false,  // watching a replay: held, it plays at four times the speed
    // The player's sound keys pressed and not yet taken, as sound_keys.cpp
    // numbers them; a key the player gave to the game is the game's.
    soundKeys: [],
    soundKeyTable: { KeyM: 1, Minus: 2, NumpadSubtract: 2, Equal: 3, NumpadAdd: 3, BracketLeft: 4, BracketRight: 5 },
    // Keys that went down since the last reading: a tap between two readings
    // counts once, as on the desktop.
    tappedBits: 0,
    escapeTapped: false,
    // The bits each key held down set when it went down: its release clears
    // those even when the keys were rebound meanwhile (the page's key form).
    heldBits: {},
    listening: false,
    // Controllers the browser has announced and not taken back. Without one
    // the Gamepad API is never asked: its first question waits on the
    // browser (up to tens of milliseconds), which the first frame would pay.
    padsConnected: 0,
    // What the page's tests look at: the effects started, in order, and the tune.
    log: { effects: [], tune: null },
    // Where the page's package puts data/ (pictures.cpp's kPackageRoot).
    packageData: '/corvanet/data/',

    // By physical key, so the keys sit in the same places on every layout:
    // each key's pad bits (BindKeys changes the bindable ones).
    keyTable: {
      ArrowDown: 0x1, Numpad2: 0x1, ArrowLeft: 0x2, Numpad4: 0x2,
      ArrowRight: 0x4, Numpad6: 0x4, ArrowUp: 0x8, Numpad8: 0x8,
      KeyZ: 0x10, KeyX: 0x20, KeyC: 0x40, KeyA: 0x80, KeyS: 0x100, KeyD: 0x200,
      KeyQ: 0x400, KeyW: 0x800, Escape: 0x1000, Space: 0x2000,
    },

    listen: function() {
      if (CorvanetWeb.listening) return;
      CorvanetWeb.listening = true;
      var table = CorvanetWeb.keyTable;
      // Keys typed into the page's own fields (the player's name) are theirs.
      var typing = function(event) {
        var target = event.target;
        return target && (target.tagName === 'INPUT' || target.tagName === 'TEXTAREA' || target.tagName === 'SELECT');
      };
      window.addEventListener('keydown', function(event) {
        if (typing(event)) return;
        // Browsers keep audio locked until the first key or click; that key
        // unlocks it and still counts as the key it is.
        CorvanetWeb.unlockAudio();
        if (event.code === 'Tab') {
          event.preventDefault();
          CorvanetWeb.tab = true;
          return;
        }
        var sound = CorvanetWeb.soundKeyTable[event.code];
        if (sound !== undefined && !table[event.code]) {
          event.preventDefault();
          // Held, M would flip on and off; the levels step on as the key repeats.
          if (!(sound === 1 && event.repeat) && CorvanetWeb.soundKeys.length < 64) CorvanetWeb.soundKeys.push(sound);
          return;
        }
        var bit = table[event.code];
        if (bit === undefined) return;
        event.preventDefault();
        CorvanetWeb.keyBits |= bit;
        CorvanetWeb.heldBits[event.code] = bit;
        CorvanetWeb.tappedBits |= bit;
        if (event.code === 'Escape') {
          CorvanetWeb.escape = true;
          CorvanetWeb.escapeTapped = true;
        }
      });
      window.addEventListener('keyup', function(event) {
        if (event.code === 'Tab') CorvanetWeb.tab = false;
        var bit = table[event.code];
        var held = CorvanetWeb.heldBits[event.code];
        delete CorvanetWeb.heldBits[event.code];
        if (bit === undefined && held === undefined) return;
        event.preventDefault();
        CorvanetWeb.keyBits &= ~((bit || 0) | (held || 0));
        if (event.code === 'Escape') CorvanetWeb.escape = false;
      });
      window.addEventListener('pointerdown', function() { CorvanetWeb.unlockAudio(); });
      // Listened for once the first frame is out: browsers announce a
      // controller already plugged in as soon as a page listens (or at its
      // first button press), as they do one plugged in later.
      setTimeout(function() {
        window.addEventListener('gamepadconnected', function() { CorvanetWeb.padsConnected += 1; });
        window.addEventListener('gamepaddisconnected', function() {
          CorvanetWeb.padsConnected = Math.max(0, CorvanetWeb.padsConnected - 1);
        });
      }, 0);
      // A key let go while the page was in the background never reports its
      // release, so nothing counts as held once the page loses the keyboard.
      window.addEventListener('blur', function() {
        CorvanetWeb.keyBits = 0;
        CorvanetWeb.heldBits = {};
        CorvanetWeb.escape = false;
        CorvanetWeb.tab = false;
        CorvanetWeb.tappedBits = 0;
        CorvanetWeb.escapeTapped = false;
      });
    },

    // A hidden page halts the game; its sound waits with it.
    setPaused: function(paused) {
      var audio = CorvanetWeb.audio;
      if (!audio) return;
      audio.paused = paused;
      if (paused) audio.context.suspend(); else audio.context.resume();
    },

    unlockAudio: function() {
      var audio = CorvanetWeb.audio;
      if (audio && audio.context.state === 'suspended' && !audio.paused) audio.context.resume();
    },

    // The controller inputs of each bindable pad bit (BindPadInputs changes
    // them): a button, half a stick or a trigger of the standard layout. By
    // default the D-pad and the left stick steer, A shoots, B or Start
    // pauses, Back quits.
    padTable: {
      0x8: [{ kind: 0, index: 12 }, { kind: 1, index: 1, sign: -1 }],
      0x1: [{ kind: 0, index: 13 }, { kind: 1, index: 1, sign: 1 }],
      0x2: [{ kind: 0, index: 14 }, { kind: 1, index: 0, sign: -1 }],
      0x4: [{ kind: 0, index: 15 }, { kind: 1, index: 0, sign: 1 }],
      0x10: [{ kind: 0, index: 0 }],
      0x20: [{ kind: 0, index: 1 }, { kind: 0, index: 9 }],
      0x400: [{ kind: 0, index: 8 }],
    },

    // The first controller. Between two opposite directions the buttons win
    // when they point one way, otherwise the sticks decide beyond their dead
    // zone, so a controller never sets both.
    gamepadBits: function() {
      if (CorvanetWeb.padsConnected === 0 || !navigator.getGamepads) return 0;
      var pads = navigator.getGamepads();
      var pad = null;
      for (var i = 0; i < pads.length && pad === null; ++i) if (pads[i] && pads[i].connected) pad = pads[i];
      if (pad === null) return 0;
      var pressed = function(index) { return index < pad.buttons.length && pad.buttons[index].pressed; };
      var axis = function(index) { return index < pad.axes.length ? pad.axes[index] : 0; };
      var deadZone = 8000 / 32767;
      var active = function(input) {
        if (input.kind === 0) return pressed(input.index);
        if (input.kind === 2) return input.index < pad.buttons.length && pad.buttons[input.index].value > deadZone;
        var position = axis(input.index);
        return input.sign < 0 ? position < -deadZone : position > deadZone;
      };
      // Whether any button (sticks false) or any stick half or trigger (sticks true) bound to the bit is pushed.
      var anyActive = function(bit, sticks) {
        var inputs = CorvanetWeb.padTable[bit] || [];
        for (var i = 0; i < inputs.length; ++i) if ((inputs[i].kind !== 0) === sticks && active(inputs[i])) return true;
        return false;
      };
      var direction = function(negative, positive) {
        for (var sticks = 0; sticks < 2; ++sticks) {
          var n = anyActive(negative, sticks === 1);
          if (n !== anyActive(positive, sticks === 1)) return n ? -1 : 1;
        }
        return 0;
      };
      var bits = 0;
      var across = direction(0x2, 0x4);
      var down = direction(0x8, 0x1);
      if (across < 0) bits |= 0x2;
      if (across > 0) bits |= 0x4;
      if (down < 0) bits |= 0x8;
      if (down > 0) bits |= 0x1;
      [0x10, 0x20, 0x400].forEach(function(button) {
        if (anyActive(button, false) || anyActive(button, true)) bits |= button;
      });
      return bits;
    },

    // A WAV's PCM as an AudioBuffer: 8-bit unsigned or 16-bit signed samples,
    // any number of channels. Null for anything else.
    decodeWav: function(context, bytes) {
      var view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
      var text = function(at) { return String.fromCharCode(bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]); };
      if (bytes.length < 12 || text(0) !== 'RIFF' || text(8) !== 'WAVE') return null;
      var format = null;
      var at = 12;
      while (at + 8 <= bytes.length) {
        var id = text(at);
        var size = view.getUint32(at + 4, true);
        var body = at + 8;
        if (body + size > bytes.length) size = bytes.length - body;
        if (id === 'fmt ' && size >= 16) {
          format = { tag: view.getUint16(body, true), channels: view.getUint16(body + 2, true),
                     rate: view.getUint32(body + 4, true), bits: view.getUint16(body + 14, true) };
        } else if (id === 'data' && format !== null) {
          if (format.tag !== 1 || format.channels < 1 || (format.bits !== 8 && format.bits !== 16)) return null;
          var step = format.bits / 8;
          var frames = Math.floor(size / (step * format.channels));
          if (frames < 1 || format.rate < 3000 || format.rate > 384000) return null;
          var buffer = context.createBuffer(format.channels, frames, format.rate);
          for (var c = 0; c < format.channels; ++c) {
            var out = buffer.getChannelData(c);
            for (var f = 0; f < frames; ++f) {
              var p = body + (f * format.channels + c) * step;
              out[f] = step === 1 ? (bytes[p] - 128) / 128 : view.getInt16(p, true) / 32768;
            }
          }
          return buffer;
        }
        at = body + size + (size & 1);
      }
      return null;
    },

    baseName: function(path) { return path.substring(path.lastIndexOf('/') + 1); },

    // What the page fetches from beside itself rather than preloads (the
    // sound effects, data/*.wav, and the tunes' recordings, data/NAME.ogg for
    // data/NAME.mid, the files the desktop plays) waits until the first frame
    // is on the screen, so it never holds that frame up; a tune asked for
    // earlier starts when its recording has arrived.
    firstFrameShown: false,
    afterFirstFrame: [],
    whenFirstFrameShown: function() {
      if (CorvanetWeb.firstFrameShown) return Promise.resolve();
      return new Promise(function(resolve) { CorvanetWeb.afterFirstFrame.push(resolve); });
    },
    frameShown: function() {
      if (CorvanetWeb.firstFrameShown) return;
      CorvanetWeb.firstFrameShown = true;
      Module['corvanetFrameShown'] = true;
      CorvanetWeb.afterFirstFrame.splice(0).forEach(function(resolve) { resolve(); });
    },

    // The loop a recording carries in its comments, LOOPSTART and LOOPLENGTH
    // in samples at the file's own rate, as seconds; null for a tune played
    // once. The comments come before any audio, in the first few kilobytes.
    loopPoints: function(bytes) {
      var head = '';
      for (var i = 0; i < Math.min(bytes.length, 8192); ++i) head += String.fromCharCode(bytes[i]);
      var start = /LOOPSTART=(\d+)/.exec(head);
      var length = /LOOPLENGTH=(\d+)/.exec(head);
      var ident = head.indexOf('\x01vorbis');
      if (!start || !length || ident < 0) return null;
      var at = ident + 12;  // the identification header: type, 'vorbis', version, channels, rate
      var rate = (bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (bytes[at + 3] << 24)) >>> 0;
      if (!rate) return null;
      return { start: Number(start[1]) / rate, end: (Number(start[1]) + Number(length[1])) / rate };
    },

    decodedTune: function(path) {
      var audio = CorvanetWeb.audio;
      if (audio.tunes[path] !== undefined) return audio.tunes[path];
      var url = 'data/' + CorvanetWeb.baseName(path).replace(/\.mid$/, '') + '.ogg';
      var promise = CorvanetWeb.whenFirstFrameShown().then(function() {
        return fetch(url);
      }).then(function(response) {
        if (!response.ok) throw new Error(url + ': ' + response.status);
        return response.arrayBuffer();
      }).then(function(data) {
        // Read before decoding, which takes the bytes over.
        var loop = CorvanetWeb.loopPoints(new Uint8Array(data));
        return audio.context.decodeAudioData(data).then(function(buffer) {
          return { buffer: buffer, loop: loop };
        });
      }).catch(function() { return null; });
      audio.tunes[path] = promise;
      return promise;
    },
  },

  // The page and its tests reach the log and the key state through Module.
  $CorvanetWeb__postset: "Module['corvanetWeb'] = CorvanetWeb;",

  corvanet_canvas_present__deps: ['$CorvanetWeb'],
  corvanet_canvas_present: function(pixels, width, height) {
    var canvas = Module['canvas'];
    if (!canvas) return;
    if (CorvanetWeb.canvasContext === null) {
      CorvanetWeb.canvasContext = canvas.getContext('2d', { alpha: false });
      CorvanetWeb.imageData = CorvanetWeb.canvasContext.createImageData(width, height);
    }
    CorvanetWeb.imageData.data.set(HEAPU8.subarray(pixels, pixels + width * height * 4));
    CorvanetWeb.canvasContext.putImageData(CorvanetWeb.imageData, 0, 0);
    CorvanetWeb.frameShown();
  },

  corvanet_set_title: function(title) {
    document.title = UTF8ToString(title);
  },

  corvanet_input_pad_bits__deps: ['$CorvanetWeb'],
  corvanet_input_pad_bits: function() {
    CorvanetWeb.listen();
    var bits = CorvanetWeb.keyBits | CorvanetWeb.tappedBits | CorvanetWeb.gamepadBits();
    CorvanetWeb.tappedBits = 0;
    return bits >>> 0;
  },

  corvanet_input_unbind_keys__deps: ['$CorvanetWeb'],
  corvanet_input_unbind_keys: function(bit) {
    var table = CorvanetWeb.keyTable;
    for (var code in table) table[code] &= ~bit;
  },

  corvanet_input_bind_key__deps: ['$CorvanetWeb'],
  corvanet_input_bind_key: function(bit, code) {
    var table = CorvanetWeb.keyTable;
    var name = UTF8ToString(code);
    table[name] = (table[name] || 0) | bit;
  },

  corvanet_input_unbind_pad__deps: ['$CorvanetWeb'],
  corvanet_input_unbind_pad: function(bit) { CorvanetWeb.padTable[bit] = []; },

  corvanet_input_bind_pad__deps: ['$CorvanetWeb'],
  corvanet_input_bind_pad: function(bit, kind, index, sign) {
    CorvanetWeb.padTable[bit].push({ kind: kind, index: index, sign: sign });
  },

  corvanet_input_escape__deps: ['$CorvanetWeb'],
  corvanet_input_escape: function() {
    CorvanetWeb.listen();
    var down = CorvanetWeb.escape || CorvanetWeb.escapeTapped;
    CorvanetWeb.escapeTapped = false;
    return down ? 1 : 0;
  },

  corvanet_input_sound_key__deps: ['$CorvanetWeb'],
  corvanet_input_sound_key: function() {
    CorvanetWeb.listen();
    return CorvanetWeb.soundKeys.length > 0 ? CorvanetWeb.soundKeys.shift() : 0;
  },

  corvanet_input_tab__deps: ['$CorvanetWeb'],
  corvanet_input_tab: function() {
    CorvanetWeb.listen();
    return CorvanetWeb.tab ? 1 : 0;
  },

  corvanet_audio_start__deps: ['$CorvanetWeb'],
  corvanet_audio_start: function() {
    CorvanetWeb.listen();
    if (CorvanetWeb.audio) return 1;
    // A page may have made the output while it was still loading (making
    // one can take a while, so it should not wait for the game's code): the
    // first start takes that one over.
    var context = Module['corvanetAudioContext'];
    Module['corvanetAudioContext'] = null;
    if (!context) {
      var Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return 0;
      try {
        context = new Context();
      } catch (e) {
        return 0;
      }
    }
    // One gain for each side of the mix: the effects' at half level, as on
    // the desktop (the C++ side sets both from the player's levels).
    var effectsBus = context.createGain();
    effectsBus.gain.value = 0.5;
    effectsBus.connect(context.destination);
    var musicBus = context.createGain();
    musicBus.connect(context.destination);
    CorvanetWeb.audio = { context: context, effectsBus: effectsBus, musicBus: musicBus, effects: [],
                          tunes: {}, tune: null, tuneToken: 0, paused: false };
    CorvanetWeb.log.effects = [];
    CorvanetWeb.log.tune = null;
    return 1;
  },

  corvanet_audio_stop__deps: ['$CorvanetWeb', 'corvanet_audio_stop_tune'],
  corvanet_audio_stop: function() {
    var audio = CorvanetWeb.audio;
    if (!audio) return;
    _corvanet_audio_stop_tune();
    audio.effects.forEach(function(effect) {
      effect.sources.forEach(function(source) { if (source) try { source.stop(); } catch (e) {} });
    });
    audio.context.close();
    CorvanetWeb.audio = null;
  },

  corvanet_audio_set_levels__deps: ['$CorvanetWeb'],
  corvanet_audio_set_levels: function(effects, music) {
    var audio = CorvanetWeb.audio;
    if (!audio) return;
    audio.effectsBus.gain.value = effects;
    audio.musicBus.gain.value = music;
  },

  corvanet_audio_load_effect__deps: ['$CorvanetWeb'],
  corvanet_audio_load_effect: function(path, voices) {
    var audio = CorvanetWeb.audio;
    if (!audio) return -1;
    var name = UTF8ToString(path);
    var effect = { name: CorvanetWeb.baseName(name), buffer: null, gain: null, sources: new Array(voices).fill(null) };
    if (FS.analyzePath(name).exists) {
      try {
        effect.buffer = CorvanetWeb.decodeWav(audio.context, FS.readFile(name));
      } catch (e) {
        effect.buffer = null;
      }
      if (effect.buffer === null) return -1;
    } else if (name.indexOf(CorvanetWeb.packageData) === 0) {
      // The page's own effects are not in its package: they come from
      // beside the page after the first frame, and play from their arrival.
      var url = 'data/' + effect.name;
      CorvanetWeb.whenFirstFrameShown().then(function() { return fetch(url); }).then(function(response) {
        if (!response.ok) throw new Error(url + ': ' + response.status);
        return response.arrayBuffer();
      }).then(function(bytes) {
        effect.buffer = CorvanetWeb.decodeWav(audio.context, new Uint8Array(bytes));
      }).catch(function() {});
    } else {
      return -1;
    }
    effect.gain = audio.context.createGain();
    effect.gain.connect(audio.effectsBus);
    audio.effects.push(effect);
    return audio.effects.length - 1;
  },

  corvanet_audio_set_volume__deps: ['$CorvanetWeb'],
  corvanet_audio_set_volume: function(sound, gain) {
    var audio = CorvanetWeb.audio;
    if (audio && audio.effects[sound]) audio.effects[sound].gain.gain.value = gain;
  },

  corvanet_audio_play_effect__deps: ['$CorvanetWeb'],
  corvanet_audio_play_effect: function(sound, voice) {
    var audio = CorvanetWeb.audio;
    var effect = audio && audio.effects[sound];
    if (!effect || !effect.buffer) return;
    // The voice's earlier sound is cut, as the desktop's mixer channel is.
    var old = effect.sources[voice];
    if (old) try { old.stop(); } catch (e) {}
    var source = audio.context.createBufferSource();
    source.buffer = effect.buffer;
    source.connect(effect.gain);
    source.start();
    effect.sources[voice] = source;
    CorvanetWeb.log.effects.push({ name: effect.name, voice: voice, at: audio.context.currentTime });
  },

  corvanet_audio_play_tune__deps: ['$CorvanetWeb'],
  corvanet_audio_play_tune: function(path, loop) {
    var audio = CorvanetWeb.audio;
    if (!audio) return;
    var name = UTF8ToString(path);
    var token = ++audio.tuneToken;
    var decoding = CorvanetWeb.decodedTune(name);
    if (!decoding) return;
    CorvanetWeb.log.tune = { name: CorvanetWeb.baseName(name), loop: !!loop, playing: false };
    var logged = CorvanetWeb.log.tune;
    decoding.then(function(tune) {
      // Stopped or replaced while it was still being decoded.
      if (!tune || token !== audio.tuneToken || CorvanetWeb.audio !== audio) return;
      var source = audio.context.createBufferSource();
      source.buffer = tune.buffer;
      // Looped where the recording says: its first pass, then round and round
      // its second, over whose start the first pass's echoes lie.
      if (loop) {
        source.loop = true;
        if (tune.loop) {
          source.loopStart = tune.loop.start;
          source.loopEnd = tune.loop.end;
        }
      }
      source.connect(audio.musicBus);
      source.onended = function() { if (audio.tune === source) logged.playing = false; };
      source.start();
      audio.tune = source;
      logged.playing = true;
    });
  },

  corvanet_audio_stop_tune__deps: ['$CorvanetWeb'],
  corvanet_audio_stop_tune: function() {
    var audio = CorvanetWeb.audio;
    if (!audio) return;
    ++audio.tuneToken;
    if (audio.tune) {
      try { audio.tune.stop(); } catch (e) {}
      audio.tune = null;
    }
    if (CorvanetWeb.log.tune) CorvanetWeb.log.tune.playing = false;
  },

};

autoAddDeps(CorvanetLibrary, '$CorvanetWeb');
mergeInto(LibraryManager.library, CorvanetLibrary);
