// The finer parts of the profile picture: signals by kind, the elevation axis
// of the stretch in view, the gradient in per mille, the speed in force, the
// station areas and their names, and the tooltip of an object in its author's
// values. Plain functions of what they are given; preview.js calls them.
'use strict';

window.profileDetails = (() => {
  const NAME_SLOPE = 40 * Math.PI / 180; // station names run down to the right
  const NAME_HEIGHT = 11; // pixels of an 11 px line of text
  /// Least distance between two slanted names' starts that keeps them apart.
  const NAME_GAP = Math.ceil(NAME_HEIGHT / Math.sin(NAME_SLOPE)) + 1;
  const GRADIENT_COLOUR = '#7a5c2e';

  function escapeHtml(text) {
    return String(text).replace(/[&<>"']/g, (c) => ({'&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;'}[c]));
  }

  const metres = (m) => Math.round(m).toLocaleString('en-US').replace(/,/g, '\u202f') + ' m';

  /// Cell → the object as its description line gives it (track.elements).
  function elementsByCell(track) {
    const byCell = new Map();
    for (const e of track.elements || []) byCell.set(e.cell, e);
    return byCell;
  }

  /// The marker of an object: a signal by its sx, anything else by its cell type.
  function markerOf(scene, object, element) {
    if (object.type !== 1 || !scene.signal_markers) return {key: String(object.type), marker: scene.markers[object.type]};
    const sx = element && element.values ? element.values.sx : undefined;
    const key = sx === 1 ? 'sx1' : sx === 2 ? 'sx2' : 'other';
    return {key: 'signal-' + key, marker: scene.signal_markers[key]};
  }

  /// A signal with a dx group gets a second, small mark beside its own.
  const hasDxGroup = (element) => !!(element && element.kind === 'signal' && element.values && element.values.dx);

  /// A round scale over the heights of the cells first…last.
  function elevationScale(heights, first, last, niceStep) {
    let low = Infinity, high = -Infinity;
    for (let i = Math.max(first, 0); i <= Math.min(last, heights.length - 1); i++) {
      low = Math.min(low, heights[i]);
      high = Math.max(high, heights[i]);
    }
    if (!(low <= high)) { low = 0; high = 0; }
    const step = niceStep(Math.max(high - low, 2), 4);
    const bottom = Math.floor(low / step) * step;
    return {low: bottom, high: Math.max(Math.ceil(high / step) * step, bottom + step), step};
  }

  /// The gradient of each stretch in ‰, at the top of the elevation panel,
  /// where the stretch is wide enough on the screen to hold its number.
  function drawGradientValues(ctx, runs, xOf, band, view) {
    if (!runs) return [];
    const drawn = [];
    ctx.save();
    ctx.fillStyle = GRADIENT_COLOUR;
    ctx.font = '10px system-ui, sans-serif';
    ctx.textAlign = 'center';
    let free = -Infinity;
    for (const r of runs) {
      if (r.value === null || r.to_m <= view.from || r.from_m >= view.to) continue;
      const from = xOf(Math.max(r.from_m, view.from)), to = xOf(Math.min(r.to_m, view.to));
      const text = (r.value > 0 ? '+' : '') + r.value + ' ‰';
      const width = ctx.measureText(text).width;
      if (to - from < width + 6 || from < free) continue;
      free = to;
      ctx.fillText(text, (from + to) / 2, band.top + 12);
      drawn.push({text, x: (from + to) / 2 - width / 2, width});
    }
    ctx.restore();
    return drawn;
  }

  /// The station areas, lightly shaded from the elevation down to the axis.
  function drawStationAreas(ctx, stations, xOf, top, bottom, left, right) {
    ctx.save();
    ctx.fillStyle = 'rgba(178,24,43,0.07)';
    for (const st of stations) {
      if (st.area_start_m === undefined || st.area_end_m === undefined) continue;
      const from = Math.max(xOf(st.area_start_m), left), to = Math.min(xOf(st.area_end_m), right);
      if (to <= from) continue;
      ctx.fillRect(from, top, Math.max(to - from, 1), bottom - top);
    }
    ctx.restore();
  }

  /// The station names under the axis, slanted, each shortened to stay inside
  /// the picture and left out where it would cover the one before it. Gives
  /// the boxes of the names drawn (start, slope, width, height).
  function drawStationNames(ctx, stations, xOf, y, left, right, bottom, width) {
    const boxes = [];
    ctx.save();
    ctx.fillStyle = '#b2182b';
    let free = -Infinity;
    for (const st of stations) {
      const x = xOf(st.position_m);
      if (x < left || x > right || x < free) continue;
      const room = Math.min((width - x - NAME_HEIGHT * Math.sin(NAME_SLOPE)) / Math.cos(NAME_SLOPE),
        (bottom - y) / Math.sin(NAME_SLOPE)) - 4;
      let text = st.name;
      while (text.length > 1 && ctx.measureText(text).width > room) text = text.slice(0, -2) + '…';
      if (ctx.measureText(text).width > room) continue;
      free = x + NAME_GAP;
      ctx.save();
      ctx.translate(x, y);
      ctx.rotate(NAME_SLOPE);
      ctx.fillText(text, 0, 0);
      ctx.restore();
      boxes.push({name: st.name, text, x, y, width: ctx.measureText(text).width, height: NAME_HEIGHT, slope: NAME_SLOPE});
    }
    ctx.restore();
    return boxes;
  }

  /// The curves of the route plan on their lane: to the left above its line,
  /// to the right below it (the side from the keyword of the curve's line).
  function drawCurves(ctx, curves, texts, xOf, y, view) {
    if (!curves) return;
    ctx.save();
    for (const c of curves) {
      if (c.to_m <= view.from || c.from_m >= view.to) continue;
      const text = c.source && texts && texts[c.source.file] ? texts[c.source.file][c.source.line - 1] || '' : '';
      const left = text.split(',')[0].toLowerCase().includes('s');
      const from = xOf(Math.max(c.from_m, view.from)), to = xOf(Math.min(c.to_m, view.to));
      ctx.fillStyle = left ? '#762a83' : '#e08214';
      ctx.fillRect(from, left ? y - 5 : y, Math.max(to - from, 1), 5);
    }
    ctx.restore();
  }

  /// The position its description line wrote, read from the line itself.
  function writtenPosition(texts, source) {
    if (!texts || !source || !source.line || !texts[source.file]) return null;
    const fields = (texts[source.file][source.line - 1] || '').split(',');
    const n = fields.length > 1 ? Number(fields[1].trim()) : NaN;
    return Number.isFinite(n) ? n : null;
  }

  /// The tooltip of an object: its kind, where it was written and the cell
  /// it takes, its values as the author writes them and what the simulator
  /// gets of a signal, then the line that placed it.
  function objectHtml(object, element, texts, sourceLabel) {
    const kind = element ? element.kind : object.type_name;
    const written = writtenPosition(texts, object.source) ?? (element ? element.position_m : null);
    let html = '<b>' + escapeHtml(kind) + '</b>';
    if (written !== null && written !== undefined) html += ' at ' + metres(written);
    html += ' · cell ' + object.index + ' from ' + metres(object.position_m) + '<br>';
    if (element && element.values) {
      html += '<span class="values">' + Object.entries(element.values)
        .map(([name, value]) => escapeHtml(name) + ' ' + escapeHtml(value)).join(' · ') + '</span><br>';
      if (element.shows) html += '<span class="shows">' + escapeHtml(element.shows) + '</span><br>';
    } else {
      html += 'words ' + object.words.join(' ') + ' · time ' + object.signal_time + ' · mark ' + object.approach_mark + '<br>';
    }
    html += 'placed by ' + (sourceLabel ? '<span class="source">' + escapeHtml(sourceLabel) + '</span>' : 'nothing recorded');
    return html;
  }

  /// What a cell holds, in a few words, for the tooltip of a bare cell.
  function heldText(object, element) {
    if (!element || !element.values) return object.type_name + ' (words ' + object.words.join(' ') + ')';
    return element.kind + ' (' + Object.entries(element.values).map(([n, v]) => n + ' ' + v).join(', ') + ')';
  }

  return {NAME_GAP, elementsByCell, markerOf, hasDxGroup, elevationScale, drawGradientValues, drawStationAreas,
    drawStationNames, drawCurves, writtenPosition, objectHtml, heldText, escapeHtml};
})();
