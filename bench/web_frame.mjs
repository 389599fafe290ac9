// Measures the game's page in Debian's headless Chromium at its 60 Hz:
// steps a second, CPU per step (the page's main thread, and every Chromium
// process together, SwiftShader's WebGL rasterising included), the start-up
// to the first frame (from the runtime ready, downloads and compilation
// done; and from the navigation, on localhost) and the size of what the page
// loads. Medians of ROUNDS fresh browsers.
//   node bench/web_frame.mjs [DIST] [--rounds N] [--seconds S]
// Needs tests/web's packages (npm ci there) and a built dist/vrem-web.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { launch, openGame, serve } from '../tests/web/support.mjs';

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(name);
  return i >= 0 ? Number(args.splice(i, 2)[1]) : fallback;
};
const rounds = option('--rounds', 3);
const seconds = option('--seconds', 10);
const dist = args[0] || new URL('../dist/vrem-web', import.meta.url).pathname;

// CPU seconds (user + system) of a process and all its descendants.
function treeCpu(root) {
  const ticks = 100; // USER_HZ
  const children = new Map();
  const cpu = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    let stat;
    try { stat = readFileSync(`/proc/${name}/stat`, 'utf8'); } catch { continue; }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    const ppid = Number(fields[1]);
    cpu.set(Number(name), (Number(fields[11]) + Number(fields[12])) / ticks);
    if (!children.has(ppid)) children.set(ppid, []);
    children.get(ppid).push(Number(name));
  }
  let total = 0;
  const stack = [root];
  while (stack.length) {
    const pid = stack.pop();
    total += cpu.get(pid) || 0;
    stack.push(...(children.get(pid) || []));
  }
  return total;
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const server = await serve(dist);
const results = [];
for (let r = 0; r < rounds; r++) {
  const browser = await launch();
  const pid = browser.process ? browser.process().pid : null;
  const { page } = await openGame(browser, server.url, 60);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const metric = async (name) =>
    (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === name).value;
  const start = {
    steps: await page.evaluate(() => Module.vrem.steps), t: Date.now(),
    task: await metric('TaskDuration'), cpu: pid ? treeCpu(pid) : 0,
  };
  await page.waitForTimeout(seconds * 1000);
  const end = {
    steps: await page.evaluate(() => Module.vrem.steps), t: Date.now(),
    task: await metric('TaskDuration'), cpu: pid ? treeCpu(pid) : 0,
  };
  const startUp = await page.evaluate(() => [Module.vrem.firstStepAt - Module.vrem.initializedAt,
    Module.vrem.firstStepAt]);
  const steps = end.steps - start.steps;
  results.push({
    rate: steps / ((end.t - start.t) / 1000),
    mainMs: (end.task - start.task) * 1000 / steps,
    allMs: (end.cpu - start.cpu) * 1000 / steps,
    startUp: startUp[0], fromNavigation: startUp[1],
  });
  await browser.close();
}
server.stop();

let raw = 0, gzip = 0;
const files = [];
for (const name of readdirSync(dist)) {
  if (name.endsWith('.map')) continue; // fetched only by the fault report
  const bytes = readFileSync(join(dist, name));
  raw += statSync(join(dist, name)).size;
  gzip += gzipSync(bytes, { level: 9 }).length;
  files.push(`${name} ${(bytes.length / 1024).toFixed(0)} KiB`);
}

const m = (key) => median(results.map((x) => x[key]));
console.log(`rounds: ${rounds} of ${seconds} s, medians`);
console.log(`steps per second:                 ${m('rate').toFixed(2)}`);
console.log(`CPU per step, page main thread:   ${m('mainMs').toFixed(2)} ms`);
console.log(`CPU per step, all of Chromium:    ${m('allMs').toFixed(2)} ms`);
console.log(`start-up to the first frame:      ${m('startUp').toFixed(0)} ms from the runtime ready, ` +
  `${m('fromNavigation').toFixed(0)} ms from the navigation (localhost)`);
console.log(`what the page loads:              ${(raw / 1048576).toFixed(2)} MiB, ` +
  `${(gzip / 1048576).toFixed(2)} MiB gzipped (${files.join(', ')})`);
