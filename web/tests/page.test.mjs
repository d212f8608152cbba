// The web viewer as a reader meets it: the page in headless Chromium, served
// from a local server, against the headless runner's shots of the same keys.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { launch, readIndexedPng, runHeadless, serve, site } from "./support.mjs";

const kIssue = path.join(site, "QUIRVAN1.DAT");
const kTicks = 1234;  // the BIOS tick count both runs start from: same plasma, same order
// Long enough for a loaded 2-core machine; a pass takes a fraction of it.
const kPatienceMs = 30000;

let chromium;
let server;
// The same server under another name: another site to the browser.
const otherSite = () => server.url.replace("127.0.0.1", "localhost");

before(async () => {
  assert.ok(fs.existsSync(path.join(site, "quirvan.wasm")), `${site}: build it with scripts/web.sh --build`);
  chromium = await launch();
  server = await serve(site, {
    "/numeros/otro.dat": kIssue,
    "/numeros/afuera.dat": () => otherSite() + "QUIRVAN1.DAT",
  });
});
after(async () => {
  await chromium?.close();
  await server?.close();
});

async function openPage(query = "") {
  const page = await chromium.browser.newPage();
  const problems = [];
  page.on("pageerror", (error) => problems.push(error.message));
  await page.goto(server.url + "index.html" + query);
  return { page, problems };
}

function waitFor(page, fn, arg) {
  return page.waitForFunction(fn, { timeout: kPatienceMs, polling: 50 }, arg);
}

// The page's own state dump, as the headless runner's "state" writes it.
function state(page) {
  return page.evaluate(() => {
    const m = window.quirvan.instance;
    return m ? JSON.parse(m.UTF8ToString(m._quirvan_web_state())) : null;
  });
}

// Waits until the visible page holds the shot's palette indices and the canvas
// shows them through the DAC as it is now; returns the differences last seen.
async function waitForShot(page, shot) {
  const reference = Buffer.from(shot.pixels).toString("base64");
  const handle = await page.waitForFunction((encoded) => {
    const m = window.quirvan.instance;
    if (!m) return false;
    const wanted = Uint8Array.from(atob(encoded), (c) => c.charCodeAt(0));
    const at = m._quirvan_web_visible_page();
    const shown = m.HEAPU8.subarray(at, at + wanted.length);
    const dac = JSON.parse(m.UTF8ToString(m._quirvan_web_state())).dac;
    const canvas = document.getElementById("canvas");
    const rgba = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    const to8 = (v) => (v << 2) | (v >> 4);
    let indices = 0, pixels = 0;
    for (let i = 0; i < wanted.length; ++i) {
      if (shown[i] !== wanted[i]) ++indices;
      const [r, g, b] = dac[wanted[i]];
      if (rgba[4 * i] !== to8(r) || rgba[4 * i + 1] !== to8(g) || rgba[4 * i + 2] !== to8(b)) ++pixels;
    }
    window.quirvan.lastComparison = { indices, pixels };
    return indices === 0 && pixels === 0;
  }, { timeout: kPatienceMs, polling: 50 }, reference).catch(async (error) => {
    const last = await page.evaluate(() => window.quirvan.lastComparison);
    throw new Error(`canvas never matched the shot: ${JSON.stringify(last)} (${error.message})`);
  });
  await handle.dispose();
}

// The viewer seeds its random order (the plasma among it) with the BIOS count
// after the disclaimer's key, and in the page ticks pass before that key; so
// the reference run is the one, of the counts the page can have seeded with,
// whose title has the page's palette indices.
async function referenceFor(page, before, keys, switches) {
  const after = await page.evaluate(() => window.quirvan.instance._quirvan_web_ticks_delivered());
  const shown = Buffer.from(await page.evaluate(() => {
    const m = window.quirvan.instance;
    const at = m._quirvan_web_visible_page();
    return Array.from(m.HEAPU8.subarray(at, at + 640 * 480));
  }));
  for (let ticks = kTicks + before; ticks <= kTicks + after; ++ticks) {
    const dir = runHeadless(kIssue, ["key s", "shot title.png", ...keys],
                            [`--bios-ticks=${ticks}`, ...switches]);
    if (shown.equals(Buffer.from(readIndexedPng(path.join(dir, "title.png")).pixels))) return dir;
    fs.rmSync(dir, { recursive: true, force: true });
  }
  throw new Error(`no BIOS count from ${kTicks + before} to ${kTicks + after} gives the page's title`);
}

// Presses `s` and waits for the title: the tick handler goes in once it is drawn.
async function acceptDisclaimer(page) {
  await waitFor(page, () => window.quirvan.metrics.firstFrameMs !== null);
  const before = await page.evaluate(() => window.quirvan.instance._quirvan_web_ticks_delivered());
  await page.keyboard.press("s");
  await waitFor(page, () => {
    const m = window.quirvan.instance;
    return JSON.parse(m.UTF8ToString(m._quirvan_web_state())).tick_handler_installed === true;
  });
  return before;
}

describe("the sample issue in the page", () => {
  // 256 colours with the palette turning, and 16 colours.
  for (const switches of ["dm", "dmb"]) test(
      `shows the disclaimer, then the title, the menu and an article as the headless runner does (${switches})`,
      async (t) => {
    const { page, problems } = await openPage(`?bios-ticks=${kTicks}&switches=${switches}`);
    await waitFor(page, () => window.quirvan.metrics.firstFrameMs !== null);
    const loaded = await page.evaluate(() => window.quirvan.metrics.firstFrameMs);
    t.diagnostic(`page load to the disclaimer on screen: ${loaded.toFixed(0)} ms`);
    const disclaimer = await state(page);
    assert.equal(disclaimer.mode, "text");
    assert.ok(disclaimer.text_screen.includes(" ".repeat(32) + "DISCLAIMER"), disclaimer.text_screen.join("\n"));
    assert.ok(disclaimer.text_screen.includes("¿Acepta esto?[Si/No]"));

    const reference = await referenceFor(page, await acceptDisclaimer(page),
                                         ["key space", "shot menu.png", "key enter", "shot article.png"],
                                         [...switches]);
    try {
      await waitForShot(page, readIndexedPng(path.join(reference, "title.png")));
      await page.keyboard.press("Space");
      await waitForShot(page, readIndexedPng(path.join(reference, "menu.png")));
      await page.keyboard.press("Enter");
      await waitForShot(page, readIndexedPng(path.join(reference, "article.png")));
    } finally {
      fs.rmSync(reference, { recursive: true, force: true });
    }
    assert.deepEqual(problems, []);
    await page.close();
  });

  // As on the PC: Shift+F10 is 0 and 5Dh, a key of its own, so the menu stays.
  test("Shift+F10 does not end the run", async () => {
    const { page, problems } = await openPage(`?bios-ticks=${kTicks}&switches=dm`);
    await acceptDisclaimer(page);
    await page.keyboard.press("Space");
    await page.keyboard.down("Shift");
    await page.keyboard.press("F10");
    await page.keyboard.up("Shift");
    await page.keyboard.press("ArrowDown");  // read after it: the cursor moves
    await waitFor(page, () => {
      const m = window.quirvan.instance;
      return JSON.parse(m.UTF8ToString(m._quirvan_web_state())).vars.PosCursor === 1;
    });
    assert.equal(await page.evaluate(() => window.quirvan.metrics.exitStatus), null);
    assert.deepEqual(problems, []);
    await page.close();
  });

  test("F10 ends the run with status 0", async () => {
    const { page, problems } = await openPage(`?bios-ticks=${kTicks}&switches=dm`);
    await acceptDisclaimer(page);
    await page.keyboard.press("Space");
    await page.keyboard.press("F10");
    await waitFor(page, () => window.quirvan.metrics.exitStatus !== null);
    assert.equal(await page.evaluate(() => window.quirvan.metrics.exitStatus), 0);
    // The canvas shows the text screen again, with the farewell on it: light
    // grey text in the 400 lines of the text mode, black above and below them.
    // Drawn in the window's 8 x 16 font: not every pair of scan lines alike,
    // as an 8 x 8 font with its rows doubled would draw it.
    const { above, text, undoubled } = await page.evaluate(() => {
      const rgba = document.getElementById("canvas").getContext("2d").getImageData(0, 0, 640, 480).data;
      let above = 0, text = 0, undoubled = 0;
      for (let i = 0; i < rgba.length; i += 4) {
        const lit = rgba[i] === 0xaa && rgba[i + 1] === 0xaa && rgba[i + 2] === 0xaa;
        if (i / 4 < 640 * 40 || i / 4 >= 640 * 440) above += rgba[i] + rgba[i + 1] + rgba[i + 2];
        else if (lit) ++text;
        const line = Math.floor(i / 4 / 640);
        if (line >= 40 && line < 440 && (line - 40) % 2 === 0 && rgba[i] !== rgba[i + 640 * 4]) ++undoubled;
      }
      return { above, text, undoubled };
    });
    assert.equal(above, 0);
    assert.ok(text > 1000, `${text} pixels of text`);
    assert.ok(undoubled > 0, "the text's scan lines come in doubled pairs");
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe("what the page shows", () => {
  // The issue loads for some refreshes with nothing waited for: on a CPU slowed
  // down as a phone's is, the browser shows the caption drawn before it.
  test("the wait caption shows between S and the title", async () => {
    const { page, problems } = await openPage(`?bios-ticks=${kTicks}&switches=dm`);
    await waitFor(page, () => window.quirvan.metrics.firstFrameMs !== null);
    const cdp = await page.createCDPSession();
    await cdp.send("Emulation.setCPUThrottlingRate", { rate: 8 });
    // Each frame the browser paints, as the canvas holds it: lit pixels above
    // the caption's last line and under it.
    await page.evaluate(() => {
      window.painted = [];
      const canvas = document.getElementById("canvas");
      const look = () => {
        const rgba = canvas.getContext("2d").getImageData(0, 0, 640, 480).data;
        let top = 0, below = 0;
        for (let y = 0; y < 480; y += 2) {
          for (let x = 0; x < 640; x += 2) {
            const i = 4 * (640 * y + x);
            if (rgba[i] + rgba[i + 1] + rgba[i + 2] === 0) continue;
            if (y < 160) ++top; else ++below;
          }
        }
        window.painted.push({ top, below });
        if (!window.stopLooking) requestAnimationFrame(look);
      };
      requestAnimationFrame(look);
    });
    await page.keyboard.press("s");
    await waitFor(page, () => {
      const m = window.quirvan.instance;
      return JSON.parse(m.UTF8ToString(m._quirvan_web_state())).tick_handler_installed === true;
    });
    const painted = await page.evaluate(() => { window.stopLooking = true; return window.painted; });
    await cdp.send("Emulation.setCPUThrottlingRate", { rate: 1 });
    // "Bancame un cacho..." in the top third, and nothing of the plasma yet.
    const caption = painted.filter((f) => f.top > 200 && f.below === 0);
    assert.ok(caption.length > 0,
              `${painted.length} frames painted, none with the caption alone: ${JSON.stringify(painted)}`);
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe("sound", () => {
  // Where the page is no secure context there is no audio worklet: the same
  // mixer and synthesizer run on the page's thread, pulled by the old node.
  for (const [kind, where] of [["worklet", "on the audio thread"], ["script", "on the page's thread"]]) test(
      `the ${kind} output runs after the first key and plays the music through FluidSynth ${where}`,
      async (t) => {
    const page = await chromium.browser.newPage();
    const problems = [];
    page.on("pageerror", (error) => problems.push(error.message));
    if (kind === "script") {
      await page.evaluateOnNewDocument(() =>
        Object.defineProperty(BaseAudioContext.prototype, "audioWorklet", { get: () => undefined }));
    }
    // Without digital sound, whatever is heard is the synthesizer's.
    const from = server.sent();
    await page.goto(server.url + "index.html?switches=d");
    await waitFor(page, () => window.quirvan.metrics.firstFrameMs !== null);
    await page.keyboard.press("s");
    await waitFor(page, () => window.quirvan.audio.context.state === "running");
    assert.equal(await page.evaluate(() => window.quirvan.audio.kind), kind);
    const blocks = await page.evaluate(() => window.quirvan.audio.blocks);
    await waitFor(page, (seen) => window.quirvan.audio.blocks > seen + 4, blocks);
    // The menu music starts with the title, once its instruments are in.
    await waitFor(page, () => window.quirvan.synth.ready() && window.quirvan.synth.synth !== null);
    await waitFor(page, () => window.quirvan.audio.peak > 0.01);
    // With a worklet the page's thread holds neither the mixer nor FluidSynth,
    // and a worker prepares the sound effects' clips.
    assert.equal(await page.evaluate(() => typeof JSSynth === "undefined" && window.quirvan.audio.local === null &&
                                           window.quirvan.audio.clips !== null),
                 kind === "worklet");
    await page.click("#mute");
    assert.equal(await page.evaluate(() => window.quirvan.audio.gain.gain.value), 0);
    await page.click("#mute");
    assert.equal(await page.evaluate(() => window.quirvan.audio.gain.gain.value), 1);

    t.diagnostic(`served for the page with the menu's instruments: ${((server.sent() - from) / 1e6).toFixed(2)} MB`);
    assert.deepEqual(problems, []);
    await page.close();
  });
});

describe("the music's instruments", () => {
  const isSoundFontRequest = (url) => /\/(soundfont\/|libfluidsynth|js-synthesizer)/.test(new URL(url).pathname);

  // Holds whatever the page fetches of a SoundFont until `release` is called.
  async function holdInstruments(page) {
    await page.setBypassServiceWorker(true);
    await page.setRequestInterception(true);
    const held = [];
    let holding = true;
    page.on("request", (request) => {
      const where = new URL(request.url()).pathname;
      if (holding && (where.startsWith("/soundfont/") || /\.sf[23]$/.test(where)) && !where.endsWith(".json")) {
        held.push(request);
      } else {
        request.continue();
      }
    });
    return { held, release: () => { holding = false; for (const r of held) r.continue(); } };
  }

  // The opening sound comes with the title, with or without the music.
  for (const switches of ["m", ""]) test(
      `the sound effects do not wait for the music's instruments (switches "${switches}")`, async () => {
    const page = await chromium.browser.newPage();
    const { held, release } = await holdInstruments(page);
    await page.goto(server.url + `index.html?bios-ticks=${kTicks}&switches=${switches}`);
    await waitFor(page, () => window.quirvan.metrics.firstFrameMs !== null);
    await page.keyboard.press("s");
    await waitFor(page, () => window.quirvan.audio.peak > 0.01);
    if (switches === "m") {
      assert.deepEqual(held.map((r) => r.url()), [], "fetched with the music off");
    } else {
      // The music waits for its instruments, then plays from its first note.
      assert.equal(await page.evaluate(() => window.quirvan.synth.ready()), false);
      for (const start = Date.now(); held.length === 0; await new Promise((r) => setTimeout(r, 50))) {
        assert.ok(Date.now() - start < kPatienceMs, "no instrument was asked for");
      }
      assert.equal(await page.evaluate(() => window.quirvan.synth.ready()), false);
      release();
      await waitFor(page, () => window.quirvan.synth.ready());
      const blocks = await page.evaluate(() => window.quirvan.audio.blocks);
      await waitFor(page, (seen) => window.quirvan.audio.blocks > seen + 40, blocks);
      // Nothing of the song (its programs, its first chord) went to a synthesizer not there yet.
      assert.equal(await page.evaluate(() => window.quirvan.synth.dropped), 0);
    }
    await page.close();
  });

  test("the page fetches the instruments its music selects, and nothing of the music with M", async (t) => {
    for (const [switches, music] of [["d", true], ["dm", false]]) {
      const { page, problems } = await openPage(`?bios-ticks=${kTicks}&switches=${switches}`);
      const asked = [];
      page.on("request", (request) => { if (isSoundFontRequest(request.url())) asked.push(new URL(request.url()).pathname); });
      await acceptDisclaimer(page);
      await page.keyboard.press("Space");
      await page.keyboard.press("Enter");  // a section with music of its own
      await waitFor(page, () => {
        const m = window.quirvan.instance;
        return JSON.parse(m.UTF8ToString(m._quirvan_web_state())).vars.BVentana === 1;
      });
      if (music) {
        await waitFor(page, () => window.quirvan.synth.ready() && window.quirvan.synth.wanted.length > 0);
        const { wanted, fetched } = await page.evaluate(() => window.quirvan.synth);
        const index = JSON.parse(fs.readFileSync(path.join(site, "soundfont/index.json")));
        const files = new Map(index.presets.map((p) => [`${p.bank}:${p.program}`, p.file]));
        // The sample's songs select only instruments the SoundFont has.
        const expected = [...new Set(wanted.map(([bank, program]) => files.get(`${bank}:${program}`)))];
        assert.deepEqual([...fetched].sort(), expected.sort());
        const presets = asked.filter((p) => p.startsWith("/soundfont/") && p.endsWith(".sf2"));
        assert.deepEqual(presets.sort(), expected.map((f) => "/soundfont/" + f).sort());
        t.diagnostic(`instruments fetched for the menu and a section: ${expected.join(" ")}`);
      } else {
        await new Promise((resolve) => setTimeout(resolve, 500));
        assert.deepEqual(asked, []);
        assert.equal(await page.evaluate(() => typeof JSSynth), "undefined");
      }
      assert.deepEqual(problems, []);
      await page.close();
    }
  });
});

describe("opening an issue", () => {
  const statusText = (page) => page.$eval("#status", (e) => e.textContent);

  test("?file= opens one from the same site", async () => {
    const { page } = await openPage("?file=numeros/otro.dat");
    await waitFor(page, () => window.quirvan.metrics.firstFrameMs !== null);
    assert.equal(await statusText(page), "otro.dat");
    await page.keyboard.press("n");  // the disclaimer's refusal: the viewer reads the file's keys
    await waitFor(page, () => window.quirvan.metrics.exitStatus !== null);
    assert.equal(await page.evaluate(() => window.quirvan.metrics.exitStatus), 1);
    await page.close();
  });

  for (const [name, file, says] of [
    ["from another site", () => otherSite() + "QUIRVAN1.DAT", "only files of this site open"],
    ["that this site redirects to another", () => "numeros/afuera.dat", "only files of this site open"],
    ["as a scheme of its own", () => "data:application/octet-stream,QUIRVAN", "only files of this site open"],
    ["that is missing", () => "numeros/no-esta.dat", "404"],
  ]) {
    test(`?file= refuses one ${name} and says why`, async () => {
      const { page } = await openPage("?file=" + encodeURIComponent(file()));
      await waitFor(page, (text) => document.getElementById("status").textContent.includes(text), says);
      assert.equal(await page.evaluate(() => window.quirvan.metrics.runs), 0);
      await page.close();
    });
  }

  // The module compiles from the page's head while the viewer's script starts:
  // one that never comes is said, not waited for.
  test("a viewer's module that cannot be fetched is said", async () => {
    const missing = path.join(site, "no-such-module");
    const broken = await serve(site, { "/quirvan.wasm.gz": missing, "/quirvan.wasm": missing });
    const page = await chromium.browser.newPage();
    try {
      await page.goto(broken.url + "index.html?switches=dm");
      await waitFor(page, () => document.getElementById("status").textContent.includes("quirvan.wasm: 404"));
      assert.equal(await page.evaluate(() => window.quirvan.metrics.firstFrameMs), null);
    } finally {
      await page.close();
      await broken.close();
    }
  });

  // Each way gives the page the sample issue's bytes as a file of the reader's.
  const kOpeners = [
    ["the file picker", async (page) => (await page.$("#picker")).uploadFile(kIssue)],
    ["a file dropped on the page", (page) => page.evaluate(async () => {
      const bytes = await (await fetch("QUIRVAN1.DAT")).arrayBuffer();
      const files = new DataTransfer();
      files.items.add(new File([bytes], "QUIRVAN1.DAT"));
      const screen = document.getElementById("screen");
      screen.dispatchEvent(new DragEvent("dragover", { dataTransfer: files, cancelable: true }));
      screen.dispatchEvent(new DragEvent("drop", { dataTransfer: files, cancelable: true }));
    })],
  ];
  for (const [way, open] of kOpeners) test(`${way} starts the viewer again on that issue`, async () => {
    const { page, problems } = await openPage();
    await waitFor(page, () => window.quirvan.metrics.firstFrameMs !== null);
    await page.keyboard.press("s");
    await waitFor(page, () => window.quirvan.instance &&
      JSON.parse(window.quirvan.instance.UTF8ToString(window.quirvan.instance._quirvan_web_state())).mode === "256");
    await open(page);
    await waitFor(page, () => window.quirvan.metrics.runs === 2 && window.quirvan.instance !== null);
    assert.equal((await state(page)).mode, "text");
    await page.keyboard.press("n");
    await waitFor(page, () => window.quirvan.metrics.exitStatus === 1);
    assert.deepEqual(problems, []);
    await page.close();
  });

  // Bounded: a request never seen would otherwise leave the test waiting for good.
  test("an issue opened while the page's own is still loading stays open", { timeout: 4 * kPatienceMs }, async () => {
    const picked = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "quirvan-web-pick-")), "otro.dat");
    fs.copyFileSync(kIssue, picked);
    const page = await chromium.browser.newPage();
    // The page's own issue is held on its way until the reader has opened another
    // (past the service worker an earlier test installed, which would fetch it itself).
    await page.setBypassServiceWorker(true);
    await page.setRequestInterception(true);
    let held = null;
    const heldSeen = new Promise((resolve) => page.on("request", (request) => {
      if (held === null && new URL(request.url()).pathname === "/QUIRVAN1.DAT") {
        held = request;
        resolve();
      } else {
        request.continue();
      }
    }));
    await page.goto(server.url + "index.html");
    await heldSeen;
    await (await page.$("#picker")).uploadFile(picked);
    await waitFor(page, () => window.quirvan.metrics.runs === 1 && window.quirvan.instance !== null);
    await held.continue();
    await waitFor(page, () => window.quirvan.metrics.ownIssue !== null);
    assert.equal(await page.evaluate(() => window.quirvan.metrics.ownIssue), "left");
    assert.equal(await page.evaluate(() => window.quirvan.metrics.runs), 1);
    assert.equal(await statusText(page), "otro.dat");
    await page.close();
    fs.rmSync(path.dirname(picked), { recursive: true, force: true });
  });
});

describe("scaling", () => {
  const canvasBox = (page) => page.$eval("#canvas", (c) => [c.clientWidth, c.clientHeight]);
  // Viewport, and the canvas in whole numbers of pixels, then fitted.
  for (const [width, height, whole, fitted] of [
    [800, 600, [640, 480], null],       // room for one, a little more than one
    [1400, 1100, [1280, 960], 1320],    // room for two, and then some
    [500, 400, null, null],             // less than one: it fits down
  ]) {
    test(`in ${width} x ${height} the canvas is ${whole ? whole.join(" x ") : "fitted down"}`, async () => {
      const page = await chromium.browser.newPage();
      await page.setViewport({ width, height });
      await page.goto(server.url + "index.html");
      await page.evaluate(() => localStorage.removeItem("quirvan.fit"));
      await page.reload();
      await waitFor(page, () => window.quirvan.metrics.firstFrameMs !== null);
      const [w, h] = await canvasBox(page);
      if (whole) {
        assert.ok(Math.abs(w - whole[0]) <= 1 && Math.abs(h - whole[1]) <= 1, `${w} x ${h}`);
      } else {
        const room = await page.$eval("#screen", (s) => [s.clientWidth, s.clientHeight]);
        assert.ok(w < 640 && w <= room[0] && h <= room[1] && Math.abs(w * 3 - h * 4) <= 4, `${w} x ${h}`);
      }
      if (fitted !== null) {
        await page.click("#scale");
        const [fw, fh] = await canvasBox(page);
        assert.ok(fw > whole[0] && Math.abs(fw * 3 - fh * 4) <= 4, `${fw} x ${fh}`);
        assert.ok(fw <= width, `${fw} wider than the page`);
        await page.click("#scale");
      }
      await page.close();
    });
  }
});

describe("the page's own keys", () => {
  test("Alt+Enter toggles full screen and never reaches the viewer", async () => {
    const { page } = await openPage();
    await waitFor(page, () => window.quirvan.metrics.firstFrameMs !== null);
    await page.keyboard.down("Alt");
    await page.keyboard.press("Enter");
    await page.keyboard.up("Alt");
    await waitFor(page, () => document.fullscreenElement?.id === "screen");
    // Any key but S or N asks the question again: once for the x, and once
    // more had the Enter reached the viewer before it.
    await page.keyboard.press("x");
    const asked = () => state(page).then((s) => s.text_screen.filter((row) => row.includes("Acepta esto")).length);
    await waitFor(page, () => {
      const m = window.quirvan.instance;
      return JSON.parse(m.UTF8ToString(m._quirvan_web_state())).text_screen
        .filter((row) => row.includes("Acepta esto")).length >= 2;
    });
    assert.equal(await asked(), 2);
    await page.close();
  });
});

describe("offline", () => {
  test("once loaded, the page opens again with the server gone", async () => {
    const own = await serve(site);
    const page = await chromium.browser.newPage();
    await page.goto(own.url + "index.html");
    await page.evaluate(() => navigator.serviceWorker.ready);
    // The second load goes through the service worker, which keeps every file.
    await page.reload();
    await waitFor(page, () => navigator.serviceWorker.controller !== null && window.quirvan.metrics.firstFrameMs !== null);
    await own.close();
    await page.reload();
    await waitFor(page, () => window.quirvan.metrics.firstFrameMs !== null);
    await page.close();
  });
});
