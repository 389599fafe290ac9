// The page's pacing with animation frames far faster than the display's 60
// Hz (Chromium's frame rate limit off): still 60 steps a second, one a frame
// at most, never a burst.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { dist, launch, openGame, serve } from './support.mjs';

let server, browser;
before(async () => {
  if (!dist) return;
  server = await serve(dist);
  browser = await launch(['--disable-frame-rate-limit', '--disable-gpu-vsync'], { gpuCompositing: true });
});
after(async () => {
  await browser?.close();
  server?.stop();
});

test('unthrottled animation frames still give 60 steps a second', { skip: !dist && 'VREM_WEB_DIST is not set' }, async () => {
  const { page } = await openGame(browser, server.url, 30);
  const run = await page.evaluate(() => new Promise((resolve) => {
    const start = { steps: Module.vrem.steps, t: performance.now() };
    let frames = 0;
    const count = () => { frames++; if (performance.now() - start.t < 3000) requestAnimationFrame(count); else done(); };
    const done = () => resolve({ frames, steps: Module.vrem.steps - start.steps,
      seconds: (performance.now() - start.t) / 1000 });
    requestAnimationFrame(count);
  }));
  const frameRate = run.frames / run.seconds, stepRate = run.steps / run.seconds;
  // The page must really have had more frames than steps, or this shows nothing.
  assert.ok(frameRate > 75, `only ${frameRate.toFixed(0)} animation frames a second`);
  assert.ok(stepRate <= 61, `${stepRate.toFixed(1)} steps a second`);
  assert.ok(stepRate > 30, `${stepRate.toFixed(1)} steps a second`);
  await page.close();
});
