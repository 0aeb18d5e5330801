// The poll that the window tests, their driver and the fakes' tests wait with.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { until } from './poll.mjs';

// A probe that answers each of `answers` in turn (an Error among them is thrown), its last one
// from then on, and counts its calls.
function probeOf(answers) {
  const probe = async () => {
    const answer = answers[Math.min(probe.calls++, answers.length - 1)];
    if (answer instanceof Error) throw answer;
    return answer;
  };
  probe.calls = 0;
  return probe;
}

test('resolves with the first truthy answer, past falsy answers and thrown errors', async () => {
  const cases = [
    { answers: ['found'], calls: 1 },
    { answers: [null, 0, '', 'found'], calls: 4 },
    { answers: [new Error('not listening'), new Error('not listening'), 'found'], calls: 3 },
  ];
  for (const { answers, calls } of cases) {
    const probe = probeOf(answers);
    assert.equal(await until('the answer', probe, 5_000, 1), 'found');
    assert.equal(probe.calls, calls);
  }
});

test('past its deadline it fails naming what it waited for and the last error', async () => {
  await assert.rejects(until('the window', probeOf([null]), 30, 5), { message: 'the window not within 30 ms' });
  await assert.rejects(until('the driver', probeOf([new Error('connection refused')]), 30, 5), {
    message: 'the driver not within 30 ms: connection refused',
  });
});

test('an answer that comes in after the deadline still counts', async () => {
  const slow = async () => {
    await new Promise((resolve) => setTimeout(resolve, 40));
    return 'late';
  };
  assert.equal(await until('the slow answer', slow, 10, 1), 'late');
  // The deadline passes during the wait between probes: the probe has its last try.
  assert.equal(await until('the second answer', probeOf([null, 'found']), 10, 30), 'found');
});

test('waits the interval between probes', async () => {
  const probe = probeOf([null, null, 'found']);
  const started = Date.now();
  await until('the answer', probe, 5_000, 50);
  assert.ok(Date.now() - started >= 95, `${Date.now() - started} ms for two intervals of 50 ms`);
});
