// A video from the resources, looping by its `loops` property. When the browser refuses
// autoplay with sound, it plays muted until the user's first gesture.

import { labelOf, setAria } from '../accessibility.js';
import { resourceUrl } from '../resources.js';
import { part, registerViewClass } from './registry.js';

const FIT = { aspectFill: 'cover', aspectFit: 'contain', resize: 'fill' };

function play(view) {
  const video = view.parts.video;
  video.muted = !!view.props.muted || !!view.mutedUntilGesture;
  if (!video.paused) return;
  video.play().catch(() => {
    if (!video.muted) {
      view.mutedUntilGesture = true;
      video.muted = true;
      video.play().catch(() => {});
    }
  });
}

registerViewClass('VideoView', {
  create(view) {
    const video = part(view, 'video', 'video');
    video.playsInline = true;
    video.preload = 'auto';
    video.addEventListener('ended', () => {
      if (view.props.loops) {
        video.currentTime = 0;
        play(view);
      }
    });
    view.parts.video = video;
  },
  update(view) {
    const { props, parts } = view;
    const url = resourceUrl(props.file);
    if (url && parts.video.getAttribute('src') !== url) parts.video.src = url;
    parts.video.style.objectFit = FIT[props.gravity] ?? 'contain';
    setAria(parts.video, 'aria-label', labelOf(view));
    if (props.playing && url) play(view);
    else parts.video.pause();
  },
  gesture(view) {
    view.mutedUntilGesture = false;
    if (!view.props.muted) view.parts.video.muted = false;
  },
  destroy(view) {
    view.parts.video.pause();
    view.parts.video.removeAttribute('src');
    view.parts.video.load();
  },
});
