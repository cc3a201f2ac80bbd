// The page as a player first meets it: it loads and runs with nothing on the
// console, and its title frames are the desktop's, pixel for pixel, from the
// picture shown while it loads on.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pageInBrowser, openPage, canvasPixels, desktopFrame, sleep, root } from './browser.mjs';

const { server, chromium } = await pageInBrowser();

test('the page loads and plays its title for two seconds with no console error', async () => {
  const { page, errors } = await openPage(chromium.browser, server.base);
  await page.waitForFunction('corvanet.framesRun() > 0', { timeout: 30000 });
  await sleep(2000);
  assert.ok((await page.evaluate('corvanet.framesRun()')) > 30, 'the game steps on its own');
  assert.equal(await page.title(), 'Corvanet ver1.03');
  assert.deepEqual(errors, []);
  await page.close();
});

// The pictures travel deflated; what the game reads is inflated in the
// browser and must be data/'s own bytes, so every pixel is the desktop's.
test('the pictures the page inflates are the very files of data/', async () => {
  // Inflated while storage opens, so certainly by the game's first frame.
  const { page, errors } = await openPage(chromium.browser, server.base,
                                          'window.corvanet !== undefined && corvanet.framesRun() > 0');
  const names = readdirSync(join(root, 'data')).filter((name) => name.endsWith('.bmp'));
  assert.ok(names.length > 10);
  for (const name of names) {
    const bytes = await page.evaluate((path) => (
      corvanet.FS.analyzePath(path).exists ? Array.from(corvanet.FS.readFile(path)) : null), `/corvanet/data/${name}`);
    assert.ok(bytes, `${name} is in the page's data`);
    assert.ok(Buffer.from(bytes).equals(readFileSync(join(root, 'data', name))), `${name} inflated to the same bytes`);
  }
  const packed = await page.evaluate(() => corvanet.FS.readdir('/corvanet/data').filter((n) => n.endsWith('.z')));
  assert.deepEqual(packed, [], 'nothing left deflated');
  assert.deepEqual(errors, []);
  await page.close();
});

// The desktop's reference is the SDL backend on its software renderer. The
// page follows its integer blend and its turning of pictures step by step,
// so they agree exactly today; the tolerance leaves room only for a blend
// rounding a channel differently: no channel of any pixel off by more than
// 2, and such pixels under 0.5%. Frames in play start from simulator state
// fields and run with no key held.
const kPlaying = { scene: 1, lives: 2, playerX: 200, playerY: 240, progressTimer: 1, nextExtendScore: 10000 };
const kFrames = [
  { seed: 7, frames: 1, what: 'the first title frame' },
  { seed: 4, frames: 1, what: 'the first title frame of another seed' },
  { seed: 7, frames: 240, what: 'the title after the clouds have moved on' },
  { seed: 9, frames: 400, what: 'play at rank 4000: enemies, digits and turned bullets',
    state: { ...kPlaying, progress: 4000, stage: 2 } },
  { seed: 9, frames: 5, what: 'the see-through fade of a stage rise',
    state: { ...kPlaying, progress: 2000, stage: 2, stageFadeTimer: 20 } },
  { seed: 9, frames: 3, what: 'defeat rings, a score popup and a blinking angel',
    state: { ...kPlaying, invincibleTimer: 100, EffectPool: [
      { slot: 0, x: 300, y: 200, timer: 1, kind: 4 }, { slot: 1, x: 400, y: 300, timer: 3, kind: 4 },
      { slot: 2, x: 100, y: 100, timer: 1, kind: 1 }] } },
];

for (const { seed, frames, what, state } of kFrames) {
  test(`${what} (seed ${seed}, frame ${frames}) matches the desktop's`, async () => {
    const fields = state === undefined ? undefined : JSON.stringify(state);
    const address = `${server.base}?seed=${seed}&frames=${frames}` +
                    (fields === undefined ? '' : `&state=${encodeURIComponent(fields)}`);
    const { page, errors } = await openPage(chromium.browser, address,
                                            `window.corvanet && corvanet.framesRun() === ${frames}`);
    const web = await canvasPixels(page);
    const desktop = desktopFrame(seed, frames, fields);
    assert.equal(web.length, desktop.length);
    let differing = 0;
    let worst = 0;
    for (let i = 0; i < web.length; i += 4) {
      let d = 0;
      for (let c = 0; c < 3; ++c) d = Math.max(d, Math.abs(web[i + c] - desktop[i + c]));
      if (d > 0) ++differing;
      worst = Math.max(worst, d);
    }
    assert.ok(worst <= 2, `a channel differs by ${worst}`);
    assert.ok(differing <= 0.005 * 640 * 480, `${differing} pixels differ`);
    // Not a blank frame matched against a blank frame.
    const colours = new Set();
    for (let i = 0; i < web.length; i += 4 * 97) colours.add(web.readUInt32LE(i));
    assert.ok(colours.size > 10, 'the frame shows a picture');
    assert.deepEqual(errors, []);
    await page.close();
  });
}

// Until the game draws its first frame the page shows title.png under the
// canvas (tools/web/title_picture.mjs). It must be that frame to the pixel,
// or the title would jump when the game takes over; a page watching a replay
// starts elsewhere and shows no title.
test('the title picture shown while the game loads is the game\'s first frame', async () => {
  const { page, errors } = await openPage(chromium.browser, server.base);
  const background = await page.evaluate(() => getComputedStyle(document.getElementById('screen')).backgroundImage);
  assert.match(background, /title\.png/);
  // Nothing else of the page is asked for until that picture is on the
  // screen: fetched sooner, the game's code held its paint back.
  const order = await page.evaluate(() => new Promise((resolve) => {
    new PerformanceObserver((list) => {
      const shown = list.getEntries().find((entry) => entry.identifier === 'title');
      const started = {};
      for (const entry of performance.getEntriesByType('resource')) started[entry.name.replace(/^.*\//, '')] = entry.startTime;
      resolve({ shown: shown.renderTime, started });
    }).observe({ type: 'element', buffered: true });
  }));
  for (const file of ['board.js', 'corvanet.js', 'corvanet.wasm']) {
    assert.ok(order.started[file] >= order.shown, `${file} asked for at ${order.started[file]} ms, before the title was shown at ${order.shown} ms`);
  }
  const picture = Buffer.from(await page.evaluate(async () => {
    const image = new Image();
    image.src = 'title.png';
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = 640;
    canvas.height = 480;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const data = context.getImageData(0, 0, 640, 480).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
    return btoa(text);
  }), 'base64');
  // The first frame is the same for every seed; 7 and 4 are the frames held
  // against the page's own above.
  for (const seed of [7, 4]) {
    assert.ok(picture.equals(desktopFrame(seed, 1)), `title.png is not the first frame of seed ${seed}`);
  }
  assert.deepEqual(errors, []);
  await page.close();

  // The page also draws the picture into the canvas while the game's code
  // is on its way (a canvas's first drawing is slow, and the game's first
  // frame should not pay for it). Held back here, so that only the page drew.
  const waiting = await chromium.browser.newPage();
  await waiting.setRequestInterception(true);
  waiting.on('request', (request) => {
    if (/corvanet\.(js|wasm)$/.test(request.url())) request.abort(); else request.continue();
  });
  await waiting.goto(server.base, { waitUntil: 'load' });
  await waiting.waitForFunction(() => {
    const data = document.getElementById('screen').getContext('2d', { alpha: false }).getImageData(0, 0, 640, 480).data;
    return data.some((value, i) => i % 4 !== 3 && value !== 0);
  }, { timeout: 10000 });
  const drawn = Buffer.from(await waiting.evaluate(() => {
    const data = document.getElementById('screen').getContext('2d', { alpha: false }).getImageData(0, 0, 640, 480).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
    return btoa(text);
  }), 'base64');
  assert.ok(drawn.equals(picture), 'the canvas does not hold the title\'s picture before the game starts');
  await waiting.close();

  const watching = await chromium.browser.newPage();
  await watching.goto(`${server.base}?replay=none.replay`, { waitUntil: 'load' });
  assert.equal(await watching.evaluate(() => getComputedStyle(document.getElementById('screen')).backgroundImage),
               'none');
  await watching.close();
});
