// Put by tests/browser.py beside each copy of the page that the browser
// group opens, as prova.js, which the head of its index.html loads before
// the page's own scripts, in every engine alike (WebKit's WebDriver has no
// other way in before them): a file, not a script in the page, which a
// host's Content-Security-Policy would refuse. It keeps, in window.__prova,
// what tests/web/browser.mjs reports: every error that reaches the window,
// uncaught or unhandled, and what the page writes to the console as an
// error or a warning; the text that the live regions other than the status
// line announced, each addition once; for each Ctrl+D pressed, whether the
// page kept it from the browser; and what the page's
// Content-Security-Policy refused, each once, as its directive and what it
// blocked.
(function () {
  var prova = { errors: [], announced: '', ctrlD: [], violations: [] };
  window.__prova = prova;
  function said(x) {
    if (x && typeof x === 'object')
      return (x.name || 'Object') + ': ' + (x.message || JSON.stringify(x));
    return String(x);
  }
  window.addEventListener('error', function (e) {
    var src = e.target && (e.target.src || e.target.href);
    prova.errors.push('error: ' + (e.message || (src ? 'cannot load ' + src : said(e))));
  }, true);
  window.addEventListener('unhandledrejection', function (e) {
    prova.errors.push('unhandled rejection: ' + said(e.reason));
  });
  ['error', 'warn'].forEach(function (kind) {
    var was = console[kind];
    console[kind] = function () {
      prova.errors.push('console.' + kind + ': ' + [].map.call(arguments, said).join(' '));
      return was.apply(console, arguments);
    };
  });
  // Last in the event's way: by then the page has done with it.
  window.addEventListener('keydown', function (e) {
    if (e.ctrlKey && (e.key === 'd' || e.key === 'D' || e.code === 'KeyD'))
      prova.ctrlD.push(e.defaultPrevented);
  });
  document.addEventListener('securitypolicyviolation', function (e) {
    var what = (e.effectiveDirective || e.violatedDirective) + ' ' + e.blockedURI;
    if (prova.violations.indexOf(what) < 0) prova.violations.push(what);
  });
  var LIVE = '[aria-live]:not([aria-live="off"]), [role="log"], [role="alert"]';
  function live(node) {
    var el = node.nodeType === 1 ? node : node.parentElement;
    var region = el && el.closest(LIVE);
    return region && !region.closest('[role="status"]') ? region : null;
  }
  new MutationObserver(function (records) {
    records.forEach(function (r) {
      if (r.type === 'characterData') {
        if (live(r.target)) prova.announced += r.target.data;
        return;
      }
      [].forEach.call(r.addedNodes, function (n) {
        if (live(n)) prova.announced += n.textContent;
      });
    });
  }).observe(document, { subtree: true, childList: true, characterData: true });
})();
