// The page checked as a user and the tests use it, in Debian's headless Chromium:
//   node run.mjs BASE_URL
// BASE_URL serves the site with replays/*.args (the recorded sessions), replays/title.args and
// replays/title.png (the desktop replay tool's picture of that session's last turn), and
// fixtures/cp932.zip (a sample game under code page 932 names). Ends with "N passed, N failed".
// QV_WEB_ONLY=REGEX runs only the checks whose names match.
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
const only = process.env.QV_WEB_ONLY ? new RegExp(process.env.QV_WEB_ONLY) : null;

async function check(name, body) {
  if (only && !only.test(name)) return;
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

// A page in a browser context of its own: its own IndexedDB unless `context` is shared;
// `prepare(page)` runs before the page is loaded.
async function open(query, context, language, prepare) {
  const ctx = context || await browser.createBrowserContext();
  const page = await ctx.newPage();
  if (prepare) await prepare(page);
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

// A user's own bindings in the page's configuration: jump on Z, left on A, right on D, pause on P
// and save on S; up and down keep their arrows. The page is loaded again to read them.
const kBoundConfig = '#TRUE#,#TRUE#,90,88,65,68,40,38,80,83,""\r\n';
async function withOwnBindings(page) {
  await turnsPassed(page, 5);
  await page.evaluate(async (config) => {
    FS.writeFile('/quorvelin/system/config.dat', config);
    await new Promise((resolve, reject) => FS.syncfs(false, (e) => (e ? reject(e) : resolve())));
  }, kBoundConfig);
  await page.reload();
  await page.waitForFunction(() => window.quorvelin.turns > 5 && JSON.parse(window.quorvelin.state()).gameLoaded !== 0,
    { timeout: 20000 });
  const bound = await state(page);
  expect(bound.keyJump === 90 && bound.keyRight === 68, `the bindings read are jump ${bound.keyJump}, right ${bound.keyRight}`);
}

const turnsLater = async (page, n) =>
  turnsPassed(page, n + await page.evaluate(() => window.quorvelin.turns));
const settle = (page) => turnsLater(page, 6);

// Game pads faked in the page: navigator.getGamepads() answers window.testPads' slots, which
// the test fills, presses and empties as a pad and the browser would (standard layout:
// button 0 south, 9 start, 12..15 the D-pad; axes 0 and 1 the left stick). `present`: slot 0
// holds a pad before the page starts.
function fakeGamepads(present) {
  const slots = [];
  let stamp = 0;
  Object.defineProperty(Navigator.prototype, 'getGamepads', { value: () => slots.slice(), configurable: true });
  const announce = (type, pad) => {
    const e = new Event(type);
    e.gamepad = pad;
    window.dispatchEvent(e);
  };
  window.testPads = {
    connect(index) {
      slots[index] = {
        id: `Test pad ${index} (STANDARD GAMEPAD)`, index, mapping: 'standard', connected: true, timestamp: ++stamp,
        axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
      };
      announce('gamepadconnected', slots[index]);
    },
    button(index, button, down) {
      slots[index].buttons[button] = { pressed: down, touched: down, value: down ? 1 : 0 };
      slots[index].timestamp = ++stamp;
    },
    axis(index, axis, value) {
      slots[index].axes[axis] = value;
      slots[index].timestamp = ++stamp;
    },
    disconnect(index) {
      const pad = slots[index];
      slots[index] = null;
      pad.connected = false;
      announce('gamepaddisconnected', pad);
    },
  };
  if (present) window.testPads.connect(0);
}

await check('game pads play as the bound keys do, and one pulled out mid-move lets go', async () => {
  const { page, ctx, problems } = await open('?game=games/meadow/meadow.qvg', null, null,
    (page) => page.evaluateOnNewDocument(fakeGamepads, true));
  await withOwnBindings(page);
  await page.focus('#canvas');
  const pads = (call, ...args) => page.evaluate((call, args) => window.testPads[call](...args), call, args);
  // The pad there from the start: south starts the game (the jump key confirms).
  await pads('button', 0, 0, true);
  await settle(page);
  await pads('button', 0, 0, false);
  await page.waitForFunction(() => JSON.parse(window.quorvelin.state()).mode === 3, { timeout: 10000 });
  const start = await state(page);
  // The D-pad right is the key bound to right; south while walking jumps.
  await pads('button', 0, 15, true);
  await turnsLater(page, 15);
  await pads('button', 0, 0, true);
  await page.waitForFunction(() => JSON.parse(window.quorvelin.state()).playerVY < -2, { timeout: 5000 });  // rising
  await pads('button', 0, 0, false);
  const walked = await state(page);
  // Pulled out with the D-pad held: the player comes to a stop.
  await pads('disconnect', 0);
  await turnsLater(page, 40);
  const stopped = await state(page);
  await turnsLater(page, 10);
  const later = await state(page);
  // A second pad, plugged in mid-game at another slot: its stick walks left; centred, it lets go.
  await pads('connect', 1);
  await settle(page);
  await pads('axis', 1, 0, -1);
  await turnsLater(page, 15);
  const back = await state(page);
  await pads('axis', 1, 0, 0);
  await turnsLater(page, 40);
  const centred = await state(page);
  // Start pauses.
  await pads('button', 1, 9, true);
  await page.waitForFunction(() => JSON.parse(window.quorvelin.state()).mode === 10, { timeout: 5000 });
  await pads('button', 1, 9, false);
  await look(page, 'game-pad');
  await ctx.close();
  expect(walked.playerX > start.playerX, `the D-pad did not walk right (${start.playerX} to ${walked.playerX})`);
  expect(later.playerX === stopped.playerX && later.playerVX === 0,
    `the player still moves after the pad was pulled out (${stopped.playerX} to ${later.playerX})`);
  expect(back.playerX < later.playerX, `the stick did not walk left (${later.playerX} to ${back.playerX})`);
  expect(centred.playerVX === 0, `the player still moves with the stick centred (${centred.playerVX})`);
  expect(problems.length === 0, problems.join('; '));
});

await check('touch buttons act as the bound keys, several held at once', async () => {
  let cdp = null;
  const { page, ctx, problems } = await open('?game=games/meadow/meadow.qvg', null, null, async (page) => {
    cdp = await page.createCDPSession();
    await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  });
  await withOwnBindings(page);
  expect(await page.$eval('#touch', (e) => !e.hidden), 'no touch buttons on a touch screen');
  const labels = await page.$$eval('#touch button', (buttons) =>
    Object.fromEntries(buttons.map((b) => [b.dataset.action, b.querySelector('small').textContent])));
  const centre = async (action) => page.$eval(`#touch button[data-action=${action}]`, (b) => {
    const r = b.getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  });
  const points = {};
  const fingers = async (type, held) => {
    const touchPoints = [];
    for (const [id, action] of held.entries()) touchPoints.push({ ...(points[action] ||= await centre(action)), id: id + 1 });
    await cdp.send('Input.dispatchTouchEvent', { type, touchPoints });
  };
  // The default jump key no longer starts the game; the Jump button does.
  await page.focus('#canvas');
  await holdKey(page, 'Space', 120);
  await settle(page);
  const title = await state(page);
  await fingers('touchStart', ['jump']);
  await settle(page);
  await fingers('touchEnd', []);
  await page.waitForFunction(() => JSON.parse(window.quorvelin.state()).mode === 3, { timeout: 10000 });
  const start = await state(page);
  // Right held, then Jump as well (before the first block ahead), then both let go at once.
  await fingers('touchStart', ['right']);
  await turnsLater(page, 4);
  await fingers('touchStart', ['right', 'jump']);
  const both = await (await page.waitForFunction(() => {
    const now = JSON.parse(window.quorvelin.state());
    return now.playerVY < -2 && now;  // rising
  }, { timeout: 5000 })).jsonValue();
  await fingers('touchEnd', []);
  await turnsLater(page, 60);
  const stopped = await state(page);
  await turnsLater(page, 10);
  const later = await state(page);
  await fingers('touchStart', ['pause']);
  await page.waitForFunction(() => JSON.parse(window.quorvelin.state()).mode === 10, { timeout: 5000 });
  await fingers('touchEnd', []);
  await look(page, 'touch');
  await ctx.close();
  expect(labels.jump === 'Z' && labels.right === 'D' && labels.pause === 'P' && labels.up === '',
    `the buttons show ${JSON.stringify(labels)}`);
  expect(title.mode === 1, `the default jump key left the title (mode ${title.mode})`);
  expect(both.playerX > start.playerX, `Right did not walk right (${start.playerX} to ${both.playerX})`);
  expect(both.playerVX > 0, `Right was let go when Jump went down (speed ${both.playerVX})`);
  expect(later.playerX === stopped.playerX && later.playerVX === 0,
    `the player still moves after the buttons were let go (${stopped.playerX} to ${later.playerX})`);
  expect(problems.length === 0, problems.join('; '));
});

// Sites that --export-web wrote: each plays its own game from its own index.html.
for (const name of ['meadow', 'cp932']) {
  await check(`the site exported from ${name} plays its game`,
    () => playExportedSite(browser, `${base}exported/${name}/`, shots ? `${shots}/exported-${name}.png` : ''));
}

await browser.close();
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
