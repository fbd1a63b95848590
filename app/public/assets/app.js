// The page's side of the launcher: the three native functions of the window,
// the exit button, and reports of what happened, which the server appends to
// reports.log in the data directory.
(function () {
  'use strict';

  const page = document.documentElement.dataset.page || '';
  const $ = (id) => document.getElementById(id);

  function report(event, data) {
    return fetch('/report', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(Object.assign({ page: page, event: event }, data || {})),
      keepalive: true,
    }).catch(() => {});
  }

  function show(output, text, kind) {
    output.textContent = text;
    output.className = 'result' + (kind ? ' ' + kind : '');
  }

  const hasBridge = ['browseFolder', 'pickImages', 'addPrinter'].every(
    (name) => typeof window[name] === 'function');

  // Calls a native function and shows what came back; the promise rejects
  // with a plain string when the call itself was wrong.
  async function callNative(button, name, args, output, present) {
    button.disabled = true;
    show(output, 'Περιμένω…', 'busy');
    try {
      const result = await window[name].apply(window, args);
      present(result);
      report(name, { result: result });
    } catch (err) {
      show(output, 'Σφάλμα: ' + String(err), 'error');
      report(name, { error: String(err) });
    } finally {
      button.disabled = false;
    }
  }

  function setUpTools() {
    if (!hasBridge) {
      $('no-bridge').hidden = false;
      document.querySelectorAll('[data-native]').forEach((b) => { b.disabled = true; });
      return;
    }

    $('browse-folder').addEventListener('click', (e) => {
      const output = $('folder-result');
      callNative(e.currentTarget, 'browseFolder', [$('folder-start').value], output, (folder) => {
        if (folder === '') show(output, 'Δεν επιλέχθηκε φάκελος.', 'muted');
        else show(output, folder, 'ok');
      });
    });

    $('pick-images').addEventListener('click', (e) => {
      const output = $('images-result');
      const list = $('images-list');
      callNative(e.currentTarget, 'pickImages', [], output, (text) => {
        list.replaceChildren();
        let paths;
        try {
          paths = JSON.parse(text);
        } catch (err) {
          show(output, 'Μη αναγνώσιμη απάντηση: ' + text, 'error');
          return;
        }
        if (!Array.isArray(paths) || paths.length === 0) {
          show(output, 'Δεν επιλέχθηκαν φωτογραφίες.', 'muted');
          return;
        }
        show(output, paths.length === 1 ? '1 φωτογραφία' : paths.length + ' φωτογραφίες', 'ok');
        for (const path of paths) {
          const item = document.createElement('li');
          const name = document.createElement('strong');
          name.textContent = String(path).split('/').pop();
          const full = document.createElement('span');
          full.textContent = path;
          item.append(name, full);
          list.append(item);
        }
      });
    });

    $('add-printer').addEventListener('click', (e) => {
      const output = $('printer-result');
      callNative(e.currentTarget, 'addPrinter', [], output, () => {
        show(output, 'Άνοιξαν οι ρυθμίσεις εκτυπωτών.', 'ok');
      });
    });
  }

  function setUpExit() {
    const button = $('exit');
    if (!button) return;
    button.addEventListener('click', async () => {
      const output = $('exit-result');
      button.disabled = true;
      try {
        const response = await fetch('/exit', { method: 'POST' });
        if (!response.ok) throw new Error(await response.text() || response.statusText);
        show(output, 'Η εφαρμογή κλείνει…', 'muted');
      } catch (err) {
        show(output, 'Δεν έκλεισε: ' + (err && err.message ? err.message : String(err)), 'error');
        button.disabled = false;
      }
    });
  }

  if ($('browse-folder')) setUpTools();
  setUpExit();
  window.addEventListener('load', () => {
    report('load', { path: location.pathname, bridge: hasBridge });
  });
})();
