// Add-on import_STLsplitter: cuts an uploaded STL of several separate bodies into one STL attachment per body.
// Bodies are edge-connected: triangles that only touch at a corner belong to different bodies.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});
  var addons = (root.RAMU3Daddons = root.RAMU3Daddons || {});
  var mesh = RAMU3D.stlMesh;
  var NAME = 'import_STLsplitter';
  var VERSION = '0.1.0';

  var config = { format: 'binary', weldEpsilon: 0.00001, namePrefix: 'part', asciiName: 'split' };

  function writeSTLAscii(positions, indices, name) {
    name = name || 'split';
    var number = function (value) { return value.toExponential(6); };
    var lines = ['solid ' + name];
    for (var t = 0; t < Math.floor(indices.length / 3); t++) {
      var corners = [indices[3 * t], indices[3 * t + 1], indices[3 * t + 2]];
      lines.push('facet normal ' + mesh.normalOf(positions, corners[0], corners[1], corners[2]).map(number).join(' '), '  outer loop');
      corners.forEach(function (v) { lines.push('    vertex ' + [positions[3 * v], positions[3 * v + 1], positions[3 * v + 2]].map(number).join(' ')); });
      lines.push('  endloop', 'endfacet');
    }
    lines.push('endsolid ' + name);
    return lines.join('\n') + '\n';
  }

  function isIdentity(pointOf) {
    for (var p = 0; p < pointOf.length; p++) if (pointOf[p] !== p) return false;
    return true;
  }

  // Union-find with path compression and union by rank over the triangles that share an edge; the bodies come
  // in the order of their roots, each with its triangles in order.
  function findEdgeConnectedComponents(meshRecord, weldDistance) {
    var positions = meshRecord.positions, indices = meshRecord.indices;
    var count = Math.floor(indices.length / 3);
    if (!count) return [];
    // Where the weld joins no more of the mesh's points, its edges are the mesh's own, which the overhang
    // analysis reads as well.
    var pointOf = mesh.firstAlike(positions, 1 / weldDistance);
    var groups = isIdentity(pointOf) ? mesh.edgeGroupsOf(meshRecord) : mesh.edgeGroups(indices, pointOf);
    var parent = new Int32Array(count), rank = new Uint8Array(count);
    for (var i = 0; i < count; i++) parent[i] = i;
    function find(x) {
      var top = x;
      while (parent[top] !== top) top = parent[top];
      while (parent[x] !== top) { var next = parent[x]; parent[x] = top; x = next; }
      return top;
    }
    function unite(x, y) {
      var rx = find(x), ry = find(y);
      if (rx === ry) return;
      if (rank[rx] < rank[ry]) parent[rx] = ry;
      else if (rank[rx] > rank[ry]) parent[ry] = rx;
      else { parent[ry] = rx; rank[rx]++; }
    }
    for (var o = 0; o < groups.first.length; o++) {
      if (groups.first[o] !== o) continue;
      for (var other = groups.next[o]; other >= 0; other = groups.next[other]) unite((o / 3) | 0, (other / 3) | 0);
    }
    var bodyOfRoot = new Int32Array(count).fill(-1);
    var bodies = [];
    for (var r = 0; r < count; r++) {
      if (find(r) === r) { bodyOfRoot[r] = bodies.length; bodies.push([]); }
    }
    for (var t = 0; t < count; t++) bodies[bodyOfRoot[find(t)]].push(t);
    return bodies;
  }

  function bodyMesh(meshRecord, triangles) {
    var numberOf = new Map();
    var positions = [], indices = [];
    triangles.forEach(function (t) {
      for (var c = 0; c < 3; c++) {
        var v = meshRecord.indices[3 * t + c];
        if (!numberOf.has(v)) {
          numberOf.set(v, positions.length / 3);
          positions.push(meshRecord.positions[3 * v], meshRecord.positions[3 * v + 1], meshRecord.positions[3 * v + 2]);
        }
        indices.push(numberOf.get(v));
      }
    });
    return { positions: positions, indices: indices };
  }

  function descriptor(body, number, digits, format, options) {
    var name = options.namePrefix + '_' + String(number).padStart(digits, '0') + '.stl';
    if (format === 'binary') {
      var base64 = mesh.bytesToBase64(mesh.writeSTLBinary(body.positions, body.indices));
      return { filename: name, base64: base64, content: base64, isBinary: true, format: format, triCount: body.indices.length / 3 };
    }
    var text = writeSTLAscii(body.positions, body.indices, options.asciiName);
    return {
      filename: name, base64: mesh.bytesToBase64(new TextEncoder().encode(text)), content: text,
      isBinary: false, format: format, triCount: body.indices.length / 3,
    };
  }

  function chosenOptions(options) {
    var chosen = {};
    Object.keys(config).forEach(function (key) { chosen[key] = (options || {})[key] || config[key]; });
    return chosen;
  }

  // The bodies of the last mesh split, at its weld distance: the import chooser finds them while the user
  // decides, the split after it takes them. One slot, as the mesh's own.
  var lastSplit = null;
  function bodiesOfMesh(meshRecord, weldDistance) {
    if (!lastSplit || lastSplit.meshRecord !== meshRecord || lastSplit.weldDistance !== weldDistance) {
      lastSplit = { meshRecord: meshRecord, weldDistance: weldDistance, bodies: findEdgeConnectedComponents(meshRecord, weldDistance) };
    }
    return lastSplit.bodies;
  }

  // The attachment's mesh and its bodies, each as its triangles; rejects what cannot be split.
  function bodiesOf(attachment, chosen) {
    if (!attachment || typeof attachment.content !== 'string') {
      return Promise.reject(new Error('splitStlAttachment: attachment.content (base64) required'));
    }
    if (chosen.format !== 'binary' && chosen.format !== 'ascii') {
      return Promise.reject(new Error('splitStlAttachment: format must be "binary" or "ascii"'));
    }
    try {
      var meshRecord = mesh.meshOfAttachment(attachment).meshRecord;
      return Promise.resolve({ meshRecord: meshRecord, bodies: bodiesOfMesh(meshRecord, chosen.weldEpsilon) });
    } catch (error) {
      return Promise.reject(new Error('splitStlAttachment: parse/segment failed: ' + error.message));
    }
  }

  function descriptors(split, chosen) {
    var digits = String(split.bodies.length).length;
    return split.bodies.map(function (triangles, k) {
      return descriptor(bodyMesh(split.meshRecord, triangles), k + 1, digits, chosen.format, chosen);
    });
  }

  function splitStlAttachment(attachment, options) {
    var chosen = chosenOptions(options);
    return bodiesOf(attachment, chosen).then(function (split) { return descriptors(split, chosen); });
  }

  // Stored pieces keep only what an attachment needs, and their triangle count.
  function pieceOf(part, k, stem, extension) {
    return { vid: RAMU3D.utils.generateVid(), filetype: 'model/stl', filename: stem + '_' + (k + 1) + extension, content: part.content, triCount: part.triCount };
  }

  function hook(attachment) {
    if (!attachment || attachment.filetype !== 'model/stl') return Promise.resolve([attachment]);
    var chosen = chosenOptions();
    // A file of one body stays as it is, without its body written out again.
    return bodiesOf(attachment, chosen).then(function (split) {
      if (split.bodies.length < 2) return [attachment];
      var parts = descriptors(split, chosen);
      var name = attachment.filename || 'split.stl';
      var ending = /\.(stl|sla)$/i.exec(name);
      var stem = ending ? name.slice(0, ending.index) : name;
      var pieces = parts.map(function (part, k) { return pieceOf(part, k, stem, ending ? ending[0] : '.stl'); });
      if (typeof RAMU3D.prepareStlAttachment !== 'function') return pieces;
      return Promise.all(pieces.map(function (piece) { return RAMU3D.prepareStlAttachment(piece); }));
    }).catch(function (error) {
      console.warn('[' + NAME + '] split fehlgeschlagen, Original durchgereicht:', error && error.message);
      return [attachment];
    });
  }
  hook._stlSplitWrapped = true;

  // The bodies the import's split will look for, worked out ahead (the import chooser's read ahead). A file that
  // cannot be read is left to the split, which says what is wrong with it.
  function readAhead(attachment) {
    bodiesOf(attachment, chosenOptions()).catch(function () {});
  }

  function installHook() {
    if (typeof RAMU3D.splitStlAttachment !== 'function') return false;
    if (!RAMU3D.splitStlAttachment._stlSplitWrapped) RAMU3D.splitStlAttachment = hook;
    return true;
  }

  var api = {
    version: VERSION,
    config: config,
    parseSTLToMesh: mesh.parseSTLToMesh,
    writeSTLBinary: mesh.writeSTLBinary,
    writeSTLAscii: writeSTLAscii,
    findEdgeConnectedComponents: findEdgeConnectedComponents,
    splitStlAttachment: splitStlAttachment,
    readAhead: readAhead,
    installHook: installHook,
  };
  var record = (addons[NAME] = { status: 'ready', version: VERSION, api: api });
  record.importMenu = {
    label: 'STL in Bauteile aufteilen',
    description: 'Zerlegt STLs mit mehreren nicht verbundenen Bauteilen in einzelne Objekte.',
    params: [],
  };

  function installed() {
    record.status = 'ready';
    console.log(NAME + ' ready (v' + VERSION + '): splitStlAttachment-Hook aktiv');
  }

  mesh.installWhenReady(installHook, installed, function () {
    record.status = 'standalone';
    console.log(NAME + ' standalone (v' + VERSION + '): Kern ohne RAMU3D-Hook');
  });
  console.log(NAME + ' loaded (v' + VERSION + ')');
})(typeof window !== 'undefined' ? window : self);
