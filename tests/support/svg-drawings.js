'use strict';
// Drawings written the way public icon sets draw (filled glyphs, line drawings on a 24 grid with an invisible
// frame, style sheets, symbols and clip paths), one for each feature of SVG the engraving reads, with their
// viewBox. Their areas are checked against a reference renderer's.
const svg = (body, viewBox = '0 0 24 24', attrs = '') =>
  `<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" viewBox="${viewBox}" ${attrs}>${body}</svg>`;
const line = 'fill="none" stroke="currentColor" stroke-width="2"';

const DRAWINGS = [
  { name: 'a filled glyph with a counter drawn as one path', markup: svg('<path d="M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm0 18c-4.41 0-8-3.59-8-8s3.59-8 8-8 8 3.59 8 8-3.59 8-8 8z"/>') },
  { name: 'subpaths ended without Z are filled as closed', markup: svg('<path d="M19 13h-6v6h-2v-6H5v-2h6V5h2v6h6v2"/><path d="M3 3h4v4H3"/>') },
  { name: 'compact arc flags run into the next number', markup: svg('<path d="M6 4h12a2 2 0 012 2v12a2 2 0 01-2 2H6a2 2 0 01-2-2V6a2 2 0 012-2zm3 6a1.5 1.5 0 103 0 1.5 1.5 0 00-3 0zM14 14a.5.5 0 00.5.5h2a.5.5 0 00.5-.5v-2a.5.5 0 00-.5-.5h-2a.5.5 0 00-.5.5z"/>') },
  { name: 'an invisible frame and fill none add nothing', markup: svg('<path stroke="none" d="M0 0h24v24H0z" fill="none"/><rect x="4" y="4" width="16" height="16" rx="2" fill="none"/><circle cx="12" cy="12" r="4"/>') },
  { name: 'round joins and caps widen a line drawing', markup: svg('<path stroke="none" d="M0 0h24v24H0z" fill="none"/><path d="M5 12l5 5l10 -10"/><path d="M12 3v3m0 12v3"/>', '0 0 24 24', line + ' stroke-linecap="round" stroke-linejoin="round"') },
  { name: 'miter joins, butt caps and a miter limit', markup: svg('<polyline points="3 18 9 6 15 18 21 6"/><polyline points="3 21 12 19.5 21 21" stroke-miterlimit="1"/>', '0 0 24 24', 'fill="none" stroke="#000" stroke-width="1.5"') },
  { name: 'square caps and bevel joins', markup: svg('<path d="M4 4L20 4L4 20" stroke-linecap="square" stroke-linejoin="bevel"/><line x1="6" y1="22" x2="18" y2="14" stroke-linecap="square"/>', '0 0 24 24', 'fill="none" stroke="#000" stroke-width="2.5"') },
  { name: 'a stroked and filled shape unites its fill and its stroke', markup: svg('<circle cx="12" cy="12" r="6" fill="#333" stroke="#000" stroke-width="4"/><rect x="1" y="1" width="6" height="6" fill="red" stroke="blue"/>') },
  { name: 'overlapping shapes under nonzero are one area', markup: svg('<circle cx="9" cy="12" r="6"/><circle cx="15" cy="12" r="6"/><path d="M2 2h8v8H2zM4 4h4v4H4z"/>') },
  { name: 'evenodd leaves holes where nonzero fills', markup: svg('<path fill-rule="evenodd" d="M2 2h20v20H2zM6 6h12v12H6z"/><path fill-rule="evenodd" d="M9 9h6v6H9zM10 10h4v4h-4z" clip-rule="evenodd"/>') },
  { name: 'nonzero fills a ring drawn the same way twice', markup: svg('<path d="M2 2h20v20H2zM6 6h12v12H6z"/><path d="M2 22l20-20" stroke="#000"/>') },
  { name: 'a self-crossing star under both rules', markup: svg('<path d="M12 1L18.5 21L1.5 8.5H22.5L5.5 21Z"/><path fill-rule="evenodd" transform="translate(0 0) scale(0.5)" d="M12 1L18.5 21L1.5 8.5H22.5L5.5 21Z"/>', '0 0 24 24') },
  { name: 'groups pass on fill, stroke and their widths', markup: svg('<g fill="none" stroke="#000" stroke-width="1.5"><circle cx="12" cy="12" r="9"/><path d="M12 7v5l3 3"/><g stroke-width="3"><path d="M4 20h16"/></g><rect x="10" y="1" width="4" height="2" fill="#000" stroke="none"/></g>') },
  { name: 'style attributes and a style sheet with classes, ids and tags', markup: svg('<style>.outline{fill:none;stroke:#000;stroke-width:2} #dot{fill:#000} rect{stroke:none}</style><circle class="outline" cx="12" cy="12" r="8"/><circle id="dot" cx="12" cy="12" r="2" class="outline" style="stroke:none"/><rect x="2" y="2" width="3" height="3"/><path style="fill:none;stroke:#000;stroke-width:1;stroke-linecap:round" d="M3 21h18"/>') },
  { name: 'display none, visibility hidden, defs, masks and symbols add nothing themselves', markup: svg('<defs><rect id="r" width="24" height="24"/></defs><mask id="m"><rect width="24" height="24" fill="#fff"/></mask><symbol id="s"><rect width="24" height="24"/></symbol><rect width="24" height="24" display="none"/><g style="display:none"><rect width="24" height="24"/></g><rect width="24" height="24" visibility="hidden"/><g visibility="hidden"><circle cx="6" cy="6" r="3" visibility="visible"/></g><g opacity="0"><rect width="24" height="24"/></g><rect x="10" y="10" width="4" height="4"/>') },
  { name: 'use draws a defined shape at its place', markup: svg('<defs><path id="leaf" d="M0 0c3 -3 6 -3 6 0s-3 3 -6 0z"/></defs><use href="#leaf" x="3" y="6"/><use xlink:href="#leaf" transform="rotate(90 12 12)" x="12" y="4"/><use href="#leaf" transform="translate(4 18) scale(2)"/>') },
  { name: 'use of a symbol fits its viewBox', markup: svg('<symbol id="dot" viewBox="0 0 10 10"><circle cx="5" cy="5" r="4"/></symbol><use href="#dot" x="2" y="2" width="8" height="8"/><use href="#dot" x="12" y="2" width="10" height="5"/><g fill="none" stroke="#000"><use href="#dot" x="2" y="12" width="10" height="10"/></g>') },
  { name: 'clip paths clip shapes and groups', markup: svg('<defs><clipPath id="half"><rect width="12" height="24"/></clipPath><clipPath id="round" transform="translate(12 12)"><circle r="6"/></clipPath></defs><circle cx="12" cy="12" r="10" clip-path="url(#half)"/><g clip-path="url(#round)" fill="none" stroke="#000" stroke-width="2"><path d="M12 6v12M6 12h12"/><rect x="13" y="13" width="10" height="10" fill="#000"/></g>') },
  { name: 'content past the viewBox is clipped to it', markup: svg('<circle cx="0" cy="0" r="10"/><rect x="18" y="-5" width="10" height="40"/><path d="M-10 20H30" stroke="#000" stroke-width="3"/>') },
  { name: 'lines, polylines, ellipses and rounded rectangles', markup: svg('<line x1="2" y1="2" x2="22" y2="4" stroke="#000" stroke-width="2"/><polyline points="2 8 8 14 14 8 20 14"/><ellipse cx="12" cy="19" rx="9" ry="3"/><rect x="16" y="6" width="6" height="8" rx="2" ry="1" fill="none" stroke="#000"/>') },
  { name: 'an icon drawn in a large viewBox with transforms', markup: svg('<g transform="matrix(1 0 0 -1 0 448)"><path d="M224 8C100 8 0 108 0 232s100 224 224 224 224-100 224-224S348 8 224 8zm0 400c-97 0-176-79-176-176S127 56 224 56s176 79 176 176-79 176-176 176zm-32-272h64v128h-64zM192 320h64v64h-64z"/></g>', '0 0 448 448') },
  { name: 'dots drawn as zero-length strokes with round caps', markup: svg('<path d="M12 17h.01M8 17l0 0M16 17z" stroke="#000" stroke-width="3" stroke-linecap="round"/><path d="M12 8v5" stroke="#000" stroke-width="2" stroke-linecap="round"/>') },
];

// The viewBox of a drawing's root as {x, y, w, h}.
function viewBoxOf(markup) {
  const [x, y, w, h] = /viewBox="([^"]*)"/.exec(markup)[1].split(/[\s,]+/).map(Number);
  return { x, y, w, h };
}

// A document of one svg object engraving the drawing width wide (the larger side of its viewBox) and height high.
function engravingOf(markup, width, height) {
  return {
    objects: [{ vid: 's', type: 'svg', svgVid: 'a', size: { x: width, y: width, z: height } }],
    attachments: [{ vid: 'a', filetype: 'image/svg+xml', filename: 'icon.svg', content: Buffer.from(markup).toString('base64') }],
  };
}

module.exports = { DRAWINGS, viewBoxOf, engravingOf };
