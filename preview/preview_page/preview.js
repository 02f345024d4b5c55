// The preview page: draws the build that /scenario.json holds and follows the
// builds that /events announces. Plain script, no library, nothing fetched
// from anywhere but the program that serves it.
'use strict';

(() => {
  const MIN_SPAN = 200; // metres: a few cells at the closest zoom
  const LEFT = 112;
  const RIGHT = 24;
  const LANE_HEIGHT = 20;
  const LANE_TITLES = ['mountain spans', 'signals', 'slowdowns', 'abbattimento', 'boards', 'curves'];
  const GRID = '#e4e4e4';

  const $ = (id) => document.getElementById(id);
  const details = window.profileDetails;
  const mapCanvas = $('map');
  const profileCanvas = $('profiles');
  const tooltip = $('tooltip');

  /// Everything the page shows; one object, changed only by the functions below.
  const page = {
    data: null, // the whole of /scenario.json
    scene: null, // what was prepared from it for drawing
    view: null, // {from, to} metres along the line
    hover: null, // {x, m, cell, object} under the pointer
    selected: null, // cell whose source is shown
    state: 'connecting',
    build: 0,
    renderedAt: 0, // epoch ms at which the latest build was drawn
    renders: 0,
    renderMs: 0, // how long the latest frame took to draw
    loading: null,
    bands: [], // the left-out lines drawn, in picture pixels
  };

  // ---- numbers -------------------------------------------------------------

  function niceStep(span, target) {
    if (!(span > 0)) return 1;
    const raw = span / target;
    const power = Math.pow(10, Math.floor(Math.log10(raw)));
    for (const f of [1, 2, 5]) if (raw <= f * power) return f * power;
    return 10 * power;
  }

  const metres = (m) => Math.round(m).toLocaleString('en-US').replace(/,/g, '\u202f') + ' m';
  const km = (m) => (m / 1000).toFixed(3) + ' km';

  function escapeHtml(text) {
    return String(text).replace(/[&<>"']/g, (c) => ({'&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;'}[c]));
  }

  /// The entry of sorted `list` whose key is the last at or below `value`.
  function lastAtOrBelow(list, value, key) {
    let lo = 0, hi = list.length - 1, found = -1;
    while (lo <= hi) {
      const mid = (lo + hi) >> 1;
      if (key(list[mid]) <= value) { found = mid; lo = mid + 1; } else hi = mid - 1;
    }
    return found;
  }

  function runAt(runs, cell) {
    if (!runs) return null;
    const i = lastAtOrBelow(runs, cell, (r) => r.first_cell);
    return i >= 0 && runs[i].last_cell >= cell ? runs[i] : null;
  }

  // ---- the data of a build -------------------------------------------------

  function prepare(d) {
    const s = d.scene;
    if (!s || !s.track) return {length: 0, empty: s ? 'the build left no track: nothing to draw' : d.failure};
    const lanes = {};
    for (const name of s.lanes) lanes[name] = [];
    const byCell = new Map();
    const paths = {};
    for (const [type, marker] of Object.entries(s.markers)) paths[type] = new Path2D(marker.path);
    for (const [kind, marker] of Object.entries(s.signal_markers || {})) paths['signal-' + kind] = new Path2D(marker.path);
    const elements = details.elementsByCell(s.track);
    for (const o of s.track.objects) {
      byCell.set(o.index, o);
      const element = elements.get(o.index);
      const {key, marker} = details.markerOf(s, o, element);
      if (marker) lanes[marker.lane].push({m: o.position_m, object: o, marker, path: paths[key]});
      if (marker && details.hasDxGroup(element)) {
        const dx = s.signal_markers.dx;
        lanes[dx.lane].push({m: o.position_m, object: o, marker: dx, path: paths['signal-dx']});
      }
    }
    const elevation = Float64Array.from(s.elevation_m);
    let low = 0, high = 0;
    for (const h of elevation) { low = Math.min(low, h); high = Math.max(high, h); }
    const eStep = niceStep(Math.max(high - low, 10), 4);
    let fastest = 0;
    for (const [, v] of s.speed_steps) fastest = Math.max(fastest, v);
    const sStep = niceStep(Math.max(fastest, 50), 4);
    return {
      length: s.length_m,
      cell: s.cell_length_m, // metres a cell covers, as the program states it
      cells: s.track.cells,
      lanes,
      byCell,
      elements,
      inForce: s.in_force_steps,
      curves: s.curves,
      elevation,
      elevationScale: {low: Math.floor(low / eStep) * eStep, high: Math.max(Math.ceil(high / eStep) * eStep, Math.floor(low / eStep) * eStep + eStep), step: eStep},
      speedScale: {low: 0, high: Math.floor(fastest / sStep) * sStep + sStep, step: sStep},
      steps: s.speed_steps,
      mountains: s.mountains,
      slowdowns: s.track.slowdowns,
      profiles: s.track.profiles,
      provenance: s.provenance,
      route: s.route,
      stations: d.stations,
      markers: s.markers,
    };
  }

  function sourceFile(source) {
    if (!source) return null;
    if (source.file === 'post-pass') return {label: 'added by the signalling pass', path: null, line: null};
    const d = page.data;
    const path = source.file === 'line' ? d.sources.line : d.sources.train;
    const absolute = source.file === 'line' ? d.sources.line_absolute : d.sources.train_absolute;
    const name = path.split('/').pop();
    return {label: name + ':' + source.line, path, absolute, line: source.line, kind: source.file};
  }

  function sourceHtml(source) {
    const f = sourceFile(source);
    return f ? ' <span class="source">← ' + escapeHtml(f.label) + '</span>' : '';
  }

  // ---- geometry of the two pictures ----------------------------------------

  function profileLayout(width) {
    const l = {width, plotWidth: Math.max(width - LEFT - RIGHT, 50)};
    l.elevation = {top: 26, height: 140};
    l.speed = {top: l.elevation.top + l.elevation.height + 34, height: 100};
    l.lanesTop = l.speed.top + l.speed.height + 14;
    l.axisY = l.lanesTop + LANE_TITLES.length * LANE_HEIGHT + 6;
    l.height = l.axisY + 130;
    return l;
  }

  const laneCentre = (l, lane) => l.lanesTop + (lane + 0.5) * LANE_HEIGHT;
  const xOf = (l, m) => LEFT + (m - page.view.from) / (page.view.to - page.view.from) * l.plotWidth;
  const mOf = (l, x) => page.view.from + (x - LEFT) / l.plotWidth * (page.view.to - page.view.from);
  const yOf = (band, scale, v) => band.top + band.height - (v - scale.low) / (scale.high - scale.low) * band.height;

  function sizeCanvas(canvas, cssHeight) {
    const ratio = window.devicePixelRatio || 1;
    const width = canvas.clientWidth;
    if (canvas.width !== Math.round(width * ratio) || canvas.height !== Math.round(cssHeight * ratio)) {
      canvas.width = Math.round(width * ratio);
      canvas.height = Math.round(cssHeight * ratio);
      canvas.style.height = cssHeight + 'px';
    }
    const ctx = canvas.getContext('2d');
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    ctx.clearRect(0, 0, width, cssHeight);
    ctx.font = '11px system-ui, sans-serif';
    return {ctx, width};
  }

  // ---- the view: zoom and pan ----------------------------------------------

  function clampView(from, to) {
    const length = page.scene.length;
    let span = Math.min(Math.max(to - from, Math.min(MIN_SPAN, length)), length);
    from = Math.min(Math.max(from, 0), length - span);
    return {from, to: from + span};
  }

  function setView(from, to) {
    if (!page.scene || !page.scene.length) return;
    page.view = clampView(from, to);
    showRange();
    requestRender();
  }

  function zoomBy(factor, anchorX) {
    if (!page.view) return;
    const l = page.layout;
    const anchor = anchorX === undefined ? (page.view.from + page.view.to) / 2 : mOf(l, anchorX);
    const span = page.view.to - page.view.from;
    const next = Math.min(Math.max(span * factor, MIN_SPAN), page.scene.length);
    const from = anchor - (anchor - page.view.from) * next / span;
    setView(from, from + next);
  }

  function panBy(pixels) {
    if (!page.view) return;
    const shift = pixels / page.layout.plotWidth * (page.view.to - page.view.from);
    setView(page.view.from + shift, page.view.to + shift);
  }

  const resetView = () => setView(0, page.scene ? page.scene.length : 0);

  function centreOn(m) {
    const span = page.view.to - page.view.from;
    const wanted = span >= page.scene.length * 0.5 ? Math.min(10000, page.scene.length) : span;
    setView(m - wanted / 2, m + wanted / 2);
  }

  function showRange() {
    const v = page.view;
    $('axis-range').textContent = v ? 'in view: ' + km(v.from) + ' to ' + km(v.to) + ' (' + km(v.to - v.from) + ')' : '';
  }

  // ---- drawing -------------------------------------------------------------

  let frameWanted = false;
  function requestRender() {
    if (frameWanted) return;
    frameWanted = true;
    requestAnimationFrame(() => { frameWanted = false; render(); });
  }

  function render() {
    const started = performance.now();
    const s = page.scene;
    const l = profileLayout(profileCanvas.clientWidth || 800);
    page.layout = l;
    const {ctx} = sizeCanvas(profileCanvas, l.height);
    const map = sizeCanvas(mapCanvas, 300);
    if (!s || !s.length) {
      const text = s && s.empty ? s.empty : 'waiting for the first build…';
      for (const c of [ctx, map.ctx]) { c.fillStyle = '#888'; c.fillText(text, LEFT, 40); }
      page.renders++;
      return;
    }
    drawMap(map.ctx, map.width);
    drawAxis(ctx, l);
    drawElevation(ctx, l);
    drawSpeed(ctx, l);
    drawLanes(ctx, l);
    drawStations(ctx, l);
    page.bands = window.previewRecovery.drawBands(ctx,
      {left: LEFT, width: l.plotWidth, top: l.elevation.top, bottom: l.axisY, xOf: (m) => xOf(l, m)}, page.data.left_out);
    drawCursors(ctx, l);
    page.renders++;
    page.renderMs = performance.now() - started;
  }

  /// The first, lowest, highest and last point of each pixel column: a
  /// series of any length drawn in as many segments as the picture is wide.
  function columns(points, l) {
    const out = [];
    let column = null, first = null, low = null, high = null, last = null;
    const flush = () => {
      if (!first) return;
      const picks = [first, low, high, last].filter((p, i, a) => a.indexOf(p) === i).sort((a, b) => a.i - b.i);
      out.push(...picks);
    };
    for (const p of points) {
      const c = Math.floor(p.x);
      if (c !== column) { flush(); column = c; first = low = high = p; }
      if (p.y > low.y) low = p; // page y grows downward
      if (p.y < high.y) high = p;
      last = p;
    }
    flush();
    return out;
  }

  function valueAxis(ctx, l, band, scale, title) {
    ctx.fillStyle = '#555';
    ctx.textAlign = 'right';
    for (let v = scale.low; v <= scale.high + 1e-9; v += scale.step) {
      const y = yOf(band, scale, v);
      ctx.strokeStyle = GRID;
      ctx.beginPath(); ctx.moveTo(LEFT, y); ctx.lineTo(LEFT + l.plotWidth, y); ctx.stroke();
      ctx.fillText(String(Math.round(v * 100) / 100), LEFT - 6, y + 4);
    }
    ctx.textAlign = 'left';
    ctx.fillStyle = '#333';
    ctx.font = 'bold 11px system-ui, sans-serif';
    ctx.fillText(title, LEFT, band.top - 8);
    ctx.font = '11px system-ui, sans-serif';
  }

  function frame(ctx, l, band) {
    ctx.strokeStyle = '#999';
    ctx.strokeRect(LEFT + 0.5, band.top + 0.5, l.plotWidth, band.height);
  }

  function clipPlot(ctx, l, top, height) {
    ctx.save();
    ctx.beginPath();
    ctx.rect(LEFT, top, l.plotWidth, height);
    ctx.clip();
  }

  function drawAxis(ctx, l) {
    const v = page.view;
    const spanKm = (v.to - v.from) / 1000;
    const step = niceStep(spanKm, Math.max(2, Math.floor(l.plotWidth / 90)));
    const digits = Math.max(0, -Math.floor(Math.log10(step) + 1e-9));
    ctx.textAlign = 'center';
    for (let k = Math.ceil(v.from / 1000 / step) * step; k <= v.to / 1000 + 1e-9; k += step) {
      const x = xOf(l, k * 1000);
      ctx.strokeStyle = GRID;
      ctx.beginPath(); ctx.moveTo(x, l.elevation.top); ctx.lineTo(x, l.axisY); ctx.stroke();
      ctx.strokeStyle = '#333';
      ctx.beginPath(); ctx.moveTo(x, l.axisY); ctx.lineTo(x, l.axisY + 5); ctx.stroke();
      ctx.fillStyle = '#555';
      ctx.fillText(k.toFixed(digits), x, l.axisY + 17);
    }
    ctx.strokeStyle = '#333';
    ctx.beginPath(); ctx.moveTo(LEFT, l.axisY + 0.5); ctx.lineTo(LEFT + l.plotWidth, l.axisY + 0.5); ctx.stroke();
    ctx.textAlign = 'right';
    ctx.fillText('km', LEFT - 6, l.axisY + 17);
    ctx.textAlign = 'left';
  }

  function visibleCells() {
    const first = Math.max(0, Math.floor(page.view.from / page.scene.cell) - 1);
    const last = Math.min(page.scene.elevation.length - 1, Math.ceil(page.view.to / page.scene.cell) + 1);
    return [first, last];
  }

  function drawBands(ctx, l, top, height, kindFilter, fill) {
    for (const b of page.scene.mountains) {
      if (b.to_m < page.view.from || b.from_m > page.view.to) continue;
      if (kindFilter && b.kind !== kindFilter) continue;
      const from = xOf(l, b.from_m);
      const to = Math.max(xOf(l, b.to_m), from + 0.5);
      ctx.fillStyle = fill || b.fill;
      ctx.fillRect(from, top, to - from, height);
    }
  }

  function drawElevation(ctx, l) {
    const s = page.scene, band = l.elevation;
    const [first, last] = visibleCells();
    // The axis spans what the stretch in view climbs and falls.
    const scale = details.elevationScale(s.elevation, first, last, niceStep);
    s.elevationScale = scale;
    valueAxis(ctx, l, band, scale, 'elevation (m, from the start; shaded: mountain spans; gradients in ‰)');
    clipPlot(ctx, l, band.top, band.height);
    drawBands(ctx, l, band.top, band.height, 0, 'rgba(0,0,0,0.07)');
    const points = [];
    for (let i = first; i <= last; i++) points.push({x: xOf(l, i * page.scene.cell), y: yOf(band, scale, s.elevation[i]), i});
    const line = columns(points, l);
    if (line.length) {
      ctx.beginPath();
      ctx.moveTo(line[0].x, band.top + band.height);
      for (const p of line) ctx.lineTo(p.x, p.y);
      ctx.lineTo(line[line.length - 1].x, band.top + band.height);
      ctx.fillStyle = '#e8dcc0';
      ctx.fill();
      strokeLine(ctx, line, '#7a5c2e');
    }
    page.gradientLabels = details.drawGradientValues(ctx, s.profiles.gradient, (m) => xOf(l, m), band, page.view);
    ctx.restore();
    frame(ctx, l, band);
  }

  function strokeLine(ctx, points, colour) {
    ctx.beginPath();
    points.forEach((p, i) => (i ? ctx.lineTo(p.x, p.y) : ctx.moveTo(p.x, p.y)));
    ctx.strokeStyle = colour;
    ctx.lineWidth = 1.5;
    ctx.stroke();
    ctx.lineWidth = 1;
  }

  function drawSpeed(ctx, l) {
    const s = page.scene, band = l.speed, scale = s.speedScale;
    valueAxis(ctx, l, band, scale, 'speed in force (km/h), slowdowns folded in; light: the limit; slowdowns in orange');
    clipPlot(ctx, l, band.top, band.height);
    const first = Math.max(0, lastAtOrBelow(s.steps, page.view.from, (p) => p[0]) - 1);
    const points = [];
    for (let i = first; i < s.steps.length; i++) {
      const [m, v] = s.steps[i];
      points.push({x: xOf(l, m), y: yOf(band, scale, v), i});
      if (m > page.view.to) break;
    }
    strokeLine(ctx, columns(points, l), '#9ecae1');
    if (s.inForce) {
      const start = Math.max(0, lastAtOrBelow(s.inForce, page.view.from, (p) => p[0]) - 1);
      const force = [];
      for (let i = start; i < s.inForce.length; i++) {
        const [m, v] = s.inForce[i];
        force.push({x: xOf(l, m), y: yOf(band, scale, v), i});
        if (m > page.view.to) break;
      }
      strokeLine(ctx, columns(force, l), '#2166ac');
    }
    ctx.lineWidth = 3;
    ctx.strokeStyle = ctx.fillStyle = '#d95f02';
    let labelFree = -Infinity;
    for (const sd of s.slowdowns) {
      const from = xOf(l, sd.start_cell * page.scene.cell);
      const to = xOf(l, (sd.end_cell ?? sd.start_cell) * page.scene.cell);
      if (to < LEFT - 2 || from > LEFT + l.plotWidth) continue;
      const y = yOf(band, scale, sd.speed_kmh);
      ctx.beginPath(); ctx.moveTo(from, y); ctx.lineTo(Math.max(to, from + 2), y); ctx.stroke();
      if (from >= labelFree) { ctx.fillText(String(sd.speed_kmh), from, y - 5); labelFree = from + 24; }
    }
    ctx.lineWidth = 1;
    ctx.restore();
    frame(ctx, l, band);
  }

  function drawLanes(ctx, l) {
    const s = page.scene;
    ctx.textAlign = 'right';
    LANE_TITLES.forEach((title, lane) => {
      const y = laneCentre(l, lane);
      ctx.fillStyle = '#333';
      ctx.fillText(title, LEFT - 6, y + 4);
      ctx.strokeStyle = GRID;
      ctx.beginPath(); ctx.moveTo(LEFT, y); ctx.lineTo(LEFT + l.plotWidth, y); ctx.stroke();
    });
    ctx.textAlign = 'left';
    clipPlot(ctx, l, l.lanesTop, LANE_TITLES.length * LANE_HEIGHT);
    drawBands(ctx, l, laneCentre(l, 0) - 5, 10, 0, null);
    // One path per kind of marker; markers closer than a pixel are drawn once.
    const batches = new Map();
    Object.keys(s.lanes).forEach((name, index) => {
      const y = laneCentre(l, index + 1);
      const list = s.lanes[name];
      const start = Math.max(0, lastAtOrBelow(list, page.view.from - 200, (e) => e.m));
      for (let i = start; i < list.length && list[i].m <= page.view.to + 200; i++) {
        const e = list[i];
        const x = Math.round(xOf(l, e.m));
        let batch = batches.get(e.marker.id);
        if (!batch) batches.set(e.marker.id, batch = {fill: e.marker.fill, path: new Path2D(), last: NaN});
        if (x === batch.last) continue;
        batch.last = x;
        batch.path.addPath(e.path, new DOMMatrix([1, 0, 0, 1, x, y]));
      }
    });
    for (const batch of batches.values()) {
      ctx.fillStyle = batch.fill;
      ctx.fill(batch.path);
    }
    details.drawCurves(ctx, s.curves, page.data.texts, (m) => xOf(l, m), laneCentre(l, LANE_TITLES.length - 1), page.view);
    ctx.restore();
  }

  function drawStations(ctx, l) {
    const s = page.scene;
    details.drawStationAreas(ctx, s.stations, (m) => xOf(l, m), l.elevation.top, l.axisY, LEFT, LEFT + l.plotWidth);
    ctx.save();
    ctx.setLineDash([3, 3]);
    ctx.strokeStyle = 'rgba(178,24,43,0.45)';
    let free = -Infinity;
    for (const st of s.stations) {
      const x = xOf(l, st.position_m);
      if (x < LEFT || x > LEFT + l.plotWidth) continue;
      ctx.beginPath(); ctx.moveTo(x, l.elevation.top); ctx.lineTo(x, l.axisY); ctx.stroke();
    }
    ctx.restore();
    page.stationLabels = details.drawStationNames(ctx, s.stations, (m) => xOf(l, m), l.axisY + 30, LEFT,
      LEFT + l.plotWidth, l.height, l.width);
  }

  function cursorLine(ctx, l, m, colour) {
    const x = xOf(l, m);
    if (x < LEFT || x > LEFT + l.plotWidth) return;
    ctx.strokeStyle = colour;
    ctx.beginPath(); ctx.moveTo(x + 0.5, l.elevation.top); ctx.lineTo(x + 0.5, l.axisY); ctx.stroke();
  }

  function drawCursors(ctx, l) {
    ctx.fillStyle = '#b2182b';
    for (const d of page.data.diagnostics) {
      if (d.position_m === null || d.position_m === undefined) continue;
      const x = xOf(l, d.position_m);
      if (x < LEFT || x > LEFT + l.plotWidth) continue;
      ctx.beginPath(); ctx.moveTo(x, l.axisY - 1); ctx.lineTo(x - 6, l.axisY - 11); ctx.lineTo(x + 6, l.axisY - 11); ctx.fill();
    }
    if (page.selected !== null) cursorLine(ctx, l, page.selected * page.scene.cell, '#2166ac');
    if (page.hover) cursorLine(ctx, l, page.hover.m, 'rgba(0,0,0,0.35)');
  }

  // ---- the route map -------------------------------------------------------

  function mapFrame(width) {
    const r = page.scene.route;
    const spanX = Math.max(r.max_x - r.min_x, 1), spanY = Math.max(r.max_y - r.min_y, 1);
    const scale = Math.min((width - 40) / spanX, (300 - 40) / spanY);
    const left = (width - spanX * scale) / 2, top = (300 - spanY * scale) / 2;
    return {x: (px) => left + (px - r.min_x) * scale, y: (py) => top + (r.max_y - py) * scale, scale};
  }

  /// Route points at least a pixel apart on the map, with their metres.
  function mapPath(f, from, to) {
    const out = [];
    let lastX = -Infinity, lastY = -Infinity;
    for (const [x, y, m] of page.scene.route.points) {
      if (m < from || m > to) continue;
      const px = f.x(x), py = f.y(y);
      if (Math.abs(px - lastX) < 1 && Math.abs(py - lastY) < 1) continue;
      out.push(px, py);
      lastX = px; lastY = py;
    }
    return out;
  }

  function strokeFlat(ctx, flat, head, tail) {
    ctx.beginPath();
    if (head) ctx.moveTo(head[0], head[1]);
    for (let i = 0; i < flat.length; i += 2) {
      if (i === 0 && !head) ctx.moveTo(flat[0], flat[1]); else ctx.lineTo(flat[i], flat[i + 1]);
    }
    if (tail) ctx.lineTo(tail[0], tail[1]);
    ctx.stroke();
  }

  /// The route and the stations change only with a build or the page's
  /// width: drawn once into a canvas of their own, copied each frame.
  function mapBase(width, f) {
    const ratio = window.devicePixelRatio || 1;
    const key = page.build + ':' + width + ':' + ratio;
    if (page.mapBase && page.mapBase.key === key) return page.mapBase.canvas;
    const canvas = document.createElement('canvas');
    canvas.width = Math.round(width * ratio);
    canvas.height = Math.round(300 * ratio);
    const ctx = canvas.getContext('2d');
    ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
    ctx.font = '11px system-ui, sans-serif';
    ctx.lineJoin = 'round';
    ctx.strokeStyle = '#9a9a9a';
    ctx.lineWidth = 2;
    strokeFlat(ctx, mapPath(f, -Infinity, Infinity));
    ctx.fillStyle = '#b2182b';
    const labels = [];
    for (const st of page.scene.stations) {
      if (!st.map) continue;
      const x = f.x(st.map[0]), y = f.y(st.map[1]);
      ctx.beginPath(); ctx.arc(x, y, 3, 0, 2 * Math.PI); ctx.fill();
      const box = {x: x + 6, y: y - 9, w: ctx.measureText(st.name).width, h: 12};
      if (labels.some((b) => box.x < b.x + b.w && b.x < box.x + box.w && box.y < b.y + b.h && b.y < box.y + box.h)) continue;
      labels.push(box);
      ctx.fillText(st.name, x + 6, y + 3);
    }
    page.mapBase = {key, canvas};
    return canvas;
  }

  function drawMap(ctx, width) {
    const r = page.scene.route;
    if (!r) { ctx.fillStyle = '#888'; ctx.fillText('no route plan', 20, 30); return; }
    const f = mapFrame(width);
    ctx.drawImage(mapBase(width, f), 0, 0, width, 300);
    // The stretch in view, with its two ends, however short it is.
    const v = page.view;
    const ends = [pointAt(v.from), pointAt(v.to)].map(([x, y]) => [f.x(x), f.y(y)]);
    ctx.lineJoin = 'round';
    ctx.strokeStyle = '#d95f02';
    ctx.lineWidth = 5;
    strokeFlat(ctx, mapPath(f, v.from, v.to), ends[0], ends[1]);
    ctx.lineWidth = 1;
    ctx.fillStyle = '#d95f02';
    for (const [x, y] of ends) { ctx.beginPath(); ctx.arc(x, y, 3.5, 0, 2 * Math.PI); ctx.fill(); }
    if (page.hover) {
      const [x, y] = pointAt(page.hover.m);
      ctx.strokeStyle = '#000';
      ctx.beginPath(); ctx.arc(f.x(x), f.y(y), 5, 0, 2 * Math.PI); ctx.stroke();
    }
  }

  /// The route point at metre m, between the two drawn points around it.
  function pointAt(m) {
    const pts = page.scene.route.points;
    const i = lastAtOrBelow(pts, m, (p) => p[2]);
    if (i < 0) return pts[0];
    if (i >= pts.length - 1) return pts[pts.length - 1];
    const a = pts[i], b = pts[i + 1];
    const t = (m - a[2]) / Math.max(b[2] - a[2], 1);
    return [a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, m];
  }

  // ---- what lies under the pointer -----------------------------------------

  function objectNear(l, x, y) {
    const lane = Math.floor((y - l.lanesTop) / LANE_HEIGHT) - 1;
    const names = Object.keys(page.scene.lanes);
    if (lane < 0 || lane >= names.length) return null;
    const list = page.scene.lanes[names[lane]];
    let best = null, bestDistance = 7;
    const m = mOf(l, x);
    const slack = 7 / l.plotWidth * (page.view.to - page.view.from);
    for (let i = Math.max(0, lastAtOrBelow(list, m - slack, (e) => e.m)); i < list.length && list[i].m <= m + slack; i++) {
      const distance = Math.abs(xOf(l, list[i].m) - x);
      if (distance < bestDistance) { best = list[i].object; bestDistance = distance; }
    }
    return best;
  }

  function objectHtml(o) {
    const f = sourceFile(o.source);
    return details.objectHtml(o, page.scene.elements.get(o.index), page.data.texts, f ? f.label : null);
  }

  function profileValue(key, cell) {
    const run = runAt(page.scene.profiles[key], cell);
    return run ? run.value : null;
  }

  function cellHtml(cell) {
    const s = page.scene;
    const from = (part) => { const r = runAt(s.provenance[part], cell); return r ? sourceHtml(r.source) : ''; };
    const gradient = profileValue('gradient', cell);
    const m = cell * page.scene.cell;
    let html = '<b>cell ' + cell + '</b> · ' + metres(m) + ' (' + km(m) + ')<br>' +
      'elevation ' + s.elevation[cell].toFixed(2) + ' m<br>' +
      'gradient ' + (gradient === null ? 'not set' : (gradient > 0 ? '+' : '') + gradient + ' ‰') + from('gradient') + '<br>' +
      'speed limit ' + profileValue('speed_limit', cell) + ' km/h' + from('speed') + '<br>' +
      'adhesion ' + profileValue('adhesion', cell) + from('adhesion') + '<br>' +
      'mountain kind ' + profileValue('mountain_kind', cell) + from('mountain');
    const o = s.byCell.get(cell);
    if (o) html += '<br>holds: <b>' + escapeHtml(details.heldText(o, s.elements.get(cell))) + '</b>' + sourceHtml(o.source);
    return html;
  }

  function updateHover(event) {
    if (!page.scene || !page.scene.length) return;
    const rect = profileCanvas.getBoundingClientRect();
    const x = event.clientX - rect.left, y = event.clientY - rect.top;
    const l = page.layout;
    if (x < LEFT || x > LEFT + l.plotWidth || y < l.elevation.top || y > l.axisY) {
      hideHover();
      return;
    }
    const m = mOf(l, x);
    const object = objectNear(l, x, y);
    const cell = object ? object.index : Math.min(Math.max(Math.floor(m / page.scene.cell), 0), page.scene.cells - 1);
    page.hover = {m: object ? object.position_m : m, cell, object};
    tooltip.innerHTML = object ? objectHtml(object) : cellHtml(cell);
    tooltip.hidden = false;
    const box = profileCanvas.parentElement.getBoundingClientRect();
    const left = event.clientX - box.left + 14;
    tooltip.style.left = Math.min(left, box.width - tooltip.offsetWidth - 4) + 'px';
    tooltip.style.top = (event.clientY - box.top + 14) + 'px';
    requestRender();
  }

  function hideHover() {
    if (!page.hover && tooltip.hidden) return;
    page.hover = null;
    tooltip.hidden = true;
    requestRender();
  }

  // ---- the side panel: source lines, diagnostics ---------------------------

  function editorLink(absolute, line, column) {
    const template = $('editor-template').value;
    return template.replace(/\{path\}/g, encodeURI(absolute)).replace(/\{line\}/g, line).replace(/\{column\}/g, column || 1);
  }

  function showSource(source, what) {
    const f = sourceFile(source);
    const panel = $('source-panel');
    if (!f || !f.line || !page.data.texts) {
      panel.hidden = !f;
      if (f) { $('source-title').textContent = f.label; $('source-lines').textContent = ''; $('source-what').textContent = what || ''; }
      return;
    }
    const lines = page.data.texts[f.kind];
    const first = Math.max(1, f.line - 3), last = Math.min(lines.length, f.line + 3);
    let html = '';
    for (let n = first; n <= last; n++) {
      const text = '<span class="number">' + String(n).padStart(5) + '  </span>' + escapeHtml(lines[n - 1]);
      html += n === f.line ? '<span class="current">' + text + '</span>\n' : text + '\n';
    }
    $('source-title').textContent = f.label;
    $('source-title').title = f.absolute;
    $('source-what').textContent = what || '';
    $('source-lines').innerHTML = html;
    const link = $('open-in-editor');
    link.href = editorLink(f.absolute, f.line, 1);
    panel.hidden = false;
    if (page.data.sources.editor) showInEditor(f.kind, f.line);
  }

  // The language server that serves this page shows the line in its editor.
  function showInEditor(kind, line) {
    fetch('/show?file=' + encodeURIComponent(kind) + '&line=' + line, {method: 'POST'}).catch(() => {});
  }

  function selectAt(event) {
    if (!page.hover) return;
    const o = page.hover.object || page.scene.byCell.get(page.hover.cell);
    page.selected = page.hover.cell;
    if (o) {
      showSource(o.source, o.type_name + ' in cell ' + o.index);
    } else {
      const r = runAt(page.scene.provenance.speed, page.hover.cell) || runAt(page.scene.provenance.gradient, page.hover.cell);
      showSource(r ? r.source : null, 'cell ' + page.hover.cell);
    }
    requestRender();
  }

  function diagnosticItem(d) {
    const li = document.createElement('li');
    li.className = 'diagnostic ' + d.severity;
    const where = [d.file, d.line, d.column].filter((v) => v !== null && v !== undefined).join(':');
    let html = '<div><span class="where">' + escapeHtml(where ? where + ': ' : '') + '</span>' +
      '<span class="severity">' + escapeHtml(d.severity) + ' ' + escapeHtml(d.code) + '</span>: ' +
      escapeHtml(d.message.replace(/^error \d+: /, '')) + '</div>';
    const kind = d.file === page.data.sources.line ? 'line' : d.file === page.data.sources.train ? 'train' : null;
    if (kind && d.line && page.data.texts) {
      const text = page.data.texts[kind][d.line - 1] || '';
      const start = Math.max((d.column || 1) - 1, 0);
      const end = Math.max((d.end_column || start + 2) - 1, start + 1);
      const caret = ' '.repeat(start) + '^' + '~'.repeat(Math.max(end - start - 1, 0));
      html += '<pre>' + escapeHtml(text) + '\n<span class="caret">' + caret + '</span></pre>';
      li.dataset.file = kind;
    }
    for (const n of d.notes || []) html += '<div class="note">note: ' + escapeHtml(n.message) + '</div>';
    if (d.help) html += '<div class="help">help: ' + escapeHtml(d.help) + '</div>';
    li.innerHTML = html;
    li.addEventListener('click', () => {
      if (d.position_m !== null && d.position_m !== undefined && page.scene && page.scene.length) {
        centreOn(d.position_m);
        page.selected = Math.floor(d.position_m / page.scene.cell);
      }
      if (kind && d.line) showSource({file: kind, line: d.line}, d.severity + ' ' + d.code);
      requestRender();
    });
    return li;
  }

  function showDiagnostics(d) {
    const list = $('diagnostics');
    list.replaceChildren(...d.diagnostics.map(diagnosticItem));
    $('no-diagnostics').hidden = d.diagnostics.length > 0 || !!d.failure;
    $('diagnostic-count').textContent = '(' + d.errors + ' ' + (d.errors === 1 ? 'error' : 'errors') + ', ' +
      d.warnings + ' ' + (d.warnings === 1 ? 'warning' : 'warnings') + ')';
  }

  function showLeftOut(e) {
    if (e.position_m !== null && e.position_m !== undefined && page.scene && page.scene.length) centreOn(e.position_m);
    showSource({file: e.file, line: e.line}, e.label);
  }

  function showStations(d) {
    const items = d.stations.map((st) => {
      const li = document.createElement('li');
      li.className = 'station';
      li.innerHTML = escapeHtml(st.name) + ' <span class="km">' + km(st.position_m) + ' · ' + escapeHtml(st.time) + '</span>';
      li.addEventListener('click', () => {
        if (page.scene && page.scene.length) centreOn(st.position_m);
        showSource(st.source, 'station ' + st.name);
      });
      return li;
    });
    $('stations').replaceChildren(...items);
    $('station-count').textContent = '(' + d.stations.length + ')';
  }

  // ---- builds and the link to the program ----------------------------------

  function showHeader(d) {
    $('title').textContent = d.identity.line_name + ', train ' + d.identity.train_number;
    document.title = d.identity.line_name + ' ' + d.identity.train_number + ' · preview';
    $('build-number').textContent = d.build;
    const at = new Date(d.built_at);
    $('built-at').textContent = at.toLocaleTimeString('en-GB') + '.' + String(at.getMilliseconds()).padStart(3, '0');
    $('built-at').dateTime = d.built_at;
    $('source-hash').textContent = d.sources.hash || '(unreadable)';
    $('source-files').textContent = 'line: ' + d.sources.line + ' · train: ' + d.sources.train;
    const counts = $('counts');
    counts.innerHTML = '<span class="' + (d.errors ? 'errors' : '') + '">' + d.errors + ' ' + (d.errors === 1 ? 'error' : 'errors') +
      '</span> · <span class="' + (d.warnings ? 'warnings' : '') + '">' + d.warnings + ' ' + (d.warnings === 1 ? 'warning' : 'warnings') + '</span>';
    const failure = $('failure');
    failure.hidden = !d.failure || !!d.kept_picture; // a kept picture says why itself
    failure.textContent = d.failure ? 'No picture: ' + d.failure : '';
  }

  function apply(d) {
    const previous = page.scene;
    page.data = d;
    page.scene = prepare(d);
    page.build = d.build;
    if (page.scene.length) {
      // Keep the stretch in view across builds of the same line.
      const keep = page.view && previous && previous.length === page.scene.length;
      page.view = keep ? clampView(page.view.from, page.view.to) : {from: 0, to: page.scene.length};
    } else {
      page.view = null;
    }
    hideHover();
    showHeader(d);
    showDiagnostics(d);
    window.previewRecovery.showList(d.left_out, showLeftOut);
    window.previewRecovery.showKept(d);
    showStations(d);
    showRange();
    render();
    page.renderedAt = performance.timeOrigin + performance.now();
    document.body.dataset.build = String(d.build);
  }

  function setState(state) {
    page.state = state;
    document.body.dataset.state = state;
    $('state').textContent = {connecting: 'connecting…', live: 'live', building: 'building…',
      disconnected: 'disconnected: the program has stopped; this is the last build it served'}[state];
  }

  async function load() {
    if (page.loading) return page.loading;
    page.loading = (async () => {
      try {
        const response = await fetch('/scenario.json', {cache: 'no-store'});
        if (!response.ok) throw new Error('status ' + response.status);
        apply(await response.json());
      } finally {
        page.loading = null;
      }
    })();
    return page.loading;
  }

  function connect() {
    const events = new EventSource('/events');
    events.addEventListener('open', () => { if (page.state !== 'building') setState('live'); });
    events.addEventListener('building', () => setState('building'));
    events.addEventListener('build', async (e) => {
      const info = JSON.parse(e.data);
      if (info.build !== page.build) {
        await load();
        if (page.build !== info.build) await load(); // a newer build landed meanwhile
      }
      setState('live');
    });
    events.addEventListener('error', () => setState('disconnected'));
  }

  // ---- input ---------------------------------------------------------------

  let drag = null;
  profileCanvas.addEventListener('pointerdown', (e) => {
    drag = {x: e.clientX, moved: false};
    profileCanvas.setPointerCapture(e.pointerId);
    profileCanvas.focus();
  });
  profileCanvas.addEventListener('pointermove', (e) => {
    if (drag) {
      const dx = e.clientX - drag.x;
      if (Math.abs(dx) >= 3 || drag.moved) {
        drag.moved = true;
        profileCanvas.classList.add('dragging');
        panBy(-dx);
        drag.x = e.clientX;
        hideHover();
        return;
      }
    }
    updateHover(e);
  });
  profileCanvas.addEventListener('pointerup', (e) => {
    if (drag && !drag.moved) selectAt(e);
    drag = null;
    profileCanvas.classList.remove('dragging');
  });
  profileCanvas.addEventListener('pointerleave', () => { if (!drag) hideHover(); });
  profileCanvas.addEventListener('wheel', (e) => {
    if (!page.view) return;
    e.preventDefault();
    const unit = e.deltaMode === 1 ? 16 : e.deltaMode === 2 ? 400 : 1;
    const rect = profileCanvas.getBoundingClientRect();
    if (e.shiftKey || Math.abs(e.deltaX) > Math.abs(e.deltaY)) {
      panBy((e.shiftKey ? e.deltaY : e.deltaX) * unit);
    } else {
      zoomBy(Math.exp(e.deltaY * unit * 0.0015), e.clientX - rect.left);
    }
    updateHover(e);
  }, {passive: false});
  profileCanvas.addEventListener('dblclick', resetView);
  mapCanvas.addEventListener('click', (e) => {
    if (!page.scene || !page.scene.route) return;
    const f = mapFrame(mapCanvas.clientWidth);
    const rect = mapCanvas.getBoundingClientRect();
    let best = null, bestDistance = 15;
    for (const [x, y, m] of page.scene.route.points) {
      const distance = Math.hypot(f.x(x) - (e.clientX - rect.left), f.y(y) - (e.clientY - rect.top));
      if (distance < bestDistance) { best = m; bestDistance = distance; }
    }
    if (best !== null) centreOn(best);
  });
  mapCanvas.addEventListener('dblclick', resetView);
  document.addEventListener('keydown', (e) => {
    if (e.target instanceof HTMLInputElement || !page.view) return;
    const keys = {
      ArrowLeft: () => panBy(-page.layout.plotWidth / 10),
      ArrowRight: () => panBy(page.layout.plotWidth / 10),
      '+': () => zoomBy(0.8), '=': () => zoomBy(0.8), '-': () => zoomBy(1.25),
      '0': resetView, Home: resetView,
      Escape: () => { $('source-panel').hidden = true; page.selected = null; requestRender(); },
    };
    if (keys[e.key]) { e.preventDefault(); keys[e.key](); }
  });

  const template = $('editor-template');
  template.value = localStorage.getItem('editor-template') || 'vscode://file/{path}:{line}:{column}';
  template.addEventListener('change', () => localStorage.setItem('editor-template', template.value));
  new ResizeObserver(requestRender).observe(profileCanvas);

  /// What tests and the curious may ask of the page; nothing here changes a build.
  window.preview = {
    get build() { return page.build; },
    get renderedAt() { return page.renderedAt; },
    get renders() { return page.renders; },
    get renderMs() { return page.renderMs; },
    get state() { return page.state; },
    /// The bands of the left-out lines in the latest frame, in page coordinates.
    get bands() {
      const rect = profileCanvas.getBoundingClientRect();
      return page.bands.map((b) => ({label: b.label, position_m: b.position_m, x0: rect.left + b.x0, x1: rect.left + b.x1,
        top: rect.top + page.layout.elevation.top, bottom: rect.top + page.layout.axisY}));
    },
    view: () => page.view && {from: page.view.from, to: page.view.to},
    /// How many markers each lane holds ({signals: 45, …}).
    markers: () => Object.fromEntries(Object.entries(page.scene.lanes || {}).map(([name, list]) => [name, list.length])),
    /// The elevation axis in force, the names and gradient values drawn (page pixels of the canvas).
    elevationScale: () => page.scene && page.scene.elevationScale && {...page.scene.elevationScale},
    stationLabels: () => (page.stationLabels || []).map((b) => ({...b})),
    gradientLabels: () => (page.gradientLabels || []).map((b) => ({...b})),
    /// The lane entries drawn for signals: their marker ids, by metre.
    signalMarkers: () => (page.scene && page.scene.lanes.signals || []).map((e) => ({m: e.m, id: e.marker.id})),
    setView, panBy, zoomBy,
    /// Page coordinates of metre m on the lane of `name` ('signals', …; null: the elevation).
    pointOf(m, name) {
      const rect = profileCanvas.getBoundingClientRect(), l = page.layout;
      const lane = name ? Object.keys(page.scene.lanes).indexOf(name) + 1 : -1;
      const y = lane > 0 ? laneCentre(l, lane) : l.elevation.top + l.elevation.height / 2;
      return {x: rect.left + xOf(l, m), y: rect.top + y};
    },
  };

  setState('connecting');
  render();
  load().catch(() => setState('disconnected'));
  connect();
})();
