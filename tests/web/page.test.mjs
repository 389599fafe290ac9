// The game's page (dist/vrem-web) in headless Chromium, served as players
// serve it: the world in exact blocks, zoom, walking, the keys the browser
// would take, sound after the first key, full screen, the menu and its Exit.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import {
  bestShift, blockSize, canvasPicture, dist, launch, openGame, press, serve, steps, tap, waitSteps,
} from './support.mjs';

describe('the game page', { skip: !dist && 'VREM_WEB_DIST is not set' }, () => {
  let server, browser;
  before(async () => {
    server = await serve(dist);
    browser = await launch();
  });
  after(async () => {
    await browser?.close();
    server?.stop();
  });

  test('loads, runs and shows the world in exact 4 x 4 blocks, then 5 x 5 after F7', async () => {
    const { page, errors } = await openGame(browser, server.url);
    assert.equal(await page.title(), 'Vrem! b82, v56');
    const size = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
    assert.deepEqual(size, [800, 600]);
    let pic = await canvasPicture(page);
    assert.equal(blockSize(pic), 4);
    // More than a few colours: the world, not a cleared screen.
    assert.ok(new Set(Array.from({ length: 2000 }, (_, i) =>
      pic.data.readUInt32BE(((i * 7919) % (pic.width * pic.height)) * 4))).size > 8);
    await tap(page, 'F7');
    pic = await canvasPicture(page);
    assert.equal(blockSize(pic), 5);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('holding D moves the world left', async () => {
    const { page } = await openGame(browser, server.url, 120); // the player has landed
    const search = { step: 4, range: 200, rangeY: 100, skip: 160 };
    const still = await canvasPicture(page);
    await waitSteps(page, 10);
    // Standing still, the world stays where it is.
    const stillAgain = bestShift(still, await canvasPicture(page), search);
    assert.deepEqual([stillAgain.dx, stillAgain.dy], [0, 0]);
    await page.keyboard.down('d');
    await waitSteps(page, 20);
    await page.keyboard.up('d');
    const moved = bestShift(still, await canvasPicture(page), search);
    assert.ok(moved.dx > 0, `the world moved ${-moved.dx} screen pixels across`);
    assert.ok(moved.mismatch < 0.15, `${moved.mismatch} of the picture differs after the shift`);
    await page.close();
  });

  test('Tab, Escape, Space and the function keys go to the game, Ctrl keys and F11 to the browser', async () => {
    const { page } = await openGame(browser, server.url);
    // Each key's event as the browser has it once every listener has run.
    await page.evaluate(() => {
      window.vremEvents = [];
      window.addEventListener('keydown', (e) => window.vremEvents.push(e), true);
    });
    // What the game never uses stays the browser's: a key with Ctrl held, F11.
    await page.keyboard.down('Control');
    await page.keyboard.down('KeyL');
    await page.keyboard.up('KeyL');
    await page.keyboard.up('Control');
    await page.keyboard.down('F11');
    await page.keyboard.up('F11');
    // Escape last: it opens the menu, which takes the keys after it.
    const gameKeys = ['Tab', 'Space', 'F1', 'F2', 'F4', 'F6', 'F7', 'F9', 'F12', 'Escape'];
    for (const key of gameKeys) {
      await page.keyboard.down(key);
      await page.keyboard.up(key);
    }
    const seen = await page.evaluate(() => window.vremEvents.map((e) => [e.code, e.defaultPrevented]));
    assert.deepEqual(seen.slice(0, 3), [['ControlLeft', false], ['KeyL', false], ['F11', false]]);
    assert.deepEqual(seen.slice(3).map(([code]) => code), gameKeys);
    for (const [code, prevented] of seen.slice(3)) assert.ok(prevented, `${code} reached the browser`);
    await page.close();
  });

  test('the sound starts with the first key', async () => {
    // Headless Chromium lets pages play sound at once; a browser holds every
    // new audio context suspended until the player presses a key or clicks.
    const page = await browser.newPage();
    await page.addInitScript(() => {
      const Real = window.AudioContext;
      window.AudioContext = class extends Real {
        constructor(...args) {
          super(...args);
          this.suspend();
        }
      };
    });
    await page.goto(server.url);
    await waitSteps(page, 30, true);
    const state = () => page.evaluate(() => Module.SDL2.audioContext.state);
    assert.equal(await state(), 'suspended');
    await tap(page, 'j');
    await page.waitForFunction(() => Module.SDL2.audioContext.state === 'running', null,
      { timeout: 10000 });
    await page.close();
  });

  test('F12 shows the game in the page\'s full-screen mode, F12 again brings the window back', async () => {
    const { page } = await openGame(browser, server.url);
    await tap(page, 'F12');
    await page.waitForFunction(() => document.fullscreenElement &&
      document.fullscreenElement.id === 'game');
    await page.waitForFunction(() => Module.canvas.width !== 800 || Module.canvas.height !== 600);
    await waitSteps(page, 5);
    const full = await page.evaluate(() => [Module.canvas.width, Module.canvas.height,
      innerWidth, innerHeight]);
    // The screen's size rounded down to twice the zoom, as a maximised window is.
    assert.deepEqual(full.slice(0, 2), [full[2] - full[2] % 8, full[3] - full[3] % 8]);
    assert.equal(blockSize(await canvasPicture(page)), 4);
    await tap(page, 'F12');
    await page.waitForFunction(() => !document.fullscreenElement &&
      Module.canvas.width === 800 && Module.canvas.height === 600);
    await page.close();
  });

  test('Escape opens the menu at the canvas\'s corner, and its Exit ends the game', async () => {
    const { page, errors } = await openGame(browser, server.url);
    await press(page, 'Escape');
    const menu = page.locator('.vrem-menu');
    await menu.waitFor();
    const [m, c] = await Promise.all([menu.boundingBox(), page.locator('#canvas').boundingBox()]);
    assert.deepEqual([m.x, m.y], [c.x, c.y]);
    assert.deepEqual(await menu.locator('.vrem-menu-text').allTextContents(),
      ['Display', 'Game', 'Exit']);
    // No frame runs while the menu is open.
    const held = await steps(page);
    await page.waitForTimeout(300);
    assert.equal(await steps(page), held);
    // The submenu shows its items with their keys.
    await menu.getByText('Display').hover();
    await page.getByText('Zoom +').waitFor();
    assert.equal(await page.locator('.vrem-menu').count(), 2);
    await page.getByText('Exit').click();
    await page.waitForFunction(() => document.body.dataset.state === 'ended');
    assert.equal(await page.evaluate(() => document.body.dataset.exitCode), '0');
    // Nothing runs after the end.
    const last = await steps(page);
    await page.waitForTimeout(300);
    assert.equal(await steps(page), last);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('dismissing the menu chooses nothing, and its keys stay the menu\'s', async () => {
    const { page } = await openGame(browser, server.url);
    await press(page, 'Escape');
    await page.locator('.vrem-menu').waitFor();
    await page.mouse.click(950, 850); // outside the menu
    await page.locator('.vrem-menu').waitFor({ state: 'detached' });
    await waitSteps(page, 5);
    assert.equal(await page.evaluate(() => document.body.dataset.state), 'running');
    await press(page, 'Escape');
    await page.locator('.vrem-menu').waitFor();
    // Escape pressed and released in the menu closes it; the game must not
    // take the release for its own and open the menu again.
    await page.keyboard.press('Escape');
    await page.locator('.vrem-menu').waitFor({ state: 'detached' });
    await waitSteps(page, 10);
    assert.equal(await page.locator('.vrem-menu').count(), 0);
    await page.close();
  });
});
