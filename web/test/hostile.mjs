// The hostile files of the desktop's tables given to the page as a user gives them, in Debian's
// headless Chromium:
//   node hostile.mjs BASE_URL CASES_DIR
// CASES_DIR is what hostile_uploads wrote: the files, one folder a case, and cases.json with what
// the desktop showed for the same files. Each upload goes through the Open button's file input or
// is dropped on the page (the browser's own drop, of the files on the disk), all in one page
// session; each must show the desktop's message boxes and tell its problems, the page must go on
// running, and nothing may be written outside the upload's own folder. Then the configuration and
// saves are put into the page's IndexedDB before it starts, and games are quick-saved: the page
// tells what the desktop told and writes what it wrote, nothing else. Ends with "N passed, N failed".
import fs from 'node:fs';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const base = process.argv[2].replace(/\/?$/, '/');
const casesDir = path.resolve(process.argv[3]);
const cases = JSON.parse(fs.readFileSync(path.join(casesDir, 'cases.json'), 'utf8'));
const kWait = 20000;  // for any one thing the page should do
const browser = await puppeteer.launch({
  executablePath: process.env.QV_CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
    '--disable-backgrounding-occluded-windows'],
});
let passed = 0, failed = 0;
// Every wait below is bounded; this bounds them all, should the browser itself stop answering.
setTimeout(() => {
  console.log('FAILED the hostile files\' checks did not end within 5 minutes');
  process.exit(1);
}, 300000).unref();

function report(name, problems, started) {
  if (problems.length) {
    ++failed;
    console.log(`FAILED ${name}: ${problems.join('; ')}`);
  } else {
    ++passed;
    console.log(`ok ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
  }
}

const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

// The page in Japanese, the desktop's own texts; what it tells on its console is kept.
async function openPage(context) {
  const page = await context.newPage();
  await page.evaluateOnNewDocument(() => {
    Object.defineProperty(navigator, 'language', { get: () => 'ja-JP' });
    Object.defineProperty(navigator, 'languages', { get: () => ['ja-JP'] });
  });
  const told = { problems: [], errors: [] };
  page.on('console', (m) => { if (m.text().startsWith('quorvelin: ')) told.problems.push(m.text().slice(11)); });
  page.on('pageerror', (e) => told.errors.push(e.message));
  page.on('error', (e) => told.errors.push('the tab crashed: ' + e.message));
  await page.setViewport({ width: 800, height: 640 });
  await page.goto(base + 'index.html');
  await turnsPassed(page, 10);
  return { page, told, drag: await page.createCDPSession() };
}

const turnsPassed = (page, n) => page.waitForFunction((n) => window.quorvelin.turns >= n, { timeout: kWait }, n);
const state = async (page) => JSON.parse(await page.evaluate(() => window.quorvelin.state()));
// The page's turns go on: a few more pass.
async function running(page) {
  const now = await page.evaluate(() => window.quorvelin.turns);
  await turnsPassed(page, now + 3);
}

// Everything in the page's memory file system but its devices and the uploads' folders, and
// everything in its IndexedDB: names, kinds, sizes, times.
async function storage(page) {
  return page.evaluate(async () => {
    const files = [];
    const walk = (folder) => {
      for (const name of FS.readdir(folder)) {
        const full = (folder === '/' ? '' : folder) + '/' + name;
        if (name === '.' || name === '..' || ['/dev', '/proc', '/session'].includes(full)) continue;
        const st = FS.lstat(full);
        if (FS.isDir(st.mode)) {
          files.push(full + '/');
          walk(full);
        } else files.push(`${full} ${st.size} ${st.mtime.getTime()}`);
      }
    };
    walk('/');
    const asked = (request) => new Promise((resolve, reject) => {
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
    const stored = [];
    for (const { name } of await indexedDB.databases()) {
      const db = await asked(indexedDB.open(name));
      for (const storeName of db.objectStoreNames) {
        const store = db.transaction(storeName).objectStore(storeName);
        const [keys, values] = await Promise.all([asked(store.getAllKeys()), asked(store.getAll())]);
        keys.forEach((key, i) => {
          const v = values[i];
          const bytes = v && v.contents ? Array.from(v.contents.subarray(0, 64)).join('.') + ' ' + v.contents.length : '';
          stored.push({ key: `${name} ${storeName} ${key}`, value: `${v && v.mode} ${bytes}` });
        });
      }
      db.close();
    }
    return { files, stored: stored.sort((a, b) => (a.key < b.key ? -1 : a.key > b.key ? 1 : 0)) };
  });
}

// The names in an upload's folder, as hostile_uploads lists a case's folder.
const sessionListing = (page, folder) => page.evaluate((folder) => {
  const names = [];
  const walk = (at, prefix) => {
    for (const name of FS.readdir(at)) {
      if (name === '.' || name === '..') continue;
      const isFolder = FS.isDir(FS.lstat(at + '/' + name).mode);
      names.push(prefix + name + (isFolder ? '/' : ''));
      if (isFolder) walk(at + '/' + name, prefix + name + '/');
    }
  };
  walk(folder, '');
  return names.sort();
}, folder);

const sessionFolders = (page) => page.evaluate(() => (FS.analyzePath('/session').exists ? FS.readdir('/session').filter((n) => n[0] !== '.') : []));

async function give(session, c, dir) {
  const paths = c.given.map((name) => path.join(dir, name));
  const { page, drag } = session;
  if (c.via === 'open') {
    const [chooser] = await Promise.all([page.waitForFileChooser({ timeout: kWait }), page.click('#open')]);
    await chooser.accept(paths);
  } else if (c.via === 'dialog') {
    // Open on the title menu: the game's own Open dialog, whose button takes the files.
    await page.focus('#canvas');
    for (let i = 0; i < 6 && (await state(page)).menuCursor !== 2; ++i) await page.keyboard.press('ArrowDown', { delay: 80 });
    await page.keyboard.press('Space', { delay: 80 });
    await page.waitForSelector('#chooser[open]', { timeout: kWait });
    const [chooser] = await Promise.all([page.waitForFileChooser({ timeout: kWait }), page.click('#chooser-pick')]);
    await chooser.accept(paths);
  } else {
    const box = await (await page.$('#canvas')).boundingBox();
    const at = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    const data = { items: [], files: paths, dragOperationsMask: 1 };
    for (const type of ['dragEnter', 'dragOver', 'drop']) await drag.send('Input.dispatchDragEvent', { type, ...at, data });
  }
}

// The modal dialogs the page shows from now on, as many as the desktop showed: each message box
// (with the upload's folder named as the desktop's list names it) answered with OK, each Open
// dialog cancelled, as the desktop's were; then none more.
async function modals(page, expected, placeless) {
  const shown = { messages: [], dialogs: 0 };
  for (let i = 0; i < expected.messages.length + expected.dialogs; ++i) {
    const open = await page.waitForSelector('dialog[open]', { timeout: kWait });
    if (await open.evaluate((e) => e.id === 'chooser')) {
      ++shown.dialogs;
      await page.click('#chooser-cancel');
    } else {
      const box = await page.evaluate(() => ({
        caption: document.getElementById('message-caption').textContent,
        text: document.getElementById('message-text').textContent,
      }));
      shown.messages.push({ caption: placeless(box.caption), text: placeless(box.text) });
      await page.click('#message button');
    }
    await page.waitForSelector('dialog[open]', { hidden: true, timeout: kWait });
  }
  await running(page);
  if (await page.$('dialog[open]')) shown.more = await page.$eval('dialog[open]', (e) => e.textContent.trim());
  const problems = [];
  if (!same(shown.messages, expected.messages) || shown.dialogs !== expected.dialogs || shown.more) {
    problems.push(`the page showed ${JSON.stringify(shown)}, the desktop ${JSON.stringify({ messages: expected.messages, dialogs: expected.dialogs })}`);
  }
  return problems;
}

// After a case that failed: its dialogs closed, so that the next case starts on the title.
async function settle(page) {
  for (const [open, button] of [['#message[open]', '#message button'], ['#chooser[open]', '#chooser-cancel']])
    if (await page.$(open).catch(() => null)) await page.click(button).catch(() => {});
}

// --- every upload in one page session ---
{
  const started = Date.now();
  const context = await browser.createBrowserContext();
  const session = await openPage(context);
  const { page, told } = session;
  const titleMode = (await state(page)).mode;
  const before = await storage(page);
  for (const c of cases.uploads) {
    const caseStarted = Date.now();
    const problems = [];
    try {
      const folders = await sessionFolders(page);
      const toldBefore = told.problems.length;
      await give(session, c, path.join(casesDir, c.folder));
      await page.waitForFunction((n) => FS.analyzePath('/session').exists && FS.readdir('/session').length - 2 > n,
        { timeout: kWait }, folders.length);
      const folder = '/session/' + (await sessionFolders(page)).find((n) => !folders.includes(n));
      const placeless = (text) => text.split(folder).join('<folder>');
      problems.push(...await modals(page, c, placeless));
      if (c.loaded) {
        await page.waitForFunction((title) => JSON.parse(window.quorvelin.state()).gameTitle === title, { timeout: kWait }, c.loaded);
      }
      const now = await state(page);
      if (now.mode !== titleMode) problems.push(`the page is in mode ${now.mode}, not on the title`);
      const toldNow = told.problems.slice(toldBefore).map(placeless);
      if (!same(toldNow, c.problems)) problems.push(`the page told ${JSON.stringify(toldNow)}, the desktop ${JSON.stringify(c.problems)}`);
      const kept = await sessionListing(page, folder);
      if (!same(kept, c.files)) problems.push(`the upload's folder holds ${JSON.stringify(kept).slice(0, 300)}, given ${JSON.stringify(c.files).slice(0, 300)}`);
      if (c.play) {
        // A good game after all the others: it starts and the player walks, its sounds silent.
        await page.focus('#canvas');
        await page.keyboard.press('Space', { delay: 120 });
        await page.waitForFunction(() => JSON.parse(window.quorvelin.state()).mode === 3, { timeout: kWait });
        const x0 = (await state(page)).playerX;
        await page.keyboard.down('ArrowRight');
        await page.keyboard.press('Space', { delay: 120 });
        await page.waitForFunction((x0) => JSON.parse(window.quorvelin.state()).playerX > x0, { timeout: kWait }, x0);
        await page.keyboard.up('ArrowRight');
        await running(page);
      }
    } catch (e) {
      problems.push(e.message.split('\n')[0]);
      await settle(page);
    }
    if (told.errors.length) problems.push('the page failed: ' + told.errors.splice(0).join('; '));
    report(`${c.what}, ${{ open: 'opened', drop: 'dropped', dialog: 'chosen' }[c.via]}`, problems, caseStarted);
  }
  const after = await storage(page);
  const problems = [];
  if (!same(after.files, before.files)) {
    const added = after.files.filter((f) => !before.files.includes(f)), gone = before.files.filter((f) => !after.files.includes(f));
    problems.push(`the page's files changed outside the uploads: added ${added.slice(0, 5)}, gone ${gone.slice(0, 5)}`);
  }
  if (!same(after.stored, before.stored)) problems.push(`IndexedDB changed: ${JSON.stringify(after.stored).slice(0, 300)}`);
  await context.close();
  report(`nothing written outside the uploads' own folders (${cases.uploads.length} uploads)`, problems, started);
}

// What differs between two listings: the paths added, removed or changed.
function changed(before, after, pathOf) {
  const text = (list) => new Set(list.map((e) => JSON.stringify(e)));
  const was = text(before), is = text(after);
  const paths = [...before.filter((e) => !is.has(JSON.stringify(e))), ...after.filter((e) => !was.has(JSON.stringify(e)))].map(pathOf);
  return [...new Set(paths)].sort();
}

// --- the page's storage holding a broken configuration or save when the page starts, and the
// quick saves, the one file a game makes the page write ---
{
  const context = await browser.createBrowserContext();
  const session = await openPage(context);
  const { page, told } = session;
  const system = '/quorvelin/system';
  for (const c of cases.stored) {
    const started = Date.now();
    const problems = [];
    try {
      const dir = path.join(casesDir, c.folder);
      const bytes = !c.name || c.isFolder ? null : fs.readFileSync(path.join(dir, 'system', c.name)).toString('base64');
      // Laid out by the page's own file system: the case's file, and another game's save beside it.
      await page.evaluate(async (system, name, isFolder, bytes) => {
        for (const entry of FS.readdir(system)) {
          if (entry === '.' || entry === '..' || entry === 'select.wav') continue;
          const at = system + '/' + entry;
          if (FS.isDir(FS.stat(at).mode)) FS.rmdir(at);
          else FS.unlink(at);
        }
        FS.writeFile(system + '/Other.sav', new Uint8Array([1, 2, 3, 4, 5]));
        if (isFolder) FS.mkdir(system + '/' + name);
        else if (bytes !== null) FS.writeFile(system + '/' + name, Uint8Array.from(atob(bytes), (ch) => ch.charCodeAt(0)));
        await new Promise((resolve, reject) => FS.syncfs(false, (e) => (e ? reject(e) : resolve())));
      }, system, c.name, c.isFolder, bytes);
      const atStart = (await storage(page)).stored;
      told.problems.length = 0;
      await page.reload();
      await turnsPassed(page, 10);
      const beforeKeys = (await storage(page)).files;
      if (c.flow) {
        const [chooser] = await Promise.all([page.waitForFileChooser({ timeout: kWait }), page.click('#open')]);
        await chooser.accept(['game.qvg', 'tiles.bmp'].map((n) => path.join(dir, n)));
        await page.waitForFunction((title) => JSON.parse(window.quorvelin.state()).gameTitle === title, { timeout: kWait }, c.title);
        await page.focus('#canvas');
        if (c.flow === 'load') {
          await page.keyboard.press('ArrowDown', { delay: 120 });
          await page.keyboard.press('Space', { delay: 120 });
        } else {
          await page.keyboard.press('Space', { delay: 120 });
          await page.waitForFunction(() => JSON.parse(window.quorvelin.state()).mode === 3, { timeout: kWait });
          await page.keyboard.press('KeyR', { delay: 200 });
          await turnsPassed(page, (await page.evaluate(() => window.quorvelin.turns)) + 20);
        }
      }
      const placeless = (text) => text.split(system).join('<system>');
      problems.push(...await modals(page, c, placeless));
      const toldNow = told.problems.map(placeless);
      if (!same(toldNow, c.problems)) problems.push(`the page told ${JSON.stringify(toldNow)}, the desktop ${JSON.stringify(c.problems)}`);
      // The files the desktop wrote, and no other, in IndexedDB and in the page's memory.
      const written = c.writes.map((w) => w.slice(w.indexOf(' ') + 1).replace('<system>', system)).sort();
      const after = await storage(page);
      const inStore = changed(atStart, after.stored, (e) => e.key.split(' ').slice(2).join(' '));
      const inMemory = changed(beforeKeys, after.files, (f) => f.replace(/ \d+ \d+$/, ''));
      if (!same(inStore, written)) problems.push(`IndexedDB changed in ${JSON.stringify(inStore)}, the desktop wrote ${JSON.stringify(written)}`);
      if (!same(inMemory, written)) problems.push(`the page's files changed in ${JSON.stringify(inMemory)}, the desktop wrote ${JSON.stringify(written)}`);
    } catch (e) {
      problems.push(e.message.split('\n')[0]);
    }
    if (told.errors.length) problems.push('the page failed: ' + told.errors.splice(0).join('; '));
    report(c.name ? `${c.what}, in the page's storage at its start` : `${c.what}, in the page`, problems, started);
  }
  await context.close();
}

await browser.close();
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
