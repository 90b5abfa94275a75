// The one global namespace of the front-end, and the registry add-ons sign into.
var RAMU3D = (typeof RAMU3D !== 'undefined' && RAMU3D) || {};
var RAMU3Daddons = (typeof RAMU3Daddons !== 'undefined' && RAMU3Daddons) || {};
