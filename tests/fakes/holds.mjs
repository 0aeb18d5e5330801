// Answers held back until the test releases them: a test that changes things while a request
// is on its way holds the answer exactly as long as it needs, rather than guessing a delay.
export class Holds {
  // endpoint -> the release functions of the answers held there, oldest first
  #held = new Map();

  // Resolves to true once `release(endpoint)` is called, or to false when the client goes away
  // first. The hold is in place when this returns, so a release that follows finds it.
  hold(endpoint, res) {
    return new Promise((resolve) => {
      if (res.destroyed || res.socket?.destroyed) return resolve(false);
      const list = this.#held.get(endpoint) ?? [];
      this.#held.set(endpoint, list);
      const entry = () => {
        res.off('close', gone);
        resolve(true);
      };
      const gone = () => {
        list.splice(list.indexOf(entry), 1);
        resolve(false);
      };
      list.push(entry);
      res.once('close', gone);
    });
  }

  // Lets every answer held at `endpoint` go; returns how many there were.
  release(endpoint) {
    const list = this.#held.get(endpoint) ?? [];
    this.#held.delete(endpoint);
    list.forEach((entry) => entry());
    return list.length;
  }

  releaseAll() {
    for (const endpoint of [...this.#held.keys()]) this.release(endpoint);
  }
}
