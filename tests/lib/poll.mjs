// Polls `probe` every `intervalMs` until it answers a truthy value, and resolves with that value.
// A probe that throws counts as not yet: what it probes may not be up (a driver not listening
// yet, a web process being replaced). Once `deadlineMs` has passed, the probe has its last try
// and the wait fails, naming `what` and the probe's last error.
export async function until(what, probe, deadlineMs = 10_000, intervalMs = 100) {
  const deadline = Date.now() + deadlineMs;
  for (;;) {
    let last;
    try {
      const value = await probe();
      if (value) return value;
    } catch (error) {
      last = error;
    }
    if (Date.now() > deadline) throw new Error(`${what} not within ${deadlineMs} ms${last ? `: ${last.message}` : ''}`);
    await new Promise((resolve) => setTimeout(resolve, intervalMs));
  }
}
