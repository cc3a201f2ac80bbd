// The page and the desktop made one player on a real board (corvanet-board on
// SQLite, serving the page at /play/): the desktop's code pasted into the
// page joins the page's key to the desktop's player, whose run the page then
// marks as its own; the page's code given to another desktop joins that one
// too; a code changed by a character is refused and joins nothing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchBrowser, openPage, keepShot, startBoard, nativeDir } from './browser.mjs';

const game = process.env.CORVANET_GAME ?? join(nativeDir, 'corvanet');
const simulator = process.env.CORVANET_SIM ?? join(nativeDir, 'corvanet-sim');

let board;
let chromium;

before(async () => {
  if (process.env.CORVANET_SHOTS) mkdirSync(process.env.CORVANET_SHOTS, { recursive: true });
  board = await startBoard();
  chromium = await launchBrowser();
});

after(async () => {
  await chromium?.close();
  await board?.close();
});

// The desktop game with a data folder of its own (its key lives there).
const desktop = (home, args) => execFileSync(game, args, {
  env: { ...process.env, XDG_DATA_HOME: home, XDG_CONFIG_HOME: join(home, 'config'), SDL_VIDEODRIVER: 'dummy' },
  encoding: 'utf8',
});

const api = async (path, options) => {
  const response = await fetch(`${board.base}api/v1/${path}`, options);
  return { status: response.status, body: await response.json() };
};

test('the desktop\'s code pasted into the page, and the page\'s into another desktop, make one player', async () => {
  // The desktop's key and a run signed by it, verified by the board.
  const home = mkdtempSync(join(tmpdir(), 'corvanet-desktop-'));
  const code = desktop(home, ['--join-code']).trim();
  assert.match(code, /^cj1_[0-9a-f]{64}_\d+_\d+_[0-9a-f]{128}$/);
  const desktopKey = code.slice(4, 68);
  const sandbox = mkdtempSync(join(tmpdir(), 'corvanet-sim-'));
  writeFileSync(join(sandbox, 's.txt'), '11 -\n1 Z\n40 -\n1 Z\n40 -\n1 Z\n6000 -\n');
  execFileSync(simulator, ['--key', join(home, 'corvanet', 'player.key'), '--seed', '11', '--input', 's.txt'],
               { cwd: sandbox });
  const sent = await api('runs', { method: 'POST', body: readFileSync(join(sandbox, 'replays', 'last.replay')) });
  assert.equal(sent.status, 202, JSON.stringify(sent.body));
  let run;
  for (let i = 0; i < 600 && (run?.status ?? 'queued') === 'queued'; ++i) {
    run = (await api(`runs/${sent.body.id}`)).body;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  assert.equal(run.status, 'verified', run.reason);

  const { page, errors } = await openPage(chromium.browser, `${board.base}play/`,
                                          'window.corvanet && corvanet.corvanetBoardShown >= 1');
  const pageKey = await page.evaluate('corvanet.corvanetPlayerKey');
  assert.match(pageKey, /^[0-9a-f]{64}$/);
  assert.equal(await page.$eval('#join-view', (view) => view.hidden), false, 'the way to join is shown');
  assert.equal(await page.$$eval('#board-rows tr.you', (rows) => rows.length), 0, 'the desktop\'s run is not yet the page\'s');
  await page.click('#join-view summary');

  // A code changed by one character: refused, nothing joined.
  const last = code.at(-1) === '0' ? '1' : '0';
  await page.type('#join-paste', code.slice(0, -1) + last);
  await page.click('#join-form button');
  await page.waitForFunction(() => document.getElementById('join-status').textContent.startsWith('Not joined'),
                             { timeout: 10000 });
  assert.match(await page.$eval('#join-status', (p) => p.textContent), /bad signature/);
  assert.equal((await api(`players/${pageKey}`)).body.keys.length, 1);

  // The desktop's code as it is: the page's key joins the desktop's player.
  await page.$eval('#join-paste', (input) => { input.value = ''; });
  await page.type('#join-paste', code);
  await page.click('#join-form button');
  await page.waitForFunction('corvanet.corvanetJoined !== undefined', { timeout: 10000 });
  assert.equal(await page.$eval('#join-status', (p) => p.textContent),
               `Joined: your runs from 2 keys are one player, player ${desktopKey.slice(0, 8)}, on the board.`);
  const player = (await api(`players/${pageKey}`)).body;
  assert.equal(player.player, desktopKey);
  assert.deepEqual(player.keys, [pageKey, desktopKey].sort());
  assert.deepEqual(player.runs.map((r) => r.id), [run.id]);
  // No name on either side yet: the page still asks for one, and shows no label as one.
  assert.equal(await page.$eval('#name-form', (form) => form.hidden), false);
  assert.equal(await page.$eval('#name-status', (p) => p.textContent), '');
  // The desktop's run is now the page's player's own on the board beside the canvas.
  await page.waitForFunction((id) => [...document.querySelectorAll('#board-rows tr.you a')]
    .some((a) => a.getAttribute('href') === `/runs/${id}`), { timeout: 10000 }, run.id);
  // The page names the player: the desktop's run is listed under that name.
  await page.type('#name', 'Two Keys');
  await page.keyboard.press('Enter');
  await page.waitForFunction((id) => [...document.querySelectorAll('#board-rows tr.you')]
    .some((tr) => tr.cells[1].textContent === 'Two Keys' && tr.querySelector(`a[href="/runs/${id}"]`)),
                             { timeout: 10000 }, run.id);
  assert.equal((await api(`runs/${run.id}`)).body.name, 'Two Keys');
  await keepShot(page, 'joined');

  // The other way: the page shows its code, another desktop joins with it.
  await page.click('#join-show');
  await page.waitForFunction('corvanet.corvanetJoinCode !== undefined', { timeout: 10000 });
  const pageCode = await page.$eval('#join-code', (input) => input.value);
  assert.equal(pageCode.slice(4, 68), pageKey);
  const other = mkdtempSync(join(tmpdir(), 'corvanet-desktop-'));
  assert.equal(desktop(other, ['--board', board.base.replace(/\/$/, ''), '--join', pageCode]),
               'joined: Two Keys, 3 keys\n');
  assert.equal((await api(`players/${desktopKey}`)).body.keys.length, 3);
  // Once used, the page's code is spent.
  assert.throws(() => desktop(mkdtempSync(join(tmpdir(), 'corvanet-desktop-')),
                              ['--board', board.base.replace(/\/$/, ''), '--join', pageCode]), /used already/);
  // The refused join's 400 is the only thing the browser complained of.
  assert.deepEqual(errors, ['Failed to load resource: the server responded with a status of 400 (Bad Request)']);
});
