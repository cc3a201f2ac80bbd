// The game's Sin, Cos and Atan2 in the browser: the table page
// (tests/trig/web, built by Emscripten with the project's flags) hashes the
// same table as the native builds and must find the same hash.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { serveWeb, launchBrowser, openPage } from './browser.mjs';

const dir = process.env.CORVANET_TRIG_WEB_DIR;
const expected = process.env.CORVANET_TRIG_TABLE_HASH;
assert.ok(dir && expected, 'CORVANET_TRIG_WEB_DIR and CORVANET_TRIG_TABLE_HASH are set by ctest');
const server = await serveWeb(dir, 'trig_table.html');
const browser = await launchBrowser();

after(async () => {
  await browser.close();
  server.close();
});

test('the browser hashes the table as every native build does', async () => {
  const { page, errors } = await openPage(browser.browser, server.base, 'window.Module !== undefined');
  // A million and more calls: seconds on an idle machine, far more on a
  // busy one, so the wait is the test's own time limit rather than a guess.
  await page.waitForFunction('window.trigTableHash !== undefined', { timeout: 240000 });
  const [hash, count] = (await page.evaluate(() => window.trigTableHash)).split(' ');
  assert.ok(Number(count) >= 1000000, `${count} arguments`);
  assert.equal(hash, expected);
  assert.deepEqual(errors, []);
});
