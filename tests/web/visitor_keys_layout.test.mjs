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
