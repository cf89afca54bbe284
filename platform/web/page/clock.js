// The app's clock as seen from the page: appTime = pageNow + offset (PROTOCOL.md "Times and the
// clock"). The offset comes from the ping with the smallest round trip; before the first pong,
// from the time stamped on the snapshot.

export class AppClock {
  constructor() {
    this.reset();
    this.frozen = null; // tests may hold the clock at one app time
  }

  reset() {
    this.offset = null;
    this.bestRoundTrip = Infinity;
  }

  pageNow() {
    return performance.now() / 1000;
  }

  now() {
    if (this.frozen !== null) return this.frozen;
    return this.pageNow() + (this.offset ?? 0);
  }

  // A message stamped with the app's time arrived; used until a pong gives a better estimate.
  heard(appTime) {
    if (this.offset === null && typeof appTime === 'number') this.offset = appTime - this.pageNow();
  }

  pong(sentAt, receivedAt, appTime) {
    const roundTrip = receivedAt - sentAt;
    if (roundTrip <= this.bestRoundTrip) {
      this.bestRoundTrip = roundTrip;
      this.offset = appTime - (sentAt + receivedAt) / 2;
    }
  }
}
