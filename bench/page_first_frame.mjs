// The page's time to its first frame and the bytes it loads before it, in
// Debian's headless Chromium on localhost, each visit in a fresh browser
// context (cold cache, empty storage, as a first visit). Measures, never
// judges. Run from the top folder after ./web.sh and the web tests' npm ci:
//
//   node bench/page_first_frame.mjs [visits] [web dir]
//
// Time: from the start of navigation to the first frame the game put on the
// canvas; and to the title's picture shown under the canvas before it (its
// paint as the browser's element timing reports it).
// Bytes: the bodies of every response that had ended by the game's frame.
import { serveWeb, launchBrowser, webDir } from '../tests/web/browser.mjs';

const visits = Number(process.argv[2] ?? 10);
const server = await serveWeb(process.argv[3] ?? webDir);
const chromium = await launchBrowser();
const results = [];
try {
  for (let i = 0; i < visits; ++i) {
    const context = await chromium.browser.createBrowserContext();
    const page = await context.newPage();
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
    await page.goto(server.base, { waitUntil: 'load' });
    await page.waitForFunction('window.firstFrameAt !== undefined', { timeout: 30000 });
    results.push(await page.evaluate(() => {
      const before = performance.getEntriesByType('resource').filter((e) => e.responseEnd <= window.firstFrameAt);
      const navigation = performance.getEntriesByType('navigation')[0];
      return {
        ms: window.firstFrameAt,
        title: window.titleAt,
        // What the page did after its last byte before the first frame:
        // compiling, starting, opening storage, making the key.
        afterLast: window.firstFrameAt - Math.max(...before.map((e) => e.responseEnd)),
        bytes: navigation.encodedBodySize + before.reduce((sum, e) => sum + e.encodedBodySize, 0),
        files: before.map((e) => e.name.replace(/^.*\//, '')).join(' '),
      };
    }));
    await context.close();
  }
} finally {
  await chromium.close();
  server.close();
}
const summary = (values) => {
  const sorted = values.sort((a, b) => a - b);
  return `median ${sorted[Math.floor(sorted.length / 2)].toFixed(0)} ms, range ${sorted[0].toFixed(0)}-${sorted[sorted.length - 1].toFixed(0)} ms`;
};
for (const r of results) {
  console.log(`${r.ms.toFixed(0)} ms (${r.afterLast.toFixed(0)} after the last byte), title picture ` +
              `${r.title === undefined || r.title === null ? '-' : r.title.toFixed(0) + ' ms'}  ${r.bytes} bytes  (${r.files})`);
}
const titles = results.map((r) => r.title).filter((t) => typeof t === 'number' && t > 0);
console.log(`visits ${visits}: first frame ${summary(results.map((r) => r.ms))}; bytes before it ${results[0].bytes}; ` +
            `title picture shown ${titles.length === 0 ? 'never' : summary(titles) + ` (${titles.length} visits)`}`);
