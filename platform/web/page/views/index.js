// Every view class the page draws: importing a module registers its class (registry.js).

import './View.js';
import './Window.js';
import './Button.js';
import './Label.js';
import './Slider.js';
import './VolumeView.js';
import './SegmentedControl.js';
import './DatePicker.js';
import './ImageView.js';
import './WebView.js';
import './ActivityIndicator.js';
import './VideoView.js';
import './ParticleView.js';
import './WeatherView.js';

export { handlerFor, registeredViewClasses } from './registry.js';
