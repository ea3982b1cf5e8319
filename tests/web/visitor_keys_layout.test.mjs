// The page as a visitor meets it around the screen: the keyboard reaches the controls (Strg+F6)
// without taking a key from the program, the end of the program and the restarts, a tap on the
// screen, and the layout at the sizes visitors' screens have.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { browserForTests, canvasMatches, openPage, press, replay, sleep } from './support.mjs';

const rig = browserForTests();

const focused = (page) =>
  page.evaluate(() => {
    const a = document.activeElement;
    return a ? a.id || a.tagName : '';
  });

async function ctrlF6(page) {
  await page.keyboard.down('Control');
  await page.keyboard.press('F6');
  await page.keyboard.up('Control');
}

test('Strg+F6 moves the focus to the controls and back; the screen keeps the program\'s keys', async () => {
  const page = await openPage(rig.browser, rig.url);
  assert.equal(await focused(page), 'screen', 'the screen has the focus when the page opens');
  await page.evaluate(() => {
    window.seen = [];
    window.addEventListener('keydown', (e) => window.seen.push([e.key, e.defaultPrevented]));
  });
  // On the screen TAB and F6 are the program's: kept from the browser, the focus stays.
  await press(page, 'TAB F6');
  assert.equal(await focused(page), 'screen');
  assert.deepEqual(await page.evaluate(() => window.seen), [
    ['Tab', true],
    ['F6', true],
  ]);
  await ctrlF6(page);
  const first = await focused(page);
  assert.notEqual(first, 'screen');
  assert.notEqual(first, 'BODY');
  // Among the controls TAB is the browser's: it moves the focus, and reaches the file input.
  await page.evaluate(() => (window.seen = []));
  const reached = [];
  for (let i = 0; i < 40 && !reached.includes('load'); i++) {
    await press(page, 'TAB');
    reached.push(await focused(page));
  }
  assert.ok(reached.includes('load'), `TAB reaches "Laden …": ${reached.join(' ')}`);
  assert.equal((await page.evaluate(() => window.seen))[0][1], false, 'TAB not kept from the browser');
  await ctrlF6(page);
  assert.equal(await focused(page), 'screen', 'Strg+F6 goes back to the screen');
  // A control used hands the focus back to the screen.
  await ctrlF6(page);
  await page.focus('#keys-toggle');
  await press(page, 'ENTER');
  assert.equal(await focused(page), 'screen', 'after a control pressed by ENTER');
  await page.click('#keys-toggle');
  assert.equal(await focused(page), 'screen', 'after a control clicked');
  // Documented beside the screen; every note is announced.
  assert.match(await page.$eval('#keys-hint', (e) => e.textContent), /Strg\+F6/);
  const live = await page.$$eval('.note', (ns) => ns.map((n) => [n.id, n.getAttribute('aria-live')]));
  assert.ok(live.length >= 4);
  for (const [id, v] of live) assert.equal(v, 'polite', id);
  assert.deepEqual(page.errors, []);
  await page.close();
});

const inView = (page, selector) =>
  page.$eval(selector, (e) => {
    const r = e.getBoundingClientRect();
    return r.width > 0 && r.height > 0 && r.left >= 0 && r.top >= 0 && r.right <= innerWidth && r.bottom <= innerHeight;
  });
const screenShown = (page) => page.$eval('#screen', (c) => c.getClientRects().length > 0);

test('after item 9 the page takes the screen\'s place; a refusal stays on the screen', async () => {
  const shots = replay('wait 5\nshot menu.png\n');
  try {
    const page = await openPage(rig.browser, rig.url);
    assert.equal(await canvasMatches(page, path.join(shots, 'menu.png'), 8000), 0);
    await press(page, '9');
    await page.waitForFunction(() => window.tonalvia.ended, { timeout: 5000 });
    assert.equal(await screenShown(page), false, 'the last menu is gone');
    assert.equal(await inView(page, '#again'), true, '"Neu starten" in view');
    assert.equal(await page.$eval('#again', (b) => b.textContent), 'Neu starten');
    assert.equal(await focused(page), 'again', 'ENTER restarts');
    await press(page, 'ENTER');
    await page.waitForFunction(() => window.tonalvia.ready && !window.tonalvia.ended);
    assert.equal(await screenShown(page), true);
    assert.equal(await page.$eval('#farewell', (e) => e.hidden), true);
    assert.equal(await focused(page), 'screen');
    assert.equal(await canvasMatches(page, path.join(shots, 'menu.png'), 8000), 0);
    // A refused file ends the program with its report on the screen: the screen stays.
    await page.evaluate(() => window.tonalvia.load(new Uint8Array([1, 2, 3]), 'kaputt.dat'));
    await page.waitForFunction(() => window.tonalvia.ended, { timeout: 8000 });
    assert.equal(await page.evaluate(() => window.tonalvia.status), 1);
    assert.equal(await screenShown(page), true, 'the report stays');
    assert.equal(await page.$eval('#farewell', (e) => e.hidden), true);
    assert.deepEqual(page.errors, []);
    await page.close();
  } finally {
    fs.rmSync(shots, { recursive: true, force: true });
  }
});

test('"Auslieferungszustand" and "Laden" ask first once the program is in use', async () => {
  const shots = replay('wait 5\nshot menu.png\nkey 1\nwait 1\nshot one.png\n');
  try {
    const page = await openPage(rig.browser, rig.url);
    const asked = [];
    let answer = false;
    page.on('dialog', (d) => {
      asked.push(d.message());
      if (answer) d.accept();
      else d.dismiss();
    });
    assert.equal(await canvasMatches(page, path.join(shots, 'menu.png'), 8000), 0);
    // Nothing under way yet: at once.
    await page.click('#reset');
    await page.waitForFunction(() => window.tonalvia.ready);
    assert.deepEqual(asked, []);
    assert.equal(await canvasMatches(page, path.join(shots, 'menu.png'), 8000), 0);
    await press(page, '1');
    assert.equal(await canvasMatches(page, path.join(shots, 'one.png')), 0);
    // Declined: the program goes on where it was, no file picker opens.
    await page.click('#reset');
    const chooser = page.waitForFileChooser({ timeout: 1000 }).then(
      () => true,
      () => false
    );
    await page.click('label.button');
    assert.equal(await chooser, false, 'no picker after "no"');
    assert.equal(asked.length, 2);
    for (const m of asked) assert.match(m, /Hörtest/);
    await sleep(300);
    assert.equal(await canvasMatches(page, path.join(shots, 'one.png'), 500), 0, 'still where it was');
    // Accepted: the delivered file, from the start.
    answer = true;
    await page.click('#reset');
    assert.equal(asked.length, 3);
    assert.equal(await canvasMatches(page, path.join(shots, 'menu.png'), 8000), 0);
    assert.deepEqual(page.errors, []);
    await page.close();
  } finally {
    fs.rmSync(shots, { recursive: true, force: true });
  }
});

test('a touch or pen tap on the screen is SPACE, a mouse click only focuses; messages are information', async () => {
  const page = await openPage(rig.browser, rig.url);
  const logged = [];
  page.on('console', (m) => logged.push([m.type(), m.text()]));
  await page.evaluate(() => {
    window.seen = [];
    window.addEventListener('keydown', (e) => window.seen.push([e.key, e.defaultPrevented]));
    document.getElementById('screen').blur();
  });
  const box = await page.$eval('#screen', (c) => {
    const r = c.getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  });
  const cdp = await page.createCDPSession();
  const pointer = async (pointerType) => {
    for (const type of ['mousePressed', 'mouseReleased'])
      await cdp.send('Input.dispatchMouseEvent', { type, ...box, button: 'left', clickCount: 1, pointerType });
  };
  await pointer('mouse');
  assert.equal(await focused(page), 'screen', 'a click focuses the screen');
  assert.deepEqual(await page.evaluate(() => window.seen), [], 'and presses nothing');
  await pointer('pen');
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [box] });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  assert.deepEqual(await page.evaluate(() => window.seen), [
    [' ', true],
    [' ', true],
  ], 'a pen and a touch: one SPACE each, the program\'s');
  // A refused file: the program's report reaches the console as information.
  await page.evaluate(() => window.tonalvia.load(new Uint8Array([1, 2, 3]), 'kaputt.dat'));
  await page.waitForFunction(() => window.tonalvia.ended, { timeout: 8000 });
  await sleep(300);
  const report = logged.filter(([, t]) => /Tonalvia\.txt/.test(t));
  assert.ok(report.length > 0, JSON.stringify(logged));
  for (const [type, text] of logged) assert.notEqual(type, 'warn', text);
  for (const [type] of report) assert.equal(type, 'info');
  assert.deepEqual(page.errors, []);
  await page.close();
});

// The sizes visitors' screens have, with a mouse (a window of that size) and, for the phones,
// as a phone (touch, its pixel density).
const SIZES = [
  [360, 640, false],
  [360, 640, true],
  [390, 844, false],
  [390, 844, true],
  [800, 600, false],
  [1280, 800, false],
  [1366, 768, false],
  [1920, 1080, false],
  [2560, 1440, false],
];

test('layout: screen, ear choice and sound note in view at every size; the screen\'s scale', async () => {
  for (const [width, height, phone] of SIZES) {
    const name = `${width}x${height}${phone ? ' phone' : ''}`;
    const page = await rig.browser.newPage();
    await page.setViewport(
      phone ? { width, height, deviceScaleFactor: 3, isMobile: true, hasTouch: true } : { width, height }
    );
    await page.goto(rig.url, { waitUntil: 'load' });
    await page.waitForFunction(() => window.tonalvia && window.tonalvia.ready, { timeout: 10000 });
    // The sound note as a first visit shows it (it waits for the first key).
    await page.waitForFunction(() => !document.getElementById('sound-note').hidden, { timeout: 5000 });
    await sleep(200);
    const m = await page.evaluate(() => {
      const box = (id) => {
        const r = document.getElementById(id).getBoundingClientRect();
        return { x: r.left, y: r.top, w: r.width, h: r.height };
      };
      const stage = document.getElementById('stage');
      return {
        view: { w: innerWidth, h: innerHeight },
        scroll: { w: document.documentElement.scrollWidth, h: document.documentElement.scrollHeight },
        screen: box('screen'),
        stage: { w: stage.clientWidth, h: stage.clientHeight },
        ear: box('ear'),
        sound: box('sound-note'),
        rendering: getComputedStyle(document.getElementById('screen')).imageRendering,
        canvas: [document.getElementById('screen').width, document.getElementById('screen').height],
        phone: document.body.classList.contains('phone'),
        buttons: [...document.querySelectorAll('#side button, #side .button, #pad button:not(#keypad *)')]
          .filter((b) => b.getClientRects().length)
          .map((b) => [b.id || b.textContent.trim(), b.getBoundingClientRect().height]),
      };
    });
    const inside = (b) => b.w > 0 && b.h > 0 && b.x >= 0 && b.y >= 0 && b.x + b.w <= m.view.w + 0.5 && b.y + b.h <= m.view.h + 0.5;
    for (const part of ['screen', 'ear', 'sound']) assert.ok(inside(m[part]), `${name}: ${part} in view ${JSON.stringify(m[part])}`);
    assert.ok(m.scroll.w <= m.view.w, `${name}: no sideways scrolling`);
    assert.deepEqual(m.canvas, [640, 480], `${name}: the canvas stays 640x480`);
    assert.equal(m.rendering, 'pixelated', name);
    assert.equal(m.phone, phone, name);
    if (phone) {
      for (const [b, h] of m.buttons) assert.ok(h >= 44 - 0.01, `${name}: ${b} ${h} px high`);
    } else {
      // A whole factor where 2 or more fit, else the space's own scale.
      const fit = Math.min(m.stage.w / 640, m.stage.h / 480);
      const scale = fit >= 2 ? Math.floor(fit) : fit;
      assert.ok(Math.abs(m.screen.w - 640 * scale) <= 1, `${name}: ${m.screen.w} wide, ${640 * scale} expected`);
      assert.ok(Math.abs(m.screen.h - 480 * scale) <= 1, `${name}: ${m.screen.h} high, ${480 * scale} expected`);
      // The panel beside the screen in a landscape window, not below it.
      if (width > height) assert.ok(m.ear.x >= m.screen.x + m.screen.w, `${name}: the panel beside the screen`);
    }
    if (width === 1280 && height === 800) assert.ok(m.screen.w >= 900, `${name}: ${m.screen.w} px wide`);
    assert.deepEqual(page.errors || [], []);
    await page.close();
  }
});
