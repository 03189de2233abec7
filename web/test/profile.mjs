// Where a recorded session's time goes in the page: node profile.mjs 'BASE/index.html?args=…' [N]
// Chromium's sampling profiler through the DevTools protocol; prints the N functions with the
// most self time and with the most time below them, and the mean turn work the page counts. Link
// the player with --profiling-funcs for the program's own function names.
import puppeteer from 'puppeteer-core';

const url = process.argv[2];
const top = Number(process.argv[3] || 40);
const browser = await puppeteer.launch({
  executablePath: process.env.QV_CHROMIUM || '/usr/bin/chromium', headless: true,
  args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'],
});
const page = await browser.newPage();
await page.setViewport({ width: 800, height: 800 });
const cdp = await page.target().createCDPSession();
await cdp.send('Profiler.enable');
await cdp.send('Profiler.setSamplingInterval', { interval: 50 });
await cdp.send('Profiler.start');
await page.goto(url);
await page.waitForFunction(() => window.quorvelin.finished, { timeout: 120000, polling: 500 });
const { profile } = await cdp.send('Profiler.stop');
const work = await page.evaluate(() => [window.quorvelin.turnWorkMs, window.quorvelin.turnPresentMs]);
await browser.close();

const byId = new Map(profile.nodes.map((n) => [n.id, n]));
const parent = new Map();
for (const n of profile.nodes) for (const c of n.children || []) parent.set(c, n.id);
const self = new Map(), total = new Map();
for (let i = 0; i < profile.samples.length; ++i) {
  const ms = (profile.timeDeltas[i + 1] || 0) / 1000;
  let id = profile.samples[i];
  const n = byId.get(id);
  const name = (f) => `${f.callFrame.functionName || '(anon)'} ${f.callFrame.url.replace(/.*\//, '')}`;
  self.set(name(n), (self.get(name(n)) || 0) + ms);
  const seen = new Set();
  for (; id !== undefined; id = parent.get(id)) {
    const k = name(byId.get(id));
    if (seen.has(k)) continue;
    seen.add(k);
    total.set(k, (total.get(k) || 0) + ms);
  }
}
const show = (m, title) => {
  console.log(`--- ${title}`);
  for (const [k, v] of [...m].sort((a, b) => b[1] - a[1]).slice(0, top)) console.log(v.toFixed(1).padStart(9), k);
};
show(self, 'self ms');
show(total, 'total ms');
console.log(`turn work ${work[0].toFixed(3)} ms, present ${work[1].toFixed(3)} ms`);
