// Loader contract of the page: it calls setup() once after the module is created. These bindings are
// complete when the module is, so there is nothing left to finish.
Module.setup = function setup() {};
