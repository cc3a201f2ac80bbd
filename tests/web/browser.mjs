// What the web tests share: build-web/ served on a port of localhost, and
// Debian's Chromium, headless, on a fresh profile, driven by puppeteer-core.
// Nothing here downloads a browser.
import { createServer } from 'node:http';
import { mkdtempSync, readFileSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, extname, normalize, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

export const root = normalize(join(dirname(fileURLToPath(import.meta.url)), '..', '..'));
export const webDir = process.env.CORVANET_WEB_DIR ?? join(root, 'build-web');
export const nativeDir = process.env.CORVANET_BUILD_DIR ?? join(root, 'build');

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
};

// Serves the built page, as `./web.sh serve` does. Resolves to its base address.
export async function serveWeb() {
  if (!existsSync(join(webDir, 'index.html'))) throw new Error(`no web build in ${webDir}; run ./web.sh`);
  const server = createServer((request, response) => {
    const path = new URL(request.url, 'http://localhost').pathname;
    const file = normalize(join(webDir, path === '/' ? 'index.html' : path));
    if (!file.startsWith(webDir) || !existsSync(file)) {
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
