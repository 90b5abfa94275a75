'use strict';
// Waiting for a condition instead of a fixed time: the tests must pass on a loaded two-core machine too.

// Generous on purpose: a wait that passes ends as soon as its condition holds, only a failing one waits this long.
const SLOW_MACHINE_MS = 600000;

// Polls check() (a value or a promise of one, such as a page's evaluate) until it gives something other than
// undefined and resolves with that value.
async function until(what, check, timeoutMs = SLOW_MACHINE_MS) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value !== undefined) return value;
    if (Date.now() > deadline) throw new Error(`${what}: not within ${timeoutMs} ms`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

module.exports = { SLOW_MACHINE_MS, until };
