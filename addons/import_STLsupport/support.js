// Add-on import_STLsupport: adds a wedge under every edge where an overhanging face meets a wall below it, so the
// part prints without extra support. Each wedge is a closed prism of its own; the part's triangles stay as read.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  var addons = (root.RAMU3Daddons = root.RAMU3Daddons || {});
  var mesh = RAMU3D.stlMesh;
  var NAME = 'import_STLsupport';
  var VERSION = '0.1.0';
  var DOWN = [0, 0, -1];

  var config = { angleDeg: 70, wedgeLen: 5, weldQ: 100000 };

  function sub(p, q) { return [p[0] - q[0], p[1] - q[1], p[2] - q[2]]; }
  function add(p, q) { return [p[0] + q[0], p[1] + q[1], p[2] + q[2]]; }
  function scale(p, s) { return [p[0] * s, p[1] * s, p[2] * s]; }
  function dot(p, q) { return p[0] * q[0] + p[1] * q[1] + p[2] * q[2]; }
  function cross(p, q) { return [p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2], p[0] * q[1] - p[1] * q[0]]; }
  function length(p) { return Math.sqrt(dot(p, p)); }
  function point(positions, i) { return [positions[3 * i], positions[3 * i + 1], positions[3 * i + 2]]; }

  function parseSTLToMesh(bytes) {
    return mesh.parseSTLToMesh(bytes, config.weldQ);
  }

  // Each triangle's unit normal, three numbers per triangle (mesh.normalOf's).
  function faceNormals(meshRecord) {
    var positions = meshRecord.positions, indices = meshRecord.indices;
    var count = Math.floor(indices.length / 3);
    var normals = new Float64Array(3 * count);
    for (var t = 0; t < count; t++) mesh.normalInto(positions, indices[3 * t], indices[3 * t + 1], indices[3 * t + 2], normals, 3 * t);
    return normals;
  }

  function computeFaceNormals(meshRecord) {
    return Array.from(faceNormals(meshRecord));
  }

  // The edges shared by exactly two triangles of which one is critical (facing down steeper than the angle) and
  // the other's far corner lies above the critical face's plane, in the order the edges are first met.
  function findOverhangEdges(meshRecord, angleDeg) {
    var positions = meshRecord.positions, indices = meshRecord.indices;
    var count = Math.floor(indices.length / 3);
    if (!count) return [];
    var normals = faceNormals(meshRecord);
    var limit = -Math.cos(angleDeg * Math.PI / 180);
    var normalOf = function (t) { return [normals[3 * t], normals[3 * t + 1], normals[3 * t + 2]]; };
    var critical = function (t) { return normals[3 * t + 2] < limit; };
    var groups = mesh.edgeGroupsOf(meshRecord);
    var found = [];
    for (var o = 0; o < groups.first.length; o++) {
      var second = groups.next[o];
      if (groups.first[o] !== o || second < 0 || groups.next[second] >= 0) continue;
      var first = (o / 3) | 0, other = (second / 3) | 0;
      if (critical(first) === critical(other)) continue;
      var crit = critical(first) ? o : second, rest = crit === o ? second : o;
      var critTri = (crit / 3) | 0, otherTri = (rest / 3) | 0;
      var a = indices[crit], b = indices[critTri * 3 + ((crit + 1) % 3)];
      var low = Math.min(a, b), high = Math.max(a, b);
      var thirdC = indices[critTri * 3 + ((crit + 2) % 3)], thirdN = indices[otherTri * 3 + ((rest + 2) % 3)];
      var nC = normalOf(critTri);
      if (!(dot(sub(point(positions, thirdN), point(positions, low)), nC) > 1e-9)) continue;
      found.push({ a: low, b: high, critTri: critTri, otherTri: otherTri, thirdC: thirdC, thirdN: thirdN, nC: nC, nN: normalOf(otherTri) });
    }
    return found;
  }

  // The overhang edges of the last mesh analysed, at its angle: the import chooser finds them while the user
  // decides, the wedges after it take them. One slot, as the mesh's own.
  var lastEdges = null;
  function overhangEdgesOf(meshRecord, angleDeg) {
    if (!lastEdges || lastEdges.meshRecord !== meshRecord || lastEdges.angleDeg !== angleDeg) {
      lastEdges = { meshRecord: meshRecord, angleDeg: angleDeg, edges: findOverhangEdges(meshRecord, angleDeg) };
    }
    return lastEdges.edges;
  }

  // The leg down the other face for which the sloped face stands at the overhang angle.
  function otherLeg(m, c, v, e, n, angleDeg) {
    var U = cross(v, e), P = cross(c, e);
    var k = Math.pow(Math.cos(angleDeg * Math.PI / 180), 2);
    var alpha = Math.pow(dot(U, DOWN), 2) - k * dot(U, U);
    var beta = -2 * m * (dot(U, DOWN) * dot(P, DOWN) - k * dot(U, P));
    var gamma = m * m * (Math.pow(dot(P, DOWN), 2) - k * dot(P, P));
    var candidates = [];
    var discriminant = beta * beta - 4 * alpha * gamma;
    if (Math.abs(alpha) > 1e-12 && discriminant >= 0) {
      var root = Math.sqrt(discriminant);
      candidates.push((-beta + root) / (2 * alpha), (-beta - root) / (2 * alpha));
    }
    candidates.push(m * Math.tan(angleDeg * Math.PI / 180));
    for (var i = 0; i < candidates.length; i++) {
      var x = candidates[i];
      if (!Number.isFinite(x) || !(x > 1e-9)) continue;
      var N = sub(scale(U, x), scale(P, m));
      if (dot(N, n) < 0) N = scale(N, -1);
      if (dot(N, DOWN) > 0) return x;
    }
    return null;
  }

  function perpendicularUnit(vector, along) {
    var part = sub(vector, scale(along, dot(vector, along)));
    var size = length(part);
    return size < 1e-12 ? null : scale(part, 1 / size);
  }

  // One wedge as a closed prism; every triangle faces out of it.
  function wedgeTriangles(positions, edge, angleDeg, wedgeLen) {
    var A = point(positions, edge.a), B = point(positions, edge.b);
    var C3 = point(positions, edge.thirdC), N3 = point(positions, edge.thirdN);
    var edgeLength = length(sub(B, A));
    if (edgeLength < 1e-9) return null;
    var e = scale(sub(B, A), 1 / edgeLength);
    var c = perpendicularUnit(sub(C3, A), e), v = perpendicularUnit(sub(N3, A), e);
    if (!c || !v) return null;
    var n = add(edge.nC, edge.nN);
    var m = wedgeLen;
    var hC = dot(sub(C3, A), c);
    if (hC > 1e-9 && m > hC) m = hC;
    if (m < 1e-9) return null;
    var x = otherLeg(m, c, v, e, n, angleDeg);
    if (x === null) return null;
    // A wall lower than the leg shrinks both legs, so the sloped face keeps its angle.
    var hN = dot(sub(N3, A), v);
    if (hN > 1e-9 && x > hN) {
      m *= hN / x;
      x = hN;
    }
    if (x < 1e-9 || m < 1e-9) return null;
    var Am = add(A, scale(c, m)), Bm = add(B, scale(c, m)), Ax = add(A, scale(v, x)), Bx = add(B, scale(v, x));
    var centre = scale([A, B, Am, Bm, Ax, Bx].reduce(add), 1 / 6);
    return [[Am, Bm, Bx], [Am, Bx, Ax], [A, B, Bm], [A, Bm, Am], [A, Ax, Bx], [A, Bx, B], [A, Am, Ax], [B, Bx, Bm]]
      .map(function (tri) {
        var normal = cross(sub(tri[1], tri[0]), sub(tri[2], tri[0]));
        if (dot(normal, normal) < 1e-24) return null;
        var middle = scale(add(add(tri[0], tri[1]), tri[2]), 1 / 3);
        return dot(normal, sub(middle, centre)) < 0 ? [tri[0], tri[2], tri[1]] : tri;
      })
      .filter(Boolean);
  }

  function buildWedges(meshRecord, edges, options) {
    options = options || {};
    var angleDeg = options.angleDeg || config.angleDeg;
    var wedgeLen = options.wedgeLen > 0 ? options.wedgeLen : config.wedgeLen;
    var out = { positions: [], indices: [], wedges: 0 };
    edges.forEach(function (edge) {
      var triangles = wedgeTriangles(meshRecord.positions, edge, angleDeg, wedgeLen);
      if (!triangles) return;
      triangles.forEach(function (tri) {
        tri.forEach(function (p) {
          out.indices.push(out.positions.length / 3);
          out.positions.push(p[0], p[1], p[2]);
        });
      });
      out.wedges++;
    });
    return out;
  }

  function chosenAngle(params) {
    var angle = Number((params || {}).angleDeg);
    return angle >= 30 && angle <= 89 ? angle : config.angleDeg;
  }

  function process(attachment, params) {
    params = params || {};
    var angle = chosenAngle(params);
    var wedgeLen = Number(params.wedgeLen) > 0 ? Number(params.wedgeLen) : config.wedgeLen;
    try {
      if (!attachment || attachment.filetype !== 'model/stl' || typeof attachment.content !== 'string') return Promise.resolve(attachment);
      if (attachment._stlsupport && attachment._stlsupport.applied === true) return Promise.resolve(attachment);
      var read = mesh.meshOfAttachment(attachment, config.weldQ);
      var part = read.meshRecord;
      var trisBefore = part.indices.length / 3;
      if (!trisBefore) return Promise.resolve(attachment);
      var edges = overhangEdgesOf(part, angle);
      if (!edges.length) {
        attachment._stlsupport = { applied: false, reason: 'no-overhang', angleDeg: angle };
        return Promise.resolve(attachment);
      }
      var wedges = buildWedges(part, edges, { angleDeg: angle, wedgeLen: wedgeLen });
      if (!wedges.wedges) {
        attachment._stlsupport = { applied: false, reason: 'no-wedges', angleDeg: angle, edges: edges.length };
        return Promise.resolve(attachment);
      }
      var shift = part.positions.length / 3;
      var file = mesh.writeSTLBinary(part.positions.concat(wedges.positions), part.indices.concat(wedges.indices.map(function (i) { return i + shift; })));
      var trisAfter = trisBefore + wedges.indices.length / 3;
      attachment.content = mesh.bytesToBase64(file);
      attachment._stlsupport = {
        applied: true, angleDeg: angle, wedgeLen: wedgeLen, edges: edges.length, wedges: wedges.wedges,
        trisBefore: trisBefore, trisAfter: trisAfter, sizeBefore: read.size, sizeAfter: file.length, version: VERSION,
      };
      console.log('[' + NAME + '] ' + edges.length + ' Uebergangskanten, ' + wedges.wedges + ' Keile (' + trisBefore + ' -> ' + trisAfter + ' Dreiecke, ' + angle + ' Grad)');
    } catch (error) {
      console.warn('[' + NAME + '] Keilbau fehlgeschlagen, STL unveraendert:', error && error.message);
    }
    return Promise.resolve(attachment);
  }

  // The overhang edges the wedges will be built on, at the angle of the parameters, worked out ahead (the import
  // chooser's read ahead). A file that cannot be read is left to the wedges' step.
  function readAhead(attachment, params) {
    try {
      overhangEdgesOf(mesh.meshOfAttachment(attachment, config.weldQ).meshRecord, chosenAngle(params));
    } catch (error) {
      return;
    }
  }

  var api = {
    version: VERSION,
    config: config,
    parseSTLToMesh: parseSTLToMesh,
    indexMesh: mesh.indexMesh,
    computeFaceNormals: computeFaceNormals,
    findOverhangEdges: findOverhangEdges,
    buildWedges: buildWedges,
    writeSTLBinary: mesh.writeSTLBinary,
    process: process,
    readAhead: readAhead,
  };
  RAMU3D.stlSupport = api;
  var record = (addons[NAME] = { status: 'loading', version: VERSION, api: api });
  record.importMenu = {
    label: 'Stuetzen einbauen',
    description: 'Ergaenzt Keile an kritischen Ueberhaengen (veraendert das Bauteil).',
    params: [{ key: 'angleDeg', label: 'Ueberhangwinkel (Grad)', type: 'number', default: 70, min: 30, max: 89, step: 1 }],
  };

  function install() {
    var previous = RAMU3D.prepareStlAttachment;
    if (typeof previous !== 'function') return false;
    if (previous._stlSupportWrapped) return true;
    RAMU3D.prepareStlAttachment = function (attachment) {
      return previous(attachment).then(function (value) { return process(value); });
    };
    RAMU3D.prepareStlAttachment._stlSupportWrapped = true;
    return true;
  }

  function installed() {
    record.status = 'ready';
    console.log(NAME + ' ready (v' + VERSION + '): Ueberhang-Keile im prepareStlAttachment-Hook');
  }

  mesh.installWhenReady(install, installed, function () {
    record.status = 'standalone';
    console.log(NAME + ' standalone (v' + VERSION + '): Kern ohne RAMU3D-Hook');
  });
})(typeof window !== 'undefined' ? window : self);
