// What the browser tests share: a static server as players use
// (python3 -m http.server), Debian's Chromium headless through
// playwright-core, and reading the canvas as the page shows it.
import { spawn } from 'node:child_process';
import net from 'node:net';
import { chromium } from 'playwright-core';
import { PNG } from 'pngjs';

export const dist = process.env.VREM_WEB_DIST;
export const pages = process.env.VREM_WEB_PAGES;

// A free port on the loopback address.
function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.on('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

// Serves `folder` with python3 -m http.server until `stop()`.
export async function serve(folder) {
  const port = await freePort();
  const server = spawn('python3', ['-m', 'http.server', String(port), '--bind', '127.0.0.1',
    '--directory', folder], { stdio: 'ignore' });
  const url = `http://127.0.0.1:${port}/`;
  for (let i = 0; i < 100; i++) {
    try {
      if ((await fetch(url)).ok) break;
    } catch {
      await new Promise((r) => setTimeout(r, 50));
    }
  }
  return { url, stop: () => server.kill() };
}

// Chromium as the machine has it, headless; WebGL on its software rasteriser
// (SwiftShader), the page composited in software: compositing through
// SwiftShader costs more than the game's frame and drops frames on 2 cores.
// `gpuCompositing` composites through SwiftShader instead, which lets
// unthrottled animation frames run faster.
export function launch(extraArgs = [], { gpuCompositing = false } = {}) {
  return chromium.launch({
    executablePath: process.env.VREM_CHROMIUM || '/usr/bin/chromium',
    args: ['--no-sandbox', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--disable-quic',
      '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
      ...(gpuCompositing ? [] : ['--disable-gpu-compositing']), ...extraArgs],
  });
}

// Opens the page and waits until the game has run `steps` steps.
export async function openGame(browser, url, steps = 10) {
  const page = await browser.newPage({ viewport: { width: 1000, height: 900 } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e));
  await page.goto(url);
  await waitSteps(page, steps);
  return { page, errors };
}

export function steps(page) {
  return page.evaluate(() => Module.vrem.steps);
}

// Waits until `count` more steps than now (or in all, with `absolute`) ran.
export async function waitSteps(page, count, absolute = false) {
  const target = (absolute ? 0 : await steps(page).catch(() => 0)) + count;
  await page.waitForFunction((n) => typeof Module !== 'undefined' && Module.vrem &&
    Module.vrem.steps >= n, target, { timeout: 30000 });
}

// Presses a key for two steps and releases it, as a player does.
export async function press(page, key) {
  await page.keyboard.down(key);
  await waitSteps(page, 2);
  await page.keyboard.up(key);
}

// The same, and a few steps more: the game acts on a release one step later.
export async function tap(page, key) {
  await press(page, key);
  await waitSteps(page, 4);
}

// The canvas as the page shows it: { width, height, data (RGBA) }.
export async function canvasPicture(page) {
  const png = await page.locator('#canvas').screenshot({ animations: 'allow' });
  return PNG.sync.read(png);
}

export function pixel(pic, x, y) {
  const i = (y * pic.width + x) * 4;
  return (pic.data[i] << 16) | (pic.data[i + 1] << 8) | pic.data[i + 2];
}

// The largest block size n (1 to 16) such that every n x n square from the
// top-left corner on is of one colour: the magnification of the picture.
export function blockSize(pic) {
  let best = 1;
  for (let n = 2; n <= 16; n++) {
    if (pic.width % n || pic.height % n) continue;
    let uniform = true;
    for (let by = 0; uniform && by < pic.height; by += n) {
      for (let bx = 0; uniform && bx < pic.width; bx += n) {
        const c = pixel(pic, bx, by);
        for (let y = by; uniform && y < by + n; y++) {
          for (let x = bx; x < bx + n; x++) {
            if (pixel(pic, x, y) !== c) { uniform = false; break; }
          }
        }
      }
    }
    if (uniform) best = n;
  }
  return best;
}

// The shift that best lays `after` over `before` (after(x, y) = before(x +
// dx, y + dy)), in steps of `step` pixels up to `range` across and `rangeY`
// down, leaving out the middle `skip` x `skip` square (where the player
// stands); with the share of the compared pixels that then differ.
export function bestShift(before, after, { step, range, rangeY, skip }) {
  const cx = after.width / 2, cy = after.height / 2;
  let best = { dx: 0, dy: 0, mismatch: 1 };
  for (let dy = -rangeY; dy <= rangeY; dy += step) {
    for (let dx = -range; dx <= range; dx += step) {
      let total = 0, differ = 0;
      for (let y = 0; y < after.height; y += step) {
        const sy = y + dy;
        if (sy < 0 || sy >= before.height) continue;
        for (let x = 0; x < after.width; x += step) {
          const sx = x + dx;
          if (sx < 0 || sx >= before.width) continue;
          if (Math.abs(x - cx) < skip / 2 && Math.abs(y - cy) < skip / 2) continue;
          total++;
          if (pixel(after, x, y) !== pixel(before, sx, sy)) differ++;
        }
      }
      // Shifts that leave too little to compare say nothing.
      if (total < (after.width / step) * (after.height / step) / 3) continue;
      const mismatch = differ / total;
      if (mismatch < best.mismatch) best = { dx, dy, mismatch };
    }
  }
  return best;
}
