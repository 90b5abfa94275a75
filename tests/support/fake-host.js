'use strict';
// A stand-in for the shell's host bridge in a node:vm page: records every command call and answers from a table
// (a value, an Error to reject with, or a function of the arguments), and lets tests send host events.
function fakeHost(answers = {}) {
  const calls = [];
  const listeners = {};
  const host = {
    core: {
      invoke(cmd, args) {
        calls.push({ cmd, args });
        const answer = answers[cmd];
        if (typeof answer === 'function') return Promise.resolve().then(() => answer(args));
        if (answer instanceof Error) return Promise.reject(answer);
        return Promise.resolve(answer === undefined ? null : answer);
      },
    },
    event: {
      listen(name, handler) {
        (listeners[name] = listeners[name] || []).push(handler);
        return Promise.resolve(() => {});
      },
    },
  };
  return {
    host,
    calls,
    commands: (cmd) => calls.filter((c) => c.cmd === cmd),
    send: (name, payload) => (listeners[name] || []).forEach((handler) => handler({ event: name, payload })),
  };
}

// Mocked timers and clock for a page context: the page's own Date is not the one node:test mocks, so it is
// handed in with the timers. Any earlier mocking of the test is reset first.
function mockedClock(t) {
  t.mock.timers.reset();
  t.mock.timers.enable({ apis: ['setTimeout', 'setInterval', 'Date'] });
  const { setTimeout, clearTimeout, setInterval, clearInterval, Date } = globalThis;
  return { setTimeout, clearTimeout, setInterval, clearInterval, Date };
}

// Lets every pending promise reaction run.
const flush = () => new Promise((resolve) => setImmediate(resolve));

module.exports = { fakeHost, flush, mockedClock };
