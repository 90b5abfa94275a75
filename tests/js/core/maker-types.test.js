'use strict';
const test = require('node:test');
const assert = require('node:assert');
const { loadDocumentModel, plain, localeOf, makerDefaults } = require('../../support/document-model');

function defaults() {
  return makerDefaults();
}

function at(object, path) {
  return path.split('.').reduce((value, key) => (value === undefined ? undefined : value[key]), object);
}

test('the manufacturing defaults are the seven types with their variants and names', () => {
  const rows = defaults().map((d) => [d.vid, d.type, d.variant, d.menuLabel, d.name, d.visible]);
  assert.deepStrictEqual(rows, [
    ['vidTEMPLATE', 'slicer', 'PLA', 'PLA Slicer', '3D-Druck PLA', true],
    ['vidTEMPLATE', 'slicer', 'PETG', 'PETG Slicer', '3D-Druck PETG', true],
    ['vidTEMPLATE', 'slicer', 'TPU', 'TPU Slicer', '3D-Druck TPU', true],
    ['vidTEMPLATE', 'fdm', undefined, undefined, 'A1 3D-Drucker', true],
    ['vidTEMPLATE_fdm_A1mini', 'fdm', 'A1 mini', 'A1 Mini', 'A1 Mini', true],
    ['vidTEMPLATE_fdm_A2L', 'fdm', 'A2L', 'A2L', 'A2L', true],
    ['vidTEMPLATE', 'factory', undefined, undefined, 'Hersteller', true],
    ['vidTEMPLATE', 'drillbit', 'flat', 'Flachfräser', 'Bohrer / Fräser', true],
    ['vidTEMPLATE', 'drillbit', 'chamfer45', 'Kantenfräser 45°', 'Kantenfräser 45°', true],
    ['vidTEMPLATE', 'fraese', undefined, undefined, 'CNC-Fräse', true],
    ['vidTEMPLATE', 'toolbit', undefined, undefined, 'Dreh-Werkzeug', true],
    ['vidTEMPLATE', 'cncLathe', undefined, undefined, 'Drehmaschine', true],
  ]);
  for (const d of defaults()) assert.strictEqual(d.color, undefined, d.type);
});

test('the manufacturing defaults carry the values that set their variants apart', () => {
  const locale = localeOf(defaults());
  const rows = [
    ['slicer', 'PLA', 'filament.filament_type', '|*PLA|PETG|TPU|ABS|ASA'],
    ['slicer', 'PETG', 'filament.filament_type', '|PLA|*PETG|TPU|ABS|ASA'],
    ['slicer', 'TPU', 'filament.nozzle_temperature', 240],
    ['slicer', 'TPU', 'firstlayer.initial_layer_nozzle_temp', 240],
    ['slicer', 'PETG', 'firstlayer.initial_layer_bed_temp', 80],
    ['slicer', 'PETG', 'filament.filament_colour', '#FF8A00'],
    ['slicer', 'TPU', 'filament.retraction_length', 0.4],
    ['slicer', 'PLA', 'support.support_type', '|normal(auto)|*tree(auto)|normal(manual)|tree(manual)'],
    ['slicer', 'PLA', 'expert.elefant_foot_compensation', 0.075],
    ['fdm', '', 'printbed.deviceName', '|*Bambu Lab A1|Bambu Lab A1 Mini|Bambu Lab H2S|Bambu Lab A2L'],
    ['fdm', 'A1 mini', 'printbed.deviceName', '|Bambu Lab A1|*Bambu Lab A1 Mini|Bambu Lab H2S|Bambu Lab A2L'],
    ['fdm', 'A2L', 'printbed.bedDepth', 320],
    ['fdm', 'A2L', 'printbed.maxHeight', 325],
    ['fdm', 'A1 mini', 'slicer', ''],
    ['fdm', '', 'expert.outputFormat', '|*gcode.3mf|gcode'],
    ['factory', '', 'sendfile.buttontext', 'Send to Factory'],
    ['factory', '', 'manufactory.taxId', ''],
    ['drillbit', 'flat', 'tool.trochoidal', '|*false|true'],
    ['drillbit', 'chamfer45', 'tool.trochoidal', undefined],
    ['drillbit', 'chamfer45', 'tool.cuttingAngle', 45],
    ['drillbit', 'chamfer45', 'feed.sideAllowance', 0.3],
    ['fraese', '', 'drillbit', null],
    ['fraese', '', 'finish.tabPos', '|*center|corner'],
    ['cncLathe', '', 'toolbit', null],
    ['cncLathe', '', 'stock.stockMaterial', '|*steel|aluminum|brass|plastic|other'],
    ['toolbit', '', 'tool.tipShape', '|*flat|round|pointed'],
  ];
  for (const [type, variant, path, expected] of rows) {
    assert.deepStrictEqual(at(locale.getDefaultForType(type, variant), path), expected, `${type} ${variant} ${path}`);
  }
});

test('printer programs are lists of lines in the slicer notation with balanced conditions', () => {
  for (const printer of defaults().filter((d) => d.type === 'fdm')) {
    for (const lines of [printer.gcode.machine_start_gcode, printer.gcode.machine_end_gcode]) {
      assert.ok(lines.length > 5 && lines.every((line) => typeof line === 'string' && !line.includes('\n')));
      assert.strictEqual(lines.filter((l) => l.startsWith('{if')).length, lines.filter((l) => l === '{endif}').length);
    }
    assert.ok(printer.gcode.machine_end_gcode.some((l) => l.includes(`Y${printer.printbed.bedDepth}`)));
  }
});

test('the printers, slicers and the manufacturer solve and resolve like any object', () => {
  const { RAMU3D } = loadDocumentModel();
  const file = { objects: makerDefaults().map((d, i) => ({ ...d, vid: `m${i}` })) };
  const solved = plain(RAMU3D.utils.resolveDropdowns(RAMU3D.parameter.solveAllObjects(file)));
  assert.deepStrictEqual(
    solved.objects.map((o) => o.filament?.filament_type || o.printbed?.deviceName || o.tool?.spindleDir).filter(Boolean),
    ['PLA', 'PETG', 'TPU', 'Bambu Lab A1', 'Bambu Lab A1 Mini', 'Bambu Lab A2L', 'cw', 'cw'],
  );
});
