// The mesh an engine hands to the exports of several formats: distinct corners by exact position, triangles
// as three corner indices wound outward, and a colour per triangle where the solid carries colours. Made from
// a built-in engine's solid or from a pipeline's mesh, whose corners are split where colours meet.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  // The first length of the growing arrays and of the corners' hash table.
  var FIRST_LENGTH = 1 << 12;
  // Read once: the hash runs for every corner of millions of triangles.
  var imul = Math.imul;
  // The colour of a triangle that has none.
  var NO_COLOUR = -1;

  // A list of numbers in a typed array that doubles as it fills.
  function Growing(Type) {
    this.data = new Type(FIRST_LENGTH);
    this.length = 0;
  }

  // Room for count more numbers.
  Growing.prototype.reserve = function (count) {
    if (this.length + count <= this.data.length) return;
    var larger = new this.data.constructor(Math.max(2 * this.data.length, this.length + count));
    larger.set(this.data);
    this.data = larger;
  };

  Growing.prototype.push = function (value) {
    if (this.length === this.data.length) this.reserve(1);
    this.data[this.length++] = value;
  };

  Growing.prototype.done = function () {
    return this.data.slice(0, this.length);
  };

  // Distinct points by exact position (0 and -0 alike), found in a hash table of their bits; typed arrays keep
  // millions of them out of the heap.
  function PointIndex() {
    this.coordinates = new Growing(Float64Array);
    this.slots = new Int32Array(FIRST_LENGTH).fill(-1);
    this.count = 0;
    this.bits = new Float64Array(3);
    this.words = new Int32Array(this.bits.buffer);
  }

  PointIndex.prototype.slotOf = function (x, y, z) {
    var bits = this.bits, words = this.words;
    bits[0] = x;
    bits[1] = y;
    bits[2] = z;
    var hash = 0;
    for (var w = 0; w < 6; w++) hash = imul(hash ^ words[w], 0x9e3779b1) ^ (hash >>> 15);
    // The table is probed by the low bits, which the products above draw only from the words' low bits.
    hash = imul(hash ^ (hash >>> 16), 0x85ebca6b);
    hash = imul(hash ^ (hash >>> 13), 0xc2b2ae35);
    hash ^= hash >>> 16;
    var slots = this.slots;
    var mask = slots.length - 1;
    var c = this.coordinates.data;
    for (var slot = hash & mask; ; slot = (slot + 1) & mask) {
      var i = slots[slot];
      if (i === -1 || (c[3 * i] === x && c[3 * i + 1] === y && c[3 * i + 2] === z)) return slot;
    }
  };

  // The point's index, a new one (the count before it) when it was not there.
  PointIndex.prototype.indexOf = function (x, y, z) {
    x += 0;
    y += 0;
    z += 0;
    var slot = this.slotOf(x, y, z);
    if (this.slots[slot] !== -1) return this.slots[slot];
    this.slots[slot] = this.count;
    this.coordinates.push(x);
    this.coordinates.push(y);
    this.coordinates.push(z);
    if (2 * ++this.count > this.slots.length) {
      this.slots = new Int32Array(2 * this.slots.length).fill(-1);
      var c = this.coordinates.data;
      for (var i = 0; i < this.count; i++) this.slots[this.slotOf(c[3 * i], c[3 * i + 1], c[3 * i + 2])] = i;
    }
    return this.count - 1;
  };

  PointIndex.prototype.points = function () {
    return this.coordinates.done();
  };

  // Collects triangles by their corners' positions; colour: [r, g, b] (0..1) or null.
  function MeshMaker() {
    this.points = new PointIndex();
    this.triangles = new Growing(Uint32Array);
    this.colors = new Growing(Float32Array);
    this.coloured = false;
  }

  MeshMaker.prototype.add = function (a, b, c, colour) {
    var points = this.points;
    this.triangles.push(points.indexOf(a[0], a[1], a[2]));
    this.triangles.push(points.indexOf(b[0], b[1], b[2]));
    this.triangles.push(points.indexOf(c[0], c[1], c[2]));
    for (var k = 0; k < 3; k++) this.colors.push(colour ? colour[k] : NO_COLOUR);
    if (colour) this.coloured = true;
  };

  // { positions, triangles, colors } or null when there is no triangle; colors null when none has one.
  MeshMaker.prototype.done = function () {
    if (!this.triangles.length) return null;
    return { positions: this.points.points(), triangles: this.triangles.done(), colors: this.coloured ? this.colors.done() : null };
  };

  // A built-in engine's solid: its polygons fanned from their first corner.
  function fromPolygons(solid) {
    var maker = new MeshMaker();
    var xyz = function (vertex) { return [vertex.pos.x, vertex.pos.y, vertex.pos.z]; };
    (solid.polygons || []).forEach(function (polygon) {
      var vertices = polygon.vertices;
      var colour = polygon.shared && polygon.shared.color ? polygon.shared.color : null;
      for (var k = 2; k < vertices.length; k++) maker.add(xyz(vertices[0]), xyz(vertices[k - 1]), xyz(vertices[k]), colour);
    });
    return maker.done();
  }

  // A pipeline's mesh { vertProperties, triVerts, numProp, flipWinding }: colours are properties 4 to 6.
  function fromMeshGL(mesh) {
    var maker = new MeshMaker();
    var p = mesh.vertProperties;
    var t = mesh.triVerts;
    var stride = typeof mesh.numProp === 'number' && mesh.numProp >= 3 && p.length % mesh.numProp === 0 ? mesh.numProp : 3;
    var flip = mesh.flipWinding === true;
    var corner = function (i) { return [p[i * stride], p[i * stride + 1], p[i * stride + 2]]; };
    var colour = function (i) { return stride >= 6 ? [p[i * stride + 3], p[i * stride + 4], p[i * stride + 5]] : null; };
    for (var n = 0; n + 2 < t.length; n += 3) {
      var b = t[n + (flip ? 2 : 1)], c = t[n + (flip ? 1 : 2)];
      maker.add(corner(t[n]), corner(b), corner(c), colour(t[n]));
    }
    return maker.done();
  }

  RAMU3D.exportMesh = {
    NO_COLOUR: NO_COLOUR,
    Growing: Growing,
    PointIndex: PointIndex,
    fromPolygons: fromPolygons,
    fromMeshGL: fromMeshGL,
  };
})(typeof window !== 'undefined' ? window : self);
