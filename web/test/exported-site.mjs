// A site written by quorvelin --export-web, played in headless Chromium: its own index.html loads
// its game, Start begins the stage, the player walks right and the tune is heard.
//   node exported-site.mjs SITE_URL [SCREENSHOT.png]
// run.mjs checks the exported sites of the web build with the same routine.
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

async function holdKey(page, key, ms) {
  await page.keyboard.down(key);
  await new Promise((r) => setTimeout(r, ms));
  await page.keyboard.up(key);
}

// Throws with what went wrong; `shot` is a screenshot's path, or empty.
export async function playExportedSite(browser, url, shot) {
  const ctx = await browser.createBrowserContext();
  try {
    const page = await ctx.newPage();
    const problems = [];
    page.on('pageerror', (e) => problems.push(e.message));
    await page.setViewport({ width: 800, height: 640 });
    await page.goto(url.replace(/\/?$/, '/') + 'index.html');
    await page.waitForFunction(() => window.quorvelin.turns > 5 && JSON.parse(window.quorvelin.state()).gameLoaded !== 0,
      { timeout: 20000 });
    const state = async () => JSON.parse(await page.evaluate(() => window.quorvelin.state()));
    await page.focus('#canvas');
    await holdKey(page, 'Space', 120);
    await page.waitForFunction(() => JSON.parse(window.quorvelin.state()).mode === 3, { timeout: 10000 });
    const x0 = (await state()).playerX;
    await holdKey(page, 'ArrowRight', 600);
    const moved = await state();
    if (shot) await page.screenshot({ path: shot });
    // The tune is heard: the site's MIDI file through its SoundFont.
    let loudest = 0;
    for (let i = 0; i < 40 && loudest < 0.001; ++i) {
      loudest = Math.max(loudest, await page.evaluate(() => window.quorvelin.musicLevel()));
      if (loudest < 0.001) await new Promise((r) => setTimeout(r, 100));
    }
    if (moved.gameTitle !== 'はらっぱ大冒険') throw new Error(`playing ${moved.gameTitle}`);
    if (loudest < 0.001) throw new Error(`the tune is not heard: the synthesiser's output stays at ${loudest}`);
    if (!(moved.playerX > x0)) throw new Error('the player did not move right');
    if (problems.length) throw new Error(problems.join('; '));
  } finally {
    await ctx.close();
  }
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const [url, shot] = process.argv.slice(2);
  const browser = await puppeteer.launch({
    executablePath: process.env.QV_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'],
  });
  let status = 0;
  try {
    await playExportedSite(browser, url, shot);
    console.log(`ok the exported site at ${url} plays its game`);
  } catch (e) {
    console.log(`FAILED the exported site at ${url}: ${e.message}`);
    status = 1;
  }
  await browser.close();
  process.exit(status);
}
