// A build of the game's page that faults on purpose (FaultPage.cpp) shows the
// game's own fault report on the page, naming the faulting source line, and
// ends: at start-up, and in a frame.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { launch, pages, serve } from './support.mjs';

// The line of `file` (beside the tests, or in the source tree) marked `mark`.
function markedLine(file, mark) {
  const text = readFileSync(fileURLToPath(new URL(file, import.meta.url)), 'utf8');
  return text.split('\n').findIndex((l) => l.includes(mark)) + 1;
}

describe('the fault report', { skip: !pages && 'VREM_WEB_PAGES is not set' }, () => {
  let server, browser;
  before(async () => {
    server = await serve(pages);
    browser = await launch();
  });
  after(async () => {
    await browser?.close();
    server?.stop();
  });

  // Opens the faulting page with the game's parameters `query`; the report's
  // text, once the page shows the game faulted.
  async function report(page, query) {
    await page.goto(`${server.url}fault.html?${query}`);
    const dialog = page.locator('.vrem-dialog');
    await dialog.waitFor({ timeout: 30000 });
    await page.waitForFunction(() => document.body.dataset.state === 'faulted');
    assert.equal(await page.evaluate(() => document.body.dataset.exitCode), '0');
    assert.equal(await dialog.locator('.vrem-dialog-title').textContent(), '');
    return dialog.locator('.vrem-dialog-text').textContent();
  }

  test('a fault at start-up names its line', async () => {
    const page = await browser.newPage();
    assert.equal(await report(page, 'ld:data/base&ld:data/kl&start'),
      `Line: ${markedLine('FaultPage.cpp', '// fault: divide')}| Code: Division by zero | ` +
      'File: \\tests\\web\\FaultPage.cpp');
    assert.equal(await page.evaluate(() => Module.vrem.steps), 0);
    await page.locator('.vrem-dialog-ok').click();
    assert.equal(await page.locator('.vrem-dialog').count(), 0);
    await page.close();
  });

  test('a fault in a frame stops the frames and names the innermost line of the game\'s sources', async () => {
    const page = await browser.newPage();
    // The frame is the test's, called by the loop: the loop's call is the
    // innermost line among the game's own sources (src/).
    assert.equal(await report(page, 'ld:data/base&ld:data/kl'),
      `Line: ${markedLine('../../src/platform/web/PlatFrameLoopWeb.cpp', '    Frame();')}| ` +
      'Code: Division by zero | File: \\platform\\web\\PlatFrameLoopWeb.cpp');
    const steps = await page.evaluate(() => Module.vrem.steps);
    await page.waitForTimeout(300);
    assert.equal(await page.evaluate(() => Module.vrem.steps), steps);
    assert.equal(steps, 29);
    await page.close();
  });
});
