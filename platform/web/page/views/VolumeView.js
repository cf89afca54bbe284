// The output volume: a slider from 0 to 1 showing the app's `volume`.

import { registerViewClass } from './registry.js';
import { Slider } from './Slider.js';

registerViewClass('VolumeView', {
  ...Slider,
  range(view) {
    return { minimum: 0, maximum: 1, value: view.props.volume ?? 0 };
  },
});
