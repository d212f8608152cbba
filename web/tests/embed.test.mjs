// embed.html in an archive's own page: an iframe on another site (another
// local port) that reads an issue of the viewer's site, fills its frame, and
// refuses an issue of the embedding site.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import { launch, serve, site, waitFor } from "./support.mjs";

let chromium;
let viewerSite;   // the viewer and an issue of its own
let archive;      // the site whose pages embed it
let pages;        // the archive's pages, written per test

before(async () => {
  assert.ok(fs.existsSync(path.join(site, "quirvan.wasm")), `${site}: build it with scripts/web.sh --build`);
  chromium = await launch();
  viewerSite = await serve(site, { "/numeros/otro.dat": path.join(site, "QUIRVAN1.DAT") });
  pages = fs.mkdtempSync(path.join(os.tmpdir(), "quirvan-archive-"));
  fs.copyFileSync(path.join(site, "QUIRVAN1.DAT"), path.join(pages, "QUIRVAN1.DAT"));
  archive = await serve(pages);
});
after(async () => {
  await chromium?.close();
  await viewerSite?.close();
  await archive?.close();
  fs.rmSync(pages, { recursive: true, force: true });
});

// An archive page holding the one-line snippet the README gives, of `file`.
async function embed(file, width, height) {
  const name = `page-${width}x${height}-${Math.random().toString(36).slice(2)}.html`;
  const src = `${viewerSite.url}embed.html?file=${encodeURIComponent(file)}`;
  fs.writeFileSync(path.join(pages, name),
                   `<!DOCTYPE html><p>An archive's page</p>` +
                   `<iframe src="${src}" width="${width}" height="${height}" allow="fullscreen; autoplay" ` +
                   `style="border:0" title="QUIRVAN"></iframe>`);
  const page = await chromium.browser.newPage();
  const problems = [];
  page.on("pageerror", (error) => problems.push(error.message));
  await page.goto(archive.url + name);
  const frame = await (await page.waitForSelector("iframe")).contentFrame();
  return { page, frame, problems };
}

describe("embedded in an archive's page", () => {
  for (const [width, height] of [[640, 540], [320, 260]]) {
    test(`reads an issue of the viewer's site, sized to a ${width} x ${height} frame`, async () => {
      const { page, frame, problems } = await embed(viewerSite.url + "numeros/otro.dat", width, height);
      await waitFor(frame, () => window.quirvan.metrics.firstFrameMs !== null);
      assert.equal(await frame.$eval("#status", (e) => e.textContent), "otro.dat");
      // The picture fills the room the frame leaves it, one way, keeping 4:3.
      const [w, h, roomW, roomH] = await frame.evaluate(() => {
        const c = document.getElementById("canvas").getBoundingClientRect();
        const s = document.getElementById("screen");
        return [c.width, c.height, s.clientWidth, s.clientHeight];
      });
      assert.ok(Math.abs(w * 3 - h * 4) <= 4, `${w} x ${h}`);
      assert.ok(w <= roomW + 1 && h <= roomH + 1 && (roomW - w <= 1 || roomH - h <= 1),
                `${w} x ${h} in ${roomW} x ${roomH}`);
      // Its keys work from inside the frame.
      await frame.focus("#canvas");
      await page.keyboard.press("n");
      await waitFor(frame, () => window.quirvan.metrics.exitStatus === 1);
      assert.deepEqual(problems, []);
      await page.close();
    });
  }

  test("refuses an issue of the embedding site, saying why", async () => {
    const { page, frame } = await embed(archive.url + "QUIRVAN1.DAT", 640, 540);
    await waitFor(frame, () => document.getElementById("status").textContent.includes("only files of this site open"));
    assert.equal(await frame.evaluate(() => window.quirvan.metrics.runs), 0);
    await page.close();
  });
});
