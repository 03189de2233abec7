// Opens a page of the site in headless Chromium and writes a screenshot: node look.mjs URL OUT.png [WAIT_MS]
import puppeteer from 'puppeteer-core';
const [url, out, wait = '3000'] = process.argv.slice(2);
const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true,
  args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required'] });
const page = await browser.newPage();
page.on('console', (m) => console.log('console:', m.text()));
page.on('pageerror', (e) => console.log('pageerror:', e.message));
await page.goto(url);
await new Promise((r) => setTimeout(r, Number(wait)));
console.log('state:', (await page.evaluate(() => window.quorvelin.state()) || '').slice(0, 200));
console.log('turns:', await page.evaluate(() => window.quorvelin.turns));
await page.screenshot({ path: out });
await browser.close();
