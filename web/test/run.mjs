// The page checked as a user and the tests use it, in Debian's headless Chromium:
//   node run.mjs BASE_URL
// BASE_URL serves the site with replays/*.args (the recorded sessions), replays/title.args and
// replays/title.png (the desktop replay tool's picture of that session's last turn), and
// fixtures/cp932.zip (a sample game under code page 932 names). Ends with "N passed, N failed".
import puppeteer from 'puppeteer-core';
import { playExportedSite } from './exported-site.mjs';

const base = process.argv[2].replace(/\/?$/, '/');
const shots = process.env.QV_WEB_SHOTS;  // a folder for screenshots to look at, when set
const browser = await puppeteer.launch({
  executablePath: process.env.QV_CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required', '--disable-background-timer-throttling',
    '--disable-renderer-backgrounding', '--disable-backgrounding-occluded-windows'],
});
let passed = 0, failed = 0;

async function check(name, body) {
  const started = Date.now();
  try {
    await body();
    ++passed;
    console.log(`ok ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
  } catch (e) {
    ++failed;
    console.log(`FAILED ${name}: ${e.message}`);
  }
}

function expect(condition, what) {
  if (!condition) throw new Error(what);
}

// A page in a browser context of its own: its own IndexedDB unless `context` is shared.
async function open(query, context, language) {
  const ctx = context || await browser.createBrowserContext();
  const page = await ctx.newPage();
  if (language) {
    await page.evaluateOnNewDocument((language) => {
      Object.defineProperty(navigator, 'language', { get: () => language });
      Object.defineProperty(navigator, 'languages', { get: () => [language] });
    }, language);
  }
  const problems = [];
  // The first few problems the page reports, each once.
  const note = (text) => { if (problems.length < 3 && !problems.includes(text)) problems.push(text); };
  page.on('pageerror', (e) => note(e.message));
  page.on('console', (m) => { if (m.type() === 'error') note(m.text()); });
  await page.setViewport({ width: 800, height: 640 });
  await page.goto(base + 'index.html' + query);
  return { page, ctx, problems };
}

const turnsPassed = (page, n) => page.waitForFunction((n) => window.quorvelin.turns >= n, { timeout: 60000 }, n);
const state = async (page) => JSON.parse(await page.evaluate(() => window.quorvelin.state()));
const look = async (page, name) => { if (shots) await page.screenshot({ path: `${shots}/${name}.png` }); };

async function holdKey(page, key, ms) {
  await page.keyboard.down(key);
  await new Promise((r) => setTimeout(r, ms));
  await page.keyboard.up(key);
}

// The three recorded sessions of the sample games, side by side: each must end in its recorded state.
await Promise.all(['caverns', 'meadow', 'skyfort'].map((name) => check(`the recorded session ${name} verifies in the page`, async () => {
  const { page, ctx, problems } = await open(`?args=replays/${name}.args`);
  await page.waitForFunction(() => window.quorvelin.finished, { timeout: 180000 });
  const difference = await page.evaluate(() => window.quorvelin.verify());
  await look(page, `session-${name}`);
  await ctx.close();
  expect(difference === null, `the final state differs: ${difference}`);
  expect(problems.length === 0, problems.join('; '));
})));

await check('the title at a fixed turn is the desktop\'s picture, pixel for pixel', async () => {
  const { page, ctx } = await open('?args=replays/title.args');
  await page.waitForFunction(() => window.quorvelin.finished, { timeout: 60000 });
  await look(page, 'title');
  const result = await page.evaluate(async () => {
    const canvas = document.getElementById('canvas');
    const shown = document.createElement('canvas');
    shown.width = shown.height = 224;
    shown.getContext('2d').drawImage(canvas, 0, 0);
    const image = new Image();
    image.src = 'replays/title.png';
    await image.decode();
    const desktop = document.createElement('canvas');
    desktop.width = desktop.height = 224;
    desktop.getContext('2d').drawImage(image, 0, 0);
    const a = shown.getContext('2d').getImageData(0, 0, 224, 224).data;
    const b = desktop.getContext('2d').getImageData(0, 0, 224, 224).data;
    let differing = 0, first = -1;
    for (let i = 0; i < a.length; i += 4) {
      if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) {
        if (first < 0) first = i / 4;
        ++differing;
      }
    }
    return { differing, first, size: [canvas.width, canvas.height] };
  });
  await ctx.close();
  expect(result.size[0] === 224 && result.size[1] === 224, `the canvas is ${result.size}`);
  expect(result.differing === 0, `${result.differing} pixels differ, the first at (${result.first % 224}, ${Math.floor(result.first / 224)})`);
});

await check('a quick save survives a reload of the page', async () => {
  const ctx = await browser.createBrowserContext();
  const { page, problems } = await open('?game=games/meadow/meadow.qvg', ctx);
  await turnsPassed(page, 20);
  expect((await state(page)).gameTitle === 'はらっぱ大冒険', 'the game did not load');
  await page.focus('#canvas');
  await holdKey(page, 'Space', 120);  // Start
  await page.waitForFunction(() => JSON.parse(window.quorvelin.state()).mode === 3, { timeout: 10000 });
  const before = await state(page);
  await holdKey(page, 'KeyR', 200);  // the save key
  await page.waitForFunction((t) => window.quorvelin.turns > t + 20, {}, await page.evaluate(() => window.quorvelin.turns));
  await look(page, 'saved');
  const read = () => {
    const path = '/quorvelin/system/はらっぱ大冒険.sav';
    try {
      return Array.from(FS.readFile(path)).join(',');
    } catch (e) {
      return null;
    }
  };
  const saved = await page.evaluate(read);
  const atSave = await state(page);
  expect(saved, 'no save file after the save key');
  await page.reload();
  await turnsPassed(page, 30);
  const kept = await page.evaluate(read);
  // "Load" on the title: the stage goes on from the saved place.
  await page.focus('#canvas');
  await holdKey(page, 'ArrowDown', 120);
  await holdKey(page, 'Space', 120);
  await page.waitForFunction(() => JSON.parse(window.quorvelin.state()).mode === 3, { timeout: 10000 });
  const loaded = await state(page);
  await look(page, 'reloaded');
  await ctx.close();
  expect(before.mode === 3, 'not playing');
  expect(kept === saved, 'the save file after the reload is not the one written');
  expect(loaded.playerX === atSave.playerX && loaded.playerY === atSave.playerY,
    `loaded at (${loaded.playerX}, ${loaded.playerY}), saved at (${atSave.playerX}, ${atSave.playerY})`);
  expect(problems.length === 0, problems.join('; '));
});

await check('a dropped ZIP with code page 932 names plays', async () => {
  const { page, ctx, problems } = await open('');
  await turnsPassed(page, 20);
  await page.evaluate(async () => {
    const bytes = await (await fetch('fixtures/cp932.zip')).arrayBuffer();
    const drop = new DataTransfer();
    drop.items.add(new File([bytes], 'harappa.zip', { type: 'application/zip' }));
    document.getElementById('player').dispatchEvent(new DragEvent('drop', { dataTransfer: drop, bubbles: true, cancelable: true }));
  });
  await page.waitForFunction(() => JSON.parse(window.quorvelin.state()).gameLoaded !== 0, { timeout: 10000 });
  const loaded = await state(page);
  await page.focus('#canvas');
  await holdKey(page, 'Space', 120);
  await page.waitForFunction(() => JSON.parse(window.quorvelin.state()).mode === 3, { timeout: 10000 });
  const x0 = (await state(page)).playerX;
  await holdKey(page, 'ArrowRight', 600);
  const moved = await state(page);
  await look(page, 'dropped-zip');
  await ctx.close();
  expect(loaded.gameTitle === 'はらっぱ大冒険', `loaded ${loaded.gameTitle}`);
  expect(/\/はらっぱ\/$/.test(loaded.gameFolder), `the game folder is ${loaded.gameFolder}`);
  expect(moved.playerX > x0, 'the player did not move right');
  expect(problems.length === 0, problems.join('; '));
});

await check('the tune produces sound', async () => {
  const { page, ctx, problems } = await open('?game=games/meadow/meadow.qvg');
  await turnsPassed(page, 20);
  await page.focus('#canvas');
  await holdKey(page, 'Space', 120);  // Start: the tune starts with the stage
  await page.waitForFunction(() => JSON.parse(window.quorvelin.state()).mode === 3, { timeout: 10000 });
  let loudest = 0;
  for (let i = 0; i < 40 && loudest < 0.001; ++i) {
    await new Promise((r) => setTimeout(r, 100));
    loudest = Math.max(loudest, await page.evaluate(() => window.quorvelin.musicLevel()));
  }
  await ctx.close();
  expect(loudest >= 0.001, `the synthesiser's output stays at ${loudest}`);
  expect(problems.length === 0, problems.join('; '));
});

await check('a second tab of the page is the previous instance: it says so and runs nothing', async () => {
  const ctx = await browser.createBrowserContext();
  const first = await open('?game=games/meadow/meadow.qvg', ctx);
  await turnsPassed(first.page, 10);
  const second = await open('?game=games/meadow/meadow.qvg', ctx);
  await second.page.waitForFunction(() => window.quorvelin.finished, { timeout: 20000 });
  const notice = await second.page.$eval('#status', (e) => e.textContent);
  const secondTurns = await second.page.evaluate(() => window.quorvelin.turns);
  const before = await first.page.evaluate(() => window.quorvelin.turns);
  await new Promise((r) => setTimeout(r, 300));
  const after = await first.page.evaluate(() => window.quorvelin.turns);
  await look(second.page, 'second-tab');
  await ctx.close();
  expect(/Quorvelin/.test(notice), `the second tab says "${notice}"`);
  expect(secondTurns === 0, `the second tab ran ${secondTurns} turns`);
  expect(after > before, 'the first tab stopped');
});

// The desktop's texts in the page's modal dialogs, English in an English browser: the Open
// dialog's title, and the message about a game file that cannot be loaded, dropped on the page.
for (const [language, openTitle, caption] of [['ja-JP', 'ゲームを開く', 'エラー'], ['en-US', 'Open a Game', 'Error']]) {
  await check(`the dialogs speak ${language}`, async () => {
    const { page, ctx } = await open('', null, language);
    await turnsPassed(page, 20);
    await page.focus('#canvas');
    await holdKey(page, 'ArrowDown', 100);
    await holdKey(page, 'ArrowDown', 100);
    await holdKey(page, 'Space', 100);  // Open
    await page.waitForSelector('#chooser[open]', { timeout: 10000 });
    const title = await page.$eval('#chooser-title', (e) => e.textContent);
    const turns = await page.evaluate(() => window.quorvelin.turns);
    await new Promise((r) => setTimeout(r, 300));
    const waited = (await page.evaluate(() => window.quorvelin.turns)) === turns;
    await page.click('#chooser-cancel');
    await page.evaluate(() => {
      const drop = new DataTransfer();
      drop.items.add(new File(['not a game'], 'broken.qvg'));
      document.getElementById('player').dispatchEvent(new DragEvent('drop', { dataTransfer: drop, bubbles: true, cancelable: true }));
    });
    await page.waitForSelector('#message[open]', { timeout: 10000 });
    const shown = await page.$eval('#message-caption', (e) => e.textContent);
    const text = await page.$eval('#message-text', (e) => e.textContent);
    await look(page, `message-${language}`);
    await ctx.close();
    expect(title === openTitle, `the Open dialog is titled ${title}`);
    expect(waited, 'the turns went on while the dialog was open');
    expect(shown === caption && /broken\.qvg/.test(text), `the message is ${shown}: ${text}`);
  });
}

// Sites that --export-web wrote: each plays its own game from its own index.html.
for (const name of ['meadow', 'cp932']) {
  await check(`the site exported from ${name} plays its game`,
    () => playExportedSite(browser, `${base}exported/${name}/`, shots ? `${shots}/exported-${name}.png` : ''));
}

await browser.close();
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
