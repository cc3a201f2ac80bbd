// What the web tests share: build-web/ served on a port of localhost, and
// Debian's Chromium, headless, on a fresh profile, driven by puppeteer-core.
// Nothing here downloads a browser.
import { createServer } from 'node:http';
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, existsSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, extname, normalize, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after } from 'node:test';
import puppeteer from 'puppeteer-core';

export const root = normalize(join(dirname(fileURLToPath(import.meta.url)), '..', '..'));
export const webDir = process.env.CORVANET_WEB_DIR ?? join(root, 'build-web');
export const nativeDir = process.env.CORVANET_BUILD_DIR ?? join(root, 'build');

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream', '.png': 'image/png',
};

// Serves the built page, as `./web.sh serve` does, or another page's folder.
// Resolves to its base address.
export async function serveWeb(dir = webDir, index = 'index.html') {
  if (!existsSync(join(dir, index))) throw new Error(`no web build in ${dir}; run ./web.sh`);
  const server = createServer((request, response) => {
    const path = new URL(request.url, 'http://localhost').pathname;
    const file = normalize(join(dir, path === '/' ? index : path));
    if (!file.startsWith(dir) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': kTypes[extname(file)] ?? 'application/octet-stream' });
    response.end(readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { base: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() };
}

// A browser on a profile of its own; `close` removes the profile too.
export async function launchBrowser(profile = mkdtempSync(join(tmpdir(), 'corvanet-chromium-'))) {
  const browser = await puppeteer.launch({
    executablePath: process.env.CORVANET_CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--autoplay-policy=user-gesture-required'],
  });
  return {
    browser,
    profile,
    close: async (keepProfile = false) => {
      await browser.close();
      if (!keepProfile) rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A page with its console errors and uncaught exceptions gathered in `errors`.
// The built page served and a browser for one test file, both closed after
// its last test.
export async function pageInBrowser() {
  const server = await serveWeb();
  const chromium = await launchBrowser();
  after(async () => {
    await chromium.close();
    server.close();
  });
  return { server, chromium };
}

export async function openPage(browser, address, waitFor = 'window.corvanet !== undefined') {
  const page = await browser.newPage();
  const errors = [];
  page.on('console', (message) => { if (message.type() === 'error') errors.push(message.text()); });
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('requestfailed', (request) => errors.push(`failed: ${request.url()}`));
  await page.setViewport({ width: 640, height: 480 });
  await page.goto(address, { waitUntil: 'load' });
  await page.waitForFunction(waitFor, { timeout: 30000 });
  return { page, errors };
}

// The canvas's pixels as RGBA bytes, 640 x 480.
export async function canvasPixels(page) {
  const bytes = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) text += String.fromCharCode(...data.subarray(i, i + 0x8000));
    return btoa(text);
  });
  return Buffer.from(bytes, 'base64');
}

// The desktop's frame after `frames` frames with no key, from
// web-reference-frame (built beside the simulator), as RGBA bytes.
export function desktopFrame(seed, frames, state) {
  const tool = process.env.CORVANET_REFERENCE_FRAME ?? join(nativeDir, 'tests', 'web', 'web-reference-frame');
  const dir = mkdtempSync(join(tmpdir(), 'corvanet-reference-'));
  try {
    const args = [String(seed), String(frames), join(dir, 'frame.rgba')];
    if (state !== undefined) args.push(state);
    execFileSync(tool, args, { cwd: root });
    return readFileSync(join(dir, 'frame.rgba'));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// The simulator's dump for this run, made in a scratch folder that becomes
// its working folder (where the game writes its record file). Returns the
// dump, the files the run left there and the replays it kept (replays/),
// each as text.
export function simulatorRun(seed, script, { frames, state, hashes, maths } = {}) {
  const sim = process.env.CORVANET_SIM ?? join(nativeDir, 'corvanet-sim');
  const dir = mkdtempSync(join(tmpdir(), 'corvanet-sim-'));
  try {
    writeFileSync(join(dir, 'input.script'), script);
    const args = ['--seed', String(seed), '--input', 'input.script', '--dump', 'dump.json'];
    if (hashes) args.push('--hashes', 'hashes.txt');
    if (maths) args.push('--maths', maths);
    if (frames !== undefined) args.push('--frames', String(frames));
    if (state !== undefined) {
      writeFileSync(join(dir, 'state.json'), state);
      args.push('--state', 'state.json');
    }
    execFileSync(sim, args, { cwd: dir });
    const left = {};
    // The files a run leaves beside its record; the replays' folder is the
    // simulator's own and the page keeps none.
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      if (!entry.isFile() || ['input.script', 'dump.json', 'state.json', 'hashes.txt'].includes(entry.name)) continue;
      left[entry.name] = readFileSync(join(dir, entry.name));
    }
    const replays = {};
    const kept = join(dir, 'replays');
    if (existsSync(kept)) for (const name of readdirSync(kept)) replays[name] = readFileSync(join(kept, name), 'utf8');
    return { dump: readFileSync(join(dir, 'dump.json'), 'utf8'), files: left, replays,
             hashes: hashes ? readFileSync(join(dir, 'hashes.txt'), 'utf8') : undefined };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// A BMP of data/ as RGBA rows, top row first; pure black has alpha 0, as
// the game's colour key makes it.
export function readBmp(name) {
  const b = readFileSync(join(root, 'data', name));
  const width = b.readInt32LE(18);
  const height = b.readInt32LE(22);
  const at = b.readUInt32LE(10);
  const stride = Math.ceil((width * 3) / 4) * 4;
  const pixels = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const p = at + (height - 1 - y) * stride + x * 3;
      const q = (y * width + x) * 4;
      pixels[q] = b[p + 2];
      pixels[q + 1] = b[p + 1];
      pixels[q + 2] = b[p];
      pixels[q + 3] = b[p] | b[p + 1] | b[p + 2] ? 255 : 0;
    }
  }
  return { width, height, pixels };
}

// The share of a picture's solid pixels (a tile of it: sx, sy, w, h) that the
// 640-wide frame shows unchanged with its corner at (x, y).
export function pictureShown(frame, picture, { sx = 0, sy = 0, w = picture.width, h = picture.height }, x, y) {
  let solid = 0;
  let same = 0;
  for (let row = 0; row < h; ++row) {
    for (let column = 0; column < w; ++column) {
      const p = ((sy + row) * picture.width + sx + column) * 4;
      if (picture.pixels[p + 3] === 0) continue;
      ++solid;
      const q = ((y + row) * 640 + x + column) * 4;
      if (frame[q] === picture.pixels[p] && frame[q + 1] === picture.pixels[p + 1] && frame[q + 2] === picture.pixels[p + 2]) ++same;
    }
  }
  return solid === 0 ? 0 : same / solid;
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A real score board (corvanet-board, built with the board) on SQLite in a
// scratch folder, serving the built page at /play/ on a free port of
// localhost. Resolves once it answers; `stop` ends it and `start` brings it
// back on the same port and store; `close` stops it and removes the folder.
export async function startBoard(web = webDir) {
  const program = process.env.CORVANET_BOARD ?? join(nativeDir, 'corvanet-board');
  const dir = mkdtempSync(join(tmpdir(), 'corvanet-board-'));
  const freePort = () => new Promise((resolve) => {
    const probe = createServer();
    probe.listen(0, '127.0.0.1', () => {
      const { port: free } = probe.address();
      probe.close(() => resolve(free));
    });
  });
  const port = await freePort();
  // The operator's figures on a port of their own, so boards of tests run
  // side by side do not share the default one.
  const metricsPort = await freePort();
  const base = `http://127.0.0.1:${port}/`;
  let board = null;
  const start = async () => {
    board = spawn(program, ['serve', '--db', `sqlite:${join(dir, 'board.db')}`, '--listen', `127.0.0.1:${port}`,
                            '--metrics-listen', `127.0.0.1:${metricsPort}`, '--web', web],
                  { stdio: ['ignore', 'inherit', 'inherit'] });
    for (let i = 0; ; ++i) {
      if (board.exitCode !== null) throw new Error(`the board stopped at start (${board.exitCode})`);
      try {
        if ((await fetch(`${base}healthz`)).ok) break;
      } catch (e) {
        if (i > 200) throw e;
      }
      await sleep(50);
    }
  };
  const stop = async () => {
    if (board === null) return;
    board.kill('SIGTERM');
    if (board.exitCode === null) await new Promise((resolve) => board.once('exit', resolve));
    board = null;
  };
  await start();
  return {
    base,
    start,
    stop,
    close: async () => {
      await stop();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

export const kTitle = 0;
export const kPlay = 1;
export const kGameOver = 2;

// The game's state as the page's scripted dump shows it.
export const gameState = (page) => page.evaluate(() => JSON.parse(corvanet.stateText()));

// Waits until `check` holds, up to a minute; fails naming `what`.
export async function until(check, what, tries = 1200) {
  for (let i = 0; i < tries; ++i) {
    if (await check()) return;
    await sleep(50);
  }
  throw new Error(`timed out waiting for ${what}`);
}

// A game played with real keys from the title to its loss: Z starts it,
// then Z tapped while lives are left to spare; on the last life no key at
// all, so that no tap leaves the game-over screen for another game.
// Resolves to the state on the game-over screen.
export async function loseAGame(page) {
  await page.click('#screen');
  await page.keyboard.down('KeyZ');
  await sleep(150);
  await page.keyboard.up('KeyZ');
  await until(async () => (await gameState(page)).scene === kPlay, 'the game to start');
  for (let i = 0; i < 2000; ++i) {
    const now = await gameState(page);
    if (now.scene !== kPlay || now.lives <= 0) break;
    await page.keyboard.down('KeyZ');
    await sleep(60);
    await page.keyboard.up('KeyZ');
    await sleep(60);
  }
  let final = null;
  await until(async () => {
    const now = await gameState(page);
    if (now.scene === kGameOver) final = now;
    return final !== null;
  }, 'the game to be lost');
  return final;
}

// A screenshot kept for a person to look at, when CORVANET_SHOTS names a folder.
export async function keepShot(page, name) {
  if (process.env.CORVANET_SHOTS) await page.screenshot({ path: join(process.env.CORVANET_SHOTS, `${name}.png`) });
}
