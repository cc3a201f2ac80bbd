// The page's scripted mode against corvanet-sim: the same seed, script and
// starting state must leave the same final state, byte for byte in the
// simulator's dump format. The wasm build and the native build are one game.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { serveWeb, launchBrowser, openPage, simulatorRun, root } from './browser.mjs';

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
