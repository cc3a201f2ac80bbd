// Writes src/app/web/title.png: the game's first frame, which is the title
// (the same for every seed), as the desktop draws it on SDL's software
// renderer. The page shows it under its canvas from the moment it arrives,
// so the title is up while the game's code compiles and browser storage
// opens; the game's own first frame then covers it with the same pixels
// (tests/web/page.test.mjs holds the two together). Run again whenever the
// title's pictures change, after building the tests (web-reference-frame)
// and `npm ci` in tests/web:
//
//   node tools/web/title_picture.mjs
//
// Chromium, which shows the picture, also encodes it (PNG, lossless).
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { desktopFrame, launchBrowser, root } from '../../tests/web/browser.mjs';

const frame = desktopFrame(1, 1);
const chromium = await launchBrowser();
try {
  const page = await chromium.browser.newPage();
  const png = await page.evaluate((base64) => {
    const bytes = Uint8ClampedArray.from(atob(base64), (c) => c.charCodeAt(0));
    const canvas = document.createElement('canvas');
    canvas.width = 640;
    canvas.height = 480;
    canvas.getContext('2d').putImageData(new ImageData(bytes, 640, 480), 0, 0);
    return canvas.toDataURL('image/png').replace(/^data:image\/png;base64,/, '');
  }, frame.toString('base64'));
  const out = join(root, 'src', 'app', 'web', 'title.png');
  writeFileSync(out, Buffer.from(png, 'base64'));
  console.log(`${out}: ${Buffer.from(png, 'base64').length} bytes`);
} finally {
  await chromium.close();
}
