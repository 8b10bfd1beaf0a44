// The page that runs vettore, as a console would: it shows what the program
// writes, and gives it what the user sends, every byte in order, as UTF-8.
// Enter sends the line typed; a paste of several lines sends each of them
// as if typed and sent, and leaves in the box what follows the last line
// end. Ctrl+D sends what is typed without a line end, and on an empty line
// ends the input, as "Chiudi l'input" does. When the program ends, the page
// says so with its exit status, and all it showed stays until the user
// asks for a new run.
'use strict';
(function () {
  function $(id) {
    return document.getElementById(id);
  }
  var uscita = $('uscita');
  var ultima = $('ultima');
  var corrente = $('corrente');
  var riga = $('riga');
  var stato = $('stato');
  var chiudi = $('chiudi');
  var nuova = $('nuova');
  var annuncio = $('annuncio');

  // Without the program, or without WebAssembly to run it, the page says
  // what is missing, and shows nothing that would take answers in vain.
  if (typeof Vettore !== 'function') {
    $('manca').hidden = false;
    return;
  }
  if (typeof WebAssembly !== 'object') {
    $('vecchio').hidden = false;
    return;
  }
  $('pagina').hidden = false;

  var NOME = riga.getAttribute('aria-label');
  // At most this much of the program's output is announced at once: the
  // end of it, where the question is.
  var ANNUNCIO = 2000;
  var utf8 = new TextEncoder();

  // What is still to be shown, as [class, text] pieces, with '' the class
  // of the program's output and of the echo. All of it is shown at the next
  // frame: a write costs what its text costs, not a new layout of the
  // whole transcript.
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

  // Whole lines go into a block of their own, which is laid out once; the
  // line not yet ended stays beside the box, which follows it as the cursor
  // follows a prompt.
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
    (riga.disabled ? stato : riga).scrollIntoView({ block: 'nearest' });
  }

  // The question the box answers: the last prompt on the line shown last,
  // a prompt being what ends with a colon and a blank.
  function ultima_domanda() {
    var q = domanda.replace(/\s+$/, '');
    var a = q.lastIndexOf(': ');
    return a < 0 ? q : q.slice(a + 2);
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

  var corsa = null; // the run going on: its input, and how it ends

  function avvia() {
    if (corsa) corsa.chiuso = true;
    attesa = [];
    detto = domanda = '';
    while (uscita.firstChild !== ultima) uscita.removeChild(uscita.firstChild);
    corrente.textContent = '';
    annuncio.textContent = '';
    stato.textContent = '';
    riga.value = '';
    riga.setAttribute('aria-label', NOME);
    riga.disabled = false;
    chiudi.hidden = false;
    riga.focus();
    // The bytes sent and not yet read, in order: the first of them from
    // offset primo of coda[0].
    var run = { coda: [], primo: 0, finito: false, attesa: null, chiuso: false };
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
      for (var j = 0, at = 0; j < parti.length; at += parti[j].length, j++) tutto.set(parti[j], at);
      return tutto;
    }

    // Gives the waiting read what has been sent, or the end of input. The
    // bytes are out of the queue before the program goes on, which may read
    // again, and find the rest, before dai returns.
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
    // What the user sends goes out in order, a piece of text or the end of
    // input (null) at a time; a long paste goes out across many tasks, a
    // few milliseconds each, so that the page keeps answering meanwhile.
    var invii = [];
    var pompa = 0;
    function invia() {
      pompa = 0;
      var fino = performance.now() + 30;
      while (invii.length && !run.chiuso) {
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
      leggi: function (room, dai_byte) {
        run.attesa = { room: room, dai: dai_byte };
        dai();
      },
      scrivi: function (fd, bytes) {
        if (run.chiuso) return;
        scrivi(testo[fd].decode(bytes, { stream: true }), fd === 2 ? 'errore' : '');
      },
      onExit: function (status) {
        if (run.chiuso) return;
        run.chiuso = true;
        riga.disabled = true;
        chiudi.hidden = true;
        stato.textContent = 'Fine: stato ' + status;
        mostra();
        // Not on "Nuova esecuzione": an Enter that follows the last answer
        // must leave the result where it is.
        stato.focus({ preventScroll: true });
      },
      print: function () {},
      printErr: function () {},
    });
  }

  function in_corso() {
    return corsa && !corsa.chiuso;
  }

  // What Ctrl+D does: the line typed goes without a line end; on an empty
  // line, the input ends.
  function ctrl_d() {
    var t = riga.value;
    riga.value = '';
    if (t) corsa.manda([t]);
    else corsa.chiudi();
  }

  riga.addEventListener('keydown', function (e) {
    if (!in_corso() || e.key !== 'Enter' || e.isComposing || e.keyCode === 229) return;
    if (e.altKey || e.ctrlKey || e.metaKey) return;
    e.preventDefault();
    var t = riga.value;
    riga.value = '';
    corsa.manda([t + '\n']);
  });
  // Line ends that reach the box some other way, a paste above all: each
  // line goes as if typed and sent, and what follows the last line end
  // stays in the box, with the cursor where it was.
  riga.addEventListener('input', function () {
    var v = riga.value;
    if (!in_corso() || !/[\r\n]/.test(v)) return;
    var dopo = v.length - riga.selectionEnd;
    var righe = v.replace(/\r\n?/g, '\n').split('\n');
    var resto = righe.pop();
    riga.value = resto;
    var at = Math.max(0, resto.length - dopo);
    riga.setSelectionRange(at, at);
    corsa.manda(righe.map(function (r) {
      return r + '\n';
    }));
  });
  // Ctrl+D is the page's, wherever the focus is and whether or not a run
  // is going on: the browser's own use of it (a bookmark) never comes.
  document.addEventListener('keydown', function (e) {
    if (!e.ctrlKey || e.altKey || e.metaKey || (e.key !== 'd' && e.key !== 'D')) return;
    e.preventDefault();
    if (in_corso() && !e.isComposing) ctrl_d();
  });
  // A click or a tap on the transcript gives the box the focus back, unless
  // it chose some text, to copy.
  uscita.addEventListener('click', function () {
    var scelta = window.getSelection();
    if (in_corso() && (!scelta || scelta.isCollapsed)) riga.focus({ preventScroll: true });
  });
  // "Chiudi l'input" is Ctrl+D on an empty line: what is typed goes first.
  chiudi.addEventListener('click', function () {
    if (in_corso() && riga.value) ctrl_d();
    if (in_corso()) ctrl_d();
  });
  nuova.addEventListener('click', avvia);
  avvia();
})();
