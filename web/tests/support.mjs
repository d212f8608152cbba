// What the page tests share: a static server for the site, Chromium through
// puppeteer-core, the headless runner's shots, and a PNG reader for them.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import zlib from "node:zlib";
import puppeteer from "puppeteer-core";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, "../..");
export const site = path.resolve(process.env.QUIRVAN_WEB_SITE || path.join(root, "build-web/site"));
export const quirvanBinary = path.resolve(
  process.env.QUIRVAN_BINARY || path.join(root, process.env.QUIRVAN_BUILD_DIR || "build", "app/quirvan"));

const kTypes = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css",
  ".wasm": "application/wasm", ".json": "application/json", ".svg": "image/svg+xml",
  ".webmanifest": "application/manifest+json",
};

// Serves `dir` on 127.0.0.1 (a port of the system's choice), and `extra` (URL
// path to file, or to a function giving the URL it redirects to) beside it.
// Any site may read what it serves, as a public archive's files. Resolves to
// { url, close, requests, sent }: sent() is the bytes of the bodies served so
// far, which counts what a page's workers and worklets fetch too.
export function serve(dir, extra = {}) {
  const requests = [];
  let sent = 0;
  const server = http.createServer((request, response) => {
    const pathname = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
    requests.push(pathname);
    response.setHeader("access-control-allow-origin", "*");
    let file = extra[pathname];
    if (typeof file === "function") {
      response.writeHead(302, { location: file() });
      response.end();
      return;
    }
    if (!file) {
      file = path.join(dir, path.normalize(pathname === "/" ? "/index.html" : pathname));
      if (!file.startsWith(dir + path.sep)) file = null;
    }
    fs.readFile(file || "", (error, data) => {
      if (error) {
        response.writeHead(404);
        response.end();
        return;
      }
      response.writeHead(200, { "content-type": kTypes[path.extname(file)] || "application/octet-stream" });
      sent += data.length;
      response.end(data);
    });
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}/`,
        requests,
        sent: () => sent,
        close: () => new Promise((done) => { server.closeAllConnections(); server.close(done); }),
      });
    });
  });
}

function findChromium() {
  if (process.env.QUIRVAN_CHROMIUM) return process.env.QUIRVAN_CHROMIUM;
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) return candidate;
    }
  }
  throw new Error("Chromium not found: install chromium or set QUIRVAN_CHROMIUM");
}

// A fresh headless Chromium with a profile of its own.
export async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "quirvan-chromium-"));
  const args = [
    "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", `--user-data-dir=${profile}`,
    // A page in a background tab is slowed down; ours is the only one and must keep time.
    "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
    // What browsers do for a page the reader opens: no sound before a key or a click.
    "--autoplay-policy=user-gesture-required",
  ];
  // Chromium's sandbox refuses to run as root.
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({
    executablePath: findChromium(), headless: true, args,
  });
  return {
    browser,
    close: async () => {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// An 8-bit indexed PNG as the headless runner writes it: { width, height, pixels, palette }.
export function readIndexedPng(file) {
  const data = fs.readFileSync(file);
  let at = 8;
  let width = 0, height = 0, palette = null;
  const idat = [];
  while (at < data.length) {
    const length = data.readUInt32BE(at);
    const type = data.toString("latin1", at + 4, at + 8);
    const body = data.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 3) throw new Error(file + ": not an 8-bit indexed PNG");
    } else if (type === "PLTE") {
      palette = Uint8Array.from(body);
    } else if (type === "IDAT") {
      idat.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const pixels = new Uint8Array(width * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (width + 1)];
    const line = raw.subarray(y * (width + 1) + 1, (y + 1) * (width + 1));
    for (let x = 0; x < width; ++x) {
      const left = x > 0 ? pixels[y * width + x - 1] : 0;
      const up = y > 0 ? pixels[(y - 1) * width + x] : 0;
      const upLeft = x > 0 && y > 0 ? pixels[(y - 1) * width + x - 1] : 0;
      let predicted = 0;
      if (filter === 1) predicted = left;
      else if (filter === 2) predicted = up;
      else if (filter === 3) predicted = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - upLeft);
        predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      }
      pixels[y * width + x] = (line[x] + predicted) & 0xff;
    }
  }
  return { width, height, pixels, palette };
}

// Runs the native viewer headless on `issue` with the script's lines; returns
// the folder it wrote its shots in.
export function runHeadless(issue, lines, args = []) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "quirvan-web-ref-"));
  fs.writeFileSync(path.join(dir, "script.txt"), lines.join("\n") + "\n");
  execFileSync(quirvanBinary, ["--headless", "--script=script.txt", `--file=${issue}`, ...args],
               { cwd: dir, stdio: ["ignore", "ignore", "inherit"] });
  return dir;
}

// Long enough for a loaded 2-core machine; a pass takes a fraction of it.
export const kPatienceMs = 30000;

export function waitFor(page, fn, arg) {
  return page.waitForFunction(fn, { timeout: kPatienceMs, polling: 50 }, arg);
}

// The running viewer's state, as the headless runner's "state" writes it.
export function viewerState(page) {
  return page.evaluate(() => {
    const m = window.quirvan.instance;
    return m ? JSON.parse(m.UTF8ToString(m._quirvan_web_state())) : null;
  });
}

// Waits until the viewer's state passes `test` (a function of the state, as source).
export function waitForState(page, test) {
  return page.waitForFunction((source) => {
    const m = window.quirvan.instance;
    return m && new Function("s", "return " + source)(JSON.parse(m.UTF8ToString(m._quirvan_web_state())));
  }, { timeout: kPatienceMs, polling: 50 }, test);
}

// The issue's bytes with music file 0 (the title's and the menu's) replaced
// by `xmi`, written over the old one in place (it is shorter) and its length
// in the index changed.
export function withMenuMusic(issue, xmi) {
  const out = Buffer.from(issue);
  const index = out.readUInt32LE(0);
  const at = out.readUInt32LE(index + 36);
  if (xmi.length > out.readUInt32LE(index + 76)) throw new Error("the new music is longer than the old");
  xmi.copy(out, at);
  out.writeUInt32LE(xmi.length, index + 76);
  return out;
}
