// The community screens in the page served by the real map server (`--web-root`): one origin
// for the page and its requests, over HTTPS with a certificate made for the test.
//   node --test tests/web/   (the desktop build's server: build/default/server/marchlands-server)
'use strict';
const assert = require('node:assert');
const {test, before, after} = require('node:test');
const {spawn, execFileSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const h = require('./harness.js');

const nativeBuild = process.env.MARCHLANDS_NATIVE_BUILD || path.join(__dirname, '../../build/default');
const serverBinary = path.join(nativeBuild, 'server/marchlands-server');
const haveServer = fs.existsSync(serverBinary);
const pause = (ms) => new Promise((r) => setTimeout(r, ms));
// The message a new server's database starts with.
const kWelcome = 'Welcome to the community maps! Share your own from the map editor.';

let server, dir, url, browser;
before(async () => {
  if (!haveServer) return;
  dir = fs.mkdtempSync(path.join(os.tmpdir(), 'marchlands-web-server-'));
  execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '1', '-subj', '/CN=localhost',
    '-addext', 'subjectAltName=IP:127.0.0.1', '-keyout', path.join(dir, 'key.pem'), '-out', path.join(dir, 'cert.pem')],
  {stdio: 'ignore'});
  server = spawn(serverBinary, ['--bind', '127.0.0.1', '--map-port', '0', '--message-port', '0', '--admin-port', '0',
    '--cert', path.join(dir, 'cert.pem'), '--key', path.join(dir, 'key.pem'), '--database', path.join(dir, 'maps.db'),
    '--web-root', h.webRoot, '--game-resources', path.join(__dirname, '../../Resources')],
  {cwd: dir, stdio: ['ignore', 'pipe', 'inherit']});
  const port = await new Promise((resolve, reject) => {
    let out = '';
    server.stdout.on('data', (d) => {
      out += d;
      const m = /ready map_port=(\d+)/.exec(out);
      if (m) resolve(Number(m[1]));
    });
    server.on('exit', (code) => reject(new Error('the map server stopped: ' + code)));
    setTimeout(() => reject(new Error('the map server did not start')), 20000);
  });
  url = `https://127.0.0.1:${port}/`;
  browser = await h.launch();
});
after(async () => {
  if (browser) await browser.close();
  if (server) server.kill('SIGTERM');
  if (dir) fs.rmSync(dir, {recursive: true, force: true});
});

test('the community list loads from the map server that serves the page, and a downloaded map plays',
  {skip: !haveServer && 'no desktop build of the map server'}, async () => {
    const ctx = await browser.createIncognitoBrowserContext();
    const {page, errors} = await h.openGame(ctx, url, {width: 844, height: 390, hasTouch: true, isMobile: true});
    // The community screens open once the tutorial is won.
    await h.tap(page, await h.where(page, 'Play'));
    await h.where(page, 'California');
    await pause(1500);
    const {found} = await h.probe(page, ['California', 'Nevada']);
    await h.touchDrag(page, found.California, found.Nevada);
    await h.until(page, async () => (await h.probe(page)).gameOver, 'the end of the tutorial', 60000);
    await page.waitForFunction('Module.marchlands.savesDurable()', {timeout: 20000});
    await page.reload({waitUntil: 'load'});
    await h.waitForFrame(page);
    // The menu's news comes from the same server, on the page's own origin; its button opens it
    // once it has arrived.
    const news = await h.where(page, 'News');
    await h.until(page, async () => {
      await h.tap(page, news);
      await pause(300);
      return (await h.probe(page, [kWelcome])).found[kWelcome];
    }, 'the news message');
    await h.shot(page, 'menu-news-844x390.png');
    await page.reload({waitUntil: 'load'});
    await h.waitForFrame(page);
    await h.tap(page, await h.where(page, 'Community Maps'));
    const row = await h.where(page, 'Four Corners Duel', 30000);
    await h.shot(page, 'community-list-844x390.png');
    await h.tap(page, row);
    await h.tap(page, await h.where(page, 'Download'));
    await h.tap(page, await h.where(page, 'Start Game', 30000));
    await h.until(page, async () => {
      const s = await h.probe(page, ['Arizona']);
      return s.scene === 1 && s.found.Arizona && s;
    }, 'the downloaded map in a match');
    await pause(1000);
    await h.shot(page, 'community-match-844x390.png');
    assert.deepStrictEqual(errors, []);
    await ctx.close();
  });
