// The page on a real board (corvanet-board on SQLite, serving the page at
// /play/): a game played with real key events is signed by the page's own
// WebCrypto key, sent, re-played by the board to the same score and listed
// under the player's name; its replays survive a reload byte for byte; and
// the board's copy of the run, watched with ?replay=, reaches the same
// game-over screen and score.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openPage, keepShot, startBoard, sleep, until, loseAGame, gameState as state, kGameOver } from './browser.mjs';

let board;
let chromium;

before(async () => {
  board = await startBoard();
  chromium = await launchBrowser();
});

after(async () => {
  await chromium?.close();
  await board?.close();
});

const keptReplay = (page, name) => page.evaluate((path) => (
  corvanet.FS.analyzePath(path).exists ? corvanet.FS.readFile(path, { encoding: 'utf8' }) : null), `/save/replays/${name}`);


test('a game played on the page is signed, verified by the board, listed, kept and watched again', async () => {
  const { page, errors } = await openPage(chromium.browser, `${board.base}play/`,
                                          'window.corvanet && corvanet.corvanetBoardShown >= 1');
  const key = await page.evaluate('corvanet.corvanetPlayerKey');
  assert.match(key, /^[0-9a-f]{64}$/, 'the page made a key of its own');

  // The name, asked once beside the canvas and signed for the board.
  assert.equal(await page.$eval('#name-form', (form) => form.hidden), false);
  await page.type('#name', 'Page Player');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('name-status').textContent.includes('Page Player'),
                             { timeout: 10000 });
  assert.equal(await page.$eval('#name-form', (form) => form.hidden), true);

  // A game: Z on the title, then Z tapped until the last life goes.
  const final = await loseAGame(page);

  // Sent and re-played by the board: the same score, under the name given.
  await page.waitForFunction('corvanet.corvanetLastRun !== undefined', { timeout: 120000 });
  const run = await page.evaluate('corvanet.corvanetLastRun');
  assert.equal(run.status, 'verified', run.reason);
  assert.equal(run.score, final.score);
  assert.equal(run.name, 'Page Player');
  const rows = await page.$$eval('#board-rows tr', (trs) => trs.map((tr) => tr.textContent));
  await keepShot(page, 'verified');
  // "You": the run's rank on the board of its own start (a game begun with
  // nothing held starts fresh; the only run there), its page linked.
  await page.waitForFunction('corvanet.corvanetRunReport !== undefined', { timeout: 10000 });
  assert.equal(await page.evaluate('corvanet.corvanetRunReport'),
               `Run verified: ${final.score} points, rank 1 on the board of a fresh start. The run\u2019s page`);
  assert.equal(await page.$eval('#run-status a', (a) => a.getAttribute('href')), `/runs/${run.id}`);
  assert.equal(await page.$eval('#board-rows tr.you', (tr) => tr.cells[1].textContent), 'Page Player');
  assert.ok(rows.some((row) => row.includes('Page Player') && row.includes(String(final.score))), rows.join('\n'));

  // What the board keeps is exactly the file the page signed and kept.
  const onBoard = await (await fetch(`${board.base}api/v1/runs/${run.id}/replay`)).text();
  assert.equal(await keptReplay(page, 'last.replay'), onBoard);
  assert.match(onBoard, new RegExp(`^# corvanet replay 4\\n# game [^\\n]*\\n# key ${key}\\n`));
  assert.deepEqual(errors, []);

  // The replays survive a reload, and the key stays the same.
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction('window.corvanet && corvanet.corvanetBoardShown >= 1', { timeout: 30000 });
  assert.equal(await keptReplay(page, 'last.replay'), onBoard);
  assert.equal(await page.evaluate('corvanet.corvanetPlayerKey'), key);
  // Downloadable from the link beside the canvas: the same bytes.
  await page.click('#download-last');
  assert.equal(await page.$eval('#download-last', (link) => fetch(link.href).then((r) => r.text())), onBoard);
  assert.equal(await page.$eval('#name-form', (form) => form.hidden), true, 'the name is asked once');
  // The name can be changed, and the board lists the run under the new one.
  await page.click('#name-change');
  assert.equal(await page.$eval('#name-form', (form) => form.hidden), false);
  await page.$eval('#name', (input) => { input.value = ''; });
  await page.type('#name', 'Page Renamed');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('name-status').textContent.startsWith('On the board as Page Renamed.'),
                             { timeout: 10000 });
  await page.waitForFunction(() => [...document.querySelectorAll('#board-rows tr')].some((tr) => tr.textContent.includes('Page Renamed')),
                             { timeout: 10000 });
  await page.close();

  // Watched from the board, Tab held for speed: the same game over, the same score.
  const watched = await openPage(chromium.browser, `${board.base}play/?replay=/api/v1/runs/${run.id}/replay`,
                                 'window.corvanet && corvanet.framesRun() > 0');
  await watched.page.click('#screen');
  // Whose run it is, its score and how far it has come, beside the canvas.
  await watched.page.waitForFunction(() => document.getElementById('watching-who').textContent === 'Watching Page Renamed\u2019s run',
                                     { timeout: 10000 });
  await watched.page.waitForFunction(() => /^score \d+, \d+% played$/.test(document.getElementById('watching-how').textContent),
                                     { timeout: 10000 });
  await keepShot(watched.page, 'watching');
  // X pauses the watching and X again goes on.
  await until(async () => (await state(watched.page)).scene === 1, 'the watched game to start');
  await watched.page.keyboard.press('KeyX');
  await sleep(200);
  const pausedAt = await watched.page.evaluate('corvanet.framesRun()');
  await sleep(500);
  assert.equal(await watched.page.evaluate('corvanet.framesRun()'), pausedAt, 'paused');
  await watched.page.keyboard.press('KeyX');
  await watched.page.waitForFunction((at) => corvanet.framesRun() > at, { timeout: 5000 }, pausedAt);
  await watched.page.keyboard.down('Tab');
  await until(async () => (await state(watched.page)).scene === kGameOver, 'the watched game to end');
  await watched.page.keyboard.up('Tab');
  const end = await state(watched.page);
  assert.equal(end.score, final.score);
  // At its end: the score it ended with, and play or watch again.
  await watched.page.waitForFunction('corvanet.corvanetWatchEnded === true', { timeout: 5000 });
  assert.equal(await watched.page.$eval('#watching-how', (p) => p.textContent), `score ${final.score}. The run has ended.`);
  assert.equal(await watched.page.$eval('#watch-end', (p) => p.hidden ? '' : p.innerText), 'Play (Z) or watch it again.');
  await keepShot(watched.page, 'watch-ended');
  // Escape stops it, as on the desktop.
  await watched.page.keyboard.press('Escape');
  await watched.page.waitForFunction('corvanet.corvanetStopped === true', { timeout: 5000 });
  assert.deepEqual(watched.errors, []);
  // Z then leads to a game of one's own.
  await Promise.all([watched.page.waitForNavigation(), watched.page.keyboard.press('KeyZ')]);
  assert.equal(new URL(watched.page.url()).search, '');
  assert.equal(new URL(watched.page.url()).pathname, '/play/');
  await watched.page.close();

  // The same file changed after signing (a better score claimed) is refused
  // before any frame runs, with the reason on the page.
  const changed = onBoard.replace(/^# score \d+$/m, '# score 999990');
  const refused = await openPage(chromium.browser,
                                 `${board.base}play/?replay=data:text/plain;base64,${Buffer.from(changed).toString('base64')}`,
                                 'window.corvanet && corvanet.corvanetStopped === true');
  assert.match(await refused.page.evaluate('corvanet.corvanetProblem'), /^replay:\d+: bad signature/);
  assert.equal(await refused.page.$eval('#problem', (notice) => notice.textContent),
               await refused.page.evaluate('corvanet.corvanetProblem'));
  assert.equal(await refused.page.evaluate('corvanet.framesRun()'), 0);
  await refused.page.close();
});
