// Music that never waits, in the page: the sample issue with its menu music
// replaced by a loop with no time in it (FOR for ever around a program change
// and a note of no length). It once held the page's only thread in the audio
// callback while the synthesizer's queue grew by tens of megabytes a second;
// the driver now stops such a sequence at once, so the page takes keys and its
// memory stays flat.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { after, before, test } from "node:test";
import { launch, serve, site, withMenuMusic } from "./support.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const kNeverWaits = path.resolve(here, "../../fuzz/corpus/xmi/never_waits.xmi");
const kPatienceMs = 30000;
// A minute of it, as a reader would leave it playing (it used to grow 20 to
// 40 MB a second, and the page stopped answering within seconds).
const kWatchMs = 60000;
const kMostMiB = 300;

let chromium;
let server;
let scratch;

before(async () => {
  assert.ok(fs.existsSync(path.join(site, "quirvan.wasm")), `${site}: build it with scripts/web.sh --build`);
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), "quirvan-web-never-waits-"));
  const issue = path.join(scratch, "nunca.dat");
  fs.writeFileSync(issue, withMenuMusic(fs.readFileSync(path.join(site, "QUIRVAN1.DAT")),
                                        fs.readFileSync(kNeverWaits)));
  chromium = await launch();
  server = await serve(site, { "/numeros/nunca.dat": issue });
});
after(async () => {
  await chromium?.close();
  await server?.close();
  if (scratch) fs.rmSync(scratch, { recursive: true, force: true });
});

// The browser's processes, by walking /proc from its own.
function processTree(root) {
  const parents = new Map();
  for (const pid of fs.readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
      parents.set(pid, stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
    } catch {
      // gone meanwhile
    }
  }
  const tree = [String(root)];
  for (let i = 0; i < tree.length; ++i) {
    for (const [pid, parent] of parents) if (parent === tree[i]) tree.push(pid);
  }
  return tree;
}

// The page's memory: the proportional set size of the largest renderer, where
// the page, its WebAssembly and its synthesizer live.
function pageMiB() {
  let most = 0;
  for (const pid of processTree(chromium.browser.process().pid)) {
    try {
      if (!fs.readFileSync(`/proc/${pid}/cmdline`, "utf8").includes("--type=renderer")) continue;
      const rollup = fs.readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
      most = Math.max(most, Number(/^Pss:\s+(\d+)/m.exec(rollup)[1]) / 1024);
    } catch {
      // gone meanwhile
    }
  }
  return most;
}

function waitFor(page, fn, arg) {
  return page.waitForFunction(fn, { timeout: kPatienceMs, polling: 50 }, arg);
}

function variable(page, name) {
  return page.evaluate((n) => {
    const m = window.quirvan.instance;
    return JSON.parse(m.UTF8ToString(m._quirvan_web_state())).vars[n];
  }, name);
}

test("the page with music that never waits takes keys and its memory stays flat", { timeout: kWatchMs + 4 * kPatienceMs }, async (t) => {
  const page = await chromium.browser.newPage();
  const problems = [];
  const said = [];
  page.on("pageerror", (error) => problems.push(error.message));
  page.on("console", (message) => said.push(message.text()));
  await page.goto(server.url + "index.html?file=numeros/nunca.dat");
  await waitFor(page, () => window.quirvan.metrics.firstFrameMs !== null);
  await page.keyboard.press("s");
  // The mix is pulled: the menu music has been registered and started.
  await waitFor(page, () => window.quirvan.audio.context?.state === "running" && window.quirvan.audio.blocks > 20);

  const started = Date.now();
  const samples = [pageMiB()];
  while (Date.now() - started < kWatchMs) {
    await new Promise((resolve) => setTimeout(resolve, 5000));
    samples.push(pageMiB());
  }
  t.diagnostic(`the page's memory, five seconds apart: ${samples.map((v) => v.toFixed(0)).join(" ")} MiB`);
  assert.ok(Math.max(...samples) < kMostMiB, `over ${kMostMiB} MiB: ${samples.join(" ")}`);
  assert.ok(samples.at(-1) - samples[0] < 50, `it grows: ${samples.join(" ")}`);

  // The title, then the menu: the cursor moves down, an article opens and closes.
  await page.keyboard.press("Space");
  await page.keyboard.press("ArrowDown");
  await waitFor(page, () => {
    const m = window.quirvan.instance;
    return JSON.parse(m.UTF8ToString(m._quirvan_web_state())).vars.PosCursor === 1;
  });
  await page.keyboard.press("Enter");
  await waitFor(page, () => {
    const m = window.quirvan.instance;
    return JSON.parse(m.UTF8ToString(m._quirvan_web_state())).vars.BVentana === 1;
  });
  await page.keyboard.press("Escape");
  await waitFor(page, () => {
    const m = window.quirvan.instance;
    return JSON.parse(m.UTF8ToString(m._quirvan_web_state())).vars.BVentana === 0;
  });
  assert.equal(await variable(page, "A_MIDI"), 0);
  assert.ok(said.some((line) => line.includes("the music never waits")), said.join("\n"));
  assert.deepEqual(problems, []);
  await page.close();
});
