// Measures the game's page in Debian's headless Chromium (WebGL on
// SwiftShader, the page composited in software) at its 60 Hz: steps a second
// beside the page's animation frames a second (a busy machine makes Chromium
// drop frames, and a step needs a frame); CPU per step by Chromium's process
// (the page's renderer, which runs the game, and the GPU process, which runs
// SwiftShader), beside the floor: a page whose every frame clears a WebGL
// canvas of the game's size; the start-up to the first frame (from the
// runtime ready, downloads and compilation done; and from the navigation, on
// localhost); and the size of what the page loads. Medians of ROUNDS rounds,
// a fresh browser for each page.
//   node bench/web_frame.mjs [DIST] [--rounds N] [--seconds S]
// Needs tests/web's packages (npm ci there) and a built dist/vrem-web.
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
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

// CPU seconds (user + system) of this process's descendants, by Chromium's
// process type (renderer, gpu-process, ...).
function cpuByType() {
  const children = new Map(), info = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    let stat, cmd;
    try {
      stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      cmd = readFileSync(`/proc/${name}/cmdline`, 'utf8');
    } catch { continue; }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    const type = (cmd.match(/--type=([a-z-]+)/) || [, cmd.includes('chrom') ? 'browser' : 'other'])[1];
    info.set(Number(name), { cpu: (Number(fields[11]) + Number(fields[12])) / 100, type });
    const ppid = Number(fields[1]);
    if (!children.has(ppid)) children.set(ppid, []);
    children.get(ppid).push(Number(name));
  }
  const out = {};
  const stack = [...(children.get(process.pid) || [])];
  while (stack.length) {
    const pid = stack.pop();
    const p = info.get(pid);
    if (p) out[p.type] = (out[p.type] || 0) + p.cpu;
    stack.push(...(children.get(pid) || []));
  }
  return out;
}

// The floor's page: a WebGL canvas of the game's size, cleared every frame.
const floorDir = mkdtempSync(join(tmpdir(), 'vrem-floor-'));
writeFileSync(join(floorDir, 'index.html'), `<!doctype html><body style="margin:0">
<canvas id="c" width="800" height="600"></canvas><script>
const gl = document.getElementById('c').getContext('webgl', { alpha: false, antialias: false });
var Module = { vrem: { steps: 0 } };
(function frame(t) { gl.clearColor((t % 1000) / 1000, 0.5, 0.5, 1); gl.clear(gl.COLOR_BUFFER_BIT);
  Module.vrem.steps++; requestAnimationFrame(frame); })(0);
</script>`);

// Steps and CPU of one page over `seconds`.
async function measure(url) {
  const browser = await launch();
  const { page } = await openGame(browser, url, 60);
  const steps = () => page.evaluate(() => Module.vrem.steps);
  const s0 = await steps(), c0 = cpuByType(), t0 = Date.now();
  await page.waitForTimeout(seconds * 1000);
  const s1 = await steps(), c1 = cpuByType(), t1 = Date.now();
  const frames = await page.evaluate(() => new Promise((resolve) => {
    let n = 0;
    const start = performance.now();
    const tick = () => (performance.now() - start < 3000 ? (n++, requestAnimationFrame(tick)) : resolve(n / 3));
    requestAnimationFrame(tick);
  }));
  const startUp = await page.evaluate(() => Module.vrem.initializedAt === undefined ? [0, 0]
    : [Module.vrem.firstStepAt - Module.vrem.initializedAt, Module.vrem.firstStepAt]);
  await browser.close();
  const n = s1 - s0, ms = (type) => ((c1[type] || 0) - (c0[type] || 0)) * 1000 / n;
  return { rate: n / ((t1 - t0) / 1000), frames, renderer: ms('renderer'), gpu: ms('gpu-process'),
    all: Object.keys(c1).reduce((sum, type) => sum + ms(type), 0), startUp: startUp[0], fromNavigation: startUp[1] };
}

const game = await serve(dist), floor = await serve(floorDir);
const results = { game: [], floor: [] };
for (let r = 0; r < rounds; r++) {
  results.game.push(await measure(game.url));
  results.floor.push(await measure(floor.url));
}
game.stop();
floor.stop();
rmSync(floorDir, { recursive: true });

let raw = 0, gzip = 0;
const files = [];
for (const name of readdirSync(dist)) {
  if (name.endsWith('.map')) continue; // fetched only by the fault report
  const bytes = readFileSync(join(dist, name));
  raw += statSync(join(dist, name)).size;
  gzip += gzipSync(bytes, { level: 9 }).length;
  files.push(`${name} ${(bytes.length / 1024).toFixed(0)} KiB`);
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const m = (page, key) => median(results[page].map((x) => x[key]));
console.log(`rounds: ${rounds} of ${seconds} s, medians      game       floor`);
for (const [label, key, digits] of [['steps (frames) a second', 'rate', 1],
  ['animation frames a second', 'frames', 1], ['CPU ms a step, renderer', 'renderer', 2],
  ['CPU ms a step, GPU process', 'gpu', 2], ['CPU ms a step, all', 'all', 2]]) {
  console.log(`${label.padEnd(36)}${m('game', key).toFixed(digits).padStart(8)}` +
    `${m('floor', key).toFixed(digits).padStart(12)}`);
}
console.log(`start-up to the first frame: ${m('game', 'startUp').toFixed(0)} ms from the runtime ready, ` +
  `${m('game', 'fromNavigation').toFixed(0)} ms from the navigation (localhost)`);
console.log(`what the page loads: ${(raw / 1048576).toFixed(2)} MiB, ` +
  `${(gzip / 1048576).toFixed(2)} MiB gzipped (${files.join(', ')})`);
