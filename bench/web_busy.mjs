// The browser edition's sound while the page's thread is busy (figures, not tests): during the
// sweep, a task of 40, 100 or 200 ms every 500 ms holds the page's main thread for 10 s, with
// the page isolated (the sound over shared memory) and not (over a message port); the worklet's
// gap frames and the longest silence inside the recorded sweep. And how much later a key pressed
// during a 100 ms task is answered: the key still reaches the program through the page's thread.
//
//   ./web.sh && (cd tests/web && npm ci) && node bench/web_busy.mjs
import { launch, serveSite, sleep } from '../tests/web/support.mjs';

const noServiceWorker = () =>
  Object.defineProperty(Navigator.prototype, 'serviceWorker', { configurable: true, get: () => undefined });

async function sweepPage(browser, url, isolated) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  if (!isolated) await page.evaluateOnNewDocument(noServiceWorker);
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.tonalvia && window.tonalvia.ready, { timeout: 15000 });
  await page.mouse.click(900, 650);
  await page.waitForFunction(() => window.tonalvia.sound === 'on');
  await sleep(4500);
  await page.keyboard.press('1');
  await sleep(300);
  await page.keyboard.press('Enter');
  await sleep(2500); // the pause before the sweep
  return { page, context };
}

async function busy(browser, url, isolated, taskMs) {
  const { page, context } = await sweepPage(browser, url, isolated);
  const gaps0 = await page.evaluate(() => window.tonalvia.gaps);
  await page.evaluate((ms) => {
    window.busy = setInterval(() => {
      const t = performance.now();
      while (performance.now() - t < ms);
    }, 500);
  }, taskMs);
  await sleep(10000);
  await page.evaluate(() => clearInterval(window.busy));
  await sleep(600);
  const r = await page.evaluate(async () => {
    const buf = await (await window.tonalvia.recording()).arrayBuffer();
    const s = new Float32Array(buf.slice(58));
    let first = 0;
    while (first < s.length && s[first] === 0) first++;
    let longest = 0;
    let run = 0;
    for (let i = first; i < s.length; i++) {
      run = s[i] === 0 ? run + 1 : 0;
      if (run > longest) longest = run;
    }
    return { gaps: window.tonalvia.gaps, longest, isolated: window.tonalvia.isolated };
  });
  await context.close();
  return { ...r, gaps: r.gaps - gaps0 };
}

// A key during a 100 ms task: the time from the key's event being sent to the picture changing.
async function keyDelay(browser, url, isolated, during) {
  const { page, context } = await sweepPage(browser, url, isolated);
  await sleep(1000);
  const drawn = await page.evaluate(() => window.tonalvia.framesDrawn);
  if (during) {
    await page.evaluate(() => {
      setTimeout(() => {
        const t = performance.now();
        while (performance.now() - t < 100);
      }, 0);
    });
  }
  const t0 = Date.now();
  await page.keyboard.press('Space');
  await page.waitForFunction((n) => window.tonalvia.framesDrawn > n, {}, drawn);
  const ms = Date.now() - t0;
  await context.close();
  return ms;
}

async function main() {
  const served = await serveSite();
  const { browser, close } = await launch();
  try {
    console.log('sweep with a task every 500 ms on the page\'s thread, 10 s (gap frames, longest silence):');
    for (const isolated of [true, false]) {
      for (const ms of [40, 100, 200]) {
        const r = await busy(browser, served.url, isolated, ms);
        console.log(
          `  ${(r.isolated ? 'shared ring' : 'message port').padEnd(13)} ${String(ms).padStart(3)} ms task: ` +
            `${r.gaps} gap frames, longest silence ${r.longest} samples`
        );
      }
    }
    // The sweep falls by about 20000 Hz in 29 s, 690 Hz a second.
    for (const isolated of [true, false]) {
      const quiet = await keyDelay(browser, served.url, isolated, false);
      const held = await keyDelay(browser, served.url, isolated, true);
      console.log(
        `  key answered (${isolated ? 'shared ring' : 'message port'}): ${quiet} ms on a quiet page, ${held} ms ` +
          `during a 100 ms task (${(((held - quiet) / 1000) * 690).toFixed(0)} Hz of the sweep later)`
      );
    }
  } finally {
    await close();
    served.server.close();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
