// The web viewer's figures, measured in headless Chromium from a local
// server, in one run beside a DOS emulator page (js-dos, running PALETA.COM
// with the load of the menu: 640 x 480 x 256, the palette turned every tick)
// and, with --baseline, beside another build of the page.
//   node bench/web/measure.mjs [--site=DIR] [--baseline=DIR] [--dos=DIR] [--loads=N] [--seconds=S]
// --dos names the emulator page's folder (dos.html, js-dos/, PALETA.COM), as
// bench/web/measure.sh prepares it; without it the emulator is left out.
import fs from "node:fs";
import path from "node:path";
import { launch, serve, site as builtSite } from "../../web/tests/support.mjs";

const options = { site: builtSite, baseline: null, dos: null, loads: 10, seconds: 8 };
for (const arg of process.argv.slice(2)) {
  const [name, value] = arg.replace(/^--/, "").split("=");
  if (arg === "--help" || arg === "-h") {
    console.log("usage: node bench/web/measure.mjs [--site=DIR] [--baseline=DIR] [--dos=DIR] " +
                "[--loads=N] [--seconds=S]");
    process.exit(0);
  }
  if (!(name in options) || value === undefined) {
    console.error(`measure.mjs: unknown argument ${arg} (see --help)`);
    process.exit(2);
  }
  options[name] = ["loads", "seconds"].includes(name) ? Number(value) : path.resolve(value);
}
const kSettleMs = 2000;
const kTicks = 1234;  // the same plasma every load

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (values) => values.length === 0 ? "" :
  `${median(values).toFixed(0)} ms (${Math.min(...values).toFixed(0)} to ${Math.max(...values).toFixed(0)})`;
const mb = (bytes) => bytes === null ? "" : `${(bytes / 1e6).toFixed(2)} MB`;

// --- The whole browser's processes: CPU, memory and threads from /proc.
function processTree(root) {
  const children = new Map();
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch (e) { /* gone meanwhile */ }
  }
  const all = [];
  for (const queue = [root]; queue.length > 0;) {
    const pid = queue.shift();
    all.push(pid);
    queue.push(...(children.get(pid) || []));
  }
  return all;
}
function usage(root) {
  let ticks = 0, rss = 0, threads = 0;
  for (const pid of processTree(root)) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      ticks += Number(fields[11]) + Number(fields[12]);  // utime, stime
      const status = fs.readFileSync(`/proc/${pid}/status`, "utf8");
      rss += Number(/VmRSS:\s+(\d+)/.exec(status)?.[1] || 0) * 1024;
      threads += Number(/Threads:\s+(\d+)/.exec(status)?.[1] || 0);
    } catch (e) { /* gone meanwhile */ }
  }
  return { ticks, rss, threads };
}
const kClockTicks = 100;  // USER_HZ

// A fresh browser for `work(page)`, then `seconds` of it idling: CPU of one
// core over all its processes, the peak of their summed RSS, and threads.
async function idle(server, url, work) {
  const chromium = await launch();
  const root = chromium.browser.process().pid;
  let peak = 0;
  const sampler = setInterval(() => { peak = Math.max(peak, usage(root).rss); }, 200);
  try {
    const page = await chromium.browser.newPage();
    await page.goto(server.url + url);
    await work(page);
    await sleep(kSettleMs);
    const before = usage(root);
    const tasksBefore = (await page.metrics()).TaskDuration;
    const start = performance.now();
    await sleep(options.seconds * 1000);
    const after = usage(root);
    const tasksAfter = (await page.metrics()).TaskDuration;
    const seconds = (performance.now() - start) / 1000;
    // The page's main thread: the time its tasks took, whatever ran them.
    const mainThread = (tasksAfter - tasksBefore) / seconds;
    return { cpu: (after.ticks - before.ticks) / kClockTicks / seconds, rss: peak, threads: after.threads, mainThread };
  } finally {
    clearInterval(sampler);
    await chromium.close();
  }
}


// --- The viewer's page.
const viewerState = (page) => page.evaluate(() => {
  const m = window.quirvan.instance;
  return m ? JSON.parse(m.UTF8ToString(m._quirvan_web_state())) : null;
});
async function toTitle(page) {
  await page.waitForFunction(() => window.quirvan.metrics.firstFrameMs !== null, { polling: 5 });
  await page.keyboard.press("s");
  // The title waits for its key once the tick handler is in (polled as every build allows).
  await page.waitForFunction(() => {
    const m = window.quirvan.instance;
    return JSON.parse(m.UTF8ToString(m._quirvan_web_state())).tick_handler_installed;
  }, { polling: 10, timeout: 60000 });
}
async function toMenu(page) {
  await toTitle(page);
  await page.keyboard.press("Space");
  await page.waitForFunction(() => {
    const m = window.quirvan.instance;
    return JSON.parse(m.UTF8ToString(m._quirvan_web_state())).vars.FondoCursor.some((v) => v !== 0);
  }, { polling: 50, timeout: 60000 });
}
// The music is in: this build's synthesizer ready, or an older page's SoundFont.
const musicIn = (page) => page.waitForFunction(() =>
  window.quirvan.synth ? window.quirvan.synth.ready() && window.quirvan.synth.wanted.length > 0
                       : window.quirvan.audio.synthSettled, { polling: 50, timeout: 60000 });

// First frame and S to the title over fresh loads, one of each site in turn,
// so that what else the machine does falls on all of them alike.
async function measureTimings(dirs) {
  const servers = await Promise.all(dirs.map((dir) => serve(dir)));
  const results = dirs.map(() => ({ firstFrame: [], title: [] }));
  const chromium = await launch();
  try {
    for (let i = 0; i < options.loads; ++i) {
      for (let k = 0; k < dirs.length; ++k) {
        // A context of its own: nothing cached from the load before.
        const context = await chromium.browser.createBrowserContext();
        const page = await context.newPage();
        await page.goto(servers[k].url + `index.html?bios-ticks=${kTicks}&switches=dm`);
        await page.waitForFunction(() => window.quirvan.metrics.firstFrameMs !== null, { polling: 5 });
        results[k].firstFrame.push(await page.evaluate(() => window.quirvan.metrics.firstFrameMs));
        const pressed = await page.evaluate(() => performance.now());
        await toTitle(page);
        results[k].title.push((await page.evaluate(() => performance.now())) - pressed);
        await context.close();
      }
    }
  } finally {
    await chromium.close();
    for (const server of servers) await server.close();
  }
  return results;
}

async function measureViewer(dir) {
  const server = await serve(dir);
  const result = { download: {}, idle: {} };
  try {
    const chromium = await launch();
    try {
      for (const [name, switches, music] of [["music", "", true], ["no music", "m", false]]) {
        const context = await chromium.browser.createBrowserContext();
        const page = await context.newPage();
        // What the server sent: the page's worklet and worker fetch beside it,
        // and the browser's resource timing leaves those out.
        const from = server.sent();
        const downloaded = () => server.sent() - from;
        await page.goto(server.url + `index.html?bios-ticks=${kTicks}&switches=${switches}`);
        await toMenu(page);
        if (music) await musicIn(page);
        await sleep(500);
        result.download[name] = downloaded();
        if (music) {
          // Every section opened, each one's music with it.
          const sections = (await viewerState(page)).vars.indice.CantidadSeccion;
          for (let s = 0; s < sections; ++s) {
            await page.keyboard.press("Enter");
            await sleep(300);
            await musicIn(page);
            await page.keyboard.press("Escape");
            await sleep(300);
            await page.keyboard.press("ArrowDown");
          }
          if (sections > 0) result.download["every section"] = downloaded();
        }
        await context.close();
      }
    } finally {
      await chromium.close();
    }
    result.idle["D M"] = await idle(server, `index.html?bios-ticks=${kTicks}&switches=dm`, toMenu);
    result.idle["music and sounds"] = await idle(server, `index.html?bios-ticks=${kTicks}`,
                                                 async (page) => { await toMenu(page); await musicIn(page); });
  } finally {
    await server.close();
  }
  return result;
}

async function measureDos(dir) {
  const server = await serve(dir);
  const result = { firstFrame: [], download: null, idle: null };
  const running = (page) => page.waitForFunction(() => window.bench.frames > 30, { polling: 50, timeout: 120000 });
  try {
    const chromium = await launch();
    try {
      for (let i = 0; i < Math.min(options.loads, 3); ++i) {
        const context = await chromium.browser.createBrowserContext();
        const page = await context.newPage();
        const from = server.sent();
        await page.goto(server.url + "dos.html");
        await running(page);
        result.firstFrame.push(await page.evaluate(() => window.bench.firstFrameMs));
        result.download = server.sent() - from;
        await context.close();
      }
    } finally {
      await chromium.close();
    }
    result.idle = await idle(server, "dos.html", running);
  } finally {
    await server.close();
  }
  return result;
}

const sites = [["this build", options.site]];
if (options.baseline) sites.push(["before (same run)", options.baseline]);
const timings = await measureTimings(sites.map(([, dir]) => dir));
const columns = [];
for (const [k, [name, dir]] of sites.entries()) columns.push([name, { ...timings[k], ...(await measureViewer(dir)) }]);
const dos = options.dos ? await measureDos(options.dos) : null;
// The floor under any of them: a page that only shows a new 640 x 480 picture
// each tick, on a 2D canvas and through WebGL2 (and which GL the browser gave it).
const floorOf = (file) => options.dos ? (async () => {
  const server = await serve(options.dos);
  try {
    let renderer = null;
    const result = await idle(server, file, async (page) => {
      renderer = await page.evaluate(() => window.bench?.renderer ?? null);
    });
    return { ...result, renderer };
  } finally {
    await server.close();
  }
})() : null;
const floor = await floorOf("floor.html");
const floorWebgl = await floorOf("floor-webgl.html");

const percent = (r) => r ? `${(100 * r.cpu).toFixed(1)}%` : "";
const mainThread = (r) => r ? `${(100 * r.mainThread).toFixed(1)}%` : "";
const memory = (r) => r ? `${(r.rss / 2 ** 20).toFixed(0)} MiB` : "";
const rows = [
  ["first frame (page load to the disclaimer on screen)", (c) => ms(c.firstFrame), ms(dos?.firstFrame || []), "< 100 ms"],
  ["S to the title's key wait (`D M`)", (c) => ms(c.title), "", "< 150 ms"],
  ["download to the menu, with music", (c) => mb(c.download.music), mb(dos?.download ?? null), "≤ 2 MB"],
  ["download to the menu, music off (`M`)", (c) => mb(c.download["no music"]), "", "< 1 MB"],
  ["download with every section's music", (c) => mb(c.download["every section"] ?? null), "", ""],
  ["menu idling, `D M`: CPU of one core, whole browser", (c) => percent(c.idle["D M"]), percent(dos?.idle), "< 5%"],
  ["same: peak RSS, whole browser", (c) => memory(c.idle["D M"]), memory(dos?.idle), ""],
  ["same: threads, whole browser", (c) => `${c.idle["D M"].threads}`, dos ? `${dos.idle.threads}` : "", ""],
  ["same: the page's main thread busy (its tasks' time)", (c) => mainThread(c.idle["D M"]), mainThread(dos?.idle), ""],
  ["menu idling with music and sounds: CPU", (c) => percent(c.idle["music and sounds"]), "", ""],
  ["same: the page's main thread busy", (c) => mainThread(c.idle["music and sounds"]), "", ""],
  ["same: peak RSS", (c) => memory(c.idle["music and sounds"]), "", ""],
];
if (floor) {
  rows.push(["a page refilling a 640 x 480 canvas each tick, nothing else: CPU", () => percent(floor), "", ""]);
  rows.push([`the same through WebGL2 (${floorWebgl.renderer}): CPU`, () => percent(floorWebgl), "", ""]);
}
const heads = columns.map(([name]) => name).concat(dos ? ["js-dos 8.4.1, PALETA.COM (same run)"] : []);
console.log(`| figure (${options.loads} fresh loads: median, range) | ${heads.join(" | ")} | goal |`);
console.log(`|---|${heads.map(() => "---").join("|")}|---|`);
for (const [label, cell, dosCell, goal] of rows) {
  const cells = columns.map(([, c]) => cell(c));
  if (dos) cells.push(dosCell);
  console.log(`| ${label} | ${cells.join(" | ")} | ${goal} |`);
}
