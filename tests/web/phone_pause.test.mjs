// While the page is hidden, sound and the program's time stand still together and go on together
// when it is shown again; while sound plays, the screen is kept on where the browser allows it.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { phoneSetup, phonePage, ready, tap, sleep, recorded, screensOf, PORTRAIT } from './phone_support.mjs';

const env = phoneSetup();

// Headless pages are never hidden; the page is told so as a phone's browser tells it.
async function setHidden(page, hidden) {
  await page.evaluate((h) => {
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

const seconds = (rec) => rec.channels[0].length / rec.rate;

// Each case in a window of its own, all at once.
describe('pause and wake lock', { concurrency: true }, () => {
test('hidden with the tone sounding: nothing plays, and it goes on where it stood', async () => {
  const page = await phonePage(env.browser, PORTRAIT);
  await page.goto(env.site.url());
  await ready(page);
  await sleep(4500);
  await tap(page, '3');
  await page.waitForFunction(() => window.tonalvia.sound === 'on', { timeout: 5000 });
  await tap(page, 'UP');
  await sleep(500);

  const before = seconds(await recorded(page));
  await setHidden(page, true);
  assert.equal(await page.evaluate(() => window.tonalvia.paused), 'paused');
  await sleep(2000);
  // A key cannot come from a hidden page, and none would count while the program stands still.
  await setHidden(page, false);
  await page.waitForFunction(() => window.tonalvia.paused === false, { timeout: 5000 });
  const resumed = seconds(await recorded(page));
  assert.ok(resumed - before < 0.5, `${(resumed - before).toFixed(3)} s played while hidden for 2 s`);

  await sleep(1000);
  const later = await recorded(page);
  assert.ok(seconds(later) - resumed > 0.7, 'the sound goes on');
  assert.ok(later.channels[0].subarray(-4410).some((s) => s !== 0), 'the tone sounds again');
  assert.equal(await page.evaluate(() => window.tonalvia.gaps), 0, 'no gap in the worklet');
  await page.done();
});

test('hidden without sound: the program\'s own clock stands still too', async () => {
  const shots = await screensOf('wait 1\nshot start.png\nwait 5\nshot menu.png\n');
  const page = await phonePage(env.browser, PORTRAIT);
  // No sound at all: the tone queue and the program follow the page's clock.
  await page.evaluateOnNewDocument(() => {
    window.AudioContext = undefined;
    window.webkitAudioContext = undefined;
  });
  await page.goto(env.site.url());
  await ready(page);
  await shots.expect(page, 'start.png');
  await setHidden(page, true);
  await sleep(5000);
  await setHidden(page, false);
  await sleep(500);
  // The start screen lasts four seconds of the program's time, not of the page's.
  await shots.expect(page, 'start.png', 0);
  await shots.expect(page, 'menu.png', 8000);
  await page.done();
  shots.done();
});

test('the screen is kept on while sound plays, where the browser grants it', async () => {
  const page = await phonePage(env.browser, PORTRAIT);
  const browserCdp = await env.browser.target().createCDPSession();
  await browserCdp.send('Browser.grantPermissions', {
    origin: env.site.url().slice(0, -1),
    permissions: ['wakeLockScreen'],
    browserContextId: page.browserContext().id,
  });
  await page.goto(env.site.url());
  await ready(page);
  assert.equal(await page.evaluate(() => !!window.tonalvia.wakeLock), false);
  await sleep(4500);
  await tap(page, '3');
  await tap(page, 'UP');
  await page.waitForFunction(() => window.tonalvia.wakeLock === true, { timeout: 5000 });
  await page.done();
});
});
