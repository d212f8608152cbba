// The page as a first-time reader meets it on a phone or a desktop: the key
// row and swipes of a touch screen, what the page says of itself, its list of
// keys, the reduced-flashing switch, its language and the options it takes.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { launch, serve, site, viewerState, waitFor, waitForState } from "./support.mjs";

let chromium;
let server;

before(async () => {
  assert.ok(fs.existsSync(path.join(site, "quirvan.wasm")), `${site}: build it with scripts/web.sh --build`);
  chromium = await launch();
  server = await serve(site);
});
after(async () => {
  await chromium?.close();
  await server?.close();
});

// A page in a browser context of its own (its own storage), reporting errors.
async function open(query = "", { viewport, languages } = {}) {
  const context = await chromium.browser.createBrowserContext();
  const page = await context.newPage();
  const problems = [];
  page.on("pageerror", (error) => problems.push(error.message));
  if (viewport) await page.setViewport(viewport);
  if (languages) {
    await page.evaluateOnNewDocument((list) => {
      Object.defineProperty(navigator, "languages", { get: () => list });
      Object.defineProperty(navigator, "language", { get: () => list[0] });
    }, languages);
  }
  await page.goto(server.url + "index.html" + query);
  return { page, problems, close: () => context.close() };
}

const kPhone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const rowKeys = (page) => page.$$eval("#touch-keys:not([hidden]) button", (bs) => bs.map((b) => b.dataset.key));
const questions = (state) => state.text_screen.filter((row) => row.includes("Acepta esto")).length;

describe("on a phone", () => {
  test("the disclaimer is answered and an article opened, scrolled and closed by touch alone", async () => {
    const { page, problems, close } = await open("?bios-ticks=1234&switches=dm", { viewport: kPhone });
    await waitFor(page, () => window.quirvan.metrics.firstFrameMs !== null);
    // Fitted to the phone's width, not whole pixels of its screen (213 CSS pixels).
    const width = await page.$eval("#canvas", (c) => c.getBoundingClientRect().width);
    assert.ok(Math.abs(width - kPhone.width) <= 1, `canvas ${width} wide`);
    assert.deepEqual(await rowKeys(page), ["s", "n"]);

    const tap = async (key) => (await page.$(`#touch-keys button[data-key="${key}"]`)).tap();
    await tap("s");
    await waitForState(page, "s.tick_handler_installed");
    assert.deepEqual(await rowKeys(page),
                     ["ArrowUp", "ArrowDown", "PageUp", "PageDown", "Enter", "Escape", "f", "p", "F10"]);
    await tap("Enter");  // after the title, any key shows the menu
    await waitForState(page, "s.vars.FondoCursor.some((v) => v !== 0)");
    await tap("Enter");
    await waitForState(page, "s.vars.BVentana === 1");

    // A finger moving up the picture shows the lines that follow.
    const box = await (await page.$("#canvas")).boundingBox();
    const x = box.x + box.width / 2;
    await page.touchscreen.touchStart(x, box.y + box.height * 0.8);
    for (let step = 1; step <= 10; ++step) await page.touchscreen.touchMove(x, box.y + box.height * (0.8 - step * 0.05));
    await page.touchscreen.touchEnd();
    await waitForState(page, "s.vars.RenglonActual > 0");
    const scrolled = (await viewerState(page)).vars.RenglonActual;
    // Half the picture's height is 24 lines of 10 pixels.
    assert.ok(scrolled >= 10 && scrolled <= 30, `${scrolled} lines`);

    await tap("Escape");
    await waitForState(page, "s.vars.BVentana === 0");
    assert.deepEqual(problems, []);
    await close();
  });

  // Whatever the language, every control stays on one line at 360 pixels.
  for (const languages of [["en-US"], ["es-AR"]]) test(`nothing wraps at 360 pixels (${languages[0]})`, async () => {
    const { page, close } = await open("?switches=dm", {
      viewport: { ...kPhone, width: 360, height: 640 }, languages,
    });
    await waitFor(page, () => window.quirvan.metrics.firstFrameMs !== null);
    await page.touchscreen.tap(180, 300);  // shows the key row too
    await page.keyboard.press("s");
    await waitForState(page, "s.tick_handler_installed");
    // Each control's text is one line box, whole, and each row fits the page.
    const rows = await page.evaluate(() => ["#bar", "#touch-keys", "#flashing"].map((selector) => {
      const row = document.querySelector(selector);
      const controls = [...row.querySelectorAll("button, label")].filter((e) => e.offsetParent !== null);
      const lines = controls.map((e) => {
        // The height its content takes, against the height of one line.
        const range = document.createRange();
        range.selectNodeContents(e);
        const boxes = [...range.getClientRects()];
        const height = Math.max(...boxes.map((r) => r.bottom)) - Math.min(...boxes.map((r) => r.top));
        const line = parseFloat(getComputedStyle(e).lineHeight) || parseFloat(getComputedStyle(e).fontSize) * 1.4;
        return { text: e.textContent.trim(), lines: Math.round(height / line),
                 clipped: e.scrollWidth > e.clientWidth + 1 };
      });
      return { selector, overflow: row.scrollWidth - row.clientWidth, lines };
    }));
    for (const row of rows) {
      assert.ok(row.overflow <= 0, `${row.selector} is ${row.overflow} pixels too wide`);
      assert.ok(row.lines.length > 0, `${row.selector} shows no control`);
      for (const e of row.lines) {
        assert.equal(e.lines, 1, `${row.selector}: "${e.text}" wraps`);
        assert.equal(e.clipped, false, `${row.selector}: "${e.text}" is cut`);
      }
    }
    await close();
  });
});

describe("what the page says", () => {
  test("it is Spanish, with its controls in the reader's language", async () => {
    for (const [languages, controls, mute] of [[["es-AR", "en"], "es", "Silenciar"],
                                              [["fr-FR", "en-GB"], "en", "Mute"],
                                              [["de-DE"], "en", "Mute"]]) {
      const { page, close } = await open("", { languages });
      assert.equal(await page.$eval("html", (e) => e.lang), "es");
      assert.equal(await page.$eval("#bar", (e) => e.lang), controls);
      assert.equal(await page.$eval("#mute", (e) => e.textContent), mute);
      assert.match(await page.$eval("#about", (e) => e.textContent), /QUIRVAN/);
      await close();
    }
  });

  test("a reader can install it: its manifest names the page, its start and its icon", async () => {
    const { page, close } = await open();
    const manifest = await page.evaluate(async () =>
      (await fetch(document.querySelector('link[rel="manifest"]').href)).json());
    assert.equal(manifest.name, "QUIRVAN");
    assert.equal(manifest.lang, "es");
    assert.equal(manifest.start_url, "./");
    assert.ok(["standalone", "fullscreen"].includes(manifest.display));
    for (const icon of manifest.icons) {
      const response = await page.evaluate((src) => fetch(src).then((r) => [r.ok, r.headers.get("content-type")]), icon.src);
      assert.deepEqual(response, [true, icon.type]);
    }
    await close();
  });

  test("the ? key and the ? button show the keys, and ? never reaches the viewer", async () => {
    const { page, problems, close } = await open("?switches=dm");
    await waitFor(page, () => window.quirvan.metrics.firstFrameMs !== null);
    const shown = () => page.$eval("#keys", (d) => d.open);
    await page.keyboard.press("?");
    assert.equal(await shown(), true);
    const keys = await page.$$eval("#keys kbd", (ks) => ks.map((k) => k.textContent));
    for (const key of ["S", "N", "↑", "↓", "PgUp", "PgDn", "Enter", "Esc", "F", "P", "F10", "?"]) {
      assert.ok(keys.includes(key), `${key} is not listed`);
    }
    await page.keyboard.press("?");
    assert.equal(await shown(), false);
    await page.click("#help");
    assert.equal(await shown(), true);
    await page.keyboard.press("Escape");  // the panel's, not the viewer's
    assert.equal(await shown(), false);
    // Any key but S or N asks the question again: ? never did. A key pressed
    // with the panel's button still focused goes to the viewer all the same.
    await page.keyboard.press("x");
    await waitForState(page, "s.text_screen.filter((r) => r.includes('Acepta esto')).length >= 2");
    assert.equal(questions(await viewerState(page)), 2);
    assert.deepEqual(problems, []);
    await close();
  });

  test("it says the issue flashes, and reduced flashing is remembered", async () => {
    const { page, close } = await open("?switches=dm");
    await waitFor(page, () => window.quirvan.metrics.firstFrameMs !== null);
    assert.match(await page.$eval("#flashing", (e) => e.textContent), /flashes/);
    assert.equal((await viewerState(page)).reduced_flashing, false);
    await page.click("#reduced");
    assert.equal((await viewerState(page)).reduced_flashing, true);  // at once, in the running viewer
    for (const checked of [true, false]) {
      await page.reload();
      await waitFor(page, () => window.quirvan.instance !== null);
      assert.equal(await page.$eval("#reduced", (e) => e.checked), checked);
      assert.equal((await viewerState(page)).reduced_flashing, checked);
      await page.click("#reduced");
    }
    await close();
  });
});

describe("the options it takes", () => {
  for (const [query, says] of [
    ["?fichero=QUIRVAN1.DAT", "?fichero: the page takes no such option (it takes file, bios-ticks, switches)"],
    ["?switches=dx", "?switches=dx: not a value this option takes"],
    ["?bios-ticks=-1", "?bios-ticks=-1: not a value this option takes"],
  ]) test(`${query} is refused, saying why`, async () => {
    const { page, close } = await open(query);
    await waitFor(page, (text) => document.getElementById("status").textContent === text, says);
    assert.equal(await page.evaluate(() => window.quirvan.metrics.runs), 0);
    await close();
  });
});
