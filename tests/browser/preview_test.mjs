// The preview page as a person sees it: the real program serves it, Debian's
// Chromium shows it headless, and the test saves descriptions and looks at
// what the page does. It waits for conditions, never for a fixed time, and
// gives up with a clear message when one does not come.
//
//   node preview_test.mjs --exe SCENARIO_BUILDER --large-tool LARGE_SCENARIO_FILES --out BUILD_DIR
//                         [--parts embedded,broken,profile,largest]
//
// --parts picks the scenarios to try (all by default; --large-tool is needed
// only for "largest"): the Windows build runs its program under Wine through
// a script given as --exe, without the largest scenario's speed figures.
//
// Leaves BUILD_DIR/preview.png for a person to look at and prints the
// save-to-page latencies and the frame rate while panning.

import {spawn, spawnSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {createRequire} from 'node:module';
import {fileURLToPath} from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(import.meta.url);

const GIVE_UP_MS = 300000;
const PAGE_WAIT_MS = 15000;
const FAULT_WAIT_MS = 2000; // the page must show a saved fault within this time

// ---- arguments, failure, clean-up -----------------------------------------

function optionalArgument(name) {
  const i = process.argv.indexOf('--' + name);
  if (i < 0) return null;
  if (i + 1 >= process.argv.length) fail(`--${name} needs a value`);
  return process.argv[i + 1];
}

function argument(name) {
  const value = optionalArgument(name);
  if (value === null) fail(`missing --${name}`);
  return value;
}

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

const watchdog = setTimeout(() => {
  console.error(`FAIL: gave up after ${GIVE_UP_MS / 1000} s`);
  failed = true;
  cleanUp().finally(() => process.exit(1));
}, GIVE_UP_MS);

function check(condition, message) {
  if (!condition) fail(message);
  console.log('ok - ' + message);
}

let puppeteer;
try {
  puppeteer = require('puppeteer-core');
} catch {
  fail('puppeteer-core is not installed in tests/browser: run scripts/setup test');
}

const exe = argument('exe');
const parts = (optionalArgument('parts') || 'embedded,broken,profile,largest').split(',');
for (const part of parts) {
  if (!['embedded', 'broken', 'profile', 'largest'].includes(part)) fail(`no part "${part}" (--parts)`);
}
const largeTool = parts.includes('largest') ? argument('large-tool') : null;
const outDir = argument('out');
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
if (!fs.existsSync(chromium)) fail(`no Chromium at ${chromium}: run scripts/setup test`);

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'sb-preview-'));
cleanups.push(() => fs.rmSync(work, {recursive: true, force: true}));

// ---- the program ------------------------------------------------------------

function run(args) {
  const r = spawnSync(exe, args, {encoding: 'utf8', timeout: 60000});
  if (r.status !== 0) fail(`${path.basename(exe)} ${args.join(' ')} ended with ${r.status}: ${r.stderr}`);
  return r.stdout;
}

/// Starts `preview` in the work folder (so that the page names the files as
/// an author would, relative to where they work) and resolves with its
/// address once it prints it.
function startPreview(args) {
  const relative = args.map((a) => (a.startsWith(work) ? path.relative(work, a) : a));
  const child = spawn(path.resolve(exe), ['preview', ...relative, '--port', '0'], {cwd: work, stdio: ['ignore', 'pipe', 'pipe']});
  const server = {child, out: '', err: '', exited: null};
  child.stdout.on('data', (d) => { server.out += d; });
  child.stderr.on('data', (d) => { server.err += d; });
  server.exit = new Promise((resolve) => child.on('exit', (code, signal) => {
    server.exited = {code, signal};
    resolve(server.exited);
  }));
  cleanups.push(() => { if (!server.exited) child.kill('SIGKILL'); });
  return new Promise((resolve) => {
    const timer = setTimeout(() => fail(`preview printed no address within 60 s: ${server.err}`), 60000);
    const look = () => {
      // The first line is the address to open, with its token.
      const m = server.out.match(/^(http:\/\/127\.0\.0\.1:\d+\/)\?token=[0-9a-f]{32}\n/);
      if (m) { clearTimeout(timer); server.url = m[0].trim(); server.origin = m[1]; resolve(server); }
    };
    child.stdout.on('data', look);
    server.exit.then((e) => { if (!server.url) fail(`preview ended at once (${JSON.stringify(e)}): ${server.err}`); });
  });
}

async function stopPreview(server) {
  server.child.kill('SIGINT');
  const timer = setTimeout(() => fail('preview did not stop within 10 s of Ctrl-C'), 10000);
  const e = await server.exit;
  clearTimeout(timer);
  return e;
}

/// Saves the way an editor that writes in place does.
const saveInPlace = (file, text) => fs.writeFileSync(file, text, 'latin1');
/// Saves the way an editor that writes a new file and renames it does.
function saveByRename(file, text) {
  const temporary = file + '.saving';
  fs.writeFileSync(temporary, text, 'latin1');
  fs.renameSync(temporary, file);
}

// ---- the browser ------------------------------------------------------------

async function launch() {
  const profile = fs.mkdtempSync(path.join(work, 'profile-'));
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: profile,
    protocolTimeout: 60000,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
      '--no-first-run', '--disable-sync', '--window-size=1500,1100'],
  });
  cleanups.push(() => browser.close());
  return browser;
}

async function openPage(browser, url) {
  const page = await browser.newPage();
  await page.setViewport({width: 1500, height: 1100});
  page.setDefaultTimeout(PAGE_WAIT_MS);
  const problems = [];
  page.on('pageerror', (e) => problems.push('page error: ' + e.message));
  page.on('console', (m) => { if (m.type() === 'error') problems.push('console: ' + m.text()); });
  page.on('requestfailed', (r) => problems.push('request failed: ' + r.url()));
  page.problems = problems;
  await page.goto(url);
  await page.waitForFunction(() => window.preview && window.preview.build >= 1 && window.preview.state === 'live');
  return page;
}

const scenarioOf = (page) => page.evaluate(() => fetch('/scenario.json').then((r) => r.json()));

/// Saves, then waits for the page to draw a build newer than the one it shows;
/// returns the milliseconds from the save to the page drawn.
async function timedSave(page, save, timeout = PAGE_WAIT_MS) {
  const before = await page.evaluate(() => window.preview.build);
  const started = Date.now();
  save();
  await page.waitForFunction((b) => window.preview.build > b && window.preview.state === 'live', {timeout}, before);
  return (await page.evaluate(() => window.preview.renderedAt)) - started;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function hover(page, metres, lane) {
  const p = await page.evaluate((m, l) => window.preview.pointOf(m, l), metres, lane);
  await page.mouse.move(p.x, p.y);
  return p;
}

// ---- the embedded scenario ----------------------------------------------------

async function embeddedScenario(browser, figures) {
  const src = path.join(work, 'src');
  run(['sources', '--out', src]);
  const lineFile = path.join(src, 'Firenze_Bologna_linea.txt');
  const trainFile = path.join(src, 'Firenze_Bologna_1536-.txt');
  const original = fs.readFileSync(trainFile, 'latin1');
  const binaries = path.join(work, 'binaries');
  const server = await startPreview([lineFile, trainFile, '--out', binaries]);
  // Without the token nothing is served; the printed address just works.
  for (const p of ['', 'scenario.json', 'events']) {
    const r = await fetch(server.origin + p);
    check(r.status === 403, `/${p} without the token is refused (got ${r.status})`);
  }
  const page = await openPage(browser, server.url);

  // What the page says it shows.
  const data = await scenarioOf(page);
  check(await page.$eval('#source-hash', (e) => e.textContent) === data.sources.hash,
    'the page names the hash of the sources it shows');
  check(await page.$$eval('#stations li', (l) => l.length) === 16, 'the page shows 16 stations');
  check(await page.$eval('#no-diagnostics', (e) => !e.hidden), 'a clean build shows no diagnostics');

  // Hovering a signal: its cell and the line that placed it.
  const lines = original.split(/\r\n|\n|\r/);
  const signal = data.scene.track.objects.find((o) => o.type === 1 && o.position_m > 30000 && o.source);
  check(signal && lines[signal.source.line - 1].includes('segnale'), 'the scenario credits a signal to a segnale line');
  await page.evaluate((m) => window.preview.setView(m - 3000, m + 3000), signal.position_m);
  await hover(page, signal.position_m, 'signals');
  const where = `Firenze_Bologna_1536-.txt:${signal.source.line}`;
  await page.waitForFunction((cell, source) => {
    const t = document.getElementById('tooltip');
    return !t.hidden && t.textContent.includes('cell ' + cell) && t.textContent.includes(source);
  }, {}, signal.index, where);
  check(true, `hovering the signal in cell ${signal.index} shows its cell and ${where}`);
  await page.mouse.down();
  await page.mouse.up();
  await page.waitForFunction((n) => !document.getElementById('source-panel').hidden &&
    document.querySelector('#source-lines .current').textContent.includes('segnale'), {}, signal.source.line);
  const link = await page.$eval('#open-in-editor', (a) => a.href);
  check(link.startsWith('vscode://file/') && link.includes(`:${signal.source.line}:`),
    'clicking it shows its source line and an editor link to that line');

  // Zooming with the wheel narrows the axis.
  await page.keyboard.press('0');
  const wide = await page.evaluate(() => window.preview.view());
  const rangeText = await page.$eval('#axis-range', (e) => e.textContent);
  await hover(page, 50000, null);
  await page.mouse.wheel({deltaY: -600});
  await page.waitForFunction((t) => document.getElementById('axis-range').textContent !== t, {}, rangeText);
  const narrow = await page.evaluate(() => window.preview.view());
  check(narrow.to - narrow.from < (wide.to - wide.from) / 2 && narrow.from <= 50000 && narrow.to >= 50000,
    `the wheel zooms around the pointer: ${wide.from}..${wide.to} m became ${Math.round(narrow.from)}..${Math.round(narrow.to)} m`);
  await page.keyboard.press('0');

  // A fault saved into the train file appears, with the new build time.
  const signalLine = lines.findIndex((l) => l.includes('segnale'));
  const faulty = [...lines.slice(0, signalLine + 1), lines[signalLine], ...lines.slice(signalLine + 1)].join('\r\n');
  const timeBefore = await page.$eval('#built-at', (e) => e.textContent);
  const started = Date.now();
  saveInPlace(trainFile, faulty);
  await page.waitForFunction((t) => document.getElementById('built-at').textContent !== t &&
    [...document.querySelectorAll('#diagnostics li')].some((li) => li.textContent.includes('error 16')),
  {timeout: FAULT_WAIT_MS}, timeBefore).catch(() => fail(`no diagnostic within ${FAULT_WAIT_MS} ms of saving a fault`));
  check(true, `a saved fault shows as error 16 with a new build time within ${Date.now() - started} ms`);
  const shown = await page.$eval('#diagnostics li', (li) => li.textContent);
  check(shown.includes(`src/Firenze_Bologna_1536-.txt:${signalLine + 2}:1`) && shown.includes('^'),
    'the diagnostic names the file and line, and underlines the line');
  const fault = (await scenarioOf(page)).diagnostics[0];
  await page.click('#diagnostics li');
  await page.waitForFunction((m) => {
    const v = window.preview.view();
    return v.from <= m && m <= v.to && v.to - v.from < 20000;
  }, {}, fault.position_m);
  check(true, `clicking the diagnostic moves the view to ${fault.position_m} m`);
  await hover(page, fault.position_m, 'signals');
  await page.waitForFunction(() => !document.getElementById('tooltip').hidden);
  fs.mkdirSync(outDir, {recursive: true});
  await page.screenshot({path: path.join(outDir, 'preview.png')});
  check(true, `screenshot left in ${path.join(outDir, 'preview.png')}`);

  // Mending it makes it go.
  const withFault = await page.evaluate(() => window.preview.build);
  saveByRename(trainFile, original);
  await page.waitForFunction((b) => window.preview.build > b && document.querySelectorAll('#diagnostics li').length === 0,
    {timeout: FAULT_WAIT_MS}, withFault).catch(() => fail(`the diagnostic stayed ${FAULT_WAIT_MS} ms after the fix`));
  check(true, 'the diagnostic goes once the fault is mended (saved by rename)');

  // The binary files of the last clean build are those `compile` writes.
  const reference = path.join(work, 'reference');
  run(['compile', lineFile, trainFile, '--out', reference]);
  for (const name of ['Firenze_Bologna_linea.dat', 'Firenze_Bologna_1536.sim', 'Firenze_Bologna_1536.dat']) {
    check(fs.readFileSync(path.join(binaries, name)).equals(fs.readFileSync(path.join(reference, name))),
      `--out wrote ${name} as compile does`);
  }

  // Save-to-page latency: saves that change nothing but a trailing line end.
  const latencies = [];
  for (let i = 1; i <= 7; i++) latencies.push(await timedSave(page, () => saveInPlace(trainFile, original + '\r\n'.repeat(i))));
  figures.embedded = median(latencies);
  check(page.problems.length === 0, 'no errors in the page: ' + page.problems.join('; '));

  // The program stops on Ctrl-C, and the page says so.
  const exit = await stopPreview(server);
  check(exit.code === 0, `preview ends with status 0 on Ctrl-C (got ${JSON.stringify(exit)})`);
  await page.waitForFunction(() => window.preview.state === 'disconnected');
  check((await page.$eval('#state', (e) => e.textContent)).includes('disconnected'), 'the page says "disconnected"');
  await page.close();
}

// ---- a scenario that does not build whole ---------------------------------------

/// Reddish pixels (the hatch of a left-out line) in a rectangle of the
/// profiles, in page coordinates, as a share of its pixels.
function redShare(page, box) {
  return page.evaluate((b) => {
    const canvas = document.getElementById('profiles');
    const rect = canvas.getBoundingClientRect();
    const ratio = canvas.width / rect.width;
    const x = Math.round((b.x0 - rect.left) * ratio), y = Math.round((b.top - rect.top) * ratio);
    const w = Math.max(Math.round((b.x1 - b.x0) * ratio), 1), h = Math.max(Math.round((b.bottom - b.top) * ratio), 1);
    const pixels = canvas.getContext('2d').getImageData(x, y, w, h).data;
    let red = 0;
    for (let i = 0; i < pixels.length; i += 4) {
      if (pixels[i + 3] > 0 && pixels[i] - pixels[i + 1] > 60 && pixels[i] - pixels[i + 2] > 50) red++;
    }
    return red / (pixels.length / 4);
  }, box);
}

async function brokenScenario(browser) {
  const src = path.join(work, 'broken');
  run(['sources', '--out', src]);
  const lineFile = path.join(src, 'Firenze_Bologna_linea.txt');
  const trainFile = path.join(src, 'Firenze_Bologna_1536-.txt');
  const line = fs.readFileSync(lineFile, 'latin1');
  const train = fs.readFileSync(trainFile, 'latin1');
  const server = await startPreview([lineFile, trainFile]);
  const page = await openPage(browser, server.url);
  const clean = await page.evaluate(() => window.preview.markers());

  // VAIANO, train line 30, at 26220 m: off the 50 m grid, error 8.
  let before = await page.evaluate(() => window.preview.build);
  saveInPlace(trainFile, train.replace('stazione,   26200,', 'stazione,   26220,'));
  await page.waitForFunction((b) => window.preview.build > b && window.preview.bands.length > 0, {}, before)
    .catch(() => fail('no band for the left-out line of a faulty station'));
  const markers = await page.evaluate(() => window.preview.markers());
  const signals = (await scenarioOf(page)).scene.track.objects.filter((o) => o.type === 1).length;
  check(signals === 45 && markers.signals === clean.signals && markers.slowdowns === clean.slowdowns,
    `a faulty station leaves all 45 signals and every slowdown on the page (${markers.signals} signal markers of ${clean.signals})`);
  check(await page.$$eval('#stations li', (l) => l.length) === 15, 'and the 15 other stations');
  const label = 'train line 30 left out: error 8';
  check(await page.$eval('#left-out-panel', (e) => !e.hidden && e.textContent.includes('train line 30 left out: error 8')),
    'the list beside the diagnostics names the left-out line');
  await page.evaluate(() => window.preview.setView(26220 - 1500, 26220 + 1500));
  await page.waitForFunction((l) => window.preview.bands.some((b) => b.label === l && b.x1 - b.x0 > 10), {}, label);
  const band = (await page.evaluate(() => window.preview.bands)).find((b) => b.label === label);
  const inside = await redShare(page, band);
  const beside = await redShare(page, {...band, x0: band.x0 - 200, x1: band.x1 - 200});
  check(inside > 0.15 && beside < 0.05,
    `the hatched band of "${label}" lies at 26220 m (red in ${(inside * 100).toFixed(0)} % of it, ` +
    `${(beside * 100).toFixed(0)} % beside it)`);
  await page.click('#left-out li');
  await page.waitForFunction(() => !document.getElementById('source-panel').hidden &&
    document.querySelector('#source-lines .current').textContent.includes('VAIANO'));
  check(true, 'clicking the left-out line shows it in the source panel');
  fs.mkdirSync(outDir, {recursive: true});
  await page.screenshot({path: path.join(outDir, 'preview_left_out.png')});
  check(true, `screenshot left in ${path.join(outDir, 'preview_left_out.png')}`);

  // A line length that cannot be read: the last picture stays, dimmed, with the reason.
  const drawn = await page.evaluate(() => window.preview.build);
  saveInPlace(lineFile, line.replace('lunghezza percorso,    97000', 'lunghezza percorso,    97OOO'));
  await page.waitForFunction((b) => window.preview.build > b && document.body.classList.contains('kept-picture'), {}, drawn)
    .catch(() => fail('the page did not keep the last picture of an unreadable line length'));
  const kept = await page.$eval('#kept-label', (e) => (e.hidden ? '' : e.textContent));
  check(kept.startsWith(`Last good picture, build ${drawn} `) && kept.includes('error 25'),
    `an unreadable line length keeps the picture of build ${drawn}, labelled: ${kept}`);
  const opacity = await page.$eval('#profiles', (e) => Number(getComputedStyle(e).opacity));
  check(opacity < 1 && (await page.evaluate(() => window.preview.markers())).signals === clean.signals,
    `the kept picture is dimmed (opacity ${opacity}) and still shows every signal`);
  await page.screenshot({path: path.join(outDir, 'preview_kept.png')});
  check(true, `screenshot left in ${path.join(outDir, 'preview_kept.png')}`);

  // A description gone altogether: the same picture, the reason names the file.
  before = await page.evaluate(() => window.preview.build);
  fs.renameSync(trainFile, trainFile + '.away');
  await page.waitForFunction((b) => window.preview.build > b, {}, before);
  const gone = await page.$eval('#kept-label', (e) => (e.hidden ? '' : e.textContent));
  check(gone.startsWith(`Last good picture, build ${drawn} `) && gone.includes('Firenze_Bologna_1536-.txt'),
    `a train file that cannot be read keeps it too: ${gone}`);

  // Mended: a picture of its own, not dimmed.
  before = await page.evaluate(() => window.preview.build);
  fs.renameSync(trainFile + '.away', trainFile);
  saveInPlace(lineFile, line);
  await page.waitForFunction((b) => window.preview.build > b && !document.body.classList.contains('kept-picture') &&
    document.getElementById('kept-label').hidden, {}, before)
    .catch(() => fail('the page stayed dimmed after the descriptions were mended'));
  check(true, 'once mended the page draws its own picture again');
  check(page.problems.length === 0, 'no errors in the page of the broken scenario: ' + page.problems.join('; '));
  await stopPreview(server);
  await page.close();
}

// ---- the profile in the author's terms ----------------------------------------

/// The colour of the canvas pixel under page point p, as "#rrggbb".
function pixelAt(page, p) {
  return page.evaluate((x, y) => {
    const canvas = document.getElementById('profiles');
    const rect = canvas.getBoundingClientRect();
    const ratio = canvas.width / rect.width;
    const [r, g, b] = canvas.getContext('2d').getImageData(Math.round((x - rect.left) * ratio),
      Math.round((y - rect.top) * ratio), 1, 1).data;
    return '#' + [r, g, b].map((v) => v.toString(16).padStart(2, '0')).join('');
  }, p.x, p.y);
}

/// True when two slanted names (parallel strips) share any point.
function namesOverlap(a, b) {
  const along = (n) => n.x * Math.cos(n.slope);
  const across = Math.abs(b.x - a.x) * Math.sin(a.slope);
  if (across >= Math.min(a.height, b.height)) return false;
  return !(along(a) + a.width <= along(b) || along(b) + b.width <= along(a));
}

/// The corners of a slanted name: its baseline from (x, y), its letters above it.
function nameCorners(n) {
  const c = Math.cos(n.slope), s = Math.sin(n.slope);
  const up = {x: s * n.height, y: -c * n.height};
  const end = {x: n.x + c * n.width, y: n.y + s * n.width};
  return [{x: n.x, y: n.y}, end, {x: n.x + up.x, y: n.y + up.y}, {x: end.x + up.x, y: end.y + up.y}];
}

async function authorsProfile(browser) {
  const src = path.join(work, 'profile-src');
  run(['sources', '--out', src]);
  const lineFile = path.join(src, 'Firenze_Bologna_linea.txt');
  const trainFile = path.join(src, 'Firenze_Bologna_1536-.txt');
  const original = fs.readFileSync(trainFile, 'latin1');
  const server = await startPreview([lineFile, trainFile]);
  const page = await openPage(browser, server.url);

  // Signals by kind: 20 with sx 1, 25 with sx 2, 30 with a dx group.
  const kinds = {};
  for (const m of await page.evaluate(() => window.preview.signalMarkers())) kinds[m.id] = (kinds[m.id] || 0) + 1;
  check(kinds.signals === 20 && kinds['signals-sx2'] === 25 && kinds['signal-dx-groups'] === 30,
    `signals are drawn by kind: ${JSON.stringify(kinds)}`);
  const data = await scenarioOf(page);
  const sx = Object.fromEntries(data.scene.track.elements.filter((e) => e.kind === 'signal').map((e) => [e.cell, e.values.sx]));
  const fill = {1: data.scene.signal_markers.sx1.fill, 2: data.scene.signal_markers.sx2.fill};
  check(fill[1] !== fill[2], 'the two kinds have their own colours');
  await page.evaluate(() => window.preview.setView(19000, 27000));
  await page.waitForFunction(() => window.preview.view().from === 19000);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  for (const o of data.scene.track.objects.filter((o) => o.type === 1 && o.position_m > 19000 && o.position_m < 27000)) {
    const p = await page.evaluate((m) => window.preview.pointOf(m, 'signals'), o.position_m);
    check(await pixelAt(page, p) === fill[sx[o.index]], `the signal of cell ${o.index} (sx ${sx[o.index]}) shows in its kind's colour`);
  }

  // The tooltip speaks the author's words: the written position, sx, s1 …, what the simulator gets.
  const signal = data.scene.track.objects.find((o) => o.position_m === 20150 && o.type === 1);
  check(!!signal, 'the signal written at 20100 m takes the cell from 20150 m');
  await hover(page, signal.position_m, 'signals');
  await page.waitForFunction(() => !document.getElementById('tooltip').hidden &&
    document.getElementById('tooltip').textContent.includes('sx 1'));
  const words = await page.$eval('#tooltip', (t) => t.textContent);
  for (const wanted of ['signal at 20\u202f100 m', 'from 20\u202f150 m', 'sx 1 · s1 4 · s2 0 · s3 0 · rapp 0 · dx 1 · d1 1',
    'sx group 1: 4 0 0; dx group 1: 1 0 0; no tempo']) {
    check(words.includes(wanted), `the tooltip says "${wanted}"`);
  }
  check(!words.includes('words '), 'the tooltip shows no raw words for a signal');
  fs.mkdirSync(outDir, {recursive: true});
  await page.screenshot({path: path.join(outDir, 'preview_profile.png')});
  check(true, `screenshot of the profile, a signal's tooltip shown, left in ${path.join(outDir, 'preview_profile.png')}`);
  const stationTimes = await page.$$eval('#stations li', (l) => l.map((li) => li.textContent));
  check(stationTimes.filter((t) => t.includes('no time')).length === 14 && !stationTimes.some((t) => t.includes('00:00:00')),
    'stations without a time say "no time"');

  // The elevation axis rescales with the zoom.
  await page.keyboard.press('0');
  await page.waitForFunction(() => window.preview.view().from === 0);
  const whole = await page.evaluate(() => window.preview.elevationScale());
  await page.evaluate(() => window.preview.setView(60000, 61000));
  await page.waitForFunction((h) => window.preview.elevationScale().high !== h, {}, whole.high);
  const near = await page.evaluate(() => window.preview.elevationScale());
  check(near.high - near.low < (whole.high - whole.low) / 4,
    `the elevation axis spans the stretch in view: ${whole.low}..${whole.high} m, zoomed ${near.low}..${near.high} m`);
  const gradients = await page.evaluate(() => window.preview.gradientLabels());
  check(gradients.length > 0 && gradients.every((g) => /^[+-]?\d+ ‰$/.test(g.text)),
    `gradients are written in ‰ (${gradients.map((g) => g.text).join(', ')})`);

  // Station names: none over another, all inside the picture.
  await page.keyboard.press('0');
  await page.waitForFunction(() => window.preview.view().from === 0);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const slope = 40 * Math.PI / 180;
  check(namesOverlap({x: 100, width: 80, height: 11, slope}, {x: 105, width: 80, height: 11, slope}) &&
    !namesOverlap({x: 100, width: 80, height: 11, slope}, {x: 120, width: 80, height: 11, slope}),
  'the overlap check tells names 5 px apart from names 20 px apart');
  // On a narrow window as on a wide one.
  for (const width of [1500, 820]) {
    await page.setViewport({width, height: 1100});
    await page.waitForFunction((w) => document.getElementById('profiles').clientWidth < w - 300, {}, width);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const names = await page.evaluate(() => window.preview.stationLabels());
    const size = await page.$eval('#profiles', (c) => ({width: c.clientWidth, height: c.getBoundingClientRect().height}));
    check(names.length >= (width > 1000 ? 12 : 4), `${width} px wide, the whole line names ${names.length} of 16 stations`);
    if (width < 1000) check(names.length < 16, 'a narrow picture leaves out the names that would overlap');
    let apart = true;
    const outside = [];
    for (let i = 0; i < names.length; i++) {
      for (let j = i + 1; j < names.length; j++) apart = apart && !namesOverlap(names[i], names[j]);
      const corners = nameCorners(names[i]);
      if (!corners.every((c) => c.x >= 0 && c.x <= size.width && c.y >= 0 && c.y <= size.height)) {
        outside.push(`${names[i].text} ${JSON.stringify(corners.map((c) => [Math.round(c.x), Math.round(c.y)]))}`);
      }
    }
    check(apart, `${width} px wide, no station name covers another`);
    check(outside.length === 0, `${width} px wide, every station name lies inside the ${size.width}x${size.height} picture ` +
      outside.join('; '));
  }
  await page.setViewport({width: 1500, height: 1100});
  await page.evaluate(() => window.preview.setView(0, 12000));
  await page.waitForFunction(() => window.preview.view().to === 12000);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const close = await page.evaluate(() => window.preview.stationLabels());
  check(close.length === data.stations.filter((st) => st.position_m <= 12000).length,
    `zoomed in, every station in view is named (${close.map((n) => n.text).join(', ')})`);

  // The pictures stay where they are when the source panel and diagnostics appear.
  const box = () => page.$eval('#profiles', (c) => { const r = c.getBoundingClientRect(); return [r.left, r.top, r.width].join(','); });
  const before = await box();
  await hover(page, 2750, 'signals');
  await page.mouse.down();
  await page.mouse.up();
  const lines = original.split(/\r\n|\n|\r/);
  const at = lines.findIndex((l) => l.includes('segnale'));
  const built = await page.evaluate(() => window.preview.build);
  saveInPlace(trainFile, [...lines.slice(0, at + 1), lines[at], ...lines.slice(at + 1)].join('\r\n'));
  await page.waitForFunction((b) => window.preview.build > b && document.querySelectorAll('#diagnostics li').length > 0, {}, built);
  const after = await box();
  check(after === before, `the profile stays at ${before} when diagnostics and the source panel appear (${after})`);
  check(page.problems.length === 0, 'no errors in the page: ' + page.problems.join('; '));
  await stopPreview(server);
  await page.close();
}

// ---- the largest scenario -----------------------------------------------------

/// Frames per second while `step` changes the view once per frame.
function frameRate(page, step) {
  return page.evaluate(async (stepText) => {
    const move = new Function('preview', 'i', stepText);
    const frames = 120;
    await new Promise((r) => requestAnimationFrame(r));
    const started = performance.now();
    const before = window.preview.renders;
    for (let i = 0; i < frames; i++) {
      move(window.preview, i);
      await new Promise((r) => requestAnimationFrame(r));
    }
    const drawn = window.preview.renders - before;
    return drawn / ((performance.now() - started) / 1000);
  }, step);
}

async function largestScenario(browser, figures) {
  const folder = path.join(work, 'large');
  const r = spawnSync(largeTool, [folder], {encoding: 'utf8', timeout: 60000});
  if (r.status !== 0) fail('large_scenario_files failed: ' + r.stderr);
  const lineFile = path.join(folder, 'Largest_linea.txt');
  const trainFile = path.join(folder, 'Largest_1-.txt');
  const original = fs.readFileSync(trainFile, 'latin1');
  const server = await startPreview([lineFile, trainFile]);
  const page = await openPage(browser, server.url);
  const data = await scenarioOf(page);
  check(data.scene.length_m > 1000000 && data.stations.length === 70, 'the largest scenario is drawn (70 stations)');

  const latencies = [];
  for (let i = 1; i <= 5; i++) latencies.push(await timedSave(page, () => saveInPlace(trainFile, original + '\r\n'.repeat(i)), 60000));
  figures.largest = median(latencies);
  figures.largestBuild = (await scenarioOf(page)).build_ms;

  await page.evaluate(() => window.preview.setView(400000, 450000));
  figures.panFps = await frameRate(page, 'preview.panBy(i % 60 < 30 ? 12 : -12)');
  await page.keyboard.press('0');
  figures.zoomFps = await frameRate(page, 'preview.zoomBy(i % 40 < 20 ? 0.85 : 1 / 0.85)');
  await page.keyboard.press('0');
  figures.wholeFps = await frameRate(page, 'preview.panBy(0.5)');
  check(page.problems.length === 0, 'no errors in the page of the largest scenario: ' + page.problems.join('; '));
  const exit = await stopPreview(server);
  check(exit.code === 0, 'the second preview stops on Ctrl-C too');
  await page.close();
}

// ---- the run ----------------------------------------------------------------------

try {
  const browser = await launch();
  const figures = {};
  if (parts.includes('embedded')) await embeddedScenario(browser, figures);
  if (parts.includes('broken')) await brokenScenario(browser);
  if (parts.includes('profile')) await authorsProfile(browser);
  if (parts.includes('largest')) await largestScenario(browser, figures);
  if (!parts.includes('embedded') || !parts.includes('largest')) {
    console.log(`preview browser test: ${parts.join(', ')} passed`);
    clearTimeout(watchdog);
    await cleanUp();
    process.exit(0);
  }
  const report = [
    `save to updated page, embedded scenario: ${figures.embedded.toFixed(0)} ms (median of 7; goal 150 ms)`,
    `save to updated page, largest scenario (1000000 m): ${figures.largest.toFixed(0)} ms (median of 5; goal 600 ms; ` +
      `its build and JSON ${figures.largestBuild.toFixed(0)} ms)`,
    `frames per second on the largest: panning 50 km ${figures.panFps.toFixed(0)}, zooming ${figures.zoomFps.toFixed(0)}, ` +
      `whole line ${figures.wholeFps.toFixed(0)} (goal 30)`,
  ];
  for (const line of report) console.log('figure: ' + line);
  fs.writeFileSync(path.join(outDir, 'preview_figures.txt'), report.join('\n') + '\n');
  console.log('preview browser test: all checks passed');
  clearTimeout(watchdog);
  await cleanUp();
  process.exit(0);
} catch (e) {
  if (!failed) console.error('FAIL: ' + (e && e.stack ? e.stack : e));
  failed = true;
  await cleanUp();
  process.exit(1);
}
