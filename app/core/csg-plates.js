// Plates: an outline extruded to a thickness with pockets, holes and threaded holes cut from one face and
// 45-degree chamfers. The outline may also be another plate (cut from its underside) or a lathe part (cut
// into its top face).
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  var fields = RAMU3D.csgOps.fields;
  var profiles = RAMU3D.csgOps.profiles;

  var MIN_LENGTH = 0.0001;
  var MIN_STEPS = 8;
  var MIN_THREAD_STEPS = 16;
  // The thread tool overlaps the face on its entry side and reaches past the depth by this much.
  var TOOL_OVERLAP = 0.01;
  // A threaded hole's thread without diameter or pitch is an M5.
  var TOOL_FALLBACK = { diameter: 5, pitch: 0.8 };
  // A cut into a lathe part's top face starts this far above it.
  var TOP_OVERSHOOT = 0.01;

  function prism(shape, z0, height) {
    if (!(height > 0) || !RAMU3D._hasSides(shape)) return null;
    return RAMU3D.extrudeShape(shape, { offset: [0, 0, height] }).translate([0, 0, z0]);
  }

  function cutEntries(plate) {
    return fields.ids(plate.innercuts).filter(function (entry) {
      return entry !== null && typeof entry === 'object' && entry.vid;
    });
  }

  // Depths of 0 or less, and depths beyond the material, mean the whole material.
  function clampDepth(depth, material) {
    return depth <= 0 || depth > material ? material : depth;
  }

  function threadCut(job, thread, depth, face, chamfer, direction) {
    var spec = RAMU3D.threadSpec(thread, job.file, TOOL_FALLBACK);
    var diameter = spec.diameter;
    var pitch = spec.pitch;
    if (!(diameter > 0) || !(pitch > 0)) return null;
    var segments = fields.count(job, thread.size, 'segments', 0);
    var roundSteps = Math.max(MIN_THREAD_STEPS, job.resolution);
    var move = thread.move || {};
    var x = job.num(move.x);
    var y = job.num(move.y);
    var z0 = direction < 0 ? face - depth - TOOL_OVERLAP : face - TOOL_OVERLAP;
    var tool = RAMU3D.threadSolid(diameter, depth + 2 * TOOL_OVERLAP, pitch, segments >= 3 ? 2 * segments : roundSteps).translate([x, y, z0]);
    var sink = Math.min(chamfer, depth);
    if (!(sink > 0)) return tool;
    var small = CAG.circle({ center: [x, y], radius: diameter / 2, resolution: roundSteps });
    var large = CAG.circle({ center: [x, y], radius: diameter / 2 + sink, resolution: roundSteps });
    var cone = direction < 0 ? small.loft(large, { height: sink }).translate([0, 0, face - sink]) : large.loft(small, { height: sink }).translate([0, 0, face]);
    return tool.union(cone);
  }

  function subtractAll(body, cuts) {
    return cuts.reduce(function (result, cut) { return cut ? result.subtract(cut) : result; }, body);
  }

  // Each cut entry as a solid to take away, or null; thread entries and 2D entries are read by the form.
  function cuts(plate, job, visited, form) {
    var inner = job.num((plate.size || {}).faseTopInner);
    var steps = Math.max(MIN_STEPS, job.resolution);
    return cutEntries(plate).map(function (entry) {
      var target = RAMU3D.csgOps.findObject(job.file, entry.vid);
      var depth = job.num(entry.depth);
      if (target && target.type === 'thread') return form.thread(target, clampDepth(depth, form.material), inner);
      var outline = profiles.resolve(job, entry.vid, visited);
      if (!RAMU3D._hasSides(outline)) return null;
      return form.pocket(outline, depth, inner, steps);
    });
  }

  function flat(plate, job, visited) {
    var s = plate.size || {};
    var outline = profiles.resolve(job, plate.outershell, visited.concat(plate.vid));
    if (!RAMU3D._hasSides(outline)) return new CSG();
    var thickness = Math.max(MIN_LENGTH, fields.value(job, s, 'depth', 3));
    var steps = Math.max(MIN_STEPS, job.resolution);
    var offset = job.num(s.offset);
    if (offset > 0) outline = outline.expand(offset, steps);
    else if (offset < 0) outline = outline.contract(-offset, steps);
    var body = RAMU3D.extrudeShape(outline, { offset: [0, 0, thickness] });
    var chamfer = Math.min(job.num(s.faseTopOuter), thickness);
    if (chamfer > 0) {
      var bevel = prism(outline, 0, chamfer).subtract(outline.loft(outline.contract(chamfer, steps), { height: chamfer }));
      body = body.subtract(bevel.translate([0, 0, thickness - chamfer]));
    }
    return subtractAll(body, cuts(plate, job, visited.concat(plate.vid), {
      material: thickness,
      thread: function (thread, depth, inner) { return threadCut(job, thread, depth, thickness, inner, -1); },
      pocket: function (outline2, depth, inner, steps2) {
        var d = clampDepth(depth, thickness);
        var cut = prism(outline2, thickness - d, d);
        var sink = Math.min(inner, d);
        if (sink > 0) cut = cut.union(outline2.loft(outline2.expand(sink, steps2), { height: sink }).translate([0, 0, thickness - sink]));
        return cut;
      },
    }));
  }

  function zRange(solid) {
    var b = solid.getBounds();
    return { min: b[0].z, max: b[1].z, height: Math.max(MIN_LENGTH, b[1].z - b[0].z) };
  }

  // This plate's cuts worked into a finished plate from its lowest face upwards.
  function stacked(plate, base, job, visited) {
    if (visited.indexOf(base.vid) !== -1) return new CSG();
    var below = base.outershell ? RAMU3D.csgOps.findObject(job.file, base.outershell) : null;
    if (below && below.type === 'plate') return new CSG();
    var chain = visited.concat(plate.vid);
    var body = RAMU3D.csgOps(job.file, base.vid, job.resolution, job.mode, chain);
    if (!body || !body.polygons || !body.polygons.length) return new CSG();
    var z = zRange(body);
    var steps = Math.max(MIN_STEPS, job.resolution);
    var outline = profiles.resolve(job, base.outershell, chain);
    var chamfer = Math.min(job.num((plate.size || {}).faseTopOuter), z.height);
    if (RAMU3D._hasSides(outline) && chamfer > 0) {
      var bevel = prism(outline, 0, chamfer).subtract(outline.contract(chamfer, steps).loft(outline, { height: chamfer }));
      body = body.subtract(bevel.translate([0, 0, z.min]));
    }
    return subtractAll(body, cuts(plate, job, chain, {
      material: z.height,
      thread: function (thread, depth, inner) { return threadCut(job, thread, depth, z.min, inner, 1); },
      pocket: function (outline2, depth, inner, steps2) {
        if (depth <= 0) return null;
        var d = Math.min(depth, z.height);
        var cut = prism(outline2, 0, d);
        var sink = Math.min(inner, d);
        if (sink > 0) cut = cut.union(outline2.expand(sink, steps2).loft(outline2, { height: sink }));
        return cut.translate([0, 0, z.min]);
      },
    }));
  }

  // This plate's cuts worked into the top face of a lathe part.
  function onLathe(plate, base, job, visited) {
    if (visited.indexOf(base.vid) !== -1) return new CSG();
    var chain = visited.concat(plate.vid);
    var body = RAMU3D.csgOps(job.file, base.vid, job.resolution, job.mode, chain);
    if (!body || !body.polygons || !body.polygons.length) return new CSG();
    var z = zRange(body);
    return subtractAll(body, cuts(plate, job, chain, {
      material: z.height,
      thread: function (thread, depth, inner) { return threadCut(job, thread, depth, z.max, inner, -1); },
      pocket: function (outline, depth, inner, steps) {
        var d = clampDepth(depth, z.height);
        var cut = prism(outline, z.max - d, d + TOP_OVERSHOOT);
        var sink = Math.min(inner, d);
        if (sink > 0) cut = cut.union(outline.loft(outline.expand(sink, steps), { height: sink }).translate([0, 0, z.max - sink]));
        return cut;
      },
    }));
  }

  RAMU3D.csgOps.cases.plate = function (plate, job) {
    var visited = Array.isArray(job.visited) ? job.visited : [];
    var base = plate.outershell ? RAMU3D.csgOps.findObject(job.file, plate.outershell) : null;
    if (base && base.type === 'plate') return stacked(plate, base, job, visited);
    if (base && base.type === 'lathe') return onLathe(plate, base, job, visited);
    return flat(plate, job, visited);
  };
})(typeof window !== 'undefined' ? window : self);
