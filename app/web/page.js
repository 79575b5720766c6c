// The page's script: loads the calculator's module, sizes the canvas in device pixels at the face scale,
// paints the face once and after each change only the part of the display that changed, and hands the
// module the browser's keys, presses and clipboard events. The face is the whole page: no other controls.
// For screen readers and keyboard users the display is a live status whose text is the display as spoken,
// and the 40 keys are buttons in reading order, each laid invisibly over its key (the pointer goes through
// them to the face), pressing its key when activated; a focused one shows its outline.
// For tests and for people who count: window.zifferonBells is the number of bells rung since the page loaded,
// and window.zifferonScale the face scale, set once the face is painted (0 before).
"use strict";
(() => {
  const canvas = document.getElementById("face");
  const context = canvas.getContext("2d", { alpha: false });
  const decoder = new TextDecoder();
  const encoder = new TextEncoder();
  let module = null;
  let memory = null;
  let scale = 0;
  let paintAsked = false;
  window.zifferonBells = 0;
  window.zifferonScale = 0;

  // The bell: a short tone; where the browser keeps the page silent, the title flashes once instead.
  let audio = null;
  function tone() {
    if (!audio) audio = new AudioContext();
    if (audio.state !== "running") audio.resume().catch(() => {});
    if (audio.state !== "running") return false;
    const oscillator = audio.createOscillator();
    const gain = audio.createGain();
    oscillator.type = "square";
    oscillator.frequency.value = 880;
    gain.gain.value = 0.05;
    oscillator.connect(gain).connect(audio.destination);
    oscillator.start();
    oscillator.stop(audio.currentTime + 0.08);
    return true;
  }
  let flashing = false;
  function flashTitle() {
    if (flashing) return;
    flashing = true;
    const title = document.title;
    document.title = "\u{1F514} " + title;
    setTimeout(() => {
      document.title = title;
      flashing = false;
    }, 400);
  }
  function beep() {
    window.zifferonBells += 1;
    let sounded = false;
    try {
      sounded = tone();
    } catch (e) {
      sounded = false;
    }
    if (!sounded) flashTitle();
  }

  function textAt(pointer) {
    const bytes = new Uint8Array(memory.buffer, pointer);
    return decoder.decode(bytes.subarray(0, bytes.indexOf(0)));
  }

  // The accessible part, made once the module runs, and the spoken display after each paint.
  const status = document.getElementById("display");
  const keys = document.getElementById("keys");
  let spoken = "";
  function speakDisplay() {
    const now = textAt(module.spokenDisplay());
    if (now === spoken) return;
    spoken = now;
    status.textContent = now;
  }
  function makeKeys() {
    for (let index = 0; index < module.accessibleKeyCount(); ++index) {
      const button = document.createElement("button");
      button.type = "button";
      button.textContent = textAt(module.accessibleKeyName(index));
      button.title = textAt(module.accessibleKeyDescription(index));
      button.setAttribute("aria-keyshortcuts", textAt(module.accessibleKeyShortcut(index)));
      button.addEventListener("click", () => module.pressAccessibleKey(index));
      keys.appendChild(button);
    }
  }
  // Each element over its place on the face, in CSS pixels.
  function placeOver(element, index, ratio) {
    const [x, y, width, height] = new Int32Array(memory.buffer, module.accessibleRect(index), 4);
    const style = element.style;
    style.left = (x * scale) / ratio + "px";
    style.top = (y * scale) / ratio + "px";
    style.width = (width * scale) / ratio + "px";
    style.height = (height * scale) / ratio + "px";
  }
  function placeAccessible(ratio) {
    placeOver(status, -1, ratio);
    Array.from(keys.children).forEach((button, index) => placeOver(button, index, ratio));
  }

  function put(rect) {
    const words = new Int32Array(memory.buffer, rect, 5);
    const [x, y, width, height, pixels] = words;
    if (width <= 0 || height <= 0) return;
    const data = new Uint8ClampedArray(memory.buffer, pixels, width * height * 4);
    context.putImageData(new ImageData(data, width, height), x, y);
  }

  // The paint a change asked for runs once, after the input already queued: a burst of keys paints once.
  function repaint() {
    if (paintAsked) return;
    paintAsked = true;
    requestAnimationFrame(() => {
      paintAsked = false;
      put(module.paintDisplay());
      speakDisplay();
    });
  }

  // The canvas is sized in device pixels, and its CSS size is that divided by the ratio, so that each face
  // pixel is exactly scale x scale device pixels; the scale follows the ratio and the viewport.
  function fitScale() {
    const ratio = window.devicePixelRatio || 1;
    const chosen = module.chooseScale(Math.round(96 * ratio), Math.floor(window.innerWidth * ratio),
                                      Math.floor(window.innerHeight * ratio));
    if (chosen === scale) return;
    scale = chosen;
    const rect = module.paintFace(scale);
    const words = new Int32Array(memory.buffer, rect, 5);
    canvas.width = words[2];
    canvas.height = words[3];
    canvas.style.width = words[2] / ratio + "px";
    canvas.style.height = words[3] / ratio + "px";
    put(rect);
    placeAccessible(ratio);
    window.zifferonScale = scale;
  }
  function watchRatio() {
    const query = matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    query.addEventListener("change", () => {
      fitScale();
      watchRatio();
    }, { once: true });
  }

  function writeText(text) {
    const buffer = new Uint8Array(memory.buffer, module.textBuffer(), module.textBufferSize());
    // A text longer than the buffer is cut to its size, which tells the module that it is too long.
    const bytes = encoder.encode(text.slice(0, buffer.length));
    const length = Math.min(bytes.length, buffer.length);
    buffer.set(bytes.subarray(0, length));
    return length;
  }

  // The copy: inside a copy event its data, else a copy command of the page's own (which fires one), else
  // the asynchronous clipboard.
  let copyEvent = null;
  let copyText = null;
  function putOnClipboard(pointer, length) {
    const text = decoder.decode(new Uint8Array(memory.buffer, pointer, length));
    if (copyEvent) {
      copyEvent.clipboardData.setData("text/plain", text);
      copyEvent.preventDefault();
      return;
    }
    copyText = text;
    let copied = false;
    try {
      copied = document.execCommand("copy");
    } catch (e) {
      copied = false;
    }
    copyText = null;
    if (!copied && navigator.clipboard) navigator.clipboard.writeText(text).catch(() => {});
  }
  document.addEventListener("beforecopy", (event) => event.preventDefault());
  document.addEventListener("beforepaste", (event) => event.preventDefault());
  // Ctrl+C and Ctrl+Insert (and the browser's own Copy) copy the literal.
  let copyKeyWaiting = false;
  document.addEventListener("copy", (event) => {
    if (!module) return;
    if (copyText !== null) {
      event.clipboardData.setData("text/plain", copyText);
      event.preventDefault();
      return;
    }
    copyKeyWaiting = false;
    copyEvent = event;
    try {
      module.copyLiteral();
    } finally {
      copyEvent = null;
    }
  });
  // Ctrl+V and Shift+Insert (and the browser's own Paste): all of the text or nothing, with one bell.
  let pasteKeyWaiting = false;
  function pasteFrom(text) {
    if (text === null) module.refusePaste();
    else module.paste(writeText(text));
  }
  document.addEventListener("paste", (event) => {
    if (!module) return;
    event.preventDefault();
    pasteKeyWaiting = false;
    const data = event.clipboardData;
    pasteFrom(data && Array.from(data.types).includes("text/plain") ? data.getData("text/plain") : null);
  });
  // A browser that runs no clipboard event for the key gets the module's copy, or the asynchronous
  // clipboard's text, once the key's own handling is over.
  function afterKey() {
    if (copyKeyWaiting) {
      copyKeyWaiting = false;
      module.copyLiteral();
    }
    if (pasteKeyWaiting) {
      pasteKeyWaiting = false;
      if (!navigator.clipboard || !navigator.clipboard.readText) {
        module.refusePaste();
        return;
      }
      navigator.clipboard.readText().then(pasteFrom, () => module.refusePaste());
    }
  }

  document.addEventListener("keydown", (event) => {
    if (!module || event.isComposing) return;
    // Enter and Space on a focused key button press that key; Tab moves between the buttons.
    if (event.target instanceof HTMLButtonElement && (event.key === "Enter" || event.key === " ")) return;
    if (event.key === "Tab") return;
    const length = writeText(event.key);
    const action = module.keyDown(length, event.ctrlKey, event.altKey, event.shiftKey, event.metaKey,
                                  event.getModifierState("AltGraph"));
    if (action === 1) event.preventDefault();
    // On a Mac the browser's menu runs Command+V and Command+C after the key, so no stand-in is armed there.
    if ((action === 2 || action === 3) && !event.metaKey) {
      if (action === 2) pasteKeyWaiting = true;
      else copyKeyWaiting = true;
      setTimeout(afterKey, 0);
    }
  });

  // Either button works the key under the pointer; the face has no context menu.
  canvas.addEventListener("pointerdown", (event) => {
    if (!module || (event.button !== 0 && event.button !== 2)) return;
    event.preventDefault();
    const bounds = canvas.getBoundingClientRect();
    const ratio = canvas.width / bounds.width;
    module.pressAt(Math.floor((event.clientX - bounds.left) * ratio), Math.floor((event.clientY - bounds.top) * ratio));
  });
  canvas.addEventListener("contextmenu", (event) => event.preventDefault());

  function fail(reason) {
    document.body.textContent = "Zifferon cannot start: " + reason;
  }

  async function instantiate(imports) {
    const inline = document.getElementById("zifferon-wasm");
    if (inline) {
      const binary = Uint8Array.from(atob(inline.textContent.trim()), (c) => c.charCodeAt(0));
      return (await WebAssembly.instantiate(binary, imports)).instance;
    }
    const response = fetch("zifferon.wasm");
    if (WebAssembly.instantiateStreaming) {
      try {
        return (await WebAssembly.instantiateStreaming(response, imports)).instance;
      } catch (e) {
        // a server that does not say application/wasm: compile from the bytes
      }
    }
    const bytes = await (await fetch("zifferon.wasm")).arrayBuffer();
    return (await WebAssembly.instantiate(bytes, imports)).instance;
  }

  // The C library asks for a few system calls it never makes here; each says "not supported".
  const system = new Proxy({}, { get: () => () => 52 });

  async function load() {
    const instance = await instantiate({
      zifferon: { beep, repaint, putOnClipboard },
      wasi_snapshot_preview1: system,
    });
    module = instance.exports;
    memory = module.memory;
    module._initialize();
    const reason = module.start();
    if (reason) {
      const bytes = new Uint8Array(memory.buffer, reason);
      fail(decoder.decode(bytes.subarray(0, bytes.indexOf(0))));
      module = null;
      return;
    }
    makeKeys();
    speakDisplay();
    fitScale();
    watchRatio();
    window.addEventListener("resize", fitScale);
  }
  load().catch((error) => fail(String(error)));

  // Offline once loaded: the service worker keeps the page's files (only where there is an origin to keep them for).
  if ("serviceWorker" in navigator && location.protocol !== "file:") {
    navigator.serviceWorker.register("sw.js").catch(() => {});
  }
})();
