// The page on a phone, upright and on its side: the screen and every key in view, none
// overlapping, each key big enough for a finger, no sideways scrolling, crisp scaling.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { phoneSetup, phonePage, ready, PORTRAIT, LANDSCAPE } from './phone_support.mjs';

const env = phoneSetup();

const KEYS = ['0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'ENTER', 'ESC', 'BACKSPACE', 'TAB',
  'UP', 'DOWN', 'LEFT', 'RIGHT', 'SPACE'];

function overlap(a, b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

const TABLET_PORTRAIT = { width: 768, height: 1024, deviceScaleFactor: 2, mobile: true };
const TABLET_LANDSCAPE = { width: 1024, height: 768, deviceScaleFactor: 2, mobile: true };

for (const [orientation, metrics] of [
  ['portrait', PORTRAIT],
  ['landscape', LANDSCAPE],
  ['portrait', TABLET_PORTRAIT],
  ['landscape', TABLET_LANDSCAPE],
]) {
  test(`${orientation} ${metrics.width}x${metrics.height}: screen and keys in view, apart, big enough`, async () => {
    const page = await phonePage(env.browser, metrics);
    // With notes beside the screen: a bad address, and sound that starts with the first touch.
    await page.goto(env.site.url('?ear=xyz'));
    await ready(page);
    const m = await page.evaluate(() => {
      const box = (el) => {
        const r = el.getBoundingClientRect();
        return { x: r.x, y: r.y, w: r.width, h: r.height };
      };
      const root = document.documentElement;
      const stage = document.getElementById('stage');
      return {
        view: { w: root.clientWidth, h: window.innerHeight },
        scrollWidth: root.scrollWidth,
        screen: box(document.getElementById('screen')),
        stage: box(stage),
        keys: [...document.querySelectorAll('#keypad button[data-key]')].map((b) => ({ name: b.dataset.key, ...box(b) })),
        ears: [...document.querySelectorAll('#ear button')].map((b) => ({ name: b.dataset.ear, ...box(b) })),
        earName: document.getElementById('ear-name').textContent,
        notes: [...document.querySelectorAll('#pad-notes .note:not([hidden])')].map((n) => ({ name: n.id, ...box(n) })),
        notesHidden: (() => {
          const n = document.getElementById('pad-notes');
          return n.scrollHeight - n.clientHeight;
        })(),
        dpr: window.devicePixelRatio,
        rendering: getComputedStyle(document.getElementById('screen')).imageRendering,
        touchAction: getComputedStyle(root).touchAction,
        keySelect: getComputedStyle(document.querySelector('#keypad button')).userSelect,
      };
    });
    await page.done();

    assert.ok(m.scrollWidth <= m.view.w, `no sideways scrolling (${m.scrollWidth} > ${m.view.w})`);
    assert.deepEqual(m.keys.map((k) => k.name).filter((n) => KEYS.includes(n)).sort(), [...KEYS].sort());
    assert.equal(m.earName, 'Ton auf: beide Ohren');
    assert.deepEqual(m.notes.map((n) => n.name).sort(), ['ear-note', 'sound-note']);
    assert.ok(m.notesHidden <= 1, `both notes whole in view (${m.notesHidden} px scrolled away)`);
    const all = [{ name: 'screen', ...m.screen }, ...m.keys, ...m.ears, ...m.notes];
    for (const b of all) {
      assert.ok(b.x >= 0 && b.y >= 0 && b.x + b.w <= m.view.w + 0.01 && b.y + b.h <= m.view.h + 0.01,
        `${b.name} in view: ${JSON.stringify(b)}`);
    }
    for (const b of [...m.keys, ...m.ears]) assert.ok(b.w >= 44 && b.h >= 44, `${b.name} at least 44x44: ${b.w}x${b.h}`);
    for (let i = 0; i < all.length; i++)
      for (let j = i + 1; j < all.length; j++)
        assert.ok(!overlap(all[i], all[j]), `${all[i].name} and ${all[j].name} apart`);
    const space = m.keys.find((k) => k.name === 'SPACE');
    const one = m.keys.find((k) => k.name === '1');
    assert.ok(space.w >= 3 * one.w, 'a wide space bar');

    if (orientation === 'portrait') {
      assert.ok(m.screen.w >= 0.9 * m.view.w, 'the screen across the width');
      for (const k of m.keys) assert.ok(k.y >= m.screen.y + m.screen.h, `${k.name} below the screen`);
    } else {
      // As high as the view, unless the keys beside it need the width (a 4:3 tablet).
      const padMinW = 6 * 44 + 5 * 6 + 2 * 8;
      const high = Math.min(m.view.h, ((m.view.w - padMinW) * 3) / 4);
      assert.ok(m.screen.h >= 0.98 * high, `the screen as high as it can be: ${m.screen.h} of ${high}`);
      for (const k of m.keys) assert.ok(k.x >= m.screen.x + m.screen.w, `${k.name} beside the screen`);
    }
    // Crisp: nearest neighbour, and the screen fills its space (a whole factor only where that
    // still fills 90 %, which neither phone size allows at three device pixels a CSS pixel).
    assert.ok(['pixelated', 'crisp-edges'].includes(m.rendering), m.rendering);
    const fill = Math.max(m.screen.w / m.stage.w, m.screen.h / m.stage.h);
    assert.ok(fill >= 0.99, `the screen fills its space: ${fill}`);
    assert.equal(m.touchAction, 'manipulation');
    assert.equal(m.keySelect, 'none');
  });
}

test('scale: a whole factor of device pixels where it fills 90 %, the space otherwise', async () => {
  const page = await phonePage(env.browser, PORTRAIT);
  await page.goto(env.site.url());
  const cases = [
    // box CSS px, device pixel ratio, scale in device pixels
    [[640, 480], 1, 1],
    [[700, 500], 1, 1], // 1.04 fills: a whole 1 fills 96 %
    [[1000, 750], 1, 1.5625], // a whole 1 would fill 64 %
    [[1300, 975], 1, 2],
    [[390, 292], 3, 1.825],
    [[520, 390], 3, 2.4375], // a whole 2 would fill 82 %
    [[520, 390], 2, 1.625], // a whole 1 would fill 62 %
    [[320, 240], 1, 0.5], // smaller than the screen: it still fits
  ];
  const got = await page.evaluate(
    async (cs) => {
      const { screenScale } = await import(new URL('screen.js', location.href).href);
      return cs.map(([[w, h], dpr]) => screenScale(w, h, dpr, 0.9));
    },
    cases
  );
  await page.done();
  assert.deepEqual(got, cases.map((c) => c[2]));
});
