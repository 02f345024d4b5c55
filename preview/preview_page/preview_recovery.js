// What the page shows of a scenario that does not build whole: a hatched
// band where each line the check left out would have been, the list of those
// lines beside the diagnostics, and the last picture that could be drawn,
// kept and dimmed, when a build has none of its own. Loaded before
// preview.js, which calls it with the geometry of its picture.
'use strict';

window.previewRecovery = (() => {
  const HALF_CELL = 25; // metres either side of the position a left-out line names
  const MIN_BAND = 8; // pixels: a band stays visible at every zoom
  const COLOUR = '#b2182b';
  const LABEL_ROW = 13;
  const LABEL_TOP = 30; // below the row of gradient values along the top of the elevation

  const $ = (id) => document.getElementById(id);
  let hatch = null;

  function hatchPattern(ctx) {
    if (hatch) return hatch;
    const tile = document.createElement('canvas');
    tile.width = tile.height = 8;
    const t = tile.getContext('2d');
    t.fillStyle = 'rgba(178,24,43,0.10)';
    t.fillRect(0, 0, 8, 8);
    t.strokeStyle = 'rgba(178,24,43,0.75)';
    t.lineWidth = 1.5;
    t.beginPath();
    for (const k of [-8, 0, 8]) { t.moveTo(k, 8); t.lineTo(k + 8, 0); }
    t.stroke();
    hatch = ctx.createPattern(tile, 'repeat');
    return hatch;
  }

  const placed = (e) => e.position_m !== null && e.position_m !== undefined;

  /// Draws a band for each left-out line that names a position, over the
  /// plot `frame` ({left, width, top, bottom, xOf}); labels in rows so that
  /// close ones stay readable. Returns the bands drawn, in picture pixels.
  function drawBands(ctx, frame, leftOut) {
    const bands = [];
    const list = (leftOut || []).filter(placed).sort((a, b) => a.position_m - b.position_m);
    if (!list.length) return bands;
    ctx.save();
    ctx.beginPath();
    ctx.rect(frame.left, frame.top, frame.width, frame.bottom - frame.top);
    ctx.clip();
    ctx.font = 'bold 11px system-ui, sans-serif';
    const rowsFreeFrom = [];
    for (const e of list) {
      let x0 = frame.xOf(e.position_m - HALF_CELL), x1 = frame.xOf(e.position_m + HALF_CELL);
      if (x1 - x0 < MIN_BAND) { const c = (x0 + x1) / 2; x0 = c - MIN_BAND / 2; x1 = c + MIN_BAND / 2; }
      if (x1 < frame.left || x0 > frame.left + frame.width) continue;
      ctx.fillStyle = hatchPattern(ctx);
      ctx.fillRect(x0, frame.top, x1 - x0, frame.bottom - frame.top);
      ctx.strokeStyle = COLOUR;
      ctx.strokeRect(Math.round(x0) + 0.5, frame.top + 0.5, Math.max(Math.round(x1 - x0) - 1, 1), frame.bottom - frame.top - 1);
      const width = ctx.measureText(e.label).width + 6;
      let row = rowsFreeFrom.findIndex((free) => free <= x1);
      if (row < 0) { row = rowsFreeFrom.length; rowsFreeFrom.push(-Infinity); }
      rowsFreeFrom[row] = x1 + 3 + width;
      const y = frame.top + LABEL_TOP + row * LABEL_ROW;
      ctx.fillStyle = 'rgba(255,255,255,0.9)';
      ctx.fillRect(x1 + 2, y - 10, width, LABEL_ROW);
      ctx.fillStyle = COLOUR;
      ctx.fillText(e.label, x1 + 5, y);
      bands.push({label: e.label, position_m: e.position_m, x0, x1});
    }
    ctx.restore();
    return bands;
  }

  /// The list beside the diagnostics; `select(entry)` shows one.
  function showList(leftOut, select) {
    const entries = leftOut || [];
    $('left-out-panel').hidden = entries.length === 0;
    $('left-out-count').textContent = '(' + entries.length + ')';
    $('left-out').replaceChildren(...entries.map((e) => {
      const li = document.createElement('li');
      li.className = 'left-out';
      li.textContent = e.label + (placed(e) ? ' · ' + (e.position_m / 1000).toFixed(3) + ' km' : ' · no position');
      li.addEventListener('click', () => select(e));
      return li;
    }));
  }

  /// Dims the picture and says whence it comes when the build kept an older one.
  function showKept(data) {
    const kept = data.kept_picture;
    document.body.classList.toggle('kept-picture', !!kept);
    const label = $('kept-label');
    label.hidden = !kept;
    label.textContent = kept ? 'Last good picture, build ' + kept.build + ' (sources ' + kept.hash + '), kept: ' + kept.reason : '';
  }

  return {drawBands, showList, showKept};
})();
