// The page that runs vettore, as a console would: it shows what the program
// writes, and gives it what the user sends, every byte in order, as UTF-8.
// Enter sends the line typed; a paste of several lines sends each of them
// as if typed and sent, and leaves in the box what follows the last line
// end. Ctrl+D sends what is typed without a line end, and on an empty line
// ends the input, as "Chiudi l'input" does. An answer is shown only if the
// program is still there to read it when it is sent: what is still to go
// when the program ends is counted in the status line, and not shown. When
// the program ends, the page says so with its exit status and what the
// status means, and all it showed stays until the user asks for a new run;
// "Copia" and "Salva" give it all as text. During a run the keyboard stays
// with the dialogue: a click on the page that is neither on a control nor
// a choice of text, and a key typed where no field takes it, go to the box.
//
// This file comes first, in the page's head, before the program
// (vettore.js): so it can say what is wrong when the program is not there,
// or cannot run. When a web host serves the page, it also makes it an app
// that works offline (manifest.json, servizio.js), where the browser
// allows it.
'use strict';
(function () {
  var radice = document.documentElement;
  // Until the page knows what it can do, no notice shows (pagina.css):
  // none then flashes by on a page that works.
  radice.classList.add('js');
  document.addEventListener('DOMContentLoaded', inizia);

  function $(id) {
    return document.getElementById(id);
  }

  // Shows the notice of this id, and no other; none for null. The
  // stylesheet hides them all but the one marked, and hidden does the
  // same where the stylesheet is missing.
  function avvisa(id) {
    var avvisi = document.querySelectorAll('.avviso[id]');
    for (var k = 0; k < avvisi.length; k++) {
      avvisi[k].hidden = avvisi[k].id !== id;
      avvisi[k].classList.toggle('mostra', avvisi[k].id === id);
    }
  }

  // Whether this page may compile WebAssembly, as a promise: a host's
  // Content-Security-Policy without 'wasm-unsafe-eval' forbids it, and the
  // smallest module, made as the program is, tells before the program is
  // tried (WebKit lets the synchronous constructor through).
  function wasm_permesso() {
    try {
      return WebAssembly.instantiate(new Uint8Array([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0]))
        .then(function () {
          return true;
        }, function () {
          return false;
        });
    } catch (e) {
      return Promise.resolve(false);
    }
  }

  // Without its files, or its files refused, without WebAssembly or
  // allowed none, the page says what is wrong, and shows nothing that
  // would take answers in vain. A file opened from the disk that is not
  // there is a folder half extracted; over HTTP the host lacks it or
  // sends it as what it is not, the program or the stylesheet (a browser
  // takes a stylesheet only as text/css, nosniff or not).
  function inizia() {
    var servita = location.protocol === 'http:' || location.protocol === 'https:';
    var stile = getComputedStyle(radice).getPropertyValue('--vettore').trim() === '1';
    if (typeof Vettore !== 'function') {
      avvisa(servita ? 'rifiutato' : 'manca');
    } else if (!stile) {
      avvisa(servita ? 'senza-stile' : 'manca');
    } else if (typeof WebAssembly !== 'object') {
      avvisa('vecchio');
    } else {
      wasm_permesso().then(function (permesso) {
        if (!permesso) return avvisa('vietato');
        avvisa(null);
        if (servita) installabile();
        dialogo();
      });
    }
  }

  // Served by a host, the page may be kept by the browser, to open it
  // offline, and put on a home screen as an app. Not from a file, where
  // the browser would refuse both, and say so in its console.
  function installabile() {
    var manifesto = document.createElement('link');
    manifesto.rel = 'manifest';
    manifesto.href = 'manifest.json';
    document.head.appendChild(manifesto);
    // Only where it can be: a host on plain HTTP, other than this
    // computer, has no service workers. Without one the page works as
    // well, online.
    if (navigator.serviceWorker) {
      navigator.serviceWorker.register('servizio.js').catch(function () {});
    }
  }

  // The date and time, as a file's name can hold them everywhere.
  function data_nome(d) {
    function due(n) {
      return (n < 10 ? '0' : '') + n;
    }
    return d.getFullYear() + '-' + due(d.getMonth() + 1) + '-' + due(d.getDate()) + '-' +
      due(d.getHours()) + '-' + due(d.getMinutes()) + '-' + due(d.getSeconds());
  }

  // What the end of a run says: the status, what it means, and the
  // answers sent that the program never read.
  function significato(status, non_lette) {
    var s = 'Fine: stato ' + status;
    if (status === 0) s += ', il dialogo \u00e8 completo.';
    else if (status === 1) s += ", l'esecuzione non \u00e8 riuscita: " +
      'la riga qui sopra dice perch\u00e9.';
    else s += '.';
    if (non_lette === 1) {
      s += " L'ultima riga mandata non \u00e8 stata letta: il programma era gi\u00e0 finito.";
    } else if (non_lette > 1) {
      s += ' Le ultime ' + non_lette +
        ' righe mandate non sono state lette: il programma era gi\u00e0 finito.';
    }
    return s;
  }

  // The end of s, at most n characters of it, from the start of a line
  // where there is one.
  function coda(s, n) {
    if (s.length <= n) return s;
    var a = s.indexOf('\n', s.length - n);
    return s.slice(a >= 0 && a + 1 < s.length ? a + 1 : s.length - n);
  }

  // A program's exit, thrown through the page's own call when the program
  // ends inside it, is no fault of the page.
  function fine_programma(e) {
    if (!e || e.name !== 'ExitStatus') throw e;
  }

  // What the keyboard works with: fields that take text, and the other
  // controls, whose own keys are theirs.
  function campo(el) {
    return !!el && el.matches('input, textarea, select, [contenteditable]');
  }
  function controllo(el) {
    return !!el && !!el.closest && !!el.closest('button, a[href], input, textarea, select, ' +
      'label, summary, [contenteditable]');
  }

  function dialogo() {
    var uscita = $('uscita');
    var ultima = $('ultima');
    var corrente = $('corrente');
    var riga = $('riga');
    var stato = $('stato');
    var ultime = $('ultime');
    var esito = $('esito');
    var chiudi = $('chiudi');
    var nuova = $('nuova');
    var fatto = $('fatto');
    var annuncio = $('annuncio');
    $('pagina').hidden = false;

    var NOME = riga.getAttribute('aria-label');
    // At most this much of the program's output is announced at once: the
    // end of it, where the question is.
    var ANNUNCIO = 2000;
    var utf8 = new TextEncoder();

    // What is still to be shown, as [class, text] pieces, with '' the class
    // of the program's output and of the echo. All of it is shown at the
    // next frame: a write costs what its text costs, not a new layout of
    // the whole transcript.
    var attesa = [];
    var richiesta = 0;
    var detto = ''; // the program's output not yet announced
    var domanda = ''; // the program's output on the line shown last

    function scrivi(testo, classe, eco) {
      var ultimo = attesa[attesa.length - 1];
      if (ultimo && ultimo[0] === classe) ultimo[1] += testo;
      else attesa.push([classe, testo]);
      var a = testo.lastIndexOf('\n');
      if (!eco) {
        detto += testo;
        domanda = a < 0 ? domanda + testo : testo.slice(a + 1);
      } else if (a >= 0) {
        domanda = '';
      }
      if (!richiesta) richiesta = requestAnimationFrame(mostra);
    }

    function pezzo(classe, testo) {
      if (!classe) return document.createTextNode(testo);
      var nodo = document.createElement('span');
      nodo.className = classe;
      nodo.textContent = testo;
      return nodo;
    }

    // Whole lines go into a block of their own, which is laid out once;
    // the line not yet ended stays beside the box, which follows it as the
    // cursor follows a prompt.
    function mostra() {
      if (richiesta) cancelAnimationFrame(richiesta);
      richiesta = 0;
      var ultimaFine = -1;
      for (var k = 0; k < attesa.length; k++)
        if (attesa[k][1].indexOf('\n') >= 0) ultimaFine = k;
      if (ultimaFine >= 0) {
        var blocco = document.createElement('div');
        while (corrente.firstChild) blocco.appendChild(corrente.firstChild);
        for (k = 0; k < ultimaFine; k++) blocco.appendChild(pezzo(attesa[k][0], attesa[k][1]));
        var s = attesa[ultimaFine][1];
        var a = s.lastIndexOf('\n') + 1;
        blocco.appendChild(pezzo(attesa[ultimaFine][0], s.slice(0, a)));
        attesa[ultimaFine][1] = s.slice(a);
        uscita.insertBefore(blocco, ultima);
      }
      for (k = Math.max(ultimaFine, 0); k < attesa.length; k++)
        if (attesa[k][1]) corrente.appendChild(pezzo(attesa[k][0], attesa[k][1]));
      attesa = [];
      if (detto) {
        annuncio.textContent = coda(detto, ANNUNCIO);
        detto = '';
      }
      riga.setAttribute('aria-label', ultima_domanda() || NOME);
      if (!riga.disabled) riga.scrollIntoView({ block: 'nearest' });
    }

    // The question the box answers: the last prompt on the line shown
    // last, a prompt being what ends with a colon and a blank.
    function ultima_domanda() {
      var q = domanda.replace(/\s+$/, '');
      var a = q.lastIndexOf(': ');
      return a < 0 ? q : q.slice(a + 2);
    }

    // All the dialogue, as text: what the transcript shows, then the status
    // line, if the run has ended, on a line of its own.
    function trascritto() {
      var t = uscita.textContent;
      if (esito.textContent) t += (t && t.slice(-1) !== '\n' ? '\n' : '') + esito.textContent;
      return t && t.slice(-1) !== '\n' ? t + '\n' : t;
    }

    var corsa = null; // the run going on: its input, and how it ends
    var tenuto = {}; // what the runs keep of the program: its compiled module

    function avvia() {
      if (corsa) corsa.chiuso = true;
      attesa = [];
      detto = domanda = '';
      while (uscita.firstChild !== ultima) uscita.removeChild(uscita.firstChild);
      corrente.textContent = '';
      annuncio.textContent = '';
      ultime.textContent = '';
      esito.textContent = '';
      fatto.textContent = '';
      riga.value = '';
      riga.setAttribute('aria-label', NOME);
      riga.disabled = false;
      chiudi.hidden = false;
      riga.focus();
      // The bytes sent and not yet read, in order: the first of them from
      // offset primo of coda[0]. letto: the program has asked for a read.
      var run = {
        coda: [], primo: 0, finito: false, attesa: null, chiuso: false, letto: false,
        nome: 'vettore-' + data_nome(new Date()) + '.txt',
      };
      corsa = run;
      var testo = [new TextDecoder(), new TextDecoder(), new TextDecoder()];

      // At most n bytes of the queue, taken out of it.
      function prendi(n) {
        var parti = [];
        var preso = 0;
        while (preso < n && run.coda.length) {
          var b = run.coda[0];
          var k = Math.min(b.length - run.primo, n - preso);
          parti.push(b.subarray(run.primo, run.primo + k));
          preso += k;
          run.primo += k;
          if (run.primo === b.length) {
            run.coda.shift();
            run.primo = 0;
          }
        }
        if (parti.length === 1) return parti[0];
        var tutto = new Uint8Array(preso);
        for (var j = 0, at = 0; j < parti.length; at += parti[j].length, j++)
          tutto.set(parti[j], at);
        return tutto;
      }

      // Gives the waiting read what has been sent, or the end of input. The
      // bytes are out of the queue before the program goes on, which may
      // read again, and find the rest, before dai returns.
      function dai() {
        if (!run.attesa || run.chiuso || !(run.coda.length || run.finito)) return;
        var leggi = run.attesa;
        run.attesa = null;
        try {
          leggi.dai(prendi(leggi.room));
        } catch (e) {
          fine_programma(e);
        }
      }
      // What the user sends goes out in order, a piece of text or the end
      // of input (null) at a time; a long paste goes out across many tasks,
      // a few milliseconds each, so that the page keeps answering meanwhile.
      // A piece goes, and is shown, only while the program waits for a
      // read: one sent before it has started waits for its first read, and
      // a program that was given a read and waits no more has ended, though
      // it says so (onExit) only once this task is done.
      var invii = [];
      var pompa = 0;
      function invia() {
        pompa = 0;
        var fino = performance.now() + 30;
        while (invii.length && !run.chiuso && run.attesa) {
          var s = invii.shift();
          if (s === null) {
            run.finito = true;
          } else {
            scrivi(s, '', true);
            if (s) run.coda.push(utf8.encode(s));
          }
          dai();
          if (invii.length && performance.now() > fino) {
            pompa = setTimeout(invia, 0);
            return;
          }
        }
      }
      // Sends each of the pieces given, after those still to go.
      run.manda = function (pezzi) {
        for (var k = 0; k < pezzi.length; k++) invii.push(pezzi[k]);
        if (!pompa) invia();
      };
      run.chiudi = function () {
        run.manda([null]);
      };

      Vettore({
        tenuto: tenuto,
        leggi: function (room, dai_byte) {
          run.attesa = { room: room, dai: dai_byte };
          dai();
          // What was sent before the program first asked goes once the
          // program waits, in a task of its own: given here, the read
          // would be given before the program has stopped to wait for it.
          if (!run.letto && !pompa) pompa = setTimeout(invia, 0);
          run.letto = true;
        },
        scrivi: function (fd, bytes) {
          if (run.chiuso) return;
          scrivi(testo[fd].decode(bytes, { stream: true }), fd === 2 ? 'errore' : '');
        },
        onExit: function (status) {
          if (run.chiuso) return;
          run.chiuso = true;
          clearTimeout(pompa);
          var non_lette = 0;
          for (var k = 0; k < invii.length; k++) if (invii[k]) non_lette++;
          invii = [];
          riga.disabled = true;
          chiudi.hidden = true;
          // What the program wrote last is read out with the status, and
          // before it: the focus goes to the status line, whose reading
          // would cut short an announcement still to come.
          var fine = detto;
          detto = '';
          mostra();
          ultime.textContent = coda(fine, ANNUNCIO);
          esito.textContent = significato(status, non_lette);
          // "Nuova esecuzione", below the result, is what comes next: in
          // view, on a short screen too. The focus is not on it: an Enter
          // that follows the last answer must leave the result where it is.
          nuova.scrollIntoView({ block: 'nearest' });
          stato.focus({ preventScroll: true });
        },
        print: function () {},
        printErr: function () {},
      }).catch(function () {
        // The program did not start: no box to type in vain.
        if (corsa !== run) return;
        run.chiuso = true;
        $('pagina').hidden = true;
        avvisa('guasto');
      });
    }

    function in_corso() {
      return corsa && !corsa.chiuso;
    }

    function manda_riga() {
      var t = riga.value;
      riga.value = '';
      corsa.manda([t + '\n']);
    }

    // What Ctrl+D does: the line typed goes without a line end; on an
    // empty line, the input ends.
    function ctrl_d() {
      var t = riga.value;
      riga.value = '';
      if (t) corsa.manda([t]);
      else corsa.chiudi();
    }

    // Enter in the box sends its line, at once. The box is also a form of
    // one field, which a phone's keyboard sends with its own Enter key even
    // where it gives no key event the page can read (a key code 229, as
    // while a word is being composed).
    riga.addEventListener('keydown', function (e) {
      if (!in_corso() || e.key !== 'Enter' || e.isComposing || e.keyCode === 229) return;
      if (e.altKey || e.ctrlKey || e.metaKey) return;
      e.preventDefault();
      manda_riga();
    });
    ultima.addEventListener('submit', function (e) {
      e.preventDefault();
      if (in_corso()) manda_riga();
    });
    // Text with line ends, pasted or dropped, which a one-line box would
    // flatten: each line goes as if typed and sent, and what follows the
    // last line end stays in the box, with what was after the cursor, the
    // cursor between them.
    function incolla(testo, e) {
      if (!in_corso() || !/[\r\n]/.test(testo)) return;
      e.preventDefault();
      var v = riga.value;
      var dopo = v.slice(riga.selectionEnd);
      var righe = (v.slice(0, riga.selectionStart) + testo).replace(/\r\n?/g, '\n').split('\n');
      var resto = righe.pop();
      riga.value = resto + dopo;
      riga.focus();
      riga.setSelectionRange(resto.length, resto.length);
      corsa.manda(righe.map(function (r) {
        return r + '\n';
      }));
    }
    riga.addEventListener('paste', function (e) {
      if (e.clipboardData) incolla(e.clipboardData.getData('text/plain'), e);
    });
    riga.addEventListener('drop', function (e) {
      if (e.dataTransfer) incolla(e.dataTransfer.getData('text/plain'), e);
    });
    // Text that a phone's keyboard puts in as if typed (a suggestion of
    // what was copied), which comes with no paste.
    riga.addEventListener('beforeinput', function (e) {
      if (typeof e.data === 'string' && !e.isComposing) incolla(e.data, e);
    });
    // Ctrl+A in the empty box chooses the whole dialogue, to copy it: there
    // is nothing in the box to choose.
    riga.addEventListener('keydown', function (e) {
      if (!(e.ctrlKey || e.metaKey) || e.altKey || riga.value) return;
      if (e.code !== 'KeyA' && e.key !== 'a' && e.key !== 'A') return;
      e.preventDefault();
      riga.blur();
      var tutto = document.createRange();
      tutto.setStart(uscita, 0);
      tutto.setEndBefore(riga);
      var scelta = window.getSelection();
      scelta.removeAllRanges();
      scelta.addRange(tutto);
    });
    // Ctrl+D is the page's, wherever the focus is and whether or not a run
    // is going on: the browser's own use of it (a bookmark) never comes.
    // The key is the one marked D, whatever letter the layout gives it
    // (a Cyrillic one gives "в").
    document.addEventListener('keydown', function (e) {
      if (!e.ctrlKey || e.altKey || e.metaKey) return;
      if (e.key !== 'd' && e.key !== 'D' && e.code !== 'KeyD') return;
      e.preventDefault();
      if (in_corso() && !e.isComposing) ctrl_d();
    });
    // During a run, a key that no field takes goes to the box: after a
    // click elsewhere, or text chosen and copied, the next answer still
    // reaches the program. A control keeps its own keys (Enter and the
    // space bar on a button); a letter typed there goes to the box too.
    document.addEventListener('keydown', function (e) {
      var qui = document.activeElement;
      if (!in_corso() || e.defaultPrevented || e.isComposing || qui === riga || campo(qui)) return;
      var comando = e.ctrlKey || e.metaKey;
      var altgr = e.getModifierState && e.getModifierState('AltGraph');
      var invio = e.key === 'Enter' && !comando && !e.altKey;
      var lettera = /^.$/u.test(e.key) && (!comando || altgr);
      var incolla_qui = comando && !e.altKey &&
        (e.code === 'KeyV' || e.key === 'v' || e.key === 'V');
      if (controllo(qui) && (invio || e.key === ' ')) return;
      if (!invio && !lettera && !incolla_qui) return;
      riga.focus({ preventScroll: true });
      if (invio) {
        e.preventDefault();
        manda_riga();
      }
    });
    // During a run, a click or a tap on the page gives the box the focus
    // back, unless it was on a control or chose some text, to copy.
    var cliccato = null; // the control the last click was on
    document.addEventListener('click', function (e) {
      var scelta = window.getSelection();
      cliccato = controllo(e.target) ? e.target : null;
      if (!in_corso() || cliccato || (scelta && !scelta.isCollapsed)) return;
      riga.focus({ preventScroll: true });
    });
    // A double click on a button is a double click on it, though its first
    // click moved the page under the second (a "Nuova esecuzione" that
    // shortens the transcript): the second press chooses no word and takes
    // the focus nowhere, and the click that follows it gives it to the box.
    document.addEventListener('mousedown', function (e) {
      if (e.detail > 1 && cliccato && !cliccato.contains(e.target)) e.preventDefault();
    });
    // "Chiudi l'input" is Ctrl+D on an empty line: what is typed goes first.
    chiudi.addEventListener('click', function () {
      if (in_corso() && riga.value) ctrl_d();
      if (in_corso()) ctrl_d();
    });
    nuova.addEventListener('click', avvia);

    // The whole dialogue to the clipboard, or into a text file.
    // Each says what became of it, anew each time.
    $('copia').addEventListener('click', function () {
      var t = trascritto();
      fatto.textContent = '';
      var detto_fatto = function () {
        fatto.textContent = 'Il dialogo \u00e8 negli appunti.';
      };
      var non_fatto = function () {
        fatto.textContent =
          'Il browser non lascia copiare il dialogo: \u00abSalva\u00bb lo scarica.';
      };
      if (navigator.clipboard && navigator.clipboard.writeText) {
        navigator.clipboard.writeText(t).then(detto_fatto, non_fatto);
      } else if (copia_vecchio(t)) {
        detto_fatto();
      } else {
        non_fatto();
      }
    });
    $('salva').addEventListener('click', function () {
      var nome = corsa.nome;
      fatto.textContent = '';
      var url = URL.createObjectURL(new Blob([trascritto()], { type: 'text/plain;charset=utf-8' }));
      var a = document.createElement('a');
      a.href = url;
      a.download = nome;
      a.hidden = true;
      document.body.appendChild(a);
      a.click();
      document.body.removeChild(a);
      // The browser has the file by the time it is asked for again, if
      // ever; a minute is plenty to start the download.
      setTimeout(function () {
        URL.revokeObjectURL(url);
      }, 60000);
      fatto.textContent = 'Il dialogo va nel file ' + nome + ', tra i file scaricati.';
    });
    avvia();
  }

  // Where the clipboard's own call is not there (a host on plain HTTP),
  // the copy of a chosen text, as the browser's menu makes it: from a box
  // out of sight, the focus then back where it was.
  function copia_vecchio(t) {
    var prima = document.activeElement;
    var area = document.createElement('textarea');
    area.className = 'appunti';
    area.value = t;
    area.readOnly = true;
    document.body.appendChild(area);
    area.select();
    var fatto = false;
    try {
      fatto = document.execCommand('copy');
    } catch (e) {
      fatto = false;
    }
    document.body.removeChild(area);
    if (prima && prima.focus) prima.focus({ preventScroll: true });
    return fatto;
  }
})();
