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
