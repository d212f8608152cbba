// The page's own words, in Spanish and English: the magazine is Spanish (the
// page is lang="es"), its controls speak the browser's language when it is
// one of the two, English otherwise. Elements with data-text="key" get the
// key's text, data-title="key" its tooltip, data-label="key" its aria-label.
"use strict";

(function () {
  const kTexts = {
    en: {
      intro: "QUIRVAN, a 1990s PC electronic magazine, in its own viewer. Keys: ?",
      flashing: "It flashes the screen black and white, 9 times a second (F, and once on its own).",
      reduced: "Reduced flashing",
      reducedTitle: "Show the flash as a gentle change of brightness",
      open: "Open…",
      openTitle: "Read another issue file",
      whole: "Whole",
      fit: "Fit",
      scaleTitle: "Whole-number scale, sharp; or fit the page",
      fullscreen: "Full screen",
      fullscreenTitle: "Full screen (Alt+Enter)",
      mute: "Mute",
      unmute: "Unmute",
      keysTitle: "Keys (?)",
      keysHeading: "Keys",
      close: "Close",
      keysQuestion: "At the question",
      keysMenu: "In the menu",
      keysArticle: "In an article",
      keysPage: "The page's own",
      keyS: "yes: read the issue",
      keyN: "no: leave",
      keyAny: "after the title, any key shows the menu",
      keyUpDownMenu: "move the cursor",
      keyEnter: "open the section",
      keyF: "flash the screen",
      keyP: "flip the displayed page",
      keyF10: "quit",
      keyUpDownArticle: "one line back or on",
      keyPages: "one window back or on",
      keyEsc: "back to the menu",
      keyFullscreen: "full screen",
      keyHelp: "this list",
      keySwipe: "on a touch screen, the keys are under the picture; swipe up or down to scroll an article",
      drop: "Drop a QUIRVAN1.DAT here to read it",
      cannotStart: (name, why) => `${name}: the viewer cannot start here (${why})`,
      ended: (name, status) => `${name}: the viewer ended (status ${status}); reload the page or open another issue`,
      onlyThisSite: (what) => `${what}: only files of this site open`,
      notAUrl: (what) => `${what}: not a URL`,
      refused: (option, taken) => `?${option}: the page takes no such option (it takes ${taken})`,
      badValue: (option, value) => `?${option}=${value}: not a value this option takes`,
      noWasm: "this browser has no WebAssembly, or quirvan.js did not load",
      labels: { up: "Up", down: "Down", pgup: "Page up", pgdn: "Page down", enter: "Enter",
                esc: "Escape", f: "F: flash", p: "P: flip the page", f10: "F10: quit",
                s: "S: yes", n: "N: no" },
    },
    es: {
      intro: "QUIRVAN, una revista electrónica de PC de los 90, en su propio visor. Teclas: ?",
      flashing: "Destella la pantalla en blanco y negro, 9 veces por segundo (F, y una vez sola).",
      reduced: "Destellos suaves",
      reducedTitle: "Mostrar el destello como un cambio suave de brillo",
      open: "Abrir…",
      openTitle: "Leer otro archivo de número",
      whole: "Entero",
      fit: "Ajustar",
      scaleTitle: "Escala entera, nítida; o ajustar a la página",
      fullscreen: "Pantalla completa",
      fullscreenTitle: "Pantalla completa (Alt+Enter)",
      mute: "Silenciar",
      unmute: "Con sonido",
      keysTitle: "Teclas (?)",
      keysHeading: "Teclas",
      close: "Cerrar",
      keysQuestion: "En la pregunta",
      keysMenu: "En el menú",
      keysArticle: "En un artículo",
      keysPage: "Las de la página",
      keyS: "sí: leer el número",
      keyN: "no: salir",
      keyAny: "después del título, cualquier tecla muestra el menú",
      keyUpDownMenu: "mover el cursor",
      keyEnter: "abrir la sección",
      keyF: "destellar la pantalla",
      keyP: "cambiar la página que se ve",
      keyF10: "salir",
      keyUpDownArticle: "una línea atrás o adelante",
      keyPages: "una ventana atrás o adelante",
      keyEsc: "volver al menú",
      keyFullscreen: "pantalla completa",
      keyHelp: "esta lista",
      keySwipe: "en una pantalla táctil, las teclas están bajo la imagen; deslizá hacia arriba o abajo para recorrer un artículo",
      drop: "Soltá acá un QUIRVAN1.DAT para leerlo",
      cannotStart: (name, why) => `${name}: el visor no puede arrancar acá (${why})`,
      ended: (name, status) => `${name}: el visor terminó (estado ${status}); recargá la página o abrí otro número`,
      onlyThisSite: (what) => `${what}: solo se abren archivos de este sitio`,
      notAUrl: (what) => `${what}: no es una dirección`,
      refused: (option, taken) => `?${option}: la página no toma esa opción (toma ${taken})`,
      badValue: (option, value) => `?${option}=${value}: no es un valor que esta opción tome`,
      noWasm: "este navegador no tiene WebAssembly, o quirvan.js no cargó",
      labels: { up: "Arriba", down: "Abajo", pgup: "Página anterior", pgdn: "Página siguiente",
                enter: "Enter", esc: "Escape", f: "F: destello", p: "P: cambiar la página",
                f10: "F10: salir", s: "S: sí", n: "N: no" },
    },
  };

  // The first of the reader's languages that is Spanish or English.
  function choose(languages) {
    for (const tag of languages || []) {
      const primary = String(tag).toLowerCase().split("-")[0];
      if (primary in kTexts) return primary;
    }
    return "en";
  }

  const language = choose(navigator.languages && navigator.languages.length
                            ? navigator.languages : [navigator.language]);
  const texts = kTexts[language];

  // Fills the page's elements; the controls say which language they speak.
  function apply(root) {
    for (const e of root.querySelectorAll("[data-text]")) e.textContent = texts[e.dataset.text];
    for (const e of root.querySelectorAll("[data-title]")) e.title = texts[e.dataset.title];
    for (const e of root.querySelectorAll("[data-label]")) e.setAttribute("aria-label", texts[e.dataset.label]);
    for (const e of root.querySelectorAll("[data-controls]")) e.lang = language;
  }

  window.QuirvanTexts = { language, texts, apply, choose };
})();
