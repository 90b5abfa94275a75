// The app registry with its one app record, made when the page loads, before the start sequence runs.
(function () {
  'use strict';
  var RAMU3D = (window.RAMU3D = window.RAMU3D || {});

  function fn(owner, name) {
    return owner && typeof owner[name] === 'function' ? owner[name] : undefined;
  }

  // The panel, view and document-access functions the list calls back through.
  RAMU3D.apps = RAMU3D.apps || {};
  RAMU3D.apps.RAMU3D = {
    appname: 'NUDO3D',
    filebase: { objects: [] },
    appinfo: { appname: 'NUDO3D', appnameURL: '#', makername: 'HALVRIK', makernameURL: '#' },
    prozessconnect: {
      panel: {
        addobject: fn(RAMU3D.panel, 'addobject'),
        deleteobject: fn(RAMU3D.panel, 'deleteobject'),
        updateobject: fn(RAMU3D.panel, 'updateobject'),
      },
      editor: {
        addobject: fn(RAMU3D.panel && RAMU3D.panel.editor, 'addobject'),
        deleteobject: fn(RAMU3D.panel && RAMU3D.panel.editor, 'deleteobject'),
        updateobject: fn(RAMU3D.panel && RAMU3D.panel.editor, 'updateobject'),
        selectobject: fn(RAMU3D.panel && RAMU3D.panel.editor, 'selectobject'),
      },
      tabfile: { updateobject: fn(RAMU3D.tabfile, 'updateobject') },
      replaceparameters: { paneltoeditor: true, editortopanel: false, parameter: 'RAMU3D.parameter' },
    },
  };
})();
