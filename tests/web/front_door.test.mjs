// A new visitor's way in, against a real board: the board's front page says
// what it is and leads to the page by a click; at a phone's width the page
// fits the screen and says that keys or a controller are needed; and while
// the game's code is still on its way the title says it is loading, and a Z
// pressed then starts the game once it runs. CORVANET_SHOTS=DIR keeps the
// screenshots for a person to look at.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, startBoard, keepShot, sleep, until, gameState, kPlay, kTitle } from './browser.mjs';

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

const shot = keepShot;

test('the front page says what the board is and a click leads to the game', async () => {
  const page = await chromium.browser.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  await page.goto(board.base, { waitUntil: 'load' });
  const text = await page.evaluate(() => document.body.innerText);
  assert.match(text, /Corvanet is an arcade shooter/);
  assert.match(text, /re-played by the game itself/);
  await shot(page, 'front-door-1280');
  await Promise.all([page.waitForNavigation(), page.click('a[href="/play/"]')]);
  assert.equal(new URL(page.url()).pathname, '/play/');
  await page.waitForFunction('window.corvanet && corvanet.corvanetBoardShown >= 1', { timeout: 30000 });
  // The board's view has its header row and says which board it is.
  assert.equal(await page.$eval('#board-view thead', (head) => head.innerText.replace(/\s+/g, ' ').trim()), '# player score');
  assert.match(await page.$eval('#board-which', (p) => p.textContent), /^The best runs from every start/);
  await shot(page, 'play-1280');

  // /play without its slash is sent on to the page.
  const moved = await fetch(`${board.base}play`, { redirect: 'manual' });
  assert.equal(moved.status, 301);
  assert.equal(moved.headers.get('location'), '/play/');
  await page.close();
});

test('at a phone\'s width the page fits and says a keyboard or a controller is needed', async () => {
  const page = await chromium.browser.newPage();
  await page.setViewport({ width: 390, height: 844 });
  await page.goto(`${board.base}play/`, { waitUntil: 'load' });
  await page.waitForFunction('window.corvanet && corvanet.framesRun() > 0', { timeout: 30000 });
  const notice = await page.$eval('#needs-keys', (p) => ({ shown: getComputedStyle(p).display !== 'none', text: p.innerText }));
  assert.ok(notice.shown, 'the notice is shown');
  assert.match(notice.text, /keyboard .* or a game controller/);
  const canvas = await page.$eval('#screen', (c) => c.getBoundingClientRect().width);
  assert.ok(canvas >= 380, `the canvas is ${canvas} px wide`);
  assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), 'the page scrolls sideways');
  await shot(page, 'play-390');
  // A controller plays at this width as at any: announced, its A starts the
  // game, and the notice then says how it plays.
  await page.evaluate(() => {
    window.fakePad = { connected: true, mapping: 'standard', axes: [0, 0, 0, 0],
                       buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })) };
    navigator.getGamepads = () => [window.fakePad];
    window.dispatchEvent(new Event('gamepadconnected'));
  });
  assert.match(await page.$eval('#needs-keys', (p) => p.innerText), /controller is connected: A fires/);
  await page.evaluate(() => { window.fakePad.buttons[0] = { pressed: true, value: 1 }; });
  await until(async () => (await gameState(page)).scene === kPlay, 'the pad\'s A to start the game');
  await page.evaluate(() => { window.fakePad.buttons[0] = { pressed: false, value: 0 }; });
  await shot(page, 'play-390-pad');
  // At a desktop's width the notice is not there.
  await page.setViewport({ width: 1280, height: 800 });
  assert.equal(await page.$eval('#needs-keys', (p) => getComputedStyle(p).display), 'none');
  await page.close();
});

test('a Z pressed while the game\'s code loads is kept and starts the game once it runs', async () => {
  const page = await chromium.browser.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  // The game's code held back, as on a slow link, until the test lets it go.
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  await page.setRequestInterception(true);
  page.on('request', async (request) => {
    if (request.url().endsWith('/corvanet.wasm')) await held;
    request.continue();
  });
  await page.goto(`${board.base}play/`, { waitUntil: 'load' });
  await page.waitForFunction(() => Module.corvanetReady !== undefined, { timeout: 30000 });
  const loading = await page.$eval('#loading', (n) => ({ shown: getComputedStyle(n).display !== 'none', text: n.innerText }));
  assert.ok(loading.shown, 'the page says it is loading');
  assert.match(loading.text, /^Loading the game/);
  await shot(page, 'loading-1280');
  await page.keyboard.down('KeyZ');
  await sleep(100);
  await page.keyboard.up('KeyZ');
  assert.equal(await page.evaluate('window.corvanet === undefined'), true, 'the game was still loading');
  release();
  await page.waitForFunction('window.corvanet && corvanet.framesRun() > 0', { timeout: 30000 });
  await until(async () => (await gameState(page)).scene === kPlay, 'the kept Z to start the game');
  assert.deepEqual(await page.evaluate('corvanet.corvanetEarlyKeys'), ['KeyZ']);
  assert.equal(await page.$eval('#loading', (n) => getComputedStyle(n).display), 'none');
  await page.close();
});

test('a page loaded without a key pressed stays on the title', async () => {
  const page = await chromium.browser.newPage();
  await page.goto(`${board.base}play/`, { waitUntil: 'load' });
  await page.waitForFunction('window.corvanet && corvanet.framesRun() > 30', { timeout: 30000 });
  assert.equal((await gameState(page)).scene, kTitle);
  assert.deepEqual(await page.evaluate('corvanet.corvanetEarlyKeys'), []);
  await page.close();
});
