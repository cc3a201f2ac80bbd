// Twenty games in a row in one visit of the page, served by a real board
// (corvanet-board on SQLite, at /play/), played with real key events: each
// lost game is signed by the page, sent by itself and verified by the board,
// and each replay holds that game alone (format 4, a nonce of its own that
// grows from game to game, its own title frames and its own game's frames),
// never the visit so far.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openPage, startBoard, sleep } from './browser.mjs';

const kGames = 20;
const kTitle = 0;
const kPlay = 1;
const kGameOver = 2;
// Longer than this the steering lets go, and an idle angel is shot down
// within seconds at this rank, so no game runs on for long.
const kSteeringMs = 30000;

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

// What the test follows of the game: the scene, the rank and the frames run.
const glance = (page) => page.evaluate(() => {
  const state = JSON.parse(corvanet.stateText());
  return { scene: state.scene, progress: state.progress, frames: corvanet.framesRun() };
});

async function until(check, what, limitMs) {
  const end = Date.now() + limitMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) assert.fail(`timed out waiting for ${what}`);
    await sleep(20);
  }
}

// A fixed generator (mulberry32), so every run of the test steers alike.
function generator(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// The header lines of a signed replay that say which game it holds.
function replayHeader(text) {
  const line = (name) => {
    const found = text.match(new RegExp(`^# ${name} (\\S+)$`, 'm'));
    assert.ok(found, `no "# ${name}" line in\n${text.slice(0, 400)}`);
    return found[1];
  };
  return { format: Number(line('corvanet replay')), key: line('key'), nonce: BigInt(line('nonce')),
           firstFrame: Number(line('first frame')), frames: Number(line('frames')), score: Number(line('score')) };
}

const kArrows = ['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight'];

test('twenty games in one visit: each sent by the page, verified by the board, its replay its own game', async (t) => {
  const { page, errors } = await openPage(chromium.browser, `${board.base}play/`,
                                          'window.corvanet && corvanet.corvanetBoardShown >= 1');
  const key = await page.evaluate('corvanet.corvanetPlayerKey');
  assert.match(key, /^[0-9a-f]{64}$/);

  // Every run the page sends, as the board answered it.
  const sent = [];
  page.on('response', (response) => {
    const request = response.request();
    if (request.method() !== 'POST' || new URL(response.url()).pathname !== '/api/v1/runs') return;
    sent.push(response.json().then((body) => ({ status: response.status(), id: body.id, body: request.postData() }),
                                   (error) => ({ status: response.status(), error: String(error) })));
  });

  const random = generator(20261214);
  const held = new Set();
  const hold = async (wanted) => {
    for (const arrow of kArrows) {
      if (held.has(arrow) && !wanted.has(arrow)) await page.keyboard.up(arrow);
      if (!held.has(arrow) && wanted.has(arrow)) await page.keyboard.down(arrow);
    }
    held.clear();
    for (const arrow of wanted) held.add(arrow);
  };

  await page.click('#screen');
  // The frames the page had run when each game was seen lost: the game's
  // replay can hold no more than the frames since the game before it was.
  const lostAt = [0];
  for (let game = 0; game < kGames; ++game) {
    // On the title: Down held as Z goes down starts at rank 4000.
    const onTitle = await until(async () => { const s = await glance(page); return s.scene === kTitle && s; },
                                `the title before game ${game + 1}`, 30000);
    await page.keyboard.down('ArrowDown');
    // A frame sees Down (and Z, let go on the game-over screen, up) before Z goes down.
    await until(async () => (await glance(page)).frames >= onTitle.frames + 2, 'a frame on the title', 10000);
    await page.keyboard.down('KeyZ');
    const started = await until(async () => { const s = await glance(page); return s.scene !== kTitle && s; },
                                `game ${game + 1} to start`, 10000);
    await page.keyboard.up('KeyZ');
    await page.keyboard.up('ArrowDown');
    assert.equal(started.scene, kPlay);
    assert.ok(started.progress >= 4000, `game ${game + 1} started at rank ${started.progress}`);

    // Random steering, a new choice every 100 to 400 ms, until the angel falls.
    const steerUntil = Date.now() + kSteeringMs;
    let now = started;
    while (now.scene === kPlay) {
      const wanted = new Set();
      if (Date.now() < steerUntil) {
        const vertical = Math.floor(random() * 3);
        const horizontal = Math.floor(random() * 3);
        if (vertical > 0) wanted.add(kArrows[vertical - 1]);
        if (horizontal > 0) wanted.add(kArrows[horizontal + 1]);
      }
      await hold(wanted);
      const end = Date.now() + 100 + Math.floor(random() * 300);
      do {
        await sleep(20);
        now = await glance(page);
      } while (now.scene === kPlay && Date.now() < end);
      assert.ok(Date.now() < steerUntil + 120000, `game ${game + 1} never ended`);
    }
    await hold(new Set());
    assert.equal(now.scene, kGameOver, `game ${game + 1} ended on the game-over screen`);
    lostAt.push(now.frames);
    // Z leaves the game-over screen.
    await page.keyboard.down('KeyZ');
    await until(async () => (await glance(page)).scene === kTitle, `the title after game ${game + 1}`, 10000);
    await page.keyboard.up('KeyZ');
  }

  // Each lost game was sent by the page, once, and the board took it.
  await until(() => sent.length >= kGames, `the page to send ${kGames} runs (${sent.length} so far)`, 60000);
  const answers = await Promise.all(sent);
  assert.equal(answers.length, kGames);
  for (const [i, answer] of answers.entries()) assert.equal(answer.status, 202, `run ${i + 1}: ${JSON.stringify(answer)}`);

  let lastNonce = -1n;
  const lengths = [];
  for (const [i, { id, body }] of answers.entries()) {
    const which = `run ${i + 1}`;
    const run = await until(async () => {
      const got = await (await fetch(`${board.base}api/v1/runs/${id}`)).json();
      return got.status !== 'queued' && got;
    }, `the board to judge ${which}`, 120000);
    assert.equal(run.status, 'verified', `${which}: ${run.reason}`);
    assert.equal(await (await fetch(`${board.base}api/v1/runs/${id}/replay`)).text(), body, `${which} as sent`);

    const header = replayHeader(body);
    assert.equal(header.format, 4, which);
    assert.equal(header.key, key, which);
    assert.ok(header.nonce > lastNonce, `${which}: nonce ${header.nonce} after ${lastNonce}`);
    lastNonce = header.nonce;
    assert.equal(run.score, header.score, which);
    assert.equal(run.frames, header.frames, which);
    // Its own title frames, then its own game: never the visit's frames
    // before the game-over screen it came from.
    assert.ok(header.firstFrame < 600, `${which}: first frame ${header.firstFrame}`);
    assert.ok(header.frames - header.firstFrame > 60, `${which}: a game of ${header.frames - header.firstFrame} frames`);
    assert.ok(header.frames <= lostAt[i + 1] - lostAt[i],
              `${which}: ${header.frames} frames, yet the page ran ${lostAt[i + 1] - lostAt[i]} since the game before`);
    assert.ok(header.frames < 3000, `${which}: ${header.frames} frames`);
    lengths.push(`${header.firstFrame}+${header.frames - header.firstFrame}`);
  }
  assert.ok(lostAt[kGames] > 3000, `the visit ran ${lostAt[kGames]} frames in all`);
  t.diagnostic(`the visit ran ${lostAt[kGames]} frames; each replay's title and game frames: ${lengths.join(' ')}`);
  assert.deepEqual(errors, []);
  await page.close();
});
