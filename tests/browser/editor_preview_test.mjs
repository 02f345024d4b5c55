// The page of an editor's buffers as a person sees it: the language server,
// started with a preview port, is spoken to as an editor speaks to it; Debian's
// Chromium shows the page it serves. The page must show the text as typed,
// never saved, follow each change, and a click on a station must come back to
// the editor as a request to show that line. Every wait has a limit.
//
//   node editor_preview_test.mjs --exe SCENARIO_BUILDER --out BUILD_DIR

import {spawn, spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {createRequire} from 'node:module';
import {pathToFileURL} from 'node:url';

const require = createRequire(import.meta.url);
const WAIT_MS = 20000;

const cleanups = [];
let failed = false;
async function cleanUp() {
  while (cleanups.length) {
    try { await cleanups.pop()(); } catch { /* the rest must still run */ }
  }
}
function fail(message) {
  if (!failed) console.error('FAIL: ' + message);
  failed = true;
  cleanUp().finally(() => process.exit(1));
  throw new Error(message);
}
function check(condition, message) {
  if (!condition) fail(message);
  console.log('ok - ' + message);
}
const watchdog = setTimeout(() => { console.error('FAIL: gave up after 180 s'); process.exit(1); }, 180000);

function argument(name) {
  const i = process.argv.indexOf('--' + name);
  if (i < 0 || i + 1 >= process.argv.length) fail(`missing --${name}`);
  return process.argv[i + 1];
}
let puppeteer;
try {
  puppeteer = require('puppeteer-core');
} catch {
  fail('puppeteer-core is not installed in tests/browser: run scripts/setup test');
}
const exe = argument('exe');
const outDir = argument('out');
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
if (!fs.existsSync(chromium)) fail(`no Chromium at ${chromium}: run scripts/setup test`);
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'sb-editor-preview-'));
cleanups.push(() => fs.rmSync(work, {recursive: true, force: true}));

// ---- the language server, spoken to as an editor does --------------------------

function startServer() {
  const child = spawn(path.resolve(exe), ['lsp', '--preview-port', '0'], {stdio: ['pipe', 'pipe', 'pipe']});
  const server = {child, messages: [], waiting: [], buffer: Buffer.alloc(0), exited: false};
  child.on('exit', () => { server.exited = true; });
  cleanups.push(() => { if (!server.exited) child.kill('SIGKILL'); });
  child.stdout.on('data', (d) => {
    server.buffer = Buffer.concat([server.buffer, d]);
    for (;;) {
      const end = server.buffer.indexOf('\r\n\r\n');
      if (end < 0) return;
      const length = Number(/Content-Length: *(\d+)/i.exec(server.buffer.subarray(0, end).toString())[1]);
      if (server.buffer.length < end + 4 + length) return;
      server.messages.push(JSON.parse(server.buffer.subarray(end + 4, end + 4 + length).toString('utf8')));
      server.buffer = server.buffer.subarray(end + 4 + length);
    }
  });
  server.send = (message) => {
    const body = Buffer.from(JSON.stringify({jsonrpc: '2.0', ...message}), 'utf8');
    child.stdin.write(`Content-Length: ${body.length}\r\n\r\n`);
    child.stdin.write(body);
  };
  return server;
}

/// The first message since `from` that `test` accepts, within the limit.
async function message(server, what, test, from = 0) {
  const started = Date.now();
  for (;;) {
    const found = server.messages.slice(from).find(test);
    if (found) return found;
    if (Date.now() - started > WAIT_MS) fail('no ' + what + ' within ' + WAIT_MS / 1000 + ' s');
    await new Promise((resolve) => setImmediate(resolve));
  }
}

// ---- the run ------------------------------------------------------------------

try {
  const src = path.join(work, 'src');
  const made = spawnSync(exe, ['sources', '--out', src], {encoding: 'utf8'});
  if (made.status !== 0) fail('sources failed: ' + made.stderr);
  const trainFile = path.join(src, 'Firenze_Bologna_1536-.txt');
  const uri = pathToFileURL(trainFile).href;
  const saved = fs.readFileSync(trainFile, 'latin1');
  const lines = saved.split('\r\n');
  const at = lines.findIndex((l) => l.startsWith('stazione,   36700'));
  const typed = (name) => [...lines.slice(0, at),
    `stazione,   33000, 12,  500,  0, 0, 1,  1,1,0,  4,1,1,    0,   0, 0, 0, ${name}`, ...lines.slice(at)].join('\r\n');

  const server = startServer();
  server.send({id: 1, method: 'initialize', params: {capabilities: {window: {showDocument: {support: true}}}}});
  const shown = await message(server, 'address of the page', (m) => m.method === 'window/showMessage' &&
    /http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]+/.test(m.params.message));
  const url = /http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]+/.exec(shown.params.message)[0];
  check(true, 'the server tells the editor where its page is');
  server.send({method: 'initialized', params: {}});
  server.send({method: 'textDocument/didOpen',
    params: {textDocument: {uri, languageId: 'scenario', version: 1, text: typed('NON SALVATA')}}});

  const browser = await puppeteer.launch({executablePath: chromium, headless: true,
    userDataDir: fs.mkdtempSync(path.join(work, 'profile-')), protocolTimeout: 60000,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--no-first-run', '--window-size=1500,1100']});
  cleanups.push(() => browser.close());
  const page = await browser.newPage();
  await page.setViewport({width: 1500, height: 1100});
  page.setDefaultTimeout(WAIT_MS);
  const problems = [];
  page.on('pageerror', (e) => problems.push('page error: ' + e.message));
  page.on('console', (m) => { if (m.type() === 'error') problems.push('console: ' + m.text()); });
  page.on('requestfailed', (r) => problems.push('request failed: ' + r.url() + ' (' + (r.failure() ? r.failure().errorText : '?') + ')'));
  await page.goto(url);
  const stationShown = (name) => page.waitForFunction((n) =>
    [...document.querySelectorAll('#stations li')].some((li) => li.textContent.includes(n)), {}, name);
  await stationShown('NON SALVATA');
  check(fs.readFileSync(trainFile, 'latin1') === saved, 'the page shows a station typed but never saved');

  // Each change is on the page without a save: from the change to the page drawn.
  const times = [];
  for (let i = 2; i <= 6; i++) {
    const name = 'DIGITATA ' + i;
    const started = Date.now();
    server.send({method: 'textDocument/didChange',
      params: {textDocument: {uri, version: i}, contentChanges: [{text: typed(name)}]}});
    await stationShown(name);
    times.push(Date.now() - started);
  }
  const median = [...times].sort((a, b) => a - b)[Math.floor(times.length / 2)];
  check(true, `each keystroke reaches the page: median ${median} ms over ${times.length} changes (its 50 ms pause included)`);

  // A click on the station asks the editor to show its line.
  const before = server.messages.length;
  await page.evaluate(() => [...document.querySelectorAll('#stations li')]
    .find((li) => li.textContent.includes('DIGITATA 6')).click());
  const request = await message(server, 'window/showDocument', (m) => m.method === 'window/showDocument', before);
  check(request.params.uri === uri && request.params.selection.start.line === at,
    `a click on the station asks the editor to show line ${request.params.selection.start.line + 1} of the train file`);
  server.send({id: request.id, result: {success: true}});
  await page.screenshot({path: path.join(outDir, 'editor_preview.png')});
  check(problems.length === 0, 'no errors in the page: ' + problems.join('; '));

  server.send({id: 2, method: 'shutdown'});
  await message(server, 'answer to shutdown', (m) => m.id === 2);
  server.send({method: 'exit'});
  fs.writeFileSync(path.join(outDir, 'editor_preview_figures.txt'),
    `keystroke to updated page, embedded scenario: ${median} ms (median of ${times.length}; goal 150 ms)\n`);
  console.log('editor preview browser test: all checks passed');
  clearTimeout(watchdog);
  await cleanUp();
  process.exit(0);
} catch (e) {
  if (!failed) console.error('FAIL: ' + (e && e.stack ? e.stack : e));
  failed = true;
  await cleanUp();
  process.exit(1);
}
