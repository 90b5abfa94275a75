'use strict';
// Edition profiles: which categories, types, defaults and maker buttons each locale file offers. Every profile
// is a narrower cut of the full edition, which is the children's record plus the milling and turning types.

const FULL = 'full';
const MAKERS = ['slicer', 'fdm', 'factory', 'drillbit', 'fraese', 'toolbit', 'cncLathe'];

// Panel groups of the types the children's record lacks, in display order.
const CNC_OBJECT_TYPES = {
  drillbit: ['tool', 'feed'],
  fraese: ['plates', 'drillbit', 'operation', 'finish', 'gcode'],
  toolbit: ['tool'],
  cncLathe: ['drehteile', 'toolbit', 'stock', 'finish', 'gcode'],
};
const CNC_BUTTONS = [
  { key: 'fraese', types: ['fraese'], icon: 'mill', labelKey: 'zedovButton.fraese', target: 'remote', remoteTarget: 'fraese' },
  { key: 'cncLathe', types: ['cncLathe'], icon: 'cncLathe', labelKey: 'zedovButton.cncLathe', target: 'remote', remoteTarget: 'cncLathe' },
];
const BUTTON_ORDER = ['fdm', 'fraese', 'cncLathe', 'factory'];

// The further profiles label the cutter's entry fields and the thread's own size fields instead of the
// thread.* keys and the names no field carries.
const FURTHER_LABELS = {
  drop: ['thread.standard', 'thread.diameter', 'thread.screw', 'thread.height', 'thread.internal', 'thread.segments',
    'rpm', 'bed', 'brim', 'actionExportStep'],
  add: ['tool.entryMode', 'tool.helixRadius', 'tool.helixPitch', 'tool.rampLength', 'tool.trochoidal',
    'tool.trochStepover', 'finish.tabOrient', 'size.standard', 'size.screw', 'size.internal'],
};

// menu: category key to the types it offers (true: all of the full edition's). defaultTypes: types with
// defaults beyond those offered. tags: the languages that carry the profile (none given: all).
const PROFILES = [
  { id: FULL, menu: { '3d-basis': true, modify: true, '2d': true, engrave: true, einfuegung: true, makers: true },
    buttons: BUTTON_ORDER },
  { id: 'vintral', menu: { '3d-basis': true, modify: true, '2d': true, engrave: true, einfuegung: true, makers: ['factory'] },
    defaultTypes: ['slicer', 'fdm'], buttons: ['fdm', 'factory'] },
  { id: 'skorrin', menu: { '2d': true, engrave: true, einfuegung: true, makers: true }, buttons: BUTTON_ORDER },
  { id: 'starter', tags: ['de-de', 'en-en'], labels: FURTHER_LABELS,
    menu: { '3d-basis': true, modify: true, makers: ['factory'] }, buttons: ['factory'] },
  { id: 'print', tags: ['de-de', 'en-en'], labels: FURTHER_LABELS,
    menu: { '3d-basis': true, modify: true, engrave: ['text', 'svg', 'bumpmesh', 'bumpmeshCylinder'], einfuegung: true,
      makers: ['slicer', 'fdm', 'factory'] },
    buttons: ['fdm', 'factory'] },
  { id: 'mill', tags: ['de-de', 'en-en'], labels: FURTHER_LABELS,
    menu: { '2d': ['rectangle', 'circle', 'triangle2d', 'merge2d', 'plate', 'thread'], engrave: ['text', 'svg', 'slice'],
      einfuegung: ['parameter', 'includepart'], makers: ['drillbit', 'fraese', 'factory'] },
    buttons: ['fraese', 'factory'] },
  { id: 'lathe', tags: ['de-de', 'en-en'], labels: FURTHER_LABELS,
    menu: { '2d': ['rectangle', 'circle', 'triangle2d', 'merge2d', 'lathe', 'thread'],
      einfuegung: ['parameter', 'polygons', 'includepart'], makers: ['toolbit', 'cncLathe', 'factory'] },
    buttons: ['cncLathe', 'factory'] },
  { id: 'workshop', tags: ['de-de', 'en-en'], labels: FURTHER_LABELS,
    menu: { '2d': true, engrave: true, einfuegung: true, makers: ['drillbit', 'fraese', 'toolbit', 'cncLathe', 'factory'] },
    buttons: ['fraese', 'cncLathe', 'factory'] },
  { id: 'school', tags: ['de-de', 'en-en'], labels: FURTHER_LABELS,
    menu: { '3d-basis': true, modify: true, '2d': true, einfuegung: true, makers: ['slicer', 'fdm', 'factory'] },
    buttons: ['fdm', 'factory'] },
];

const typeOf = (objectType) => objectType.split('.')[0];

// The full edition from the children's record and the shared manufacturing defaults, which follow the record's
// included part. The new types' labels are left empty for the language's table to fill.
function fullEdition(builtIn, makerDefaults) {
  const full = structuredClone(builtIn);
  full.profile = FULL;
  delete full.description;
  delete full.useCase;
  full.addMenu.types.makers = MAKERS.slice();
  const insertAt = full.defaults.findIndex((entry) => entry.type === 'includepart') + 1;
  const own = new Set(full.defaults.map((entry) => entry.type));
  full.defaults.splice(insertAt, 0, ...structuredClone(makerDefaults.filter((entry) => !own.has(entry.type))));
  const types = {};
  for (const [type, entry] of Object.entries(full.objectTypes)) {
    types[type] = entry;
    if (type === 'factory') {
      for (const [cnc, params] of Object.entries(CNC_OBJECT_TYPES)) types[cnc] = { label: '', params: params.slice() };
    }
  }
  full.objectTypes = types;
  // The machines upload to the same endpoint as the printer.
  const { remoteUrl } = full.zedovButtons.find((button) => button.target === 'remote');
  const buttons = full.zedovButtons.concat(CNC_BUTTONS.map((button) => ({ ...button, remoteUrl })));
  full.zedovButtons = BUTTON_ORDER.map((key) => buttons.find((button) => button.key === key));
  return full;
}

// One profile's record cut from a full edition record (in any language); descriptions come from text(key).
function cutProfile(full, profile, text) {
  const categories = full.addMenu.categories.filter((category) => profile.menu[category.key]);
  const menuTypes = {};
  for (const category of categories) {
    const offered = profile.menu[category.key];
    menuTypes[category.key] = offered === true ? full.addMenu.types[category.key].slice() : offered.slice();
  }
  const kept = new Set(Object.values(menuTypes).flat().concat(profile.defaultTypes || []));
  let paramLabels = full.paramLabels;
  if (profile.labels) {
    paramLabels = {};
    for (const key of Object.keys(full.paramLabels)) if (!profile.labels.drop.includes(key)) paramLabels[key] = full.paramLabels[key];
    for (const key of profile.labels.add) paramLabels[key] = text(`paramLabels.${key}`);
  }
  const record = {
    profile: profile.id,
    description: text(`profiles.${profile.id}.description`),
    useCase: text(`profiles.${profile.id}.useCase`),
    mainMenu: full.mainMenu,
    optMenu: full.optMenu,
    addMenu: { categories, types: menuTypes },
    objectTypes: Object.fromEntries(Object.entries(full.objectTypes).filter(([type]) => kept.has(typeOf(type)))),
    defaults: full.defaults.filter((entry) => kept.has(entry.type)),
    paramLabels,
    dropdownLabels: full.dropdownLabels,
    zedovButtons: full.zedovButtons.filter((button) => profile.buttons.includes(button.key)),
    autosave: full.autosave,
  };
  return structuredClone(record);
}

function profilesOf(tag) {
  return PROFILES.filter((profile) => !profile.tags || profile.tags.includes(tag));
}

module.exports = { fullEdition, cutProfile, profilesOf };
