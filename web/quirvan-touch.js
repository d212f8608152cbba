// Touch screens: a row of the keys the current screen takes under the
// picture (S and N at the question; the menu's and the article's keys after
// it), and swipes on the picture that scroll an article a line at a time. It
// shows on a touch screen, or once the picture or the page is touched.
"use strict";

(function () {
  // The keys of each screen, as KeyboardEvent.key names the viewer reads.
  const kRows = {
    text: [["s", "S"], ["n", "N"]],
    graphics: [["ArrowUp", "↑", "up"], ["ArrowDown", "↓", "down"], ["PageUp", "PgUp", "pgup"],
               ["PageDown", "PgDn", "pgdn"], ["Enter", "Enter", "enter"], ["Escape", "Esc", "esc"],
               ["f", "F"], ["p", "P"], ["F10", "F10"]],
  };
  const kRepeatAfterMs = 400;
  const kRepeatEveryMs = 80;
  const kRepeats = new Set(["ArrowUp", "ArrowDown", "PageUp", "PageDown"]);
  const kLinePixels = 10;  // an article's line on the 480 lines of the picture

  // `send(key)` gives the key to the viewer; `labels` name each key for a
  // screen reader.
  function attach({ row, canvas, send, labels }) {
    let screen = null;
    let shown = navigator.maxTouchPoints > 0 || (window.matchMedia?.("(any-pointer: coarse)").matches ?? false);

    function build() {
      row.replaceChildren();
      for (const [key, text, label] of kRows[screen] || []) {
        const button = document.createElement("button");
        button.type = "button";
        button.textContent = text;
        button.dataset.key = key;
        button.setAttribute("aria-label", labels[label || key.toLowerCase()] || text);
        let timer = 0;
        const stop = () => { clearTimeout(timer); clearInterval(timer); timer = 0; };
        // On the press, not the release, and without taking the focus from the picture.
        button.addEventListener("pointerdown", (event) => {
          event.preventDefault();
          send(key);
          if (kRepeats.has(key)) timer = setTimeout(() => { timer = setInterval(() => send(key), kRepeatEveryMs); }, kRepeatAfterMs);
        });
        for (const end of ["pointerup", "pointercancel", "pointerleave"]) button.addEventListener(end, stop);
        // A keyboard or a switch device presses it with click alone.
        button.addEventListener("click", (event) => { if (event.detail === 0) send(key); });
        row.append(button);
      }
      row.hidden = !shown || !screen;
    }

    function touched(event) {
      if (event.pointerType !== "touch" || shown) return;
      shown = true;
      build();
    }
    document.addEventListener("pointerdown", touched, { capture: true });

    // A swipe up shows what follows (Down), a swipe down what came before.
    let from = null;
    canvas.addEventListener("pointerdown", (event) => {
      if (event.pointerType !== "touch") return;
      from = event.clientY;
    });
    canvas.addEventListener("pointermove", (event) => {
      if (from === null || event.pointerType !== "touch" || screen !== "graphics") return;
      const line = (kLinePixels * canvas.clientHeight) / canvas.height;
      while (event.clientY - from <= -line) { send("ArrowDown"); from -= line; }
      while (event.clientY - from >= line) { send("ArrowUp"); from += line; }
    });
    for (const end of ["pointerup", "pointercancel"]) canvas.addEventListener(end, () => { from = null; });

    return {
      // "text", "graphics", or null when no viewer runs.
      setScreen(next) {
        if (next === screen) return;
        screen = next;
        build();
      },
    };
  }

  window.QuirvanTouch = { attach };
})();
