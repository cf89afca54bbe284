// The WebSocket to the app. Reconnects by itself (quickly at first, then at most every two
// seconds) and keeps the app clock in step with pings.

const PING_INTERVAL_MS = 10000;
const FIRST_RETRY_MS = 200;
const MAX_RETRY_MS = 2000;

export class Connection {
  constructor({ url, clock, onMessage, onStatus }) {
    this.url = url;
    this.clock = clock;
    this.onMessage = onMessage;
    this.onStatus = onStatus;
    this.socket = null;
    this.retryMs = FIRST_RETRY_MS;
    this.nextSeq = 1;
    this.nextPing = 1;
    this.pings = new Map();
    this.timers = [];
  }

  start() {
    const socket = new WebSocket(this.url);
    this.socket = socket;
    socket.addEventListener('open', () => {
      this.retryMs = FIRST_RETRY_MS;
      this.clock.reset();
      this.pings.clear();
      this.onStatus('open');
      for (const delay of [0, 150, 400]) this.later(delay, () => this.ping());
      this.pingTimer = setInterval(() => this.ping(), PING_INTERVAL_MS);
    });
    socket.addEventListener('message', (event) => this.received(event.data));
    socket.addEventListener('close', () => {
      if (this.socket !== socket) return;
      this.socket = null;
      clearInterval(this.pingTimer);
      for (const timer of this.timers) clearTimeout(timer);
      this.timers = [];
      this.onStatus('reconnecting');
      setTimeout(() => this.start(), this.retryMs);
      this.retryMs = Math.min(MAX_RETRY_MS, this.retryMs * 2);
    });
  }

  later(delay, action) {
    this.timers.push(setTimeout(action, delay));
  }

  isOpen() {
    return this.socket !== null && this.socket.readyState === WebSocket.OPEN;
  }

  // Sends one event; returns its sequence number (echoed in an error reply), or null when the
  // connection is down (the event is dropped: the app never half-applies a gesture it did not see).
  send(message) {
    if (!this.isOpen()) return null;
    const seq = this.nextSeq++;
    this.socket.send(JSON.stringify({ ...message, seq }));
    return seq;
  }

  ping() {
    if (!this.isOpen()) return;
    const id = this.nextPing++;
    this.pings.set(id, this.clock.pageNow());
    this.socket.send(JSON.stringify({ type: 'ping', id }));
  }

  received(text) {
    let message;
    try {
      message = JSON.parse(text);
    } catch {
      console.warn('nimbrel: a message that is not JSON', text.slice(0, 200));
      return;
    }
    if (message.type === 'pong') {
      const sentAt = this.pings.get(message.id);
      this.pings.delete(message.id);
      if (sentAt !== undefined) this.clock.pong(sentAt, this.clock.pageNow(), message.time);
      return;
    }
    this.clock.heard(message.time);
    this.onMessage(message);
  }
}
