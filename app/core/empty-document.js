// The empty document; new documents are copies of it.
var RAMU3DnewfileJson = {
  vid: 'vid0000012345',
  lastmodify: 0,
  fileformat: 'nudo3d',
  name: 'Neues Projekt',
  visible: true,
  objects: [],
  attachments: [],
};
