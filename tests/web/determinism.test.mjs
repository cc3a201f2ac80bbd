// The page's scripted mode against corvanet-sim: the same seed, script and
// starting state must leave the same final state, byte for byte in the
// simulator's dump format. The wasm build and the native build are one game,
// so a replay the simulator kept, watched on the page, ends where it ended.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { serveWeb, launchBrowser, openPage, simulatorRun, root, sleep } from './browser.mjs';

let server;
let chromium;
let page;
let errors;

before(async () => {
  server = await serveWeb();
  chromium = await launchBrowser();
  ({ page, errors } = await openPage(chromium.browser, `${server.base}?scripted`,
                                     'window.corvanet && corvanet.corvanetScriptedReady'));
});

after(async () => {
  await chromium?.close();
  server?.close();
});

const replay = (name) => readFileSync(join(root, 'tests', 'reliability', 'replays', name), 'utf8');

// A game in play at the cap of progress, its field empty so the next wave
// comes at once, as the reliability tests set one up.
const kTopProgress = JSON.stringify({
  scene: 1, lives: 2, playerX: 320, playerY: 240, progress: 5000, progressTimer: 1, stage: 2,
  nextExtendScore: 10000,
});

const kRuns = [
  { what: 'three games from the title, two lost and one quit', seed: 25, script: replay('first_games.script') },
  { what: 'every starting band, each game to its end', seed: 27, script: replay('every_band.script') },
  { what: 'every kind of shot, a pause, and the bullets ending the game', seed: 5,
    script: replay('top_band_by_hand.script') },
  { what: 'a long session of many games', seed: 22, script: replay('long_session.script') },
  { what: 'a game at progress 5000, under fire from the top band', seed: 11, state: kTopProgress,
    script: '1 -\n120 RZ\n1 R\n200 U\n60 DZ\n1 -\n1500 -\n' },
];

for (const run of kRuns) {
  test(`${run.what}: the page's dump is the simulator's`, async () => {
    const web = await page.evaluate((r) => corvanet.runScript(r.seed, r.script, -1, r.state), run);
    const native = simulatorRun(run.seed, run.script, { state: run.state });
    assert.ok(!web.startsWith('error'), web);
    assert.equal(web, native.dump);
    const final = JSON.parse(web);
    if (run.state) assert.equal(final.progress, 5000, 'still at the cap');
  });
}

// Random games, each started at one of the five ranks the title offers
// (nothing, or left, up, right or down held with Z) and played by random
// runs of the keys that steer and shoot, with a pause now and then. A
// generator of the test's own, so the scripts are the same on every run.
function randomGames(count, frames) {
  let state = 0x2545f491;
  const next = (n) => {
    state = (Math.imul(state, 1103515245) + 12345) >>> 0;
    return (state >>> 8) % n;
  };
  const starts = ['Z', 'LZ', 'UZ', 'RZ', 'DZ'];
  const games = [];
  for (let g = 0; g < count; ++g) {
    let script = `${1 + next(40)} -\n1 ${starts[g % starts.length]}\n`;
    let length = 0;
    while (length < frames) {
      const run = 1 + next(90);
      let keys = ['U', 'D', 'L', 'R', 'Z'].filter(() => next(3) === 0).join('');
      if (next(60) === 0) keys = 'X';
      script += `${run} ${keys || '-'}\n`;
      length += run;
    }
    games.push({ seed: 1 + next(4000000000), script });
  }
  return games;
}

test('a hundred random games at every starting rank: every checkpoint\'s state hash is the simulator\'s', async () => {
  const games = randomGames(100, 5400);
  const differing = [];
  for (const game of games) {
    const web = await page.evaluate((g) => corvanet.runScript(g.seed, g.script, -1, null, { hashes: true }), game);
    const native = simulatorRun(game.seed, game.script, { hashes: true }).hashes;
    assert.ok(!web.startsWith('error'), web);
    if (web !== native) {
      const at = web.split('\n').findIndex((line, i) => line !== native.split('\n')[i]);
      differing.push(`seed ${game.seed}: ${web.split('\n')[at]} in the page, ${native.split('\n')[at]} natively`);
    }
  }
  assert.deepEqual(differing, []);
});

test('the page plays runs of formats 1 and 2 by its correctly rounded functions, ending where the desktop did', async () => {
  // Recorded games whose end state the page's old maths and this machine's
  // C library reach alike; on the way they can part for a while (a coin's
  // heading one unit apart until it is picked up), which is why runs are now
  // played by the game's own.
  for (const [seed, name] of [[25, 'first_games.script'], [27, 'every_band.script']]) {
    const script = replay(name);
    const web = await page.evaluate((r) => corvanet.runScript(r.seed, r.script, -1, null, { maths: 'libc' }),
                                    { seed, script });
    assert.equal(web, simulatorRun(seed, script, { maths: 'libc' }).dump);
  }
});

test('the run the address names is the same run', async () => {
  const script = replay('first_games.script');
  const address = `${server.base}?seed=25&script=${encodeURIComponent(script)}`;
  const other = await openPage(chromium.browser, address, 'window.corvanet && corvanet.corvanetDump !== undefined');
  const dump = await other.page.evaluate('corvanet.corvanetDump');
  assert.equal(dump, simulatorRun(25, script).dump);
  assert.equal(await other.page.$eval('#dump', (e) => e.textContent), dump);
  assert.deepEqual(other.errors, []);
  await other.page.close();
});

test('a script the simulator would refuse is refused with the line at fault', async () => {
  const answer = await page.evaluate(() => corvanet.runScript(1, '10 Z\n5 ZK\n'));
  assert.match(answer, /^error: script:2: unknown key letter 'K'/);
  assert.deepEqual(errors, []);
});

// A watched game runs to its game-over screen, Tab held for speed; its score there.
const kGameOver = 2;
async function watchToTheEnd(page) {
  const state = () => page.evaluate(() => JSON.parse(corvanet.stateText()));
  await page.keyboard.down('Tab');
  try {
    for (let i = 0; i < 1200; ++i) {
      const now = await state();
      if (now.scene === kGameOver) return now.score;
      await sleep(50);
    }
  } finally {
    await page.keyboard.up('Tab');
  }
  assert.fail('the watched game never ended');
}

// A file dropped on the page the way a browser delivers one from the desktop
// (DevTools' drag events carrying a file on disk, not a made-up DOM event).
async function dropFile(page, path) {
  const client = await page.createCDPSession();
  const { x, y } = await page.$eval('#screen', (canvas) => {
    const box = canvas.getBoundingClientRect();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  });
  const data = { items: [], files: [path], dragOperationsMask: 1 };
  for (const type of ['dragEnter', 'dragOver', 'drop']) await client.send('Input.dispatchDragEvent', { type, x, y, data });
  await client.detach();
}

test('a replay the simulator kept plays to its game-over score, named by the address or dropped as a file', async () => {
  const script = replay('top_band_by_hand.script');
  const kept = simulatorRun(5, script).replays['last.replay'];
  const score = Number(/^# score (\d+)$/m.exec(kept)[1]);
  assert.ok(score > 0, 'a game that scored');
  // The run's last game ended by the bullets: the kept replay is that game.
  const end = JSON.parse(simulatorRun(5, script, { frames: Number(/^# frames (\d+)$/m.exec(kept)[1]) }).dump);
  assert.equal(end.score, score);

  const named = await openPage(chromium.browser, `${server.base}?replay=data:text/plain;base64,${Buffer.from(kept).toString('base64')}`,
                               'window.corvanet && corvanet.framesRun() > 0');
  const byAddress = await watchToTheEnd(named.page);
  assert.equal(byAddress, score);
  assert.deepEqual(named.errors, []);
  await named.page.close();

  // Dropped on a page playing its title: first a damaged copy (a key line
  // turned to nonsense), refused with the reason while the title plays on,
  // then the file itself, watched to the same end.
  const dir = mkdtempSync(join(tmpdir(), 'corvanet-drop-'));
  try {
    const good = join(dir, 'run.replay');
    const damaged = join(dir, 'damaged.replay');
    writeFileSync(good, kept);
    const lines = kept.split('\n');
    const keyLine = lines.findIndex((line) => /^\d+ /.test(line));
    lines[keyLine + 1] = '7 ZK!';
    writeFileSync(damaged, lines.join('\n'));

    const { page, errors } = await openPage(chromium.browser, server.base, 'window.corvanet && corvanet.framesRun() > 0');
    await dropFile(page, damaged);
    await page.waitForFunction('corvanet.corvanetProblem !== undefined', { timeout: 10000 });
    const problem = await page.evaluate('corvanet.corvanetProblem');
    assert.match(problem, new RegExp(`^replay:${keyLine + 2}: `));
    assert.equal(await page.$eval('#problem', (notice) => (notice.hidden ? null : notice.textContent)), problem);
    const before = await page.evaluate('corvanet.framesRun()');
    await page.waitForFunction((at) => corvanet.framesRun() > at + 10, { timeout: 10000 }, before);
    assert.equal(JSON.parse(await page.evaluate('corvanet.stateText()')).scene, 0, 'the title plays on');
    // The next click takes the reason away.
    await page.click('#screen');
    assert.equal(await page.$eval('#problem', (notice) => notice.hidden), true);

    await dropFile(page, good);
    // The title never starts a game of itself: a game in play is the replay's.
    await page.waitForFunction(() => JSON.parse(corvanet.stateText()).scene === 1, { timeout: 10000 });
    const byDrop = await watchToTheEnd(page);
    assert.equal(byDrop, score);
    assert.deepEqual(errors, []);
    await page.close();
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
