// The game in a phone's browser, played through its touch screen: headless Chromium with a 390x844
// portrait screen and touch emulation loads the page, taps to play, drags the army to the first plot, stays
// until the plot is bought, reloads the page and finds the plot still owned, then closes the tab, opens
// the game in a new one and finds it owned there too. Any console error or page error fails it.
//
//   TW_NODE_MODULES=DIR node tests/browser/phone.mjs URL [--shots DIR]      (bash scripts/web --test runs it)
// DIR holds puppeteer-core from the npm registry; it drives the system's Chromium and never fetches one.
// The drags are real touch events; the page's read-only probe (tw_steer_to, tw_read_state) only says
// which way the plot lies and what the game stored.
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const require = createRequire(path.join(process.env.TW_NODE_MODULES || process.cwd(), 'node_modules', 'x.js'));
const puppeteer = require('puppeteer-core');

const url = process.argv[2];
const shotsAt = process.argv.indexOf('--shots');
const shots = shotsAt > 0 ? process.argv[shotsAt + 1] : '';
if (!url) {
  console.error('usage: node tests/browser/phone.mjs URL [--shots DIR]');
  process.exit(2);
}

const WIDTH = 390;
const HEIGHT = 844;
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tarnwick-browser-'));
const args = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--autoplay-policy=user-gesture-required', `--user-data-dir=${profile}`];
if (process.getuid && process.getuid() === 0) {
  args.push('--no-sandbox');
}

const problems = [];
let browser;
let page;

function watch(p, label) {
  p.on('console', (message) => {
    if (message.type() === 'error') {
      problems.push(`${label}: console error: ${message.text()}`);
    }
  });
  p.on('pageerror', (error) => problems.push(`${label}: page error: ${error.message}`));
  p.on('requestfailed', (request) => problems.push(`${label}: request failed: ${request.url()}`));
}

async function openPhone(label) {
  const p = await browser.newPage();
  watch(p, label);
  await p.emulate({
    viewport: { width: WIDTH, height: HEIGHT, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
    userAgent: 'Mozilla/5.0 (Linux; Android 14; Phone) AppleWebKit/537.36 (KHTML, like Gecko) Chrome Mobile Safari/537.36',
  });
  return p;
}

// Milliseconds from navigation until the game has shown a frame.
async function untilFirstFrame(p, start) {
  await p.waitForFunction(
    () => typeof Module !== 'undefined' && Module.calledRun && Module.ccall('tw_frame_count', 'number') > 0,
    { timeout: 60000, polling: 20 });
  return Date.now() - start;
}

async function load(p, how) {
  const start = Date.now();
  if (how === 'reload') {
    await p.reload({ waitUntil: 'load' });
  } else {
    await p.goto(url, { waitUntil: 'load' });
  }
  return untilFirstFrame(p, start);
}

const read = (p, statePath) =>
  p.evaluate((sp) => JSON.parse(Module.ccall('tw_read_state', 'string', ['string'], [sp])), statePath);
const steer = (p, target) =>
  p.evaluate((t) => Module.ccall('tw_steer_to', 'string', ['string'], [t]), target);

async function waitFor(what, check, seconds) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const value = await check();
    if (value) {
      return value;
    }
    if (Date.now() > end) {
      throw new Error(`${what} (waited ${seconds} s)`);
    }
    await sleep(100);
  }
}

async function shot(p, name) {
  if (shots) {
    await p.screenshot({ path: path.join(shots, name) });
  }
}

// Holds a finger down and drags it the way the plot lies until the leader stands on it (or, given
// arrived, until that says the walk has done its work: a slow machine's army mowing in the plot's corner
// may stand a little further out), then lifts it.
async function walkTo(p, target, within, seconds, arrived = async () => false) {
  const cx = WIDTH / 2;
  const cy = HEIGHT * 0.62;
  const reach = 70;
  await p.touchscreen.touchStart(cx, cy);
  const end = Date.now() + seconds * 1000;
  let moved = false;
  try {
    for (;;) {
      const [x, y, distance] = (await steer(p, target)).split(' ').map(Number);
      if (!(distance >= 0)) {
        throw new Error(`no way to ${target} (the game has no leader or no such object)`);
      }
      if (distance <= within || (await arrived())) {
        return;
      }
      if (Date.now() > end) {
        throw new Error(`the army did not reach ${target} in ${seconds} s (${distance.toFixed(1)} away)`);
      }
      await p.touchscreen.touchMove(cx + x * reach, cy - y * reach);
      if (!moved && shots) {
        await sleep(900);
        await shot(p, 'phone-portrait-walking.png');
        moved = true;
      }
      await sleep(50);
    }
  } finally {
    await p.touchscreen.touchEnd();
  }
}

async function ownsFirstPlot(p) {
  return (await read(p, 'settings.FARM_PRICE_0')) === 0 &&
         (await read(p, '/FarmArea0:FarmAreaController.m_IsUnlocked')) === true &&
         (await read(p, 'save.m_FarmSize')) >= 1;
}

let passed = 0;
let failed = 0;
const figures = {};
try {
  browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', args, headless: true });
  page = await openPhone('first visit');
  figures.firstFrameMs = await load(page, 'goto');
  await sleep(500);
  await shot(page, 'phone-portrait-start.png');
  if ((await read(page, 'settings.FARM_PRICE_0')) === 0) {
    throw new Error('a new game already owns the first plot');
  }

  // The start overlay: one tap anywhere plays.
  await page.touchscreen.tap(WIDTH / 2, HEIGHT * 0.76);
  await sleep(600);
  await walkTo(page, '/FarmArea0', 0.8, 60, () => ownsFirstPlot(page));
  await waitFor('the first plot was not bought', () => ownsFirstPlot(page), 40);
  // The frame that committed the purchase asked for a copy to IndexedDB before the plot showed as owned;
  // once a copy begun after that ask has finished, it is there (the army mowing keeps asking for more).
  const asked = await page.evaluate(() => Module.twAskedWrites());
  await waitFor('the bought plot did not reach the browser\'s storage',
                () => page.evaluate((n) => n > 0 && Module.twStoredThrough(n), asked), 30);

  figures.reloadFirstFrameMs = await load(page, 'reload');
  await waitFor('after a reload the first plot is no longer owned', () => ownsFirstPlot(page), 10);

  await page.close();
  page = await openPhone('new tab');
  await load(page, 'goto');
  await waitFor('in a new tab the first plot is no longer owned', () => ownsFirstPlot(page), 10);
  await sleep(300);
  if (problems.length > 0) {
    throw new Error(problems.join('\n'));
  }
  passed = 1;
  console.log(`browser: first frame ${figures.firstFrameMs} ms after loading, ${figures.reloadFirstFrameMs} ms after a reload`);
} catch (error) {
  failed = 1;
  console.log(`browser: FAILED: ${error.message}`);
  for (const problem of problems) {
    console.log(`browser: ${problem}`);
  }
  if (page) {
    try {
      await page.screenshot({ path: path.join(os.tmpdir(), 'tarnwick-browser-failure.png') });
      console.log(`browser: the page at the failure: ${path.join(os.tmpdir(), 'tarnwick-browser-failure.png')}`);
    } catch {
      // The page is gone; nothing to show.
    }
  }
} finally {
  if (browser) {
    await browser.close();
  }
  fs.rmSync(profile, { recursive: true, force: true });
}
console.log(`browser: ${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
