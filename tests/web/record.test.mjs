// The record file in the browser: a lost game writes it into the game's
// folder, which lives in the browser's storage (IndexedDB), so a reload and
// a restart of the browser both find it again; a browser that refuses
// storage leaves the game playing, with a record only as long as the page.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { serveWeb, launchBrowser, openPage, simulatorRun, root, sleep } from './browser.mjs';

const kRecord = 'レコード.txt';
const kReady = 'window.corvanet && corvanet.corvanetScriptedReady';
const replay = (name) => readFileSync(join(root, 'tests', 'reliability', 'replays', name), 'utf8');
// Two games lost to the bullets and one quit: the record is the better score, 600.
const kScript = replay('first_games.script');
// Lost games of 280 at best: below that record, so it must be left alone.
const kPoorerScript = replay('every_band.script');

let server;

before(async () => {
  server = await serveWeb();
});

after(() => server?.close());

const recordBytes = (page) => page.evaluate((name) => {
  const path = `/save/${name}`;
  return corvanet.FS.analyzePath(path).exists ? Array.from(corvanet.FS.readFile(path)) : null;
}, kRecord);

test('the record a lost game writes survives a reload and a browser restart', async () => {
  const expected = simulatorRun(25, kScript).files[kRecord];
  assert.ok(expected, 'the simulator leaves a record file');

  let chromium = await launchBrowser();
  const profile = chromium.profile;
  try {
    let { page, errors } = await openPage(chromium.browser, `${server.base}?scripted`, kReady);
    assert.equal(await page.evaluate('corvanet.corvanetStorage'), 'kept');
    assert.equal(await recordBytes(page), null, 'a fresh browser has no record');
    await page.evaluate((script) => corvanet.runScript(25, script), kScript);
    assert.deepEqual(Buffer.from(await recordBytes(page)), expected, 'the same record text as the desktop writes');
    await page.waitForFunction('corvanet.corvanetStorageWrites >= 1', { timeout: 10000 });

    await page.reload({ waitUntil: 'load' });
    await page.waitForFunction(kReady, { timeout: 30000 });
    assert.deepEqual(Buffer.from(await recordBytes(page)), expected, 'kept over a reload');
    // The game reads the kept record back: poorer games leave it as it is.
    await page.evaluate((script) => corvanet.runScript(27, script), kPoorerScript);
    assert.deepEqual(Buffer.from(await recordBytes(page)), expected, 'not beaten by poorer games');
    assert.deepEqual(errors, []);
    await chromium.close(true);

    chromium = await launchBrowser(profile);
    ({ page, errors } = await openPage(chromium.browser, `${server.base}?seed=3`));
    await page.waitForFunction('corvanet.framesRun() > 10', { timeout: 30000 });
    assert.deepEqual(Buffer.from(await recordBytes(page)), expected, 'kept over a browser restart');
    assert.deepEqual(errors, []);
  } finally {
    await chromium.close();
  }
});

// Ways a browser says no to storage, set up before the page's own scripts run.
const kRefusals = [
  { what: 'no IndexedDB at all', setUp: () => { Object.defineProperty(window, 'indexedDB', { value: undefined }); } },
  { what: 'IndexedDB refusing to open', setUp: () => {
    IDBFactory.prototype.open = () => { throw new DOMException('storage refused', 'SecurityError'); };
  } },
];

for (const { what, setUp } of kRefusals) {
  test(`with ${what} the game plays on and keeps its record for the page's life`, async () => {
    const chromium = await launchBrowser();
    try {
      const page = await chromium.browser.newPage();
      const errors = [];
      page.on('pageerror', (error) => errors.push(String(error)));
      page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
      await page.evaluateOnNewDocument(setUp);
      await page.goto(`${server.base}?seed=3`, { waitUntil: 'load' });
      await page.waitForFunction('window.corvanet && corvanet.framesRun() > 10', { timeout: 30000 });
      assert.equal(await page.evaluate('corvanet.corvanetStorage'), 'unavailable');
      const before = await page.evaluate('corvanet.framesRun()');
      await sleep(300);
      assert.ok((await page.evaluate('corvanet.framesRun()')) > before, 'the game goes on');

      const scripted = await chromium.browser.newPage();
      await scripted.evaluateOnNewDocument(setUp);
      await scripted.goto(`${server.base}?scripted`, { waitUntil: 'load' });
      await scripted.waitForFunction(kReady, { timeout: 30000 });
      const dump = await scripted.evaluate((script) => corvanet.runScript(25, script), kScript);
      assert.equal(dump, simulatorRun(25, kScript).dump);
      assert.deepEqual(Buffer.from(await recordBytes(scripted)), simulatorRun(25, kScript).files[kRecord]);
      assert.deepEqual(errors, []);
    } finally {
      await chromium.close();
    }
  });
}
