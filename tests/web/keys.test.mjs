// A player's session in the page through real key events (the DevTools
// protocol's Input.dispatchKeyEvent, which the page sees as a person's keys):
// Z starts a game, a long charge and its release fire the beam, X pauses,
// Q returns to the title, Escape stops the page and a click starts it again.
// What the player would see is checked on the canvas, what they would hear
// in the page's Web Audio log, and the game's own state through its dump.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageInBrowser, openPage, canvasPixels, readBmp, pictureShown, sleep } from './browser.mjs';

const { server, chromium } = await pageInBrowser();

const state = (page) => page.evaluate(() => JSON.parse(corvanet.stateText()));
const audio = (page) => page.evaluate(() => ({
  effects: corvanet.corvanetWeb.log.effects.map((e) => e.name),
  tune: corvanet.corvanetWeb.log.tune,
  context: corvanet.corvanetWeb.audio ? corvanet.corvanetWeb.audio.context.state : null,
}));

// Waits until the game's state passes the check; the game steps in real time.
async function until(page, check, what) {
  for (let i = 0; i < 200; ++i) {
    if (check(await state(page))) return;
    await sleep(50);
  }
  assert.fail(`timed out waiting for ${what}`);
}

// Held long enough for the game to sample it: it reads the keys once a step.
async function tap(page, key) {
  await page.keyboard.down(key);
  await sleep(120);
  await page.keyboard.up(key);
}

const heart = readBmp('heart.bmp');
const characters = readBmp('char.bmp');
const title = readBmp('title_rx.bmp');
const glyph = (n) => ({ sx: (n % 6) * 16, sy: Math.floor(n / 6) * 16, w: 16, h: 16 });
// "PAUSE": the character sheet's glyphs 26 17 25 1 5 at y 240 (src/loot/captions.cpp).
const kPauseCaption = [[26, 280], [17, 296], [25, 312], [1, 328], [5, 344]];

test('Z starts a game, a charge fires the beam, X pauses, Q returns, Escape stops', async () => {
  const { page, errors } = await openPage(chromium.browser, `${server.base}?seed=4`);
  await page.waitForFunction('corvanet.framesRun() > 10', { timeout: 30000 });

  // The title: no hearts, no tune, and audio still locked before any key.
  assert.equal((await state(page)).scene, 0);
  assert.ok(pictureShown(await canvasPixels(page), title, {}, 160, 40) > 0.95, 'the title picture');
  assert.equal((await audio(page)).tune, null);

  // The effects come after the first frame; heard from their arrival.
  await page.waitForFunction(() => corvanet.corvanetWeb.audio.effects.length > 0 &&
                                   corvanet.corvanetWeb.audio.effects.every((e) => e.buffer !== null),
                             { timeout: 10000 });

  // Z: the first key unlocks audio and also starts the game.
  await tap(page, 'KeyZ');
  await until(page, (s) => s.scene === 1, 'the game to start');
  await sleep(300);
  const frame = await canvasPixels(page);
  assert.ok(pictureShown(frame, heart, {}, 0, 16) > 0.95, 'the first spare heart');
  assert.ok(pictureShown(frame, heart, {}, 16, 16) > 0.95, 'the second spare heart');
  const started = await audio(page);
  assert.equal(started.context, 'running');
  assert.ok(started.effects.includes('cursor33.wav'), 'the start sound');
  await page.waitForFunction('corvanet.corvanetWeb.log.tune && corvanet.corvanetWeb.log.tune.playing',
                             { timeout: 10000 });
  assert.deepEqual((await audio(page)).tune, { name: 'quil_town008.mid', loop: true, playing: true });
  // Looped where the recording says: a pass of the MIDI file's own length
  // (71.35 s: its last track's end at its tempo), from past the first pass's
  // echoes to within the recording.
  const loop = await page.evaluate(() => {
    const source = corvanet.corvanetWeb.audio.tune;
    return { loop: source.loop, start: source.loopStart, end: source.loopEnd, length: source.buffer.duration };
  });
  assert.equal(loop.loop, true);
  assert.ok(Math.abs(loop.end - loop.start - 71.35128) < 0.001, `a pass of ${loop.end - loop.start} s`);
  assert.ok(loop.start > 0.5 && loop.end < loop.length, `a loop from ${loop.start} to ${loop.end} s of ${loop.length}`);

  // A charge past a second and a half, then its release: the beam.
  const beam = 'puu51.wav';
  await page.keyboard.down('KeyZ');
  await until(page, (s) => s.chargeFrames >= 100, 'a full charge');
  const beforeRelease = (await audio(page)).effects.length;
  assert.ok(!(await audio(page)).effects.includes(beam), 'no beam before the release');
  await page.keyboard.up('KeyZ');
  await until(page, (s) => s.chargeFrames === 0, 'the release');
  await sleep(100);
  assert.ok((await audio(page)).effects.slice(beforeRelease).includes(beam), 'the beam sound after the release');
  // Each effect's plays take its three voices in turn, 0, 1, 2, 0, ...
  const voices = await page.evaluate(() => {
    const byName = {};
    for (const e of corvanet.corvanetWeb.log.effects) (byName[e.name] ??= []).push(e.voice);
    return byName;
  });
  for (const [name, sequence] of Object.entries(voices)) {
    assert.deepEqual(sequence, sequence.map((_, i) => i % 3), `the voices of ${name}`);
  }
  assert.ok(Object.values(voices).some((sequence) => sequence.length > 3), 'some effect went round its voices');

  // X pauses: the caption is drawn and the game holds.
  await tap(page, 'KeyX');
  await until(page, (s) => s.paused === 1, 'the pause');
  await sleep(100);
  const paused = await canvasPixels(page);
  for (const [n, x] of kPauseCaption) {
    assert.ok(pictureShown(paused, characters, glyph(n), x, 240) > 0.95, `pause caption glyph at ${x}`);
  }

  // Q while paused: back to the title.
  await tap(page, 'KeyQ');
  await until(page, (s) => s.scene === 0, 'the title');
  await sleep(100);
  const back = await canvasPixels(page);
  assert.ok(pictureShown(back, title, {}, 160, 40) > 0.95, 'the title picture again');
  assert.ok(pictureShown(back, heart, {}, 0, 16) < 0.5, 'no hearts on the title');

  // Escape ends the run; the page says so, and a click starts a fresh one.
  await tap(page, 'Escape');
  await page.waitForFunction('corvanet.corvanetStopped === true', { timeout: 10000 });
  assert.equal(await page.$eval('#stopped', (e) => e.hidden), false);
  const stoppedAt = await page.evaluate('corvanet.framesRun()');
  await sleep(300);
  assert.equal(await page.evaluate('corvanet.framesRun()'), stoppedAt, 'no frames once stopped');
  await page.mouse.click(320, 240);
  await page.waitForFunction('!corvanet.corvanetStopped && corvanet.framesRun() > 5', { timeout: 10000 });
  assert.equal(await page.$eval('#stopped', (e) => e.hidden), true);
  assert.equal((await state(page)).scene, 0);

  assert.deepEqual(errors, []);
  await page.close();
});

test('a hidden page halts the game and the same steps resume', async () => {
  const { page, errors } = await openPage(chromium.browser, `${server.base}?seed=4`);
  await page.waitForFunction('corvanet.framesRun() > 10', { timeout: 30000 });
  // A second tab in front hides this one.
  const other = await chromium.browser.newPage();
  await other.bringToFront();
  await page.waitForFunction('document.hidden', { timeout: 10000 });
  const hiddenAt = await page.evaluate('corvanet.framesRun()');
  await sleep(500);
  assert.ok((await page.evaluate('corvanet.framesRun()')) <= hiddenAt + 1, 'no steps while hidden');
  await page.bringToFront();
  await page.waitForFunction(`corvanet.framesRun() > ${hiddenAt + 10}`, { timeout: 10000 });
  await other.close();
  assert.deepEqual(errors, []);
  await page.close();
});

// A controller through the Gamepad API. Headless Chromium has no pads, so a
// standard-mapping pad is stood in for navigator.getGamepads before the page
// loads and announced as a browser announces one; the test moves its buttons
// and stick. Until a pad is announced the page never asks for pads.
test('a game controller starts, steers and pauses the game', async () => {
  const page = await chromium.browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
  await page.evaluateOnNewDocument(() => {
    const button = () => ({ pressed: false, value: 0 });
    window.fakePad = { connected: true, mapping: 'standard', axes: [0, 0, 0, 0],
                       buttons: Array.from({ length: 17 }, button) };
    window.padsAsked = 0;
    navigator.getGamepads = () => {
      window.padsAsked += 1;
      return [null, window.fakePad];
    };
  });
  await page.goto(`${server.base}?seed=4`, { waitUntil: 'load' });
  await page.waitForFunction('window.corvanet && corvanet.framesRun() > 10', { timeout: 30000 });
  assert.equal(await page.evaluate(() => window.padsAsked), 0, 'no pad asked for before one is announced');
  await page.evaluate(() => window.dispatchEvent(new Event('gamepadconnected')));
  const press = async (index, down) => page.evaluate((i, d) => {
    window.fakePad.buttons[i] = { pressed: d, value: d ? 1 : 0 };
  }, index, down);

  await press(0, true);  // A
  await until(page, (s) => s.scene === 1, 'A to start the game');
  await press(0, false);

  // The stick beyond its dead zone steers; inside it, nothing.
  const x0 = (await state(page)).playerX;
  await page.evaluate(() => { window.fakePad.axes[0] = 0.2; });
  await sleep(300);
  assert.equal((await state(page)).rightHeld, 0, 'a stick at rest is let go');
  await page.evaluate(() => { window.fakePad.axes[0] = 0.9; });
  await until(page, (s) => s.rightHeld === 1 && s.playerX > x0 + 20, 'the stick to steer right');
  await page.evaluate(() => { window.fakePad.axes[0] = 0; });
  // The D-pad wins over the stick: up on the pad with the stick pushed down.
  await page.evaluate(() => { window.fakePad.axes[1] = 0.9; });
  await press(12, true);
  await until(page, (s) => s.upHeld === 1 && s.downHeld === 0, 'the D-pad over the stick');
  await press(12, false);
  await page.evaluate(() => { window.fakePad.axes[1] = 0; });

  await press(9, true);  // Start
  await until(page, (s) => s.paused === 1, 'Start to pause');
  await press(9, false);
  await press(8, true);  // Back, while paused
  await until(page, (s) => s.scene === 0, 'Back to give up');
  // Unplugged, the pad is no longer asked for.
  await press(8, false);
  await page.evaluate(() => window.dispatchEvent(new Event('gamepaddisconnected')));
  await sleep(100);
  const asked = await page.evaluate(() => window.padsAsked);
  await sleep(300);
  assert.equal(await page.evaluate(() => window.padsAsked), asked, 'a pad taken back is not asked for');
  assert.deepEqual(errors, []);
  await page.close();
});
