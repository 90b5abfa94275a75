// Default objects of the manufacturing types (printing, milling and turning settings, manufacturers), with the
// German texts: the source of the locale records' manufacturing defaults (tools/gen-locales.js).
(function () {
  'use strict';

  var TEMPLATE_VID = 'vidTEMPLATE';
  var FILAMENTS = ['PLA', 'PETG', 'TPU', 'ABS', 'ASA'];
  var PRINTERS = ['Bambu Lab A1', 'Bambu Lab A1 Mini', 'Bambu Lab H2S', 'Bambu Lab A2L'];

  // Dropdown text of the options with one of them chosen.
  function choice(options, chosen) {
    return options.map(function (option) {
      return '|' + (option === chosen ? '*' : '') + option;
    }).join('');
  }

  function base(type, name, variant, menuLabel, vid) {
    var object = { vid: vid || TEMPLATE_VID, type: type, name: name, visible: true };
    if (variant) {
      object.variant = variant;
      object.menuLabel = menuLabel;
    }
    return object;
  }

  function slicer(material, filament) {
    var object = base('slicer', '3D-Druck ' + material, material, material + ' Slicer');
    object.slicing = {
      layer_height: 0.2,
      wall_loops: 2,
      bottom_shell_layers: 3,
      top_shell_layers: 5,
      sparse_infill_density: 15,
      sparse_infill_pattern: '|*grid|gyroid|rectilinear|line|triangles|tri-hexagon|cubic|honeycomb|lightning|concentric',
    };
    object.filament = {
      filament_type: choice(FILAMENTS, material),
      filament_colour: filament.colour,
      nozzle_temperature: filament.nozzle,
      bed_temperature: filament.bed,
      min_fan_speed: filament.fanMin,
      max_fan_speed: filament.fanMax,
      filament_flow_ratio: filament.flow,
      pressure_advance: 0,
      retraction_length: filament.retraction,
      retraction_speed: 30,
      z_hop: 0.4,
      outer_wall_speed: 200,
      inner_wall_speed: 300,
      sparse_infill_speed: 270,
      travel_speed: 700,
    };
    object.firstlayer = {
      initial_layer_height: 0.2,
      initial_layer_nozzle_temp: filament.nozzle,
      initial_layer_bed_temp: filament.bed,
      initial_layer_speed: 50,
      brim_type: '|*no_brim|outer_only|inner_only|outer_and_inner',
      brim_width: 0,
    };
    object.support = {
      enable_support: true,
      support_type: '|normal(auto)|*tree(auto)|normal(manual)|tree(manual)',
      support_threshold_angle: 30,
    };
    object.expert = {
      spiral_mode: false,
      wall_generator: '|arachne|*classic',
      elefant_foot_compensation: 0.075,
      xy_contour_compensation: 0,
      xy_hole_compensation: 0,
      skirt_loops: 0,
      skirt_distance: 2,
    };
    return object;
  }

  // A short start program in the slicer's template notation: heat, home, level, prime along the front edge.
  function startGcode(printer) {
    return [
      '; NUDO3D start program for the ' + printer.model,
      'G90 ; absolute coordinates',
      'M83 ; relative extrusion',
      'M140 S[bed_temperature_initial_layer_single] ; bed to first-layer temperature',
      'M104 S150 ; nozzle warm, not oozing, while homing',
      'G28 ; home all axes',
      '{if curr_bed_type=="Textured PEI Plate"}',
      'G29.1 Z{-0.02} ; textured plate offset',
      '{endif}',
      'G29 ; bed levelling',
      'M190 S[bed_temperature_initial_layer_single]',
      'M109 S[nozzle_temperature_initial_layer]',
      'G1 X5 Y5 Z0.3 F6000 ; to the prime line',
      'G1 X' + (printer.bedWidth - 5) + ' E' + ((printer.bedWidth - 10) * 0.05).toFixed(2) + ' F1500 ; prime line',
      'G1 Z1 F600',
      '; start of the print',
    ];
  }

  function endGcode(printer) {
    return [
      '; NUDO3D end program for the ' + printer.model,
      'M400 ; finish moves',
      'G1 E-0.8 F1800 ; retract',
      '{if max_layer_z < max_print_height}',
      'G1 Z{min(max_layer_z + 10, max_print_height)} F600 ; lift above the part',
      '{endif}',
      'G1 X0 Y' + printer.bedDepth + ' F6000 ; present the bed',
      'M104 S0 ; nozzle off',
      'M140 S0 ; bed off',
      'M106 S0 ; fan off',
      'M84 ; motors off',
    ];
  }

  function printer(model, name, variant, vid) {
    var object = base('fdm', name, variant, variant ? name : undefined, vid);
    object.slicer = '';
    object.printbed = {
      deviceName: choice(PRINTERS, model.model),
      bedWidth: model.bedWidth,
      bedDepth: model.bedDepth,
      maxHeight: model.maxHeight,
    };
    object.extruder = { nozzle_diameter: 0.4 };
    object.gcode = { machine_start_gcode: startGcode(model), machine_end_gcode: endGcode(model) };
    object.expert = { outputFormat: '|*gcode.3mf|gcode' };
    return object;
  }

  function factory() {
    var object = base('factory', 'Hersteller');
    object.sendfile = {
      url: '',
      format: 'stl',
      buttontext: 'Send to Factory',
      subtext: 'Your order will be processed within 24 hours',
      subimage: '',
    };
    object.manufactory = {};
    ['websiteurl', 'name', 'street', 'streetNumber', 'postalCode', 'city', 'country', 'phone', 'email', 'contactPerson', 'taxId']
      .forEach(function (key) {
        object.manufactory[key] = '';
      });
    return object;
  }

  function drillbit(variant, menuLabel, name, tool, feed) {
    var object = base('drillbit', name, variant, menuLabel);
    object.tool = {
      diameter: tool.diameter,
      cuttingAngle: tool.cuttingAngle,
      maxDepth: tool.maxDepth,
      flutes: tool.flutes,
      spindleRpm: tool.spindleRpm,
      spindleDir: '|*cw|ccw',
      coolant: '|*off|flood|mist',
      entryMode: '|*plunge|helix|ramp',
      helixRadius: tool.helixRadius,
      helixPitch: tool.helixPitch,
      rampLength: tool.rampLength,
    };
    if (tool.trochStepover !== undefined) {
      object.tool.trochoidal = '|*false|true';
      object.tool.trochStepover = tool.trochStepover;
    }
    object.feed = {
      plunge: feed.plunge,
      zDown: 1500,
      horizontal: feed.horizontal,
      travel: 3000,
      depthPerPass: feed.depthPerPass,
      safety: 5,
      maxSideDepth: feed.maxSideDepth,
      sideAllowance: feed.sideAllowance,
    };
    return object;
  }

  function fraese() {
    var object = base('fraese', 'CNC-Fräse');
    object.plates = [];
    object.drillbit = null;
    object.operation = { strategy: '|*pocket|profile|drill|face|engrave', direction: '|*climb|conventional' };
    object.finish = {
      sideStock: 0.5,
      floorStock: 0.5,
      tabCount: 2,
      tabWidth: 4,
      tabHeight: 0.5,
      tabOrient: '|*lr|fb',
      tabPos: '|*center|corner',
    };
    object.gcode = { gcodePre: [], gcodePost: [] };
    return object;
  }

  function toolbit() {
    var object = base('toolbit', 'Dreh-Werkzeug');
    object.tool = { rpm: 2000, tipShape: '|*flat|round|pointed', tipWidth: 0.8, tipMaxDepth: 5 };
    return object;
  }

  function cncLathe() {
    var object = base('cncLathe', 'Drehmaschine');
    object.drehteile = [];
    object.toolbit = null;
    object.stock = { stockDiameter: 50, stockLength: 100, stockMaterial: '|*steel|aluminum|brass|plastic|other' };
    object.finish = { sideStock: 0.5, floorStock: 0.5, tabCount: 0, tabWidth: 4, tabHeight: 1.5 };
    object.gcode = { gcodePre: [], gcodePost: [] };
    return object;
  }

  var A1 = { model: 'Bambu Lab A1', bedWidth: 256, bedDepth: 256, maxHeight: 256 };
  var A1_MINI = { model: 'Bambu Lab A1 Mini', bedWidth: 180, bedDepth: 180, maxHeight: 180 };
  var A2L = { model: 'Bambu Lab A2L', bedWidth: 330, bedDepth: 320, maxHeight: 325 };

  RAMU3D.makerTypes = {
    defaults: [
      slicer('PLA', { colour: '#29B2B2', nozzle: 220, bed: 65, fanMin: 60, fanMax: 80, flow: 0.98, retraction: 0.8 }),
      slicer('PETG', { colour: '#FF8A00', nozzle: 255, bed: 80, fanMin: 40, fanMax: 90, flow: 0.95, retraction: 0.8 }),
      slicer('TPU', { colour: '#9C27B0', nozzle: 240, bed: 45, fanMin: 100, fanMax: 100, flow: 1, retraction: 0.4 }),
      printer(A1, 'A1 3D-Drucker'),
      printer(A1_MINI, 'A1 Mini', 'A1 mini', 'vidTEMPLATE_fdm_A1mini'),
      printer(A2L, 'A2L', 'A2L', 'vidTEMPLATE_fdm_A2L'),
      factory(),
      drillbit('flat', 'Flachfräser', 'Bohrer / Fräser',
        { diameter: 6, cuttingAngle: 0, maxDepth: 30, flutes: 2, spindleRpm: 12000, helixRadius: 1.5, helixPitch: 0.8, rampLength: 5, trochStepover: 1.2 },
        { plunge: 100, horizontal: 800, depthPerPass: 3, maxSideDepth: 3, sideAllowance: 0.5 }),
      drillbit('chamfer45', 'Kantenfräser 45°', 'Kantenfräser 45°',
        { diameter: 12, cuttingAngle: 45, maxDepth: 8, flutes: 4, spindleRpm: 8000, helixRadius: 3, helixPitch: 0.5, rampLength: 6 },
        { plunge: 80, horizontal: 600, depthPerPass: 2, maxSideDepth: 2, sideAllowance: 0.3 }),
      fraese(),
      toolbit(),
      cncLathe(),
    ],
  };
})();
