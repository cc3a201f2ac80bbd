// The page's time to its title and to its own first frame, and the bytes it
// loads before them, in Debian's headless Chromium on localhost, each visit
// in a fresh browser context (cold cache, empty storage, as a first visit).
// Measures, never judges. Run from the top folder after ./web.sh and the web
// tests' npm ci:
//
//   node bench/page_first_frame.mjs [visits] [web dir]
//
// Times run from the start of navigation: to the title's picture shown under
// the canvas (its paint as the browser's element timing reports it), and to
// the first frame the game itself put on the canvas. Bytes: the bodies of
// every response that had ended by then.
//
// Side by side, visit for visit, a page holding nothing but that picture on
// a canvas of the same size: what this browser needs here to show a picture
// at all. On a machine of two cores the time to any paint moves with the
// load, often by more than the page's own work; the peer moves with it.
// Each page's first visit is reported apart: the browser's first visit of
// all (the peer's) pays for its own start, and every first visit is slower.
import { mkdtempSync, writeFileSync, copyFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { serveWeb, launchBrowser, webDir } from '../tests/web/browser.mjs';

const visits = Number(process.argv[2] ?? 10);
const dir = process.argv[3] ?? webDir;
// Between visits, so that one visit's closing does not fall into the next.
const kSettleMs = 300;

const peerDir = mkdtempSync(join(tmpdir(), 'corvanet-picture-page-'));
copyFileSync(join(dir, 'title.png'), join(peerDir, 'title.png'));
writeFileSync(join(peerDir, 'index.html'), `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><link rel="icon" href="data:,"><title>Corvanet</title>
<style>html, body { margin: 0; background: #000; }
#screen { display: block; width: 640px; height: 480px; background: #000 url(title.png) 0 0 / 100% 100% no-repeat; }</style>
</head><body><canvas id="screen" width="640" height="480" elementtiming="title"></canvas></body></html>
`);

// One visit: the times (ms) and bytes, or undefined for what the page never showed.
async function visit(browser, address, hasGame) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    // The page's canvas then stands at 640 x 480, as the peer's does.
    await page.setViewport({ width: 880, height: 480 });
    await page.evaluateOnNewDocument(() => {
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) {
          if (entry.identifier === 'title' && window.titleAt === undefined) window.titleAt = entry.renderTime || entry.loadTime;
        }
      }).observe({ type: 'element', buffered: true });
      const put = CanvasRenderingContext2D.prototype.putImageData;
      CanvasRenderingContext2D.prototype.putImageData = function (...args) {
        if (window.firstFrameAt === undefined) window.firstFrameAt = performance.now();
        return put.apply(this, args);
      };
    });
    await page.goto(address, { waitUntil: 'load' });
    await page.waitForFunction(hasGame ? 'window.firstFrameAt !== undefined && window.titleAt !== undefined'
                                       : 'window.titleAt !== undefined', { timeout: 30000 });
    return await page.evaluate(() => {
      const resources = performance.getEntriesByType('resource');
      const navigation = performance.getEntriesByType('navigation')[0];
      const bytesBy = (at) => navigation.encodedBodySize +
        resources.filter((e) => e.responseEnd <= at).reduce((sum, e) => sum + e.encodedBodySize, 0);
      const frame = window.firstFrameAt;
      return {
        title: window.titleAt,
        frame,
        titleBytes: bytesBy(window.titleAt),
        frameBytes: frame === undefined ? undefined : bytesBy(frame),
        files: frame === undefined ? '' : resources.filter((e) => e.responseEnd <= frame).map((e) => e.name.replace(/^.*\//, '')).join(' '),
      };
    });
  } finally {
    await context.close();
    await new Promise((resolve) => setTimeout(resolve, kSettleMs));
  }
}

const server = await serveWeb(dir);
const peer = await serveWeb(peerDir);
const chromium = await launchBrowser();
const game = [];
const pictureOnly = [];
let firstGame;
let firstPeer;
try {
  for (let i = 0; i <= visits; ++i) {
    const p = await visit(chromium.browser, peer.base, false);
    const g = await visit(chromium.browser, server.base, true);
    if (i === 0) {
      firstGame = g;
      firstPeer = p;
      continue;
    }
    game.push(g);
    pictureOnly.push(p);
    console.log(`visit ${i}: title ${g.title.toFixed(0)} ms, the game's frame ${g.frame.toFixed(0)} ms; ` +
                `picture-only page ${p.title.toFixed(0)} ms`);
  }
} finally {
  await chromium.close();
  server.close();
  peer.close();
  rmSync(peerDir, { recursive: true, force: true });
}

// Median and quartiles: the middle half of the visits says more here than the range.
const spread = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))].toFixed(0);
  return `median ${at(0.5)} ms (middle half ${at(0.25)}-${at(0.75)}, all ${at(0)}-${at(1)})`;
};
console.log(`first visits: title ${firstGame.title.toFixed(0)} ms, the game's frame ${firstGame.frame.toFixed(0)} ms, ` +
            `picture-only page ${firstPeer.title.toFixed(0)} ms`);
console.log(`visits ${visits}, each page in turn:`);
console.log(`  the title shown:              ${spread(game.map((r) => r.title))}, ${game[0].titleBytes} bytes before it`);
console.log(`  the game's own first frame:   ${spread(game.map((r) => r.frame))}, ${game[0].frameBytes} bytes before it (${game[0].files})`);
console.log(`  picture-only page, shown:     ${spread(pictureOnly.map((r) => r.title))}`);
console.log(`  title minus picture-only, visit by visit: ${spread(game.map((r, i) => r.title - pictureOnly[i].title))}`);
