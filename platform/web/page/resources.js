// Where the page loads a resource from: paths are relative to the app's resource directory and
// served under /resources/ (each segment percent-encoded); http(s) addresses are used as they
// are. Anything else (javascript:, file:, ...) is refused.

export function resourceUrl(path) {
  if (typeof path !== 'string' || path === '') return null;
  if (/^https?:\/\//i.test(path)) return path;
  if (/^data:image\//i.test(path)) return path;
  if (/^[a-z][a-z0-9+.-]*:/i.test(path)) return null;
  return '/resources/' + path.split('/').filter((segment) => segment !== '').map(encodeURIComponent).join('/');
}

export function colorCss(color) {
  if (!Array.isArray(color) || color.length < 4) return 'transparent';
  const [r, g, b, a] = color;
  const channel = (value) => Math.round(Math.min(1, Math.max(0, value)) * 255);
  return `rgba(${channel(r)}, ${channel(g)}, ${channel(b)}, ${Math.min(1, Math.max(0, a))})`;
}

const WEIGHTS = { UltraLight: 100, Thin: 200, Light: 300, Regular: 400, Medium: 500, Bold: 700, Heavy: 800 };

// {"family":"HelveticaNeue-Light","size":14} -> "300 14px "Helvetica Neue", ..."
export function fontCss(font) {
  const size = font && typeof font.size === 'number' ? font.size : 17;
  let weight = 400;
  let families = '-apple-system, "Helvetica Neue", Helvetica, Arial, sans-serif';
  if (font && typeof font.family === 'string' && font.family !== '') {
    const [base, style] = font.family.split('-');
    if (style && WEIGHTS[style]) weight = WEIGHTS[style];
    const spaced = base.replace(/([a-z])([A-Z])/g, '$1 $2').replace(/["\\]/g, '');
    families = `"${spaced}", ${families}`;
  }
  return `${weight} ${size}px ${families}`;
}
