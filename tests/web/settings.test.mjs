// The player's sound keys on the page, as on the desktop: - and = step the
// effects, [ and ] the music, M mutes; the indicator shows over the frame;
// the levels settle into settings.toml in the page's folder, which browser
// storage keeps, so the next visit starts with them. Keys rebound in that
// file are the game's keys from then on; the form beside the canvas rebinds
// them in that file.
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

// The key form beside the canvas, used as a player uses it: a click on a
// control, then the key wanted.
const formReady = 'window.corvanet && corvanet.framesRun() > 10 && !document.getElementById("keys-form").hidden';
// The page started afresh on `text` as its settings.toml.
async function startWith(page, text) {
  await page.evaluate((t) => new Promise((resolve) => {
    corvanet.FS.writeFile('/save/settings.toml', t);
    corvanet.FS.syncfs(false, resolve);
  }), text);
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(formReady, { timeout: 30000 });
}
const shownKeys = (page) => page.$$eval('#keys-rows button', (buttons) => (
  Object.fromEntries(buttons.map((b) => [b.dataset.control, b.textContent]))));
const formStatus = (page) => page.$eval('#keys-status', (p) => p.textContent);
const scene = (page) => page.evaluate(() => JSON.parse(corvanet.stateText()).scene);
async function tap(page, key) {
  await page.keyboard.down(key);
  await sleep(150);
  await page.keyboard.up(key);
}
async function choose(page, control, key) {
  await page.click(`#keys-rows button[data-control="${control}"]`);
  assert.equal(await page.evaluate(() => corvanet.corvanetKeysCapturing), control);
  await tap(page, key);
}
// What the form would be answered, asked without a key pressed.
const rebindDirectly = (page, control, key) => page.evaluate((c, k) => {
  const text = corvanet.ccall('corvanet_rebind_key', 'number', ['string', 'string'], [c, k]);
  const parsed = JSON.parse(corvanet.UTF8ToString(text));
  corvanet._free(text);
  return parsed;
}, control, key);
const writes = (page) => page.evaluate(() => corvanet.corvanetStorageWrites || 0);

// What the game says of the entry it does not know is all it may say, but
// for Emscripten's note when the test's own write to storage overlaps the
// page's.
const unexpected = (errors) => errors.filter((e) => (
  !/^corvanet: settings\.toml:\d+: unknown setting keys\.jump /.test(e) &&
  !/^warning: \d+ FS\.syncfs operations in flight at once/.test(e)));
const mine = '# my keys\n[audio]\nmusic = 70 # quiet\n\n[keys]\nup = ["Up", "Keypad 8"]\njump = ["W"]\n';

test('a key chosen in the form steers at once, is written into settings.toml and kept for the next visit', async () => {
  const { page, errors } = await openPage(chromium.browser, `${server.base}?seed=4`, formReady);
  await startWith(page, mine);
  const defaults = { up: 'Up, Keypad 8', down: 'Down, Keypad 2', left: 'Left, Keypad 4',
                     right: 'Right, Keypad 6', shot: 'Z', pause: 'X', 'quit-from-pause': 'Q' };
  assert.deepEqual(await shownKeys(page), defaults);

  // Z, shot's one key, given to pause: shot takes pause's X in its place.
  // The Z pressed for the form does not start a game.
  const before = await writes(page);
  await choose(page, 'pause', 'KeyZ');
  assert.deepEqual(await shownKeys(page), { ...defaults, shot: 'X', pause: 'Z' });
  assert.match(await formStatus(page), /pause: Z\. Z was shot's; shot takes X in its place\. Works now/);
  await sleep(300);
  assert.equal(await scene(page), 0, 'the key pressed for the form steered nothing');
  assert.equal(await settingsText(page),
               '# my keys\n[audio]\nmusic = 70 # quiet\n\n[keys]\nshot = ["X"]\npause = ["Z"]\n' +
               'up = ["Up", "Keypad 8"]\njump = ["W"]\n', 'only the two controls written, the rest as it was');

  // At once: Z no longer starts a game, X does.
  await tap(page, 'KeyZ');
  await sleep(300);
  assert.equal(await scene(page), 0, 'Z no longer shoots');
  await tap(page, 'KeyX');
  await page.waitForFunction(() => JSON.parse(corvanet.stateText()).scene === 1, { timeout: 5000 });

  // Written back to browser storage: the next visit has it.
  await page.waitForFunction((n) => corvanet.corvanetStorageWrites > n, { timeout: 10000 }, before);
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(formReady, { timeout: 30000 });
  assert.deepEqual(await shownKeys(page), { ...defaults, shot: 'X', pause: 'Z' });
  await page.click('#screen');
  await tap(page, 'KeyZ');
  await sleep(300);
  assert.equal(await scene(page), 0, 'Z still does not shoot on the next visit');
  await tap(page, 'KeyX');
  await page.waitForFunction(() => JSON.parse(corvanet.stateText()).scene === 1, { timeout: 5000 });
  assert.deepEqual(unexpected(errors), []);
  await page.close();
});

test('Escape while choosing keeps the old key and does not stop the game; the defaults come back with one button', async () => {
  const { page, errors } = await openPage(chromium.browser, `${server.base}?seed=4`, formReady);
  await startWith(page, '[keys]\nshot = "Space"\nup = ["W"] # mine\n');
  assert.deepEqual(await shownKeys(page), { up: 'W', down: 'Down, Keypad 2', left: 'Left, Keypad 4',
                                            right: 'Right, Keypad 6', shot: 'Space', pause: 'X',
                                            'quit-from-pause': 'Q' });
  await choose(page, 'shot', 'Escape');
  assert.equal(await formStatus(page), 'Kept Space for shot.');
  assert.equal(await page.evaluate(() => corvanet.corvanetKeysCapturing), null);
  await sleep(300);
  assert.equal(await page.evaluate(() => document.getElementById('stopped').hidden), true, 'the game plays on');
  assert.equal(await settingsText(page),
               '[keys]\nshot = "Space"\nup = ["W"] # mine\n', 'nothing written');

  // A key the page cannot name is refused, and the form keeps waiting.
  await page.click('#keys-rows button[data-control="shot"]');
  await tap(page, 'Tab');
  assert.match(await formStatus(page), /^That key cannot be used; press another for shot/);
  assert.equal(await page.evaluate(() => corvanet.corvanetKeysCapturing), 'shot');
  await tap(page, 'Escape');

  await page.click('#keys-defaults');
  assert.equal(await formStatus(page), 'Every control is back on its default keys. Works now, and is kept for your next visit.');
  assert.equal(await settingsText(page),
               '[keys]\nshot = ["Z"]\nup = ["Up", "Keypad 8"] # mine\n');
  assert.deepEqual((await shownKeys(page)).shot, 'Z');
  await tap(page, 'Space');
  await sleep(300);
  assert.equal(await scene(page), 0, 'Space no longer shoots');
  await tap(page, 'KeyZ');
  await page.waitForFunction(() => JSON.parse(corvanet.stateText()).scene === 1, { timeout: 5000 });
  assert.deepEqual(unexpected(errors), []);
  await page.close();
});

test('a key held while the keys go back to the defaults does not stay held once let go', async () => {
  const { page, errors } = await openPage(chromium.browser, `${server.base}?seed=4`, formReady);
  await startWith(page, '[keys]\nup = ["W"]\n');
  const upHeld = () => page.evaluate(() => JSON.parse(corvanet.stateText()).upHeld);
  await page.keyboard.down('KeyW');
  await page.waitForFunction(() => JSON.parse(corvanet.stateText()).upHeld === 1, { timeout: 5000 });
  // W is no longer up's once the defaults are back; its release must still let up go.
  await page.click('#keys-defaults');
  await page.keyboard.up('KeyW');
  await sleep(300);
  assert.equal(await upHeld(), 0);
  await page.keyboard.down('ArrowUp');
  await page.waitForFunction(() => JSON.parse(corvanet.stateText()).upHeld === 1, { timeout: 5000 });
  await page.keyboard.up('ArrowUp');
  await page.waitForFunction(() => JSON.parse(corvanet.stateText()).upHeld === 0, { timeout: 5000 });
  assert.deepEqual(unexpected(errors), []);
  await page.close();
});

test('a key pressed is named as the settings file names it, and only a key so named is written', async () => {
  const { page, errors } = await openPage(chromium.browser, `${server.base}?seed=4`, formReady);
  const names = await page.evaluate(() => Object.fromEntries(
    ['KeyA', 'Digit5', 'Numpad7', 'F1', 'F12', 'ArrowLeft', 'Space', 'ShiftRight', 'NumpadEnter', 'Backslash',
     'Quote', 'Key1', 'F13', 'F0', 'IntlBackslash', 'Numpad'].map((code) => (
      [code, corvanet.ccall('corvanet_key_name', 'string', ['string'], [code])]))));
  assert.deepEqual(names, {
    KeyA: 'A', Digit5: '5', Numpad7: 'Keypad 7', F1: 'F1', F12: 'F12', ArrowLeft: 'Left', Space: 'Space',
    ShiftRight: 'Right Shift', NumpadEnter: 'Keypad Enter', Backslash: '\\', Quote: "'",
    Key1: '', F13: '', F0: '', IntlBackslash: '', Numpad: '',
  });
  // Nor is a name the page has no key for ever written.
  const before = await settingsText(page);
  const answer = await rebindDirectly(page, 'shot', 'Spcae');
  assert.deepEqual([answer.saved, answer.problem], [false, "no key is called 'Spcae'"]);
  assert.equal(await settingsText(page), before);
  assert.deepEqual(unexpected(errors), []);
  await page.close();
});

test('a settings.toml that is not TOML is left as it is, and the form says why', async () => {
  const { page, errors } = await openPage(chromium.browser, `${server.base}?seed=4`, formReady);
  const damaged = '[keys\nshot = "Space"\n';
  await startWith(page, damaged);
  assert.match(await formStatus(page), /settings\.toml is left as it is, so the keys cannot be changed here until it is mended: settings\.toml:1: not valid TOML/);
  assert.equal((await shownKeys(page)).shot, 'Z', 'the defaults are what play');
  assert.ok(await page.$$eval('#keys-rows button, #keys-defaults', (buttons) => buttons.every((b) => b.disabled)));
  // The game's own writer refuses it too, were it asked.
  const answer = await rebindDirectly(page, 'shot', 'Space');
  assert.equal(answer.saved, false);
  assert.match(answer.problem, /not valid TOML/);
  // Nor do the sound keys' levels, once they have settled, overwrite it.
  await page.click('#screen');
  await tap(page, 'KeyM');
  for (let i = 0; i < 100 && !errors.some((e) => /the sound settings are not saved/.test(e)); ++i) await sleep(100);
  assert.ok(errors.some((e) => /settings\.toml:1: not valid TOML, so it is left as it is; the sound settings are not saved/.test(e)),
            errors.join('\n'));
  assert.equal(await settingsText(page), damaged);
  assert.deepEqual(unexpected(errors).filter((e) => !/not valid TOML/.test(e)), []);
  await page.close();
});
