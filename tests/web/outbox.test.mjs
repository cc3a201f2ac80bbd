// The page's outbox against a real board: a run lost while the board is
// stopped is kept in the browser's storage and said to be, outlives the page,
// and is sent and verified at the next visit once the board is back; a board
// that asks to wait (429 with Retry-After) is waited for, and the run goes
// through afterwards.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openPage, startBoard, loseAGame } from './browser.mjs';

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

const runStatus = (page) => page.$eval('#run-status', (p) => p.textContent);
// The runs kept in the page's storage, read straight from IndexedDB.
const keptRuns = (page) => page.evaluate(() => new Promise((resolve, reject) => {
  const open = indexedDB.open('corvanet-outbox', 1);
  open.onupgradeneeded = () => open.result.createObjectStore('runs', { keyPath: 'id', autoIncrement: true });
  open.onerror = () => reject(open.error);
  open.onsuccess = () => {
    const request = open.result.transaction('runs').objectStore('runs').getAll();
    request.onsuccess = () => { open.result.close(); resolve(request.result.map((run) => run.replay)); };
    request.onerror = () => reject(request.error);
  };
}));

test('a run lost while the board is down is kept, outlives the page and is verified at the next visit', async () => {
  const { page } = await openPage(chromium.browser, `${board.base}play/`,
                                  'window.corvanet && corvanet.corvanetBoardShown >= 1');
  await board.stop();
  const final = await loseAGame(page);

  // Said on the page, and in storage with its signature.
  await page.waitForFunction(() => document.getElementById('run-status').textContent.startsWith('Run kept, will be sent'),
                             { timeout: 30000 });
  assert.match(await runStatus(page), /^Run kept, will be sent: the board cannot be reached; next try in \d+ s\.$/);
  const kept = await keptRuns(page);
  assert.equal(kept.length, 1);
  assert.match(kept[0], /^# corvanet replay 4\n/);
  assert.match(kept[0], new RegExp(`^# score ${final.score}$`, 'm'));
  assert.match(kept[0], /^# signature [0-9a-f]{128}$/m);
  // It goes on trying while the page is open, and keeps the run each time.
  await page.waitForFunction('corvanet.corvanetRunKept >= 2', { timeout: 30000 });
  assert.equal((await keptRuns(page)).length, 1);
  await page.close();

  // The next visit, with the board back: sent, verified, and out of storage.
  await board.start();
  const next = await openPage(chromium.browser, `${board.base}play/`,
                              'window.corvanet && corvanet.corvanetLastRun !== undefined');
  const run = await next.page.evaluate('corvanet.corvanetLastRun');
  assert.equal(run.status, 'verified', run.reason);
  assert.equal(run.score, final.score);
  await next.page.waitForFunction(() => document.getElementById('run-status').textContent.includes('Run verified'),
                                  { timeout: 10000 });
  assert.match(await runStatus(next.page), new RegExp(`^A kept run was sent\\. Run verified: ${final.score} points`));
  assert.deepEqual(await keptRuns(next.page), []);
  const onBoard = await (await fetch(`${board.base}api/v1/runs/${run.id}/replay`)).text();
  assert.equal(onBoard, kept[0], 'the board holds the very file the page kept');
  assert.deepEqual(next.errors, []);

  // A board that asks to wait: the page waits what Retry-After says, then
  // the same run goes through (the board knows it already).
  await next.page.setRequestInterception(true);
  const posts = [];
  next.page.on('request', (request) => {
    if (request.method() !== 'POST' || !request.url().endsWith('/api/v1/runs')) {
      request.continue();
      return;
    }
    posts.push(Date.now());
    if (posts.length === 1) {
      request.respond({ status: 429, headers: { 'Retry-After': '3' }, contentType: 'application/json',
                        body: '{"error":"too many runs for this key"}' });
    } else {
      request.continue();
    }
  });
  await next.page.evaluate('corvanet.corvanetLastRun = undefined');
  await next.page.evaluate((replay) => corvanet.corvanetGameEnded(replay), kept[0]);
  await next.page.waitForFunction(() => document.getElementById('run-status').textContent.startsWith('Run kept'),
                                  { timeout: 10000 });
  assert.equal(await runStatus(next.page),
               'Run kept, will be sent: the board asks to wait (too many runs for this key); next try in 3 s.');
  await next.page.waitForFunction('corvanet.corvanetLastRun !== undefined', { timeout: 30000 });
  assert.equal(posts.length, 2);
  assert.ok(posts[1] - posts[0] >= 3000, `sent again after ${posts[1] - posts[0]} ms`);
  assert.equal((await next.page.evaluate('corvanet.corvanetLastRun')).status, 'verified');
  assert.deepEqual(await keptRuns(next.page), []);
  await next.page.close();
});
