// The browser build end to end in Debian's headless chromium: the page loads and looks like the
// desktop game, the tutorial is won with a finger, saves survive reloads, a second tab plays
// read-only, the screens fit phones in both orientations and a desktop, and no console errors.
//   node --test tests/web/   (after scripts/build web; ctest --preset web runs it)
'use strict';
const assert = require('node:assert');
const {test, before, after} = require('node:test');
const {execFileSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const h = require('./harness.js');

const kPhone = {width: 390, height: 844, hasTouch: true, isMobile: true};
const kPhoneLandscape = {width: 844, height: 390, hasTouch: true, isMobile: true};
const kDesktop = {width: 1920, height: 1080};
const nativeBuild = process.env.MARCHLANDS_NATIVE_BUILD || path.join(__dirname, '../../build/default');

let server, url, browser;
before(async () => {
  server = await h.serve(h.webRoot);
  url = `http://127.0.0.1:${server.address().port}/`;
  browser = await h.launch();
});
after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
});

const pause = (ms) => new Promise((r) => setTimeout(r, ms));

// The plain loopback file server these tests use has no map server behind it and no TLS, and
// the game asks the map server (the menu's news, a map's records) only over HTTPS: those requests
// to the page's origin fail, and the browser says so on the console. Only those lines are let
// through.
const kNoServer = /^Failed to load resource: net::ERR_SSL_PROTOCOL_ERROR https:\/\/127\.0\.0\.1:\d+\/[a-z_]+\?/;
function realErrors(errors) {
  return errors.filter((e) => !kNoServer.test(e));
}

// Every test starts from a fresh install: a browser context of its own has empty storage.
async function freshGame(viewport, context) {
  const ctx = context || await browser.createIncognitoBrowserContext();
  const game = await h.openGame(ctx, url, viewport);
  return {ctx, ...game};
}

async function durable(page) {
  await page.waitForFunction('Module.marchlands.savesDurable()', {timeout: 20000});
}

async function winTutorial(page, press = h.tap) {
  await press(page, await h.where(page, 'Play'));
  await h.where(page, 'California');
  await pause(1500);  // the camera's opening move
  const {found} = await h.probe(page, ['California', 'Nevada']);
  await h.touchDrag(page, found.California, found.Nevada);
  return h.until(page, async () => {
    const s = await h.probe(page);
    return s.gameOver && s;
  }, 'the end of the tutorial', 60000);
}

test('the main menu loads without errors and looks like the desktop game', async () => {
  const {ctx, page, errors} = await freshGame({width: 1280, height: 720});
  await pause(1000);
  const webShot = await h.shot(page, 'menu-1280x720.png');
  const game = path.join(nativeBuild, 'marchlands');
  const diff = path.join(nativeBuild, 'tools/marchlands-image-diff');
  if (fs.existsSync(game) && fs.existsSync(diff)) {
    const nativeShot = path.join(h.shots, 'menu-1280x720-native.png');
    const data = fs.mkdtempSync(path.join(os.tmpdir(), 'marchlands-web-'));
    execFileSync(game, ['--screenshot', nativeShot, '--size', '1280x720', '--frames', '60'],
      {env: {...process.env, SDL_VIDEODRIVER: 'offscreen', SDL_AUDIODRIVER: 'dummy', MARCHLANDS_DATA_DIR: data}});
    fs.rmSync(data, {recursive: true, force: true});
    let out;
    try {
      out = execFileSync(diff, [nativeShot, webShot, '--diff', path.join(h.shots, 'menu-diff.png')]).toString();
    } catch (e) {
      out = e.stdout.toString();
    }
    console.log(`menu against the desktop build, whole picture: ${out.trim()}`);
    assert.ok(!/sizes differ/.test(out), out);
    // The menu's demo map behind the buttons starts from a random state each run, so the
    // buttons' panel and the coin counter are compared: at most 2 % of their pixels may differ
    // by more than 48 in a channel (WebGL and the software renderer smooth edges their own way).
    const rects = [{x: 795, y: 45, w: 437, h: 630}, {x: 20, y: 20, w: 120, h: 45}];
    const share = h.differingShare(h.readPng(nativeShot), h.readPng(webShot), rects, 48);
    console.log(`menu panel and coins: ${(100 * share).toFixed(2)} % of the pixels differ`);
    assert.ok(share <= 0.02, `${(100 * share).toFixed(2)} % of the menu's pixels differ from the desktop build`);
  }
  assert.deepStrictEqual(realErrors(errors), []);
  await ctx.close();
});

test('the tutorial is won by a touch drag', async () => {
  const {ctx, page, errors} = await freshGame(kPhone);
  const s = await winTutorial(page);
  assert.strictEqual(s.levelsUnlocked0, 1);
  assert.strictEqual(s.money, 350);
  await h.shot(page, 'tutorial-won-390x844.png');
  assert.deepStrictEqual(realErrors(errors), []);
  await ctx.close();
});

test('coins are kept after a reload, and so is a purchase made just before it', async () => {
  const {ctx, page, errors} = await freshGame(kPhoneLandscape);
  const won = await winTutorial(page);
  await durable(page);
  await page.reload({waitUntil: 'load'});
  await h.waitForFrame(page);
  assert.strictEqual((await h.probe(page)).money, won.money, 'the coins of the win');
  // A bomb from the perk shop, then a reload as soon as the save is written through.
  await h.tap(page, await h.where(page, 'Perk Shop'));
  await pause(500);
  await h.tap(page, await h.where(page, '+1'));
  const paid = await h.until(page, async () => {
    const s = await h.probe(page);
    return s.money < won.money && s;
  }, 'the purchase');
  await durable(page);
  await page.reload({waitUntil: 'load'});
  await h.waitForFrame(page);
  assert.strictEqual((await h.probe(page)).money, paid.money, 'the purchase survived the reload');
  assert.deepStrictEqual(realErrors(errors), []);
  await ctx.close();
});

test('a second tab plays read-only and says so', async () => {
  const first = await freshGame(kPhone);
  const second = await h.openGame(first.ctx, url, kPhone);
  await pause(500);
  assert.strictEqual((await h.probe(first.page)).readOnly, false);
  assert.strictEqual((await h.probe(second.page)).readOnly, true);
  await h.shot(second.page, 'second-tab-390x844.png');
  assert.deepStrictEqual(realErrors([...first.errors, ...second.errors]), []);
  await first.ctx.close();
});

test('every screen fits a phone in both orientations and a desktop', async () => {
  for (const viewport of [kPhone, kPhoneLandscape, kDesktop]) {
    const size = `${viewport.width}x${viewport.height}`;
    const {ctx, page, errors} = await freshGame(viewport);
    const press = viewport.hasTouch ? h.tap : h.click;
    await h.shot(page, `screen-menu-${size}.png`);
    await winTutorial(page, press);  // the shops open once the tutorial is won
    await pause(500);
    await h.shot(page, `screen-won-${size}.png`);
    await page.reload({waitUntil: 'load'});
    await h.waitForFrame(page);
    for (const [button, name] of [['Perk Shop', 'perks'], ['Skill Shop', 'skills'], ['Map Editor', 'editor'],
      ['AI Battles', 'battles'], ['Play', 'levels']]) {
      await press(page, await h.where(page, button));
      await h.until(page, async () => (await h.probe(page)).scene !== 0, `the ${name} screen`);
      await pause(700);
      await h.shot(page, `screen-${name}-${size}.png`);
      await page.reload({waitUntil: 'load'});
      await h.waitForFrame(page);
    }
    assert.deepStrictEqual(realErrors(errors), [], size);
    await ctx.close();
  }
});

test('a touch held on a perk shows its description, as hovering does on the desktop', async () => {
  const {ctx, page, errors} = await freshGame(kPhoneLandscape);
  await winTutorial(page);
  await page.goto(url + '?level=0:1', {waitUntil: 'load'});
  await h.waitForFrame(page);
  await pause(1500);
  await h.tap(page, await h.where(page, 'perks button'));
  await pause(500);
  const slot = await h.where(page, 'perk 1');
  const cdp = await page.target().createCDPSession();
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [{x: slot.x, y: slot.y, id: 1}]});
  const shown = await h.until(page, async () => (await h.probe(page, ['Reinforcements'])).found.Reinforcements,
    'the perk description');
  assert.ok(shown.y < slot.y, 'the description stands above the slot');
  await h.shot(page, 'perk-held-844x390.png');
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
  await cdp.detach();
  assert.deepStrictEqual(realErrors(errors), []);
  await ctx.close();
});

// The desktop's services in the page: interstitial house advertisements between matches, after
// five match starts the menu's request for a rating, whose button opens the review page in a new
// tab, and the rewarded house advertisement behind Free Coins, which pays once it has run.
test('a house advertisement pays, and the review link opens its page in a new tab', async () => {
  const reviewPage = 'https://127.0.0.1:9/review';
  const ctx = await browser.createIncognitoBrowserContext();
  const page = await ctx.newPage();
  await page.evaluateOnNewDocument((address) => {
    // The pages the game opens, by their address and target (not loaded: the test is offline).
    window.opened = [];
    window.open = (where, target, features) => {
      window.opened.push([where, target, features]);
      return {};
    };
    Object.defineProperty(window, 'Module', {configurable: true, set(m) {
      m.preRun.push(() => { window.ENV.MARCHLANDS_REVIEW_URL = address; });
      Object.defineProperty(window, 'Module', {value: m, writable: true, configurable: true});
    }});
  }, reviewPage);
  const errors = h.consoleErrors(page);
  await page.setViewport(kPhoneLandscape);
  await page.goto(url, {waitUntil: 'load'});
  await h.waitForFrame(page);

  // The tutorial, the next level and its retries up to five match starts, then back to the
  // menu, which asks. Between matches an interstitial house advertisement shows now and then;
  // its close button comes after a few seconds.
  await winTutorial(page);
  await h.tap(page, await h.where(page, 'Next Level'));
  let interstitials = 0;
  await h.until(page, async () => {
    const s = await h.probe(page, ['Advertisement', 'CloseAd', 'RetryButton', 'MenuButton', 'Rate the game']);
    if (s.found['Rate the game']) return true;
    if (s.found.Advertisement) {
      if (interstitials++ === 0) await h.shot(page, 'house-ad-interstitial-844x390.png');
      if (s.found.CloseAd) await h.tap(page, s.found.CloseAd);
    } else if (s.matchStarts < 5 && s.found.RetryButton) {
      await h.tap(page, s.found.RetryButton);
    } else if (s.found.MenuButton) {
      await h.tap(page, s.found.MenuButton);
    }
    await pause(700);
    return false;
  }, 'the menu asking for a rating', 90000);
  assert.ok(interstitials > 0, 'an interstitial house advertisement showed between matches');
  const rate = await h.where(page, 'Rate the game');
  await h.shot(page, 'review-844x390.png');
  await h.tap(page, rate);
  await h.until(page, async () => (await page.evaluate('window.opened')).length, 'the review page');
  assert.deepStrictEqual(await page.evaluate('window.opened'), [[reviewPage, '_blank', 'noopener']]);

  // The free coins are a rewarded house advertisement, open once the tutorial is won.
  const before = (await h.probe(page)).money;
  await h.tap(page, await h.where(page, 'Free Coins'));
  await h.tap(page, await h.where(page, 'Watch'));
  await pause(1000);
  await h.shot(page, 'house-ad-rewarded-844x390.png');
  await pause(5000);  // its countdown
  await h.until(page, async () => {
    const s = await h.probe(page, ['CloseAd']);
    if (s.money > before) return true;
    if (s.found.CloseAd) await h.tap(page, s.found.CloseAd);
    await pause(500);
    return false;
  }, 'the reward', 20000);
  assert.deepStrictEqual(realErrors(errors), []);
  await ctx.close();
});
