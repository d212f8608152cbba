import fs from "node:fs";
import path from "node:path";
import { launch, serve, site } from "/work/wt/sound/web/tests/support.mjs";
const issue = fs.readFileSync(path.join(site, "QUIRVAN1.DAT"));
function withMusic(bytes, xmi) {
  const out = Buffer.from(bytes);
  const index = out.readUInt32LE(0);
  const at = out.readUInt32LE(index + 36);
  xmi.copy(out, at);
  out.writeUInt32LE(xmi.length, index + 76);
  return out;
}
const xmi = fs.readFileSync("/work/wt/sound/fuzz/corpus/xmi/never_waits.xmi");
const file = "/tmp/snd/nunca.dat";
fs.writeFileSync(file, withMusic(issue, xmi));
const server = await serve(site, { "/numeros/nunca.dat": file });
const chromium = await launch();
const pid = chromium.browser.process().pid;
function tree(root) {
  const all = fs.readdirSync("/proc").filter((d) => /^\d+$/.test(d));
  const parent = new Map();
  for (const p of all) {
    try { const st = fs.readFileSync(`/proc/${p}/stat`, "utf8"); parent.set(p, st.slice(st.lastIndexOf(")") + 2).split(" ")[1]); } catch {}
  }
  const out = [String(root)];
  for (let i = 0; i < out.length; ++i) for (const [c, pp] of parent) if (pp === out[i]) out.push(c);
  return out;
}
function types() {
  const out = [];
  for (const p of tree(pid)) {
    try {
      const cmd = fs.readFileSync(`/proc/${p}/cmdline`, "utf8").split(/[\0 ]/);
      const type = (cmd.find((a) => a.startsWith("--type=")) || "--type=browser").slice(7);
      const s = fs.readFileSync(`/proc/${p}/smaps_rollup`, "utf8");
      out.push(type + ":" + (Number(/^Pss:\s+(\d+)/m.exec(s)[1]) / 1024).toFixed(0));
    } catch {}
  }
  return out.join(" ");
}
function pss() {
  let kb = 0, rss = 0;
  for (const p of tree(pid)) {
    try {
      const s = fs.readFileSync(`/proc/${p}/smaps_rollup`, "utf8");
      kb += Number(/^Pss:\s+(\d+)/m.exec(s)[1]);
      rss += Number(/^Rss:\s+(\d+)/m.exec(s)[1]);
    } catch {}
  }
  return [kb / 1024, rss / 1024];
}
const page = await chromium.browser.newPage();
await page.goto(server.url + "index.html?file=numeros/nunca.dat");
await page.waitForFunction(() => window.quirvan.metrics.firstFrameMs !== null, { timeout: 30000 });
console.log("loaded", pss());
await page.keyboard.press("s");
const t0 = Date.now();
for (let i = 0; i < 15; ++i) {
  await new Promise((r) => setTimeout(r, 1000));
  const m = await page.metrics();
  console.log(types()); console.log(((Date.now() - t0) / 1000).toFixed(1), pss().map((v) => v.toFixed(0)).join(" "), (m.JSHeapUsedSize / 1e6).toFixed(1));
}
await page.keyboard.press("Space");
await page.keyboard.press("ArrowDown");
await new Promise((r) => setTimeout(r, 2000));
const st = await page.evaluate(() => { const m = window.quirvan.instance; return JSON.parse(m.UTF8ToString(m._quirvan_web_state())).vars.PosCursor; });
console.log("PosCursor", st);
await chromium.close(); await server.close();
