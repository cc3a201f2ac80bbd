// The page's time to its first frame and the bytes it loads before it, in
// Debian's headless Chromium on localhost, each visit in a fresh browser
// context (cold cache, empty storage, as a first visit). Measures, never
// judges. Run from the top folder after ./web.sh and the web tests' npm ci:
//
//   node bench/page_first_frame.mjs [visits] [web dir]
//
// Time: from the start of navigation to the first frame put on the canvas.
// Bytes: the bodies of every response that had ended by then.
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
const times = results.map((r) => r.ms).sort((a, b) => a - b);
const median = times[Math.floor(times.length / 2)];
for (const r of results) console.log(`${r.ms.toFixed(0)} ms (${r.afterLast.toFixed(0)} after the last byte)  ${r.bytes} bytes  (${r.files})`);
console.log(`visits ${visits}: first frame median ${median.toFixed(0)} ms, range ${times[0].toFixed(0)}-${times[times.length - 1].toFixed(0)} ms; ` +
            `bytes before it ${results[0].bytes}`);
