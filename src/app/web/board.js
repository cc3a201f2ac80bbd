// The page around the canvas: the player's name for the board, the board
// itself when a board serves the page (same origin), each lost game sent to
// it, the kept replays to download, and a replay file dropped on the page to
// watch. Everything a board or a player wrote goes in as text only.
(function() {
  'use strict';
  var byId = function(id) { return document.getElementById(id); };
  var Module = window.Module;
  var onBoard = false;
  // A board serves the page at /play/; anywhere else there is none to ask.
  var servedByBoard = location.pathname.startsWith('/play/');
  var nameKey = 'corvanet-name';

  // Always asked again (its tag answered 304 when nothing changed): a board
  // the browser kept a moment ago would hide the player's own new run or name.
  var api = function(path, options) {
    return fetch('/api/v1/' + path, Object.assign({ cache: 'no-cache' }, options || {}));
  };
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

  var isRunId = function(id) { return /^[0-9a-f]{32}$/.test(id); };
  // The key the player stands under on the boards: this page's own, or, once
  // it joined another key, the one the board names for both.
  var me = function() { return Module.corvanetPlayerId || Module.corvanetPlayerKey; };
  var startNames = { 0: 'a fresh start', 1000: 'start 1000', 2000: 'start 2000', 3000: 'start 3000', 4000: 'start 4000' };

  // One row of a board: the rank, the player (to their page when the board
  // names their key), the score, the run's page and watching it. The
  // player's own rows are marked.
  var boardRow = function(run) {
    var row = document.createElement('tr');
    cell(row, run.rank);
    var who = cell(row, '');
    var name = run.name || 'anonymous';
    if (/^[0-9a-f]{64}$/.test(run.player || '')) {
      var player = document.createElement('a');
      player.href = '/players/' + run.player;
      player.textContent = name;
      who.appendChild(player);
    } else {
      who.textContent = name;
    }
    cell(row, run.score);
    var links = cell(row, '');
    if (isRunId(run.id)) {
      var page = document.createElement('a');
      page.href = '/runs/' + run.id;
      page.textContent = 'run';
      var watch = document.createElement('a');
      watch.href = '?replay=/api/v1/runs/' + run.id + '/replay';
      watch.textContent = 'watch';
      links.appendChild(page);
      links.appendChild(document.createTextNode(' '));
      links.appendChild(watch);
    }
    var key = me();
    if ((key && run.player === key) || (lastRun && run.id === lastRun.id)) row.className = 'you';
    return row;
  };

  // The board of one start (all starts when undefined): its first ten rows,
  // and the player's own with the rows around it when it is not among them
  // (on a board that can answer that). Its first answer is also how the
  // page learns that a board serves it.
  var shownStart;
  var placesPlayers = false;
  var showBoard = function(start) {
    if (start !== undefined) shownStart = start;
    var query = shownStart === undefined ? '' : 'start=' + shownStart + '&';
    return api('board?' + query + 'limit=10').then(json).then(function(board) {
      var rows = byId('board-rows');
      rows.textContent = '';
      board.runs.forEach(function(run) { rows.appendChild(boardRow(run)); });
      byId('board-which').textContent = 'The best runs from ' + (startNames[shownStart] || 'every start') + ', all time.';
      onBoard = true;
      byId('board-view').hidden = false;
      if (!localStorage.getItem(nameKey)) byId('name-form').hidden = false;
      if (Module.corvanetPlayerKey) byId('join-view').hidden = false;
      Module.corvanetBoardShown = (Module.corvanetBoardShown || 0) + 1;
      // A board whose rows name their players can also place one.
      placesPlayers = board.runs.some(function(run) { return 'player' in run; });
      var key = me();
      var listed = board.runs.some(function(run) { return key && run.player === key; });
      if (listed || !key || !placesPlayers) return board;
      return api('board?' + query + 'around=' + key + '&limit=5').then(json).then(function(around) {
        var mine = around.runs.filter(function(run) { return !board.runs.some(function(top) { return top.id === run.id; }); });
        if (mine.length === 0) return;
        var gap = document.createElement('tr');
        cell(gap, '…').colSpan = 4;
        rows.appendChild(gap);
        mine.forEach(function(run) { rows.appendChild(boardRow(run)); });
      }, function() {}).then(function() { return board; });  // a board that cannot place the player shows its top alone
    });
  };

  var status = function(text) { byId('run-status').textContent = text; };

  // "You" after a verified run: its rank on the board of its own start, the
  // player's best there and whether this is it, and the run's page. What the
  // board does not say is left out.
  var lastRun = null;
  var report = function(run, before) {
    lastRun = run;
    Module.corvanetLastRun = run;
    var out = byId('run-status');
    out.textContent = '';
    var say = function(text) { out.appendChild(document.createTextNode(text)); };
    if (before) say(before + ' ');
    if (run.status !== 'verified') {
      say(run.status === 'queued' ? 'Run sent; the board has yet to check it.' : 'Run refused: ' + (run.reason || run.status) + '.');
      Module.corvanetRunReport = out.textContent;
      return showBoard().catch(function() {});
    }
    say('Run verified: ' + run.score + ' points');
    var place = run.start === undefined || run.start === null || !placesPlayers ? Promise.resolve(null)
      : api('board?start=' + run.start + '&around=' + Module.corvanetPlayerKey + '&limit=3').then(json).then(function(around) {
        return around.runs.filter(function(row) { return row.player === me(); })[0] || null;
      }, function() { return null; });
    var start = typeof run.start === 'number' ? run.start : undefined;
    return place.then(function(best) {
      // The board shown is the run's own start's; a run on its first page
      // has its rank there even where the board cannot place a player.
      return showBoard(start).then(function(board) { return { best: best, board: board }; },
                                   function() { return { best: best, board: null }; });
    }).then(function(found) {
      var best = found.best;
      var listed = found.board ? found.board.runs.filter(function(row) { return row.id === run.id; })[0] : null;
      var rank = typeof run.rank === 'number' ? run.rank : best && best.id === run.id ? best.rank : listed ? listed.rank : null;
      if (rank !== null) say(', rank ' + rank + ' on the board of ' + (startNames[start] || 'every start'));
      say('.');
      if (best && best.id === run.id) say(' A new best!');
      else if (best) say(' Your best there: ' + best.score + ' (rank ' + best.rank + ').');
      if (isRunId(run.id)) {
        say(' ');
        var link = document.createElement('a');
        link.href = '/runs/' + run.id;
        link.textContent = 'The run\u2019s page';
        out.appendChild(link);
      }
      Module.corvanetRunReport = out.textContent;
    });
  };

  // The outbox: each run the page has signed stays in the browser's storage
  // (IndexedDB, beside the game's folder) until the board has taken it or
  // refused it for good, so that a board that is down, busy or limiting
  // loses nothing: it is sent again with a growing wait, as the board's
  // Retry-After asks, and at the next visit. Without storage it lasts as long
  // as the page.
  var outbox = (function() {
    var memory = [];
    var memoryId = 0;
    var opened = null;
    var open = function() {
      if (opened) return opened;
      opened = new Promise(function(resolve, reject) {
        var request = indexedDB.open('corvanet-outbox', 1);
        request.onupgradeneeded = function() { request.result.createObjectStore('runs', { keyPath: 'id', autoIncrement: true }); };
        request.onsuccess = function() { resolve(request.result); };
        request.onerror = function() { reject(request.error); };
      });
      return opened;
    };
    var act = function(mode, work, inMemory) {
      var stored;
      try {
        stored = open();
      } catch (e) {
        stored = Promise.reject(e);
      }
      return stored.then(function(db) {
        return new Promise(function(resolve, reject) {
          var transaction = db.transaction('runs', mode);
          var request = work(transaction.objectStore('runs'));
          transaction.oncomplete = function() { resolve(request.result); };
          transaction.onerror = transaction.onabort = function() { reject(transaction.error); };
        });
      }).catch(function() { return inMemory(); });
    };
    return {
      keep: function(replay) {
        return act('readwrite', function(store) { return store.add({ replay: replay, kept: Date.now() }); }, function() {
          memory.push({ id: 'm' + (++memoryId), replay: replay });
          return 'm' + memoryId;
        });
      },
      drop: function(id) {
        return act('readwrite', function(store) { return store.delete(id); }, function() {
          memory = memory.filter(function(entry) { return entry.id !== id; });
        });
      },
      all: function() {
        return act('readonly', function(store) { return store.getAll(); }, function() { return memory.slice(); });
      },
    };
  })();

  // The seconds a 429 or 503 asks the page to wait: a number or a date.
  var retryAfter = function(response) {
    var text = response.headers.get('Retry-After');
    if (!text) return null;
    var seconds = /^\s*\d+\s*$/.test(text) ? Number(text) : (Date.parse(text) - Date.now()) / 1000;
    return isFinite(seconds) ? Math.min(Math.max(seconds, 1), 3600) : null;
  };

  // One kept run offered to the board: taken (its id), refused for good (the
  // reason), or to be kept (why, and the wait the board asked for).
  var offer = function(replay) {
    return api('runs', { method: 'POST', headers: { 'Content-Type': 'text/plain' }, body: replay }).then(function(response) {
      if (response.status === 429 || response.status >= 500) {
        return response.json().catch(function() { return {}; }).then(function(body) {
          return { kept: 'the board ' + (response.status === 429 ? 'asks to wait' : 'is busy') +
                         (body.error ? ' (' + body.error + ')' : ''), wait: retryAfter(response) };
        });
      }
      return response.json().catch(function() { return {}; }).then(function(body) {
        if (response.ok && isRunId(body.id)) return { id: body.id };
        return { refused: body.error || 'the board answered ' + response.status };
      });
    }, function() { return { kept: 'the board cannot be reached', wait: null }; });
  };

  // The board's verdict, followed while it re-plays the run.
  var follow = function(id, tries) {
    return api('runs/' + id).then(json).then(function(run) {
      if (run.status === 'queued' && tries > 0) {
        return new Promise(function(resolve) { setTimeout(resolve, 500); }).then(function() { return follow(id, tries - 1); });
      }
      return run;
    });
  };

  var failures = 0;
  var timer = null;
  var sending = null;
  // Sends every kept run, oldest first; stops at the first the board cannot
  // take now and tries again later: after what Retry-After says, else 2 s
  // doubled at each failure up to 5 minutes.
  var sendKept = function() {
    if (sending) return sending;
    if (timer !== null) clearTimeout(timer);
    timer = null;
    sending = outbox.all().then(function(entries) {
      Module.corvanetKeptRuns = entries.length;
      var next = function(i) {
        if (i >= entries.length) {
          failures = 0;
          return null;
        }
        var entry = entries[i];
        return offer(entry.replay).then(function(answer) {
          if (answer.kept) {
            failures += 1;
            var wait = answer.wait !== null ? answer.wait : Math.min(2 * Math.pow(2, failures - 1), 300);
            status('Run kept, will be sent: ' + answer.kept + '; next try in ' + Math.round(wait) + ' s' +
                   (entries.length - i > 1 ? ' (' + (entries.length - i) + ' runs kept).' : '.'));
            Module.corvanetRunKept = (Module.corvanetRunKept || 0) + 1;
            timer = setTimeout(sendKept, wait * 1000);
            return null;
          }
          return outbox.drop(entry.id).then(function() {
            Module.corvanetKeptRuns = entries.length - i - 1;
            if (answer.refused) {
              status('Run refused: ' + answer.refused + '.');
              Module.corvanetLastRun = { status: 'refused', reason: answer.refused };
              return next(i + 1);
            }
            status('Sending the run…');
            return follow(answer.id, 240).then(function(run) {
              return report(run, failures > 0 || entry.kept < visitStarted ? 'A kept run was sent.' : '');
            }, function(error) { status('The run was sent; its verdict could not be read: ' + error.message); })
              .then(function() { return next(i + 1); });
          });
        });
      };
      return next(0);
    }).then(function() { sending = null; }, function() { sending = null; });
    return sending;
  };
  var visitStarted = Date.now();

  // Kept first, then sent: a page closed while the board is away still has it.
  Module.corvanetGameEnded = function(replay) {
    if (!servedByBoard) return;
    status('Sending the run…');
    outbox.keep(replay).then(function() {
      failures = 0;
      if (sending) sending.then(sendKept);
      else sendKept();
    });
  };

  // The name the board shows, and a way to change it: the form again, signed
  // and sent as the first time.
  var showName = function(name) {
    var out = byId('name-status');
    out.textContent = 'On the board as ' + name + '. ';
    var change = document.createElement('a');
    change.href = '#';
    change.id = 'name-change';
    change.textContent = 'Change';
    change.addEventListener('click', function(event) {
      event.preventDefault();
      byId('name').value = name;
      byId('name-form').hidden = false;
      byId('name').focus();
    });
    out.appendChild(change);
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
      showName(name);
      byId('screen').focus();
      return showBoard();
    }).catch(function(error) { byId('name-status').textContent = error.message; });
  });

  // Joining another key (the desktop's, another browser's): one side shows a
  // code, signed by its key; the other pastes it, signs the whole with its
  // own and sends it. The statements are the board's, byte for byte
  // (src/replay/join_code.h); the code lasts ten minutes and serves once.
  var codeForm = /^cj1_([0-9a-f]{64})_([0-9]{1,16})_([0-9]{1,16})_([0-9a-f]{128})$/;
  var joinStatus = function(text) { byId('join-status').textContent = text; };
  byId('join-show').addEventListener('click', function() {
    var key = Module.corvanetPlayerKey;
    if (!key) return;
    var number = Date.now();
    var until = Math.floor(number / 1000) + 600;
    Module.signText('corvanet-board join offer 1\n' + key + '\n' + number + '\n' + until).then(function(signature) {
      var code = 'cj1_' + key + '_' + number + '_' + until + '_' + signature;
      byId('join-code').value = code;
      byId('join-code-view').hidden = false;
      byId('join-code').select();
      Module.corvanetJoinCode = code;
    }, function(error) { joinStatus('No code: this browser could not sign (' + error + ').'); });
  });
  byId('join-form').addEventListener('submit', function(event) {
    event.preventDefault();
    var key = Module.corvanetPlayerKey;
    var code = byId('join-paste').value.trim();
    var parts = codeForm.exec(code);
    if (!key) return;
    if (!parts) {
      joinStatus('That is not a code: it starts with cj1_ and is one long word.');
      return;
    }
    var statement = 'corvanet-board join 1\n' + parts[1] + '\n' + String(Number(parts[2])) + '\n' +
                    String(Number(parts[3])) + '\n' + parts[4] + '\n' + key;
    joinStatus('Joining…');
    Module.signText(statement).then(function(signature) {
      return api('join', { method: 'POST', headers: { 'Content-Type': 'application/json' },
                           body: JSON.stringify({ code: code, key: key, signature: signature }) });
    }).then(json).then(function(joined) {
      Module.corvanetPlayerId = joined.player;
      byId('join-paste').value = '';
      joinStatus('Joined: your runs from ' + joined.keys.length + ' keys are one player, ' + joined.name + ', on the board.');
      // A player without a name is shown by its key's label, which no name
      // can look like: then there is still a name to ask for.
      if (!/^player [0-9a-f]{8}$/.test(joined.name)) {
        localStorage.setItem(nameKey, joined.name);
        byId('name-form').hidden = true;
        showName(joined.name);
      }
      Module.corvanetJoined = joined;
      return showBoard();
    }).catch(function(error) { joinStatus('Not joined: ' + error.message); });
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
    if (kept) showName(kept);
  });
  // Watching a run (?replay=): whose it is, its score and how far it has
  // come while it plays, from the replay's header, the board's record of the
  // run and the game's own state; at its end, Z or a click plays a game of
  // one's own, or the run is watched again. Escape stops it, as ever.
  var watching = function(address) {
    var bar = byId('watching');
    var who = byId('watching-who');
    var how = byId('watching-how');
    var header = function(text, name) {
      var line = new RegExp('^# ' + name + ' (\\S+)$', 'm').exec(text);
      return line ? line[1] : null;
    };
    var playAddress = location.pathname;
    byId('watch-again').href = location.href;
    byId('watch-play').href = playAddress;
    Module.corvanetReplayFetched.then(function(text) {
      if (text === null) return;
      bar.hidden = false;
      var key = header(text, 'key');
      who.textContent = 'Watching ' + (key ? 'player ' + key.slice(0, 8) : 'a run') + '\u2019s run';
      var run = /\/api\/v1\/runs\/([0-9a-f]{32})\/replay$/.exec(address);
      if (run) {
        api('runs/' + run[1]).then(json).then(function(record) {
          if (record.name) who.textContent = 'Watching ' + record.name + '\u2019s run';
        }, function() {});
      }
      var frames = Number(header(text, 'frames'));
      var first = Number(header(text, 'first frame')) || 0;
      var ended = false;
      var poll = setInterval(function() {
        if (!window.corvanet || !Module.stateText) return;
        var state = JSON.parse(Module.stateText());
        var shown = Module.framesRun() - first;
        var share = frames > first ? Math.min(100, Math.max(0, Math.floor(100 * shown / (frames - first)))) : null;
        if (state.scene === 2 || Module.corvanetStopped) ended = true;
        how.textContent = 'score ' + state.score + (share === null || ended ? '' : ', ' + share + '% played') +
                          (ended ? '. The run has ended.' : '');
        byId('watch-end').hidden = !ended;
        if (!ended) return;
        clearInterval(poll);
        Module.corvanetWatchEnded = true;
        // A key after the end: Z plays, anything else is the page's as before.
        window.addEventListener('keydown', function(event) {
          if (event.code === 'KeyZ') location.href = playAddress;
        });
      }, 250);
    }, function() {});
  };
  var replayAddress = new URLSearchParams(location.search).get('replay');
  if (replayAddress !== null) watching(replayAddress);

  // While the game's code is on its way the title's picture says PRESS Z;
  // the keys pressed meanwhile are kept and given to the game once it runs,
  // as pressed (and let go, if they were), so that Z starts the game then.
  var early = { pressed: [], held: {} };
  var noteDown = function(event) {
    if (early === null || event.repeat || /^(Shift|Control|Alt|Meta|Tab)/.test(event.code)) return;
    if (event.target && /^(INPUT|TEXTAREA|SELECT)$/.test(event.target.tagName)) return;
    if (early.pressed.indexOf(event.code) < 0 && early.pressed.length < 8) early.pressed.push(event.code);
    early.held[event.code] = true;
  };
  var noteUp = function(event) { if (early !== null) delete early.held[event.code]; };
  window.addEventListener('keydown', noteDown);
  window.addEventListener('keyup', noteUp);
  var gameRuns = function() {
    var kept = early;
    early = null;
    window.removeEventListener('keydown', noteDown);
    window.removeEventListener('keyup', noteUp);
    Module.corvanetEarlyKeys = kept.pressed.slice();
    kept.pressed.forEach(function(code) {
      window.dispatchEvent(new KeyboardEvent('keydown', { code: code }));
      if (!kept.held[code]) window.dispatchEvent(new KeyboardEvent('keyup', { code: code }));
    });
  };
  var readyBefore = Module.corvanetReady;
  Module.corvanetReady = function() {
    if (readyBefore) readyBefore();
    if (early !== null) setTimeout(gameRuns, 0);
  };

  if (servedByBoard) {
    var ready = Module.corvanetReady;
    // Which player this key is on the board (another key's, if they were
    // joined elsewhere), then the board with the player's rows marked.
    Module.corvanetReady = function() {
      ready();
      var key = Module.corvanetPlayerKey;
      var learned = !key ? Promise.resolve() : api('players/' + key).then(json).then(function(player) {
        if (/^[0-9a-f]{64}$/.test(player.player || '')) Module.corvanetPlayerId = player.player;
      }, function() {});
      learned.then(function() { return showBoard(); }).catch(function() {});
    };
    // The runs a visit before could not send go now, and again whenever the
    // browser says it is back online.
    Module.corvanetPainted.then(sendKept);
    window.addEventListener('online', function() { if (!sending) sendKept(); });
  }
})();
