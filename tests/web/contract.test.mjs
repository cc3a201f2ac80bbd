// The platform contract's cases (tests/contract/contract_cases.cpp) over the
// page's backend, in headless Chromium: the contract page runs the whole table
// as it loads and leaves what each case found; each case is one test here.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { serveWeb, launchBrowser, openPage } from './browser.mjs';

const dir = process.env.CORVANET_CONTRACT_WEB_DIR;
assert.ok(dir, 'CORVANET_CONTRACT_WEB_DIR names the contract page\'s build');
const server = await serveWeb(dir, 'contract.html');
const browser = await launchBrowser();
const { page, errors } = await openPage(browser.browser, server.base,
  'window.Module !== undefined && Module.contractResults !== undefined');
const results = await page.evaluate(() => Module.contractResults);

after(async () => {
  await browser.close();
  server.close();
});

test('the contract page runs without a console error', () => {
  assert.deepEqual(errors, []);
});

for (const { name, skipped, failures } of results) {
  test(name, (t) => {
    if (skipped) t.skip(skipped);
    assert.deepEqual(failures, []);
  });
}
