// The page around the canvas: the player's name for the board, the board
// itself when a board serves the page (same origin), each lost game sent to
// it, the kept replays to download, and a replay file dropped on the page to
// watch. Everything a board or a player wrote goes in as text only.
(function() {
  'use strict';
  var byId = function(id) { return document.getElementById(id); };
  var Module = window.Module;
  var onBoard = false;
  var nameKey = 'corvanet-name';

  var api = function(path, options) { return fetch('/api/v1/' + path, options); };
  var json = function(response) {
    return response.json().then(function(body) {
      if (!response.ok) throw new Error(body.error || ('the board answered ' + response.status));
      return body;
    });
  };

  var cell = function(row, text) {
    var td = document.createElement('td');
    td.textContent = String(text);
    row.appendChild(td);
    return td;
  };

  // The board's top runs; its first answer is also how the page learns that
  // a board serves it.
  var showBoard = function() {
    return api('board?offset=0&limit=10').then(json).then(function(board) {
      var rows = byId('board-rows');
      rows.textContent = '';
      board.runs.forEach(function(run) {
        var row = document.createElement('tr');
        cell(row, run.rank);
        cell(row, run.name || 'anonymous');
        cell(row, run.score);
        var watch = document.createElement('a');
        if (/^[0-9a-f]{32}$/.test(run.id)) watch.href = '?replay=/api/v1/runs/' + run.id + '/replay';
        watch.textContent = 'watch';
        cell(row, '').appendChild(watch);
        rows.appendChild(row);
      });
      onBoard = true;
      byId('board-view').hidden = false;
      if (!localStorage.getItem(nameKey)) byId('name-form').hidden = false;
      Module.corvanetBoardShown = (Module.corvanetBoardShown || 0) + 1;
    });
  };

  var status = function(text) { byId('run-status').textContent = text; };

  // Sent once the page has signed it; followed until the board has re-played it.
  Module.corvanetGameEnded = function(replay) {
    if (!onBoard) return;
    status('Sending the run…');
    api('runs', { method: 'POST', headers: { 'Content-Type': 'text/plain' }, body: replay }).then(json)
      .then(function(sent) {
        var follow = function(tries) {
          return api('runs/' + sent.id).then(json).then(function(run) {
            if (run.status === 'queued' && tries > 0) {
              return new Promise(function(resolve) { setTimeout(resolve, 500); }).then(function() {
                return follow(tries - 1);
              });
            }
            return run;
          });
        };
        return follow(240);
      })
      .then(function(run) {
        status(run.status === 'verified' ? 'Run verified: ' + run.score + ' points.'
               : run.status === 'queued' ? 'Run sent; the board has yet to check it.'
               : 'Run refused: ' + (run.reason || run.status));
        Module.corvanetLastRun = run;
        return showBoard();
      })
      .catch(function(error) { status('The run was not sent: ' + error.message); });
  };

  // The name goes to the board signed by the player's key, as its API asks.
  byId('name-form').addEventListener('submit', function(event) {
    event.preventDefault();
    var name = byId('name').value.trim();
    var key = Module.corvanetPlayerKey;
    if (!name || !key) return;
    // The statement's number must grow from one name to the next: the time
    // in milliseconds does, and a statement seen once cannot undo a rename.
    var number = Date.now();
    Module.signText('corvanet-board name 2\n' + key + '\n' + number + '\n' + name).then(function(signature) {
      return api('players/' + key + '/name', { method: 'PUT', headers: { 'Content-Type': 'application/json' },
                                               body: JSON.stringify({ name: name, number: number,
                                                                      signature: signature }) });
    }).then(json).then(function() {
      localStorage.setItem(nameKey, name);
      byId('name-form').hidden = true;
      byId('name-status').textContent = 'On the board as ' + name + '.';
      byId('screen').focus();
      return showBoard();
    }).catch(function(error) { byId('name-status').textContent = error.message; });
  });

  // The replays the game kept, straight from its folder.
  ['last', 'best'].forEach(function(which) {
    byId('download-' + which).addEventListener('click', function(event) {
      var bytes;
      try {
        bytes = Module.FS.readFile('/save/replays/' + which + '.replay');
      } catch (e) {
        event.preventDefault();
        byId('replay-status').textContent = 'No ' + which + ' replay yet.';
        return;
      }
      var link = event.currentTarget;
      if (link.href.startsWith('blob:')) URL.revokeObjectURL(link.href);
      link.href = URL.createObjectURL(new Blob([bytes], { type: 'text/plain' }));
    });
  });

  document.addEventListener('dragover', function(event) { event.preventDefault(); });
  document.addEventListener('drop', function(event) {
    event.preventDefault();
    var file = event.dataTransfer.files[0];
    // Until the game's code has started there is nothing to watch it with.
    if (file && Module.watchReplay) file.text().then(Module.watchReplay);
  });

  // After the first paint: a first look at localStorage in a visit opens it,
  // which held that paint back.
  Module.corvanetPainted.then(function() {
    var kept = localStorage.getItem(nameKey);
    if (kept) byId('name-status').textContent = 'On the board as ' + kept + '.';
  });
  // A board serves the page at /play/; anywhere else there is none to ask.
  if (location.pathname.startsWith('/play/')) {
    Module.corvanetReady = function() { showBoard().catch(function() {}); };
  }
})();
