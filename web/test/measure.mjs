// The page's figures, side by side in one run: node measure.mjs BASE_URL
// time to the first presented frame (cold and warm cache), a turn's own work while the recorded
// sessions play (QV_NATIVE_PACED_MS, QV_NATIVE_BACK_TO_BACK_MS: the native turn's own work at the
// session's pace and back to back, for the ratios), and the CPU the whole browser takes while the page idles on the title.
import fs from 'node:fs';
import puppeteer from 'puppeteer-core';

const base = process.argv[2].replace(/\/?$/, '/');
const idleSeconds = Number(process.env.QV_IDLE_SECONDS || 10);
const browser = await puppeteer.launch({
  executablePath: process.env.QV_CHROMIUM || '/usr/bin/chromium', headless: true,
  args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'],
});

async function firstFrame(page, navigate) {
  await navigate();
  await page.waitForFunction(() => window.quorvelin.turns >= 1, { timeout: 30000 });
  return page.evaluate(() => window.quorvelin.firstFrameAt);
}

const ctx = await browser.createBrowserContext();
const page = await ctx.newPage();
await page.setViewport({ width: 800, height: 800 });  // the canvas at a scale of 3
const cold = await firstFrame(page, () => page.goto(base + 'index.html?game=games/meadow/meadow.qvg'));
const warm = await firstFrame(page, () => page.reload());
console.log(`first frame: cold ${cold.toFixed(0)} ms, warm ${warm.toFixed(0)} ms (target: 1500 ms cold)`);

// CPU of every process of the browser (its renderer, audio and GPU processes included).
function treeTicks(root) {
  const all = fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d));
  const parent = new Map();
  for (const pid of all) {
    try {
      const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/.*\) /, '').split(' ');
      parent.set(pid, { ppid: fields[1], ticks: Number(fields[11]) + Number(fields[12]) });
    } catch (e) { /* gone meanwhile */ }
  }
  let sum = 0;
  for (const [pid, info] of parent) {
    for (let p = pid; p && parent.has(p); p = parent.get(p).ppid) {
      if (p === String(root)) { sum += info.ticks; break; }
    }
  }
  return sum;
}
await new Promise((r) => setTimeout(r, 1000));
const pid = browser.process().pid;
const t0 = treeTicks(pid), w0 = Date.now();
await new Promise((r) => setTimeout(r, idleSeconds * 1000));
const t1 = treeTicks(pid), w1 = Date.now();
const hz = 100;
console.log(`idle title in the page over ${((w1 - w0) / 1000).toFixed(1)} s: ${((t1 - t0) / hz / ((w1 - w0) / 1000) * 100).toFixed(1)}% of one core (the whole browser)`);

// A turn's own work while the recorded sessions play at their real pace (the first turn, which
// fills the caches, left out), with its parts; the state the session keeps after every turn for
// the page's checks is counted apart, as play keeps it only when asked.
async function turnFigures(on, name, how, native) {
  await on.goto(base + `index.html?args=replays/${name}.args`);
  await on.waitForFunction(() => window.quorvelin.finished, { timeout: 120000 });
  const r = await on.evaluate(() => ({
    work: window.quorvelin.turnWorkMs, turns: Module.qvWorkTurns, parts: Module.qvWorkParts, verify: window.quorvelin.verify(),
  }));
  const per = (v) => (v / r.turns).toFixed(3);
  const ratio = native && name === 'meadow' ? ` (${(r.work / native).toFixed(1)}x the native turn${how || ' at its pace'}, ${native} ms)` : '';
  console.log(`a turn's own work in the page, the recorded ${name} session${how}: ${r.work.toFixed(3)} ms${ratio}: ` +
    `event pump ${per(r.parts.pump)}, screen ${per(r.parts.screen)}, present ${per(r.parts.present)} ms; ` +
    `the session's state after the turn ${per(r.parts.observer)} ms more` +
    (r.verify === null ? '' : `; the session did not verify: ${r.verify}`));
}
const nativePaced = Number(process.env.QV_NATIVE_PACED_MS || 0), nativeBack = Number(process.env.QV_NATIVE_BACK_TO_BACK_MS || 0);
for (const name of ['meadow', 'caverns', 'skyfort']) await turnFigures(page, name, '', nativePaced);

// The same turns back to back, as the native figure runs them: the page's 25 ms waits between
// turns given to a loop that calls the next turn at once (the tune's notes then fall due less
// often). What the turns cost beyond this is the browser's: a turn after 25 ms of rest starts
// with cold caches.
const rested = await ctx.newPage();
await rested.evaluateOnNewDocument(() => {
  const later = window.setTimeout.bind(window), turns = [];
  window.setTimeout = (f, ms, ...rest) => {
    if (ms !== 25) return later(f, ms, ...rest);
    if (turns.push(f) === 1) later(() => { while (turns.length) turns.shift()(); }, 0);
    return 0;
  };
});
await turnFigures(rested, 'meadow', ' back to back', nativeBack);
await browser.close();
