// What the page shows outside the app's screen: the connection status, the app's notice (such as
// having no audio output), and the one-off actions (open a URL, share).

import { resourceUrl } from './resources.js';

export class Overlays {
  constructor(document) {
    this.status = document.getElementById('status');
    this.notice = document.getElementById('notice');
    this.share = document.getElementById('share');
    this.share.querySelector('.close').addEventListener('click', () => { this.share.hidden = true; });
  }

  // 'connecting', 'open' or 'reconnecting'. The last screen stays visible, dimmed, while the page
  // reconnects; a snapshot replaces it once the app answers.
  setStatus(status) {
    document.body.dataset.connection = status;
    this.status.hidden = status === 'open';
    this.status.textContent = status === 'reconnecting' ? 'Reconnecting to Nimbrel…' : 'Connecting to Nimbrel…';
  }

  setApp(app) {
    const notice = app?.notice ?? null;
    this.notice.hidden = !notice;
    this.notice.textContent = notice ?? '';
    if (app?.idiom) document.body.dataset.idiom = app.idiom;
  }

  perform(action) {
    if (action.type === 'openURL') {
      const url = safeUrl(action.url);
      if (url) window.open(url, '_blank', 'noopener,noreferrer');
    } else if (action.type === 'share') {
      this.shareItems(action);
    }
  }

  async shareItems({ text, url, image }) {
    const link = safeUrl(url);
    const imageUrl = resourceUrl(image);
    if (navigator.share) {
      try {
        const data = { text: text ?? '' };
        if (link) data.url = link;
        if (imageUrl) {
          const blob = await (await fetch(imageUrl)).blob();
          const file = new File([blob], image.split('/').pop(), { type: blob.type });
          if (navigator.canShare?.({ files: [file] })) data.files = [file];
        }
        await navigator.share(data);
        return;
      } catch (error) {
        if (error?.name === 'AbortError') return; // the user closed the share sheet
      }
    }
    this.share.querySelector('.share-text').textContent = text ?? '';
    const anchor = this.share.querySelector('.share-link');
    anchor.textContent = link ?? '';
    if (link) anchor.href = link;
    else anchor.removeAttribute('href');
    const img = this.share.querySelector('.share-image');
    img.hidden = !imageUrl;
    if (imageUrl) img.src = imageUrl;
    this.share.hidden = false;
  }
}

function safeUrl(url) {
  return typeof url === 'string' && /^https?:\/\//i.test(url) ? url : null;
}
