// The page that runs vettore: it shows what the program writes, in the
// page's own text, and gives it what the user types, a line at a time when
// Enter is pressed, as a console does. Ctrl+D sends what is typed without
// a line end, and on an empty line ends the input. When the program ends,
// the page says so with its exit status, and a new run can start.
'use strict';
(function () {
  var uscita = document.getElementById('uscita');
  var riga = document.getElementById('riga');
  var stato = document.getElementById('stato');
  var nuova = document.getElementById('nuova');
  var corrente = null; // the run going on: its input, and how it ends

  // Bytes as the program's text, which is ASCII.
  function testo(bytes) {
    var parti = [];
    for (var k = 0; k < bytes.length; k += 8192)
      parti.push(String.fromCharCode.apply(null, bytes.subarray(k, k + 8192)));
    return parti.join('');
  }

  function mostra(s, classe) {
    var nodo = document.createElement('span');
    if (classe) nodo.className = classe;
    nodo.textContent = s;
    uscita.appendChild(nodo);
    riga.scrollIntoView({ block: 'nearest' });
  }

  // A program's exit, thrown through the page's own call when the program
  // ends inside it, is no fault of the page.
  function fine_programma(e) {
    if (!e || e.name !== 'ExitStatus') throw e;
  }

  function avvia() {
    uscita.textContent = '';
    stato.textContent = '';
    nuova.hidden = true;
    riga.value = '';
    riga.disabled = false;
    riga.focus();
    var run = { pronti: [], finito: false, attesa: null, chiuso: false };
    corrente = run;

    // Gives the waiting read what has been typed, or the end of input.
    function dai() {
      if (!run.attesa || run.chiuso) return;
      var leggi = run.attesa;
      if (run.pronti.length) {
        run.attesa = null;
        var bytes = run.pronti.shift();
        try {
          var presi = leggi(bytes);
          if (presi < bytes.length) run.pronti.unshift(bytes.subarray(presi));
        } catch (e) {
          fine_programma(e);
        }
      } else if (run.finito) {
        run.attesa = null;
        try {
          leggi(new Uint8Array(0));
        } catch (e) {
          fine_programma(e);
        }
      }
    }
    run.manda = function (bytes) {
      run.pronti.push(bytes);
      dai();
    };
    run.chiudi = function () {
      run.finito = true;
      dai();
    };

    Vettore({
      leggi: function (leggi) {
        run.attesa = leggi;
        dai();
      },
      scrivi: function (fd, bytes) {
        if (!run.chiuso) mostra(testo(bytes), fd === 2 ? 'errore' : '');
      },
      onExit: function (status) {
        if (run.chiuso) return;
        run.chiuso = true;
        riga.disabled = true;
        stato.textContent = 'Fine: stato ' + status;
        nuova.hidden = false;
        nuova.focus();
      },
      print: function () {},
      printErr: function () {},
    });
  }

  function codifica(s) {
    var bytes = new Uint8Array(s.length);
    for (var k = 0; k < s.length; k++) {
      var c = s.charCodeAt(k);
      bytes[k] = c < 256 ? c : 63; // '?' for what one byte cannot hold
    }
    return bytes;
  }

  riga.addEventListener('keydown', function (e) {
    if (!corrente || corrente.chiuso) return;
    if (e.key === 'Enter') {
      e.preventDefault();
      var s = riga.value + '\n';
      riga.value = '';
      mostra(s);
      corrente.manda(codifica(s));
    } else if ((e.key === 'd' || e.key === 'D') && e.ctrlKey && !e.altKey && !e.metaKey) {
      e.preventDefault();
      if (riga.value) {
        var t = riga.value;
        riga.value = '';
        mostra(t);
        corrente.manda(codifica(t));
      } else {
        corrente.chiudi();
      }
    }
  });
  nuova.addEventListener('click', avvia);
  avvia();
})();
