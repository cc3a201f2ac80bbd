// The board's own pages in headless Chromium, as a player finds them: two
// players' runs (made by the simulator under their keys, one game started at
// progress 0 and one at 4000 with down held on the title) verified by a real
// corvanet-board; at 1280 and at 390 pixels wide, the board's row is clicked
// through to the player's page and on to the run's, each page's text checked
// and its screenshot kept; nothing is wider than the window, and no script
// runs on any of them.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync, chmodSync, mkdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchBrowser, startBoard, sleep, nativeDir } from './browser.mjs';

const sim = process.env.CORVANET_SIM ?? join(nativeDir, 'corvanet-sim');
const shots = process.env.CORVANET_SHOTS ?? mkdtempSync(join(tmpdir(), 'corvanet-board-pages-'));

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

// A run of the simulator under the key whose seed is 32 bytes of `digit`.
function simulatedRun(digit, script) {
  const dir = mkdtempSync(join(tmpdir(), 'corvanet-run-'));
  try {
    writeFileSync(join(dir, 'p.key'), `${digit.repeat(64)}\n`);
    chmodSync(join(dir, 'p.key'), 0o600);
    writeFileSync(join(dir, 's.txt'), script);
    execFileSync(sim, ['--key', 'p.key', '--seed', '11', '--input', 's.txt'], { cwd: dir, stdio: 'ignore' });
    return readFileSync(join(dir, 'replays', 'last.replay'), 'utf8');
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

async function submitAndWait(text) {
  const sent = await fetch(`${board.base}api/v1/runs`, { method: 'POST', body: text });
  const answer = await sent.text();
  assert.equal(sent.status, 202, answer);
  const { id } = JSON.parse(answer);
  for (let i = 0; i < 2400; ++i) {
    const run = await (await fetch(`${board.base}api/v1/runs/${id}`)).json();
    if (run.status !== 'queued') {
      assert.equal(run.status, 'verified', run.reason);
      return run;
    }
    await sleep(50);
  }
  assert.fail('no verdict');
}

const text = (page) => page.evaluate(() => document.body.innerText);

test('board, player and run pages reached by clicks, at 1280 and 390 wide', async () => {
  const early = await submitAndWait(simulatedRun('1', '11 -\n1 Z\n6000 -\n'));
  const late = await submitAndWait(simulatedRun('3', '11 -\n1 DZ\n6000 -\n'));
  assert.equal(early.start, 0);
  assert.equal(late.start, 4000);
  mkdirSync(shots, { recursive: true });

  for (const width of [1280, 390]) {
    const page = await chromium.browser.newPage();
    const scripts = [];
    page.on('request', (request) => { if (request.resourceType() === 'script') scripts.push(request.url()); });
    await page.setViewport({ width, height: 900 });

    await page.goto(`${board.base}?start=4000`, { waitUntil: 'load' });
    const boardText = await text(page);
    assert.match(boardText, /Corvanet scores/);
    assert.match(boardText, new RegExp(`player ${late.player.slice(0, 8)}\\s+${late.score}`));
    assert.ok(!boardText.includes(`player ${early.player.slice(0, 8)}`), 'a run started at 0 on the board of 4000');
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth),
              `the board is wider than ${width} pixels`);
    await page.screenshot({ path: join(shots, `board-${width}.png`) });

    await Promise.all([page.waitForNavigation(), page.click(`a[href="/players/${late.player}"]`)]);
    const playerText = await text(page);
    assert.match(playerText, /Best on each board/);
    assert.match(playerText, /start 4000, all time\s+1\s+/);
    assert.match(playerText, /all starts, all time\s+\d\s+/);
    assert.match(playerText, /verified/);
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth),
              `the player's page is wider than ${width} pixels`);
    await page.screenshot({ path: join(shots, `player-${width}.png`) });

    await Promise.all([page.waitForNavigation(), page.click(`a[href="/runs/${late.id}"]`)]);
    const runText = await text(page);
    assert.match(runText, new RegExp(`score\\s+${late.score}`));
    assert.match(runText, /start\s+4000/);
    assert.match(runText, /time played\s+\d+:\d\d/);
    assert.match(runText, /checkpoints re-played\s+\d+/);
    assert.match(runText, /watch/);
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth),
              `the run's page is wider than ${width} pixels`);
    await page.screenshot({ path: join(shots, `run-${width}.png`) });

    // The all-starts board has both, each linked to its run and its player.
    await page.goto(board.base, { waitUntil: 'load' });
    for (const run of [early, late]) {
      assert.equal(await page.$$eval(`a[href="/runs/${run.id}"]`, (links) => links.length), 1);
      assert.equal(await page.$$eval(`a[href="/players/${run.player}"]`, (links) => links.length), 1);
    }
    assert.deepEqual(scripts, [], 'the pages load no script');
    await page.close();
  }
});
