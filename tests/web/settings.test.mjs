// The player's sound keys on the page, as on the desktop: - and = step the
// effects, [ and ] the music, M mutes; the indicator shows over the frame;
// the levels settle into settings.toml in the page's folder, which browser
// storage keeps, so the next visit starts with them. Keys rebound in that
// file are the game's keys from then on.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageInBrowser, openPage, canvasPixels, sleep } from './browser.mjs';

const { server, chromium } = await pageInBrowser();

const gains = (page) => page.evaluate(() => {
  const audio = corvanet.corvanetWeb.audio;
  return { effects: audio.effectsBus.gain.value, music: audio.musicBus.gain.value };
});
const settingsText = (page) => page.evaluate(() => (
  corvanet.FS.analyzePath('/save/settings.toml').exists ? corvanet.FS.readFile('/save/settings.toml', { encoding: 'utf8' }) : ''));
// The indicator's panel, centred near the top: its corner pixel, drawn only while it shows.
const panelCorner = async (page) => {
  const frame = await canvasPixels(page);
  const at = (16 * 640 + 208) * 4;
  return Array.from(frame.subarray(at, at + 3));
};

test('the sound keys change the levels, show the indicator and are remembered on the next visit', async () => {
  const { page, errors } = await openPage(chromium.browser, `${server.base}?seed=4`,
                                          'window.corvanet && corvanet.framesRun() > 10');
  await page.click('#screen');
  const start = await gains(page);
  assert.ok(start.effects > 0 && start.music > 0);

  for (const key of ['Minus', 'Minus', 'Minus', 'BracketLeft', 'BracketLeft']) await page.keyboard.press(key);
  await page.waitForFunction(() => corvanet.corvanetWeb.audio.musicBus.gain.value < 1, { timeout: 5000 });
  const lowered = await gains(page);
  assert.ok(lowered.effects < start.effects, 'effects turned down');
  assert.ok(lowered.music < start.music, 'music turned down');
  assert.deepEqual(await panelCorner(page), [16, 16, 24], 'the indicator shows');

  await page.keyboard.press('Equal');
  await page.keyboard.press('KeyM');
  await page.waitForFunction(() => corvanet.corvanetWeb.audio.effectsBus.gain.value === 0, { timeout: 5000 });
  assert.equal((await gains(page)).music, 0, 'muted');
  // Written once the keys have been left alone for a moment.
  await page.waitForFunction(() => corvanet.FS.analyzePath('/save/settings.toml').exists, { timeout: 10000 });
  const text = await settingsText(page);
  assert.match(text, /effects = 80/);
  assert.match(text, /music = 80/);
  assert.match(text, /mute = true/);
  await sleep(2000);  // the indicator's time is up
  assert.notDeepEqual(await panelCorner(page), [16, 16, 24], 'the indicator has gone');
  await page.waitForFunction('corvanet.corvanetStorageWrites >= 1', { timeout: 10000 });

  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction('window.corvanet && corvanet.framesRun() > 10', { timeout: 30000 });
  await page.click('#screen');
  assert.deepEqual(await gains(page), { effects: 0, music: 0 }, 'still muted on the next visit');
  await page.keyboard.press('KeyM');
  await page.waitForFunction(() => corvanet.corvanetWeb.audio.effectsBus.gain.value > 0, { timeout: 5000 });
  const back = await gains(page);
  assert.ok(back.effects < start.effects && back.effects > lowered.effects, 'the effects at 80 again');
  assert.ok(Math.abs(back.music - lowered.music) < 1e-6, 'the music at 80 again');
  assert.deepEqual(errors, []);
  await page.close();
});

test('keys rebound in settings.toml steer the game on the next visit', async () => {
  const { page, errors } = await openPage(chromium.browser, `${server.base}?seed=4`,
                                          'window.corvanet && corvanet.framesRun() > 10');
  // Z's work given to Space alone.
  await page.evaluate(() => {
    corvanet.FS.writeFile('/save/settings.toml', '[keys]\nshot = ["Space"]\n');
    corvanet.FS.syncfs(false, () => { window.written = true; });
  });
  await page.waitForFunction('window.written === true', { timeout: 10000 });
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction('window.corvanet && corvanet.framesRun() > 10', { timeout: 30000 });
  await page.click('#screen');
  const scene = () => page.evaluate(() => JSON.parse(corvanet.stateText()).scene);
  await page.keyboard.down('KeyZ');
  await sleep(150);
  await page.keyboard.up('KeyZ');
  await sleep(300);
  assert.equal(await scene(), 0, 'Z no longer starts a game');
  await page.keyboard.down('Space');
  await sleep(150);
  await page.keyboard.up('Space');
  await page.waitForFunction(() => JSON.parse(corvanet.stateText()).scene === 1, { timeout: 5000 });
  assert.deepEqual(errors, []);
  await page.close();
});
