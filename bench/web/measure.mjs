// The web viewer's figures: page load to the disclaimer on screen and to the
// title's key wait, over fresh loads in headless Chromium from a local
// server, and what a reader downloads. Build first (scripts/web.sh --build).
//   node bench/web/measure.mjs [LOADS]
import fs from "node:fs";
import path from "node:path";
import { launch, serve, site } from "../../web/tests/support.mjs";

const loads = Number(process.argv[2] || 10);
if (!Number.isInteger(loads) || loads < 1) {
  console.error("usage: node bench/web/measure.mjs [LOADS]");
  process.exit(2);
}

const chromium = await launch();
const server = await serve(site);
const disclaimer = [];
const title = [];
let downloaded = 0;
try {
  for (let i = 0; i < loads; ++i) {
    // A context of its own: nothing cached from the load before.
    const context = await chromium.browser.createBrowserContext();
    const page = await context.newPage();
    await page.goto(server.url + "index.html?switches=dm");
    await page.waitForFunction(() => window.quirvan.metrics.firstFrameMs !== null, { polling: 5 });
    disclaimer.push(await page.evaluate(() => window.quirvan.metrics.firstFrameMs));
    const pressed = await page.evaluate(() => performance.now());
    await page.keyboard.press("s");
    await page.waitForFunction(() => {
      const m = window.quirvan.instance;
      return JSON.parse(m.UTF8ToString(m._quirvan_web_state())).tick_handler_installed;
    }, { polling: 5 });
    title.push((await page.evaluate(() => performance.now())) - pressed);
    await page.waitForFunction(() => window.quirvan.audio.synthSettled, { polling: 20 });
    downloaded = await page.evaluate(() =>
      performance.getEntriesByType("navigation").concat(performance.getEntriesByType("resource"))
        .reduce((sum, entry) => sum + entry.encodedBodySize, 0));
    await context.close();
  }
} finally {
  await chromium.close();
  await server.close();
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (values) =>
  `${median(values).toFixed(0)} ms (${Math.min(...values).toFixed(0)} to ${Math.max(...values).toFixed(0)})`;
const mb = (bytes) => `${(bytes / 1e6).toFixed(2)} MB`;
console.log(`| figure (${loads} fresh loads, median, range) | measured | goal |`);
console.log("|---|---|---|");
console.log(`| page load to the disclaimer on screen | ${ms(disclaimer)} | < 1 s |`);
console.log(`| S to the title's key wait (\`D M\`) | ${ms(title)} | |`);
console.log(`| download, SoundFont included | ${mb(downloaded)} | < 10 MB |`);
for (const file of ["quirvan.wasm", "quirvan.js", "libfluidsynth-2.4.6.js", "TimGM6mb.sf2", "QUIRVAN1.DAT"]) {
  console.log(`| ${file} | ${mb(fs.statSync(path.join(site, file)).size)} | |`);
}
