// The form beside the canvas where the player rebinds their keys: each
// control with the keys that work it now; a click on one, then the key
// wanted, gives it that key. The game itself reads and writes settings.toml
// (key_form.cpp), so the page and the desktop keep the one file the same
// way; a key is named as that file names it by the game's own table.
(function() {
  'use strict';
  var Module = window.Module;
  var byId = function(id) { return document.getElementById(id); };
  var form = byId('keys-form');
  var rows = byId('keys-rows');
  var status = byId('keys-status');
  var defaults = byId('keys-defaults');
  var capturing = null;  // the button of the control waiting for its key
  var shown = null;      // the game's last answer

  // The game's answer to one of its key functions, as an object.
  var ask = function(name, types, args) {
    var text = Module.ccall(name, 'number', types, args);
    var answer = JSON.parse(Module.UTF8ToString(text));
    Module._free(text);
    return answer;
  };
  var label = function(control) { return control.replace(/-/g, ' '); };
  // Short enough for the side column's row heads.
  var rowLabel = function(control) { return control === 'quit-from-pause' ? 'quit (paused)' : control; };
  var keysOf = function(name) {
    var found = shown.controls.filter(function(c) { return c.name === name; })[0];
    return found && found.keys.length > 0 ? found.keys.join(', ') : 'no key';
  };
  var say = function(text) { status.textContent = text; };

  var show = function(answer) {
    shown = answer;
    rows.textContent = '';
    answer.controls.forEach(function(control) {
      var row = document.createElement('tr');
      var name = document.createElement('th');
      name.scope = 'row';
      name.textContent = rowLabel(control.name);
      var cell = document.createElement('td');
      var button = document.createElement('button');
      button.type = 'button';
      button.dataset.control = control.name;
      button.textContent = control.keys.length > 0 ? control.keys.join(', ') : 'no key';
      button.disabled = answer.problem !== null;
      cell.appendChild(button);
      row.appendChild(name);
      row.appendChild(cell);
      rows.appendChild(row);
    });
    defaults.disabled = answer.problem !== null;
    form.hidden = false;
  };

  var stopCapturing = function() {
    if (capturing === null) return;
    capturing.classList.remove('capturing');
    capturing.textContent = keysOf(capturing.dataset.control);
    capturing = null;
    Module.corvanetKeysCapturing = null;
  };

  // Back to the game, so that its keys do not work the form's buttons.
  var done = function(text) {
    stopCapturing();
    say(text);
    if (Module.canvas) Module.canvas.focus();
  };

  var keep = function(control) { return 'Kept ' + keysOf(control) + ' for ' + label(control) + '.'; };
  // Choosing stops, with nothing changed, when the player turns elsewhere.
  var cancel = function() {
    if (capturing === null) return;
    var control = capturing.dataset.control;
    stopCapturing();
    say(keep(control));
  };

  var changed = function(answer, what) {
    show(answer);
    if (!answer.saved) {
      done('Not saved: ' + answer.problem);
      return;
    }
    done(what + ' Works now, and is kept for your next visit.');
  };

  rows.addEventListener('click', function(event) {
    var button = event.target.closest('button');
    if (!button) return;
    var again = button === capturing;
    stopCapturing();
    if (again) {
      done(keep(button.dataset.control));
      return;
    }
    capturing = button;
    button.classList.add('capturing');
    button.textContent = 'press a key…';
    Module.corvanetKeysCapturing = button.dataset.control;
    say('Press the new key for ' + label(button.dataset.control) + ' (Escape keeps ' +
        keysOf(button.dataset.control) + ').');
  });

  defaults.addEventListener('click', function() {
    stopCapturing();
    changed(ask('corvanet_reset_keys', [], []), 'Every control is back on its default keys.');
  });

  // Ahead of the game's own handlers: the key pressed for the form is the
  // form's alone and steers nothing.
  window.addEventListener('keydown', function(event) {
    if (capturing === null) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    if (event.repeat) return;
    var control = capturing.dataset.control;
    if (event.code === 'Escape') {
      done(keep(control));
      return;
    }
    // Tab is the page's own: held, it runs a watched replay fast.
    var name = event.code === 'Tab' ? '' : Module.ccall('corvanet_key_name', 'string', ['string'], [event.code]);
    if (!name) {
      say('That key cannot be used; press another for ' + label(control) + ' (Escape keeps ' + keysOf(control) + ').');
      return;
    }
    var before = keysOf(control);
    var answer = ask('corvanet_rebind_key', ['string', 'string'], [control, name]);
    shown = answer;
    var what = label(control) + ': ' + name + '.';
    if (answer.saved && answer.takenFrom) {
      var other = label(answer.takenFrom);
      what += ' ' + name + ' was ' + other + '\'s; ' + other +
              (answer.swapped ? ' takes ' + before + ' in its place.' : ' keeps ' + keysOf(answer.takenFrom) + '.');
    }
    changed(answer, what);
  }, true);
  window.addEventListener('blur', cancel);
  document.addEventListener('pointerdown', function(event) {
    if (!form.contains(event.target)) cancel();
  });

  // Once the game has read its settings; the scripted mode has none.
  var params = new URLSearchParams(window.location.search);
  if (params.has('scripted') || params.has('script')) return;
  var ready = Module.corvanetReady;
  Module.corvanetReady = function() {
    if (ready) ready();
    show(ask('corvanet_keys', [], []));
    if (shown.problem !== null) {
      say('Your settings.toml is left as it is, so the keys cannot be changed here until it is mended: ' +
          shown.problem);
    }
  };
})();
