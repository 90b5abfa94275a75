// The order of the segments a sweep line crosses, from the lowest up: a treap held by its shape alone, cut and
// joined at the places a monotone test finds, so that no two segments are ever compared with each other.
(function (root) {
  'use strict';
  var RAMU3D = (root.RAMU3D = root.RAMU3D || {});

  function node(item) {
    return { item: item, priority: Math.random(), left: null, right: null };
  }

  // [the longest run from the start whose items pass the test, the rest]; the test must hold for a prefix.
  function split(tree, test) {
    if (!tree) return [null, null];
    if (test(tree.item)) {
      var right = split(tree.right, test);
      tree.right = right[0];
      return [tree, right[1]];
    }
    var left = split(tree.left, test);
    tree.left = left[1];
    return [left[0], tree];
  }

  function join(a, b) {
    if (!a) return b;
    if (!b) return a;
    if (a.priority > b.priority) {
      a.right = join(a.right, b);
      return a;
    }
    b.left = join(a, b.left);
    return b;
  }

  function first(tree) {
    while (tree && tree.left) tree = tree.left;
    return tree ? tree.item : null;
  }

  function last(tree) {
    while (tree && tree.right) tree = tree.right;
    return tree ? tree.item : null;
  }

  function items(tree, out) {
    var stack = [];
    while (tree || stack.length) {
      while (tree) {
        stack.push(tree);
        tree = tree.left;
      }
      tree = stack.pop();
      out.push(tree.item);
      tree = tree.right;
    }
    return out;
  }

  function fromItems(list) {
    return list.reduce(function (tree, item) { return join(tree, node(item)); }, null);
  }

  RAMU3D.sweepOrder = { split: split, join: join, first: first, last: last, items: items, fromItems: fromItems };
})(typeof window !== 'undefined' ? window : self);
