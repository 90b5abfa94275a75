// What the builders take for a member of `size` that an object lacks (the shipped tool reads its fields alike):
// the object panel shows these values for the members an object lacks, so that a field shows what the solid is
// built with, also where the type's default for a new object holds another value.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  // Per type and member: a number or flag; a text names the chosen entry of a choice field; {or, value} is the
  // member `or` where the object holds it (a second spelling of the member), else `value`.
  var FALLBACKS = {
    cube: { x: { or: 'width', value: 10 }, y: { or: 'length', value: 10 }, z: { or: 'height', value: 10 }, offset: 0 },
    cylinder: { diameter: 10, height: 20, tapering: 0, segments: 0 },
    sphere: { diameter: 10 },
    triangle: { width: 10, height: 10, depth: 10 },
    cone: { diameter: 10, height: 20 },
    torus: { majorDiameter: 20, tubeDiameter: 5 },
    rectangle: { x: { or: 'width', value: 100 }, y: { or: 'height', value: 50 }, corners: 0 },
    circle: { diameter: 50, segments: 0 },
    triangle2d: { x: 100, y: 50, width: 0 },
    merge2d: {
      offset: 0, scalex: 100, scaley: 100, mirror: 'none', copies: 'none', copiesCount: 1, copiesDegree: 360, copiesRows: 1,
      copiesColumns: 1, copiesX: 10, copiesY: 10,
    },
    plate: { depth: 3, offset: 0, faseTopOuter: 0, faseTopInner: 0 },
    lathe: { segments: 0 },
    loft: { height: 10, x: 0, y: 0, rotate: 0, wall: 0 },
    extrudetwist: { height: 10, twist: 0, slices: 20 },
    text: { z: 3, offset: 0 },
    svg: { x: 100, y: 100, z: 3, offset: 0, keepRatio: true },
    bumpmesh: { x: 100, y: 100, z: 5, base: 0.001, grid: 100, invert: 'off' },
    bumpmeshCylinder: { diameter: 50, height: 80, base: 0.001, segments: 32, grid: 100, invert: 'off' },
    slice: { z: 0 },
    thread: { diameter: 10, screw: 1, height: 20, standard: 'custom', internal: 'external', segments: 0 },
  };

  function own(record, key) {
    return record !== null && typeof record === 'object' && Object.prototype.hasOwnProperty.call(record, key);
  }

  // A choice field's text ("|*a|b") with `choice` marked instead; a text without choices is the choice itself.
  function withChoice(choices, choice) {
    if (typeof choices !== 'string' || choices.charAt(0) !== '|') return choice;
    var names = choices.split('|').filter(function (part) { return part !== ''; }).map(function (part) { return part.replace(/^\*/, ''); });
    if (names.indexOf(choice) === -1) return choices;
    return '|' + names.map(function (name) { return (name === choice ? '*' : '') + name; }).join('|');
  }

  RAMU3D.sizeFallbacks = {
    table: FALLBACKS,
    // The value the builder of `type` takes for the member `field` that `size` lacks, in the form of the
    // type's default `shown` (a choice field keeps its choices); undefined where no builder reads the member.
    valueFor: function (type, size, field, shown) {
      if (!own(FALLBACKS, type) || !own(FALLBACKS[type], field)) return undefined;
      var fallback = FALLBACKS[type][field];
      if (fallback !== null && typeof fallback === 'object') {
        var other = own(size, fallback.or) ? size[fallback.or] : undefined;
        return other === undefined || other === null ? fallback.value : other;
      }
      return typeof fallback === 'string' ? withChoice(shown, fallback) : fallback;
    },
  };
})(typeof window !== 'undefined' ? window : self);
