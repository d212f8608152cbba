// The music's status as the viewer reads it in the page, where the sound is
// made in the audio worklet and the status comes back in its reports: the
// title's music replaced by a song of a sixth of a second, which the viewer
// starts again each time the driver says it has ended. While a start is on
// its way the driver says the song plays, so none is started twice.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, test } from "node:test";
import { launch, serve, site, withMenuMusic } from "./support.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
// A note of 10 intervals and a wait of 20 at 120 a second.
const kShortSong = path.resolve(here, "../../fuzz/corpus/xmi/one_quiet.xmi");
const kSongSeconds = 20 / 120;
const kPatienceMs = 30000;
const kWatchMs = 3000;

let chromium;
let server;
let scratch;

before(async () => {
  assert.ok(fs.existsSync(path.join(site, "quirvan.wasm")), `${site}: build it with scripts/web.sh --build`);
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), "quirvan-web-music-status-"));
  const issue = path.join(scratch, "corta.dat");
  fs.writeFileSync(issue, withMenuMusic(fs.readFileSync(path.join(site, "QUIRVAN1.DAT")),
                                        fs.readFileSync(kShortSong)));
  chromium = await launch();
  server = await serve(site, { "/numeros/corta.dat": issue });
});
after(async () => {
  await chromium?.close();
  await server?.close();
  if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
});

test("a short song starts again each time it ends, once each time", async (t) => {
  const page = await chromium.browser.newPage();
  const problems = [];
  page.on("pageerror", (error) => problems.push(error.message));
  await page.goto(server.url + "index.html?file=numeros/corta.dat&switches=d");
  await page.waitForFunction(() => window.quirvan.metrics.firstFrameMs !== null, { timeout: kPatienceMs });
  await page.keyboard.press("s");
  await page.waitForFunction(() => window.quirvan.audio.kind === "worklet" && window.quirvan.audio.ready &&
                                   window.quirvan.audio.context.state === "running" &&
                                   window.quirvan.synth.ready() && (window.quirvan.audio.calls.start || 0) > 0,
                             { timeout: kPatienceMs, polling: 50 });
  const starts = () => page.evaluate(() => [window.quirvan.audio.calls.start, performance.now()]);
  const [first, since] = await starts();
  await new Promise((resolve) => setTimeout(resolve, kWatchMs));
  const [last, now] = await starts();
  const seconds = (now - since) / 1000;
  t.diagnostic(`${last - first} starts in ${seconds.toFixed(1)} s of a ${kSongSeconds.toFixed(2)} s song`);
  assert.ok(last - first >= 3, `the end was never read back: ${last - first} starts`);
  assert.ok(last - first <= seconds / kSongSeconds + 2, `started more often than it ends: ${last - first} starts`);
  assert.deepEqual(problems, []);
  await page.close();
});
