// Loads the browser build in headless Chromium, driven through the DevTools protocol with node's
// own modules only: checks that the page draws frames and that a touch reaches the game.
// Usage: node browser_test.mjs <folder holding graze.html>. Exit 77 (skipped) only when Chromium
// cannot start here.
import { spawn, execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { request } from 'node:http';
import { randomBytes } from 'node:crypto';
import { readFileSync, existsSync, mkdtempSync, rmSync } from 'node:fs';
import { join, extname } from 'node:path';
import { tmpdir } from 'node:os';

const SKIP = 77;
const folder = process.argv[2];
if (!folder || !existsSync(join(folder, 'graze.html'))) {
  console.error(`browser test: no graze.html in '${folder}'`);
  process.exit(1);
}

function findChromium() {
  for (const name of [process.env.CHROMIUM, 'chromium', 'chromium-browser', 'google-chrome']) {
    if (!name) continue;
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch { /* next */ }
  }
  return null;
}

// ---- a static server for the page
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream' };
const server = createServer((req, res) => {
  const path = join(folder, decodeURIComponent(new URL(req.url, 'http://x').pathname));
  if (!path.startsWith(folder) || !existsSync(path)) { res.writeHead(404); res.end(); return; }
  res.writeHead(200, { 'Content-Type': types[extname(path)] || 'application/octet-stream' });
  res.end(readFileSync(path));
});
await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
const pagePort = server.address().port;

// ---- Chromium
const chromium = findChromium();
if (!chromium) { console.log('SKIPPED: no chromium on PATH (set CHROMIUM to its path)'); process.exit(SKIP); }
const profile = mkdtempSync(join(tmpdir(), 'graze-chromium-'));
const args = ['--headless=new', '--remote-debugging-port=0', `--user-data-dir=${profile}`, '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync', '--disable-quic',
  '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist', 'about:blank'];
if (process.getuid?.() === 0) args.push('--no-sandbox');
const browser = spawn(chromium, args, { stdio: ['ignore', 'ignore', 'pipe'] });
let stderr = '';
browser.stderr.on('data', (d) => { stderr += d; });

// Chromium may still be writing its profile while it dies: wait for it, and never let the tidy-up
// decide the result.
async function cleanup() {
  server.close();
  if (browser.exitCode === null && browser.signalCode === null) {
    const gone = new Promise((ok) => browser.once('exit', ok));
    try { browser.kill('SIGKILL'); } catch { /* gone */ }
    await Promise.race([gone, new Promise((ok) => setTimeout(ok, 5000))]);
  }
  try { rmSync(profile, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 }); } catch { /* a temp folder */ }
}
async function fail(msg) { console.error(`FAILED: ${msg}`); await cleanup(); process.exit(1); }
const deadline = setTimeout(() => { fail('timed out after 100 s'); }, 100000);

const wsUrl = await new Promise((ok) => {
  const started = Date.now();
  const poll = () => {
    const m = stderr.match(/DevTools listening on (ws:\/\/\S+)/);
    if (m) return ok(m[1]);
    if (browser.exitCode !== null || Date.now() - started > 20000) return ok(null);
    setTimeout(poll, 100);
  };
  poll();
});
if (!wsUrl) {
  console.log(`SKIPPED: chromium could not start here:\n${stderr.split('\n').slice(-5).join('\n')}`);
  await cleanup();
  process.exit(SKIP);
}

// ---- a minimal WebSocket client (RFC 6455: text frames, client masking)
function connect(url) {
  const u = new URL(url);
  return new Promise((ok, bad) => {
    const req = request({ host: u.hostname, port: u.port, path: u.pathname, headers: {
      Connection: 'Upgrade', Upgrade: 'websocket', 'Sec-WebSocket-Version': '13',
      'Sec-WebSocket-Key': randomBytes(16).toString('base64') } });
    req.on('upgrade', (res, socket) => ok(socket));
    req.on('error', bad);
    req.end();
  });
}
const socket = await connect(wsUrl);
let buffer = Buffer.alloc(0);
const waiting = new Map();
const events = [];
socket.on('data', (chunk) => {
  buffer = Buffer.concat([buffer, chunk]);
  for (;;) {
    if (buffer.length < 2) return;
    let len = buffer[1] & 0x7f, at = 2;
    if (len === 126) { if (buffer.length < 4) return; len = buffer.readUInt16BE(2); at = 4; }
    else if (len === 127) { if (buffer.length < 10) return; len = Number(buffer.readBigUInt64BE(2)); at = 10; }
    if (buffer.length < at + len) return;
    const opcode = buffer[0] & 0x0f;
    const payload = buffer.subarray(at, at + len);
    buffer = buffer.subarray(at + len);
    if (opcode !== 1) continue;
    const msg = JSON.parse(payload.toString());
    if (msg.id && waiting.has(msg.id)) { waiting.get(msg.id)(msg); waiting.delete(msg.id); }
    else events.push(msg);
  }
});
let nextId = 0;
function send(method, params = {}, sessionId) {
  const id = ++nextId;
  const body = Buffer.from(JSON.stringify({ id, method, params, ...(sessionId ? { sessionId } : {}) }));
  const mask = randomBytes(4);
  const head = body.length < 126 ? Buffer.from([0x81, 0x80 | body.length])
    : Buffer.from([0x81, 0x80 | 126, body.length >> 8, body.length & 0xff]);
  const masked = Buffer.from(body.map((b, i) => b ^ mask[i % 4]));
  socket.write(Buffer.concat([head, mask, masked]));
  return new Promise((ok) => waiting.set(id, (m) => ok(m)));
}
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

// ---- the page
const { result: { targetId } } = await send('Target.createTarget', { url: 'about:blank' });
const { result: { sessionId } } = await send('Target.attachToTarget', { targetId, flatten: true });
await send('Page.enable', {}, sessionId);
await send('Emulation.setDeviceMetricsOverride', { width: 390, height: 844, deviceScaleFactor: 2, mobile: true }, sessionId);
await send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 }, sessionId);
await send('Page.navigate', { url: `http://127.0.0.1:${pagePort}/graze.html` }, sessionId);

async function evaluate(expression) {
  const r = await send('Runtime.evaluate', { expression, returnByValue: true }, sessionId);
  if (r.result?.exceptionDetails) return undefined;
  return r.result?.result?.value;
}
// The game draws once the module has started.
let frames = 0;
for (let i = 0; i < 450 && frames < 10; ++i) {
  await sleep(100);
  frames = (await evaluate('typeof Module !== "undefined" && Module._graze_frame_count ? Module._graze_frame_count() : 0')) || 0;
}
if (frames < 10) await fail(`the page drew ${frames} frames in 45 s; status: ${await evaluate('document.getElementById("status")?.textContent')}`);
const lit = await evaluate(`(() => { const c = document.getElementById('canvas');
  const g = c.getContext('webgl2'); return !!g && c.width > 0 && c.height > 0; })()`);
if (!lit) await fail('the canvas has no WebGL 2 context or no size');

const before = await evaluate('Module._graze_touches_seen()');
await send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: 195, y: 600, id: 1 }] }, sessionId);
await sleep(150);
await send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: 195, y: 500, id: 1 }] }, sessionId);
await sleep(150);
await send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] }, sessionId);
await sleep(300);
const after = await evaluate('Module._graze_touches_seen()');
if (!(after > before)) await fail(`a touch did not reach the game (touches begun: ${before} then ${after})`);

clearTimeout(deadline);
console.log(`browser page: ${frames}+ frames drawn, touch reached the game (${after - before} began)`);
await cleanup();
process.exit(0);
