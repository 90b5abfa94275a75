// The expression solver: texts beginning with "=" computed from parameter objects named by placeholders.
// Also loaded into the geometry worker (after the shared helpers), so it needs nothing of the page.
var RAMU3D = (typeof RAMU3D !== 'undefined' && RAMU3D) || {};
(function () {
  'use strict';

  var DEFAULT_PLACES = 15;
  var MAX_PLACES = 100;
  // Nesting of parentheses, signs and powers beyond this is refused instead of exhausting the stack.
  var MAX_NESTING = 500;
  var ARITHMETIC_ONLY = /^[0-9+\-*/().,\t\r\n ]+$/;
  var LINE_BREAKS = /[\t\r\n]/g;
  var LEADING_NUMBER = /^\s*[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?/;
  var NUMBER_TOKEN = /\d+\.?\d*|\.\d+/y;
  var MESSAGES = {
    cycle: 'Parameter verweisen im Kreis aufeinander: ',
    places: 'Nachkommastellen außerhalb von 0 bis 100: ',
    noObjects: 'Das Dokument hat keine Objektliste.',
  };
  var INVALID = {};
  var SUM_OPERATORS = {
    '+': function (a, b) {
      return a + b;
    },
    '-': function (a, b) {
      return a - b;
    },
  };
  var PRODUCT_OPERATORS = {
    '*': function (a, b) {
      return a * b;
    },
    '/': function (a, b) {
      return a / b;
    },
  };

  function isRecord(value) {
    return value !== null && typeof value === 'object' && !Array.isArray(value);
  }

  function jsonCopy(value) {
    return RAMU3D.utils.jsonCopy(value);
  }

  // A text counts by the decimal number it starts with; anything else that is no number counts as 0.
  function readNumber(value) {
    if (typeof value === 'number') return value;
    if (typeof value !== 'string') return 0;
    var match = LEADING_NUMBER.exec(value);
    return match ? Number(match[0]) : 0;
  }

  function readPlaces(text) {
    var places = Math.trunc(readNumber(text));
    if (!(places >= 0 && places <= MAX_PLACES)) throw new Error(MESSAGES.places + text);
    return places;
  }

  // Nearest multiple of 10^-places of the exact binary value, halves away from zero (what toFixed does).
  function round(number, places) {
    if (!isFinite(number) || Math.abs(number) >= 1e21) return number;
    return Number(number.toFixed(places));
  }

  // Shortest decimal text of a number, spelled out without an exponent.
  function plainDecimal(number) {
    var text = String(Math.abs(number));
    var sign = number < 0 ? '-' : '';
    var e = text.indexOf('e');
    if (e === -1) return sign + text;
    var mantissa = text.slice(0, e);
    var point = mantissa.indexOf('.');
    var digits = mantissa.replace('.', '');
    var integerLength = (point === -1 ? mantissa.length : point) + Number(text.slice(e + 1));
    if (integerLength <= 0) return sign + '0.' + '0'.repeat(-integerLength) + digits;
    if (integerLength >= digits.length) return sign + digits + '0'.repeat(integerLength - digits.length);
    return sign + digits.slice(0, integerLength) + '.' + digits.slice(integerLength);
  }

  // The text a placeholder is replaced by: rounded, without exponent, a negative value in parentheses
  // so that it stays one operand after any operator ("10-{{p}}" with p = -5 reads "10-(-5)").
  function valueText(number, places) {
    var rounded = round(number, places);
    if (!isFinite(rounded)) return String(rounded);
    var text = plainDecimal(rounded);
    return rounded < 0 ? '(' + text + ')' : text;
  }

  function tokenize(text) {
    var tokens = [];
    var i = 0;
    while (i < text.length) {
      var c = text.charAt(i);
      if (c === ' ') {
        i++;
      } else if (c === '.' || (c >= '0' && c <= '9')) {
        NUMBER_TOKEN.lastIndex = i;
        var match = NUMBER_TOKEN.exec(text);
        if (!match) return null;
        var integerPart = match[0].split('.')[0];
        if (integerPart.length > 1 && integerPart.charAt(0) === '0') return null;
        tokens.push({ number: Number(match[0]) });
        i += match[0].length;
      } else if (c === '*' && text.charAt(i + 1) === '*') {
        tokens.push('**');
        i += 2;
      } else if ((c === '+' || c === '-') && text.charAt(i + 1) === c) {
        return null;
      } else {
        tokens.push(c);
        i++;
      }
    }
    return tokens;
  }

  // Recursive descent over: sequence of sums by ",", sums, products, right-grouped powers, signed operands.
  function evaluate(tokens) {
    var pos = 0;
    var nesting = 0;
    function fail() {
      throw INVALID;
    }
    function enter() {
      if (++nesting > MAX_NESTING) fail();
    }
    function sequence() {
      var value = sum();
      while (tokens[pos] === ',') {
        pos++;
        value = sum();
      }
      return value;
    }
    // Operands joined by operators of one level, evaluated from left to right.
    function leftToRight(next, operators) {
      var value = next();
      while (Object.prototype.hasOwnProperty.call(operators, tokens[pos])) {
        var apply = operators[tokens[pos++]];
        value = apply(value, next());
      }
      return value;
    }
    function sum() {
      return leftToRight(product, SUM_OPERATORS);
    }
    function product() {
      return leftToRight(power, PRODUCT_OPERATORS);
    }
    function power() {
      enter();
      var signed = tokens[pos] === '+' || tokens[pos] === '-';
      var value = operand();
      if (tokens[pos] === '**') {
        if (signed) fail();
        pos++;
        value = Math.pow(value, power());
      }
      nesting--;
      return value;
    }
    function operand() {
      enter();
      var token = tokens[pos++];
      var value;
      if (token === '+') value = operand();
      else if (token === '-') value = -operand();
      else if (token === '(') {
        value = sequence();
        if (tokens[pos++] !== ')') fail();
      } else if (isRecord(token)) value = token.number;
      else fail();
      nesting--;
      return value;
    }
    try {
      var result = sequence();
      return pos === tokens.length ? result : undefined;
    } catch (e) {
      if (e === INVALID) return undefined;
      throw e;
    }
  }

  function arithmetic(body) {
    if (!ARITHMETIC_ONLY.test(body)) return undefined;
    var tokens = tokenize(body.replace(LINE_BREAKS, ''));
    return tokens ? evaluate(tokens) : undefined;
  }

  // One solve: the document's objects by id, the numbers of parameters solved so far and the chain in progress.
  function createSession(file) {
    var byId = new Map();
    var objects = isRecord(file) && Array.isArray(file.objects) ? file.objects : [];
    objects.forEach(function (object) {
      if (isRecord(object) && !byId.has(object.vid)) byId.set(object.vid, object);
    });
    return { byId: byId, numbers: new Map(), solving: [] };
  }

  function parameterNumber(session, object) {
    var id = object.vid;
    if (session.numbers.has(id)) return session.numbers.get(id);
    if (session.solving.indexOf(id) !== -1) throw new Error(MESSAGES.cycle + session.solving.concat(id).join(' → '));
    var isParameter = object.type === 'parameter' && isRecord(object.value) && Object.prototype.hasOwnProperty.call(object.value, 'value');
    session.solving.push(id);
    try {
      var number = readNumber(isParameter ? solveTree(session, jsonCopy(object.value.value)) : '');
      session.numbers.set(id, number);
      return number;
    } finally {
      session.solving.pop();
    }
  }

  // The placeholders of a text, left to right: "{{", one or more characters other than "}", "}}". Each is
  // { start, end, key } with the key between the braces. A "{{" whose key does not end in "}}" fails at the
  // first "}" after it, as does every "{{" before that "}", so the search goes on from there: one pass.
  function placeholders(text) {
    var found = [];
    var at = text.indexOf('{{');
    while (at !== -1) {
      var close = text.indexOf('}', at + 2);
      if (close === -1) break;
      if (close > at + 2 && text.charAt(close + 1) === '}') {
        found.push({ start: at, end: close + 2, key: text.slice(at + 2, close) });
        at = text.indexOf('{{', close + 2);
      } else {
        at = text.indexOf('{{', close);
      }
    }
    return found;
  }

  // The text with each placeholder replaced by replacement(key), left to right; undefined keeps it as it is.
  function replacePlaceholders(text, replacement) {
    var found = placeholders(text);
    if (!found.length) return text;
    var pieces = [];
    var copied = 0;
    found.forEach(function (placeholder) {
      var replaced = replacement(placeholder.key);
      if (replaced === undefined) return;
      pieces.push(text.slice(copied, placeholder.start), replaced);
      copied = placeholder.end;
    });
    pieces.push(text.slice(copied));
    return pieces.join('');
  }

  function solveExpression(session, text) {
    var body = replacePlaceholders(text.slice(1).trim(), function (key) {
      var parts = key.split('|');
      var object = session.byId.get(parts[0]);
      if (!object) return undefined;
      var places = parts.length > 1 ? readPlaces(parts[1]) : DEFAULT_PLACES;
      return valueText(parameterNumber(session, object), places);
    });
    var value = arithmetic(body);
    return value === undefined ? body : value;
  }

  // Solves a value that is already a private copy, in place where it is a record or list.
  function solveTree(session, value) {
    if (Array.isArray(value)) return value.map(function (item) {
      return solveTree(session, item);
    });
    if (isRecord(value)) {
      Object.keys(value).forEach(function (key) {
        if (key !== 'vid') value[key] = solveTree(session, value[key]);
      });
      return value;
    }
    if (typeof value === 'string' && value.charAt(0) === '=') return solveExpression(session, value);
    return value;
  }

  function parameter(file, value) {
    return solveTree(createSession(file), jsonCopy(arguments.length < 2 ? file : value));
  }

  parameter.solveObject = function (file, object) {
    return solveTree(createSession(file), jsonCopy(object));
  };

  parameter.solveAllObjects = function (file) {
    if (!isRecord(file) || !Array.isArray(file.objects)) throw new Error(MESSAGES.noObjects);
    var copy = jsonCopy(file);
    var session = createSession(copy);
    copy.objects = copy.objects.map(function (object) {
      return solveTree(session, jsonCopy(object));
    });
    return copy;
  };

  parameter.readNumber = readNumber;
  parameter.placeholders = placeholders;
  parameter.replacePlaceholders = replacePlaceholders;
  parameter.valueText = valueText;

  RAMU3D.parameter = parameter;
})();
