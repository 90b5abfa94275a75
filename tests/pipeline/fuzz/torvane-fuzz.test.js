'use strict';
// A bounded mutation fuzz of the shipped tool (mutants.js), a fixed seed and a fixed count. Every run must end
// within its time limit, without a signal, and either with exactly one JSON reply (exit 0) or with a
// message (any other exit).
const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { generator, runTool, inParallel } = require('./tool-run.js');
const { mutant, fault } = require('./mutants.js');

const SEED = 0x5eed18;
const RUNS = 100;
const PARALLEL = 2;
const TIME_LIMIT_MS = 60000;

test('the tool survives mutated documents', { timeout: 30 * 60 * 1000 }, async () => {
  const r = generator(SEED);
  const runs = Array.from({ length: RUNS }, () => mutant(r));
  const problems = await inParallel(runs, PARALLEL, async (run) => fault(await runTool(run, TIME_LIMIT_MS), TIME_LIMIT_MS));
  const failures = problems.map((problem, index) => ({ index, problem })).filter((f) => f.problem);
  if (failures.length) {
    // The failing payloads are kept for a rerun by hand: torvane-cli OP < run-N.json
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'torvane-fuzz-'));
    for (const f of failures) fs.writeFileSync(path.join(dir, `run-${f.index}-${runs[f.index].op}.json`), runs[f.index].input);
    assert.fail(`${failures.length} of ${RUNS} runs failed (payloads in ${dir}):\n` +
      failures.map((f) => `  run ${f.index} (${runs[f.index].op}): ${f.problem}`).join('\n'));
  }
});
