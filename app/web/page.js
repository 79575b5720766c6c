// The page's script: draws the face at once from the picture it carries, loads the calculator's module, which
// then paints after each change only the part of the display that changed, sizes the face to fill the room it
// has, and hands the module the browser's keys, presses and clipboard events. The face is the whole page.
// For screen readers and keyboard users the display is an element named by what it shows, described by the
// pending operation and the memory, a live status says what each key did, and the 40 keys are buttons in
// reading order, each laid invisibly over its key (the pointer goes through them to the face), pressing its
// key when activated; a focused one shows its outline.
// For tests and for people who count: window.zifferonBells is the number of bells rung since the page loaded,
// window.zifferonScale the face scale once the module has taken the face over (0 before), and
// window.zifferonFace where the face is drawn on the canvas and at what scale, in device pixels.
"use strict";
(() => {
  const FACE_WIDTH = 125, FACE_HEIGHT = 147;
  // The face as its bitmap file (4 bits a pixel, rows from the bottom), in base 64, put in by the build.
  const FACE_PICTURE = "@FACE_PICTURE@";
  // Whether this is the single file, which carries its module after this script, or the folder's page.
  const SINGLE_FILE = @SINGLE_FILE@;
  // CSS pixels kept free on each side of a face that fits.
  const MARGIN = 8;
  // As the module's largest (maxScale), for the first frame before it runs.
  const MAX_SCALE = 16;
  const PANEL = "#@PANEL_COLOUR@";
  const canvas = document.getElementById("face");
  const frame = document.getElementById("calculator");
  const context = canvas.getContext("2d", { alpha: false });
  const decoder = new TextDecoder();
  const encoder = new TextEncoder();
  let module = null;
  let memory = null;
  let scale = 0;
  let ratioNow = 0;
  // Where the face is drawn on the canvas, in device pixels.
  let faceX = 0, faceY = 0;
  let frameAsked = false;
  let paintAsked = false;
  // Whether the user has worked a key: a new version is shown at once only before that.
  let keyWorked = false;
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
    askFrame();
  }

  function textAt(pointer) {
    const bytes = new Uint8Array(memory.buffer, pointer);
    return decoder.decode(bytes.subarray(0, bytes.indexOf(0)));
  }

  // The face as carried: its pixels as RGBA, made once; null when the picture is not one this reads.
  let carried = undefined;
  function carriedFace() {
    if (carried !== undefined) return carried;
    carried = null;
    const file = Uint8Array.from(atob(FACE_PICTURE), (c) => c.charCodeAt(0));
    const view = new DataView(file.buffer);
    if (file.length < 54 + 16 * 4 || view.getUint16(0, true) !== 0x4d42) return null;
    const start = view.getUint32(10, true), header = view.getUint32(14, true);
    if (view.getInt32(18, true) !== FACE_WIDTH || view.getInt32(22, true) !== FACE_HEIGHT ||
        view.getUint16(28, true) !== 4 || view.getUint32(30, true) !== 0) return null;
    const stride = Math.ceil(FACE_WIDTH / 8) * 4;
    if (start + stride * FACE_HEIGHT > file.length) return null;
    const rgba = new Uint8ClampedArray(FACE_WIDTH * FACE_HEIGHT * 4);
    for (let y = 0; y < FACE_HEIGHT; ++y) {
      const row = start + (FACE_HEIGHT - 1 - y) * stride;
      for (let x = 0; x < FACE_WIDTH; ++x) {
        const index = (file[row + (x >> 1)] >> (x & 1 ? 0 : 4)) & 15;
        const colour = 14 + header + 4 * index;  // blue, green, red, unused
        const at = 4 * (y * FACE_WIDTH + x);
        rgba[at] = file[colour + 2];
        rgba[at + 1] = file[colour + 1];
        rgba[at + 2] = file[colour];
        rgba[at + 3] = 255;
      }
    }
    carried = rgba;
    return carried;
  }
  // The carried face at its place, each pixel a square of scale x scale, as the module paints it.
  function drawCarriedFace() {
    const face = carriedFace();
    if (!face) return;
    const width = FACE_WIDTH * scale;
    const image = new ImageData(width, FACE_HEIGHT * scale);
    const out = new Uint32Array(image.data.buffer);
    const pixels = new Uint32Array(face.buffer);
    for (let y = 0; y < image.height; ++y) {
      const from = ((y / scale) | 0) * FACE_WIDTH;
      for (let x = 0; x < width; ++x) out[y * width + x] = pixels[from + ((x / scale) | 0)];
    }
    context.putImageData(image, faceX, faceY);
  }

  // The accessible part, made once the module runs: the display named by what it shows and described by
  // the pending operation and memory, the live status saying what the last keys did, and the keys.
  const display = document.getElementById("display");
  const details = document.getElementById("details");
  const status = document.getElementById("said");
  const keys = document.getElementById("keys");
  let shown = null;
  function describeDisplay() {
    const now = textAt(module.spokenDisplay());
    if (now !== shown) {
      shown = now;
      display.setAttribute("aria-label", now);
    }
    const more = textAt(module.spokenDetails());
    if (details.textContent !== more) details.textContent = more;
  }
  // Each announcement is a new text node in the status, also one equal to the last ("5" after 0 + 5 = when
  // it showed 5 already, "refused" twice): the status changed, so screen readers read it again.
  function announce() {
    if (!module.announcementWaiting()) return;
    const said = textAt(module.takeAnnouncement());
    if (said !== "") status.replaceChildren(document.createTextNode(said));
  }
  function makeKeys() {
    display.setAttribute("aria-keyshortcuts", textAt(module.displayShortcuts()));
    for (let index = 0; index < module.accessibleKeyCount(); ++index) {
      const button = document.createElement("button");
      button.type = "button";
      button.textContent = textAt(module.accessibleKeyName(index));
      button.title = textAt(module.accessibleKeyDescription(index));
      button.setAttribute("aria-keyshortcuts", textAt(module.accessibleKeyShortcut(index)));
      button.addEventListener("click", () => {
        keyWorked = true;
        module.pressAccessibleKey(index);
        askFrame();
      });
      keys.appendChild(button);
    }
  }
  // Each element over its place on the face, in CSS pixels.
  function placeOver(element, index, ratio) {
    const [x, y, width, height] = new Int32Array(memory.buffer, module.accessibleRect(index), 4);
    const style = element.style;
    style.left = (faceX + x * scale) / ratio + "px";
    style.top = (faceY + y * scale) / ratio + "px";
    style.width = (width * scale) / ratio + "px";
    style.height = (height * scale) / ratio + "px";
  }
  function placeAccessible(ratio) {
    if (!module) return;
    placeOver(display, -1, ratio);
    Array.from(keys.children).forEach((button, index) => placeOver(button, index, ratio));
  }

  function put(rect) {
    const words = new Int32Array(memory.buffer, rect, 5);
    const [x, y, width, height, pixels] = words;
    if (width <= 0 || height <= 0) return;
    const data = new Uint8ClampedArray(memory.buffer, pixels, width * height * 4);
    context.putImageData(new ImageData(data, width, height), faceX + x, faceY + y);
  }

  // The paint a change asked for and the announcement run once, in the next frame, after the input already
  // queued: a burst of keys paints and speaks once.
  function askFrame() {
    if (frameAsked) return;
    frameAsked = true;
    requestAnimationFrame(() => {
      frameAsked = false;
      if (paintAsked) {
        paintAsked = false;
        put(module.paintDisplay());
      }
      announce();
      describeDisplay();
    });
  }
  function repaint() {
    paintAsked = true;
    askFrame();
  }

  // The face fills the room it has: the largest whole scale at which it fits the viewport with MARGIN CSS
  // pixels on each side, but never below the scale of the device pixel ratio (the desktop's rule: the ratio
  // rounded, 1.5 up), so that a viewport too small for that scrolls to the rest. The canvas covers the
  // viewport (or the face, when that is larger) and has exactly as many pixels as the device pixels it
  // covers, which the browser tells (devicePixelContentBoxSize); the face is drawn on it centred, on whole
  // device pixels, each face pixel a square of scale x scale, the panel colour around it. So nothing is
  // resampled at any ratio, and a device pixel's place on the canvas is its place on the screen. Run on
  // every change of ratio or viewport and of the canvas's device size, whether or not the scale changes.
  let deviceSize = null;  // the canvas's device pixels as the browser last told them, for its CSS size now
  function fit() {
    const ratio = window.devicePixelRatio > 0 ? window.devicePixelRatio : 1;
    const root = document.documentElement;
    const room = { width: Math.floor(window.innerWidth * ratio), height: Math.floor(window.innerHeight * ratio) };
    const margin = Math.round(MARGIN * ratio);
    const own = Math.max(1, Math.floor((Math.round(96 * ratio) + 48) / 96));
    const fill = Math.floor(Math.min((room.width - 2 * margin) / FACE_WIDTH, (room.height - 2 * margin) / FACE_HEIGHT));
    const chosen = Math.min(MAX_SCALE, Math.max(own, fill));
    const faceWidth = FACE_WIDTH * chosen, faceHeight = FACE_HEIGHT * chosen;
    // The canvas covers the viewport, or the face when that is larger, and the page scrolls only then. Its
    // CSS size is a whole number of device pixels divided by the ratio.
    const fits = faceWidth <= room.width && faceHeight <= room.height;
    root.style.overflow = fits ? "hidden" : "auto";
    const rounded = { width: Math.max(room.width, faceWidth), height: Math.max(room.height, faceHeight) };
    const style = `${rounded.width} ${rounded.height} ${ratio}`;
    if (!deviceSize || deviceSize.style !== style) deviceSize = { style, rounded, ...rounded };
    canvas.style.width = rounded.width / ratio + "px";
    canvas.style.height = rounded.height / ratio + "px";
    const x = Math.max(0, Math.floor((deviceSize.width - faceWidth) / 2));
    const y = Math.max(0, Math.floor((deviceSize.height - faceHeight) / 2));
    if (chosen !== scale || x !== faceX || y !== faceY || canvas.width !== deviceSize.width ||
        canvas.height !== deviceSize.height) {
      scale = chosen;
      faceX = x;
      faceY = y;
      canvas.width = deviceSize.width;
      canvas.height = deviceSize.height;
      context.fillStyle = PANEL;
      context.fillRect(0, 0, canvas.width, canvas.height);
      if (module) {
        put(module.paintFace(scale));
        window.zifferonScale = scale;
      } else {
        drawCarriedFace();
      }
      window.zifferonFace = { x: faceX, y: faceY, scale };
    }
    placeAccessible(ratio);
    if (ratio !== ratioNow) {
      ratioNow = ratio;
      watchRatio(ratio);
    }
  }
  // A change of ratio (zoom, another monitor) ends the query for the old one; the next query is made by fit.
  let ratioQuery = null;
  function watchRatio(ratio) {
    if (ratioQuery) ratioQuery.removeEventListener("change", fit);
    ratioQuery = matchMedia(`(resolution: ${ratio}dppx)`);
    ratioQuery.addEventListener("change", fit);
  }
  window.addEventListener("resize", fit);
  // The browser's own count of the canvas's device pixels, which rounding the CSS size times the ratio may
  // miss by one; device emulation also changes the ratio without either event above.
  if (typeof ResizeObserver === "function") {
    const watcher = new ResizeObserver((entries) => {
      const box = entries[entries.length - 1].devicePixelContentBoxSize?.[0];
      // Only a count that differs from the rounding by one at most: under Chromium's device emulation the
      // count is of the CSS pixels.
      const near = (count, rounded) => Number.isFinite(count) && Math.abs(count - rounded) <= 1;
      if (box && deviceSize && near(box.inlineSize, deviceSize.rounded.width) &&
          near(box.blockSize, deviceSize.rounded.height)) {
        deviceSize.width = Math.round(box.inlineSize);
        deviceSize.height = Math.round(box.blockSize);
      }
      fit();
    });
    try {
      watcher.observe(canvas, { box: "device-pixel-content-box" });
    } catch (e) {
      watcher.observe(canvas);
    }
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
    askFrame();
  });
  // Ctrl+V and Shift+Insert (and the browser's own Paste): all of the text or nothing, with one bell.
  let pasteKeyWaiting = false;
  function pasteFrom(text) {
    if (text === null) module.refusePaste();
    else module.paste(writeText(text));
    askFrame();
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
      askFrame();
    }
    if (pasteKeyWaiting) {
      pasteKeyWaiting = false;
      if (!navigator.clipboard || !navigator.clipboard.readText) {
        pasteFrom(null);
        return;
      }
      navigator.clipboard.readText().then(pasteFrom, () => pasteFrom(null));
    }
  }

  // A key the calculator takes is the calculator's: its browser default (Quick Find for / in Firefox, Back
  // for Backspace in some) is prevented. Keys it does not take (F5, Tab) keep theirs.
  document.addEventListener("keydown", (event) => {
    if (!module || event.isComposing) return;
    // Enter and Space on a focused key button press that key; Tab moves between the buttons.
    if (event.target instanceof HTMLButtonElement && (event.key === "Enter" || event.key === " ")) return;
    if (event.key === "Tab") return;
    const length = writeText(event.key);
    const action = module.keyDown(length, event.ctrlKey, event.altKey, event.shiftKey, event.metaKey,
                                  event.getModifierState("AltGraph"));
    if (action !== 0) keyWorked = true;
    if (action === 1) {
      event.preventDefault();
      askFrame();
    }
    // On a Mac the browser's menu runs Command+V and Command+C after the key, so no stand-in is armed there.
    if ((action === 2 || action === 3) && !event.metaKey) {
      if (action === 2) pasteKeyWaiting = true;
      else copyKeyWaiting = true;
      setTimeout(afterKey, 0);
    }
  });

  // Either button, or a touch, works the key under the pointer, found in device pixels: the device pixel
  // under the pointer shows the face pixel whose key it works. The face has no context menu.
  canvas.addEventListener("pointerdown", (event) => {
    if (!module || (event.button !== 0 && event.button !== 2)) return;
    event.preventDefault();
    const ratio = window.devicePixelRatio > 0 ? window.devicePixelRatio : 1;
    const bounds = canvas.getBoundingClientRect();
    // The small allowance keeps a pointer on a device pixel's edge, whose CSS position the ratio turned into
    // a fraction, in that pixel.
    const x = Math.floor((event.clientX - bounds.left) * ratio + 1e-3) - faceX;
    const y = Math.floor((event.clientY - bounds.top) * ratio + 1e-3) - faceY;
    if (!Number.isFinite(x) || !Number.isFinite(y)) return;
    keyWorked = true;
    const faceWidth = FACE_WIDTH * scale, faceHeight = FACE_HEIGHT * scale;
    module.pressAt(Math.max(-1, Math.min(x, faceWidth)), Math.max(-1, Math.min(y, faceHeight)));
    askFrame();
  });
  canvas.addEventListener("contextmenu", (event) => event.preventDefault());

  function fail(reason) {
    document.body.textContent = "Zifferon cannot start: " + reason;
  }

  // The module from the network: streamed where the server says application/wasm, else from its bytes.
  async function compile(response) {
    if (WebAssembly.compileStreaming) {
      try {
        return await WebAssembly.compileStreaming(response.clone());
      } catch (e) {
        // a server that does not say application/wasm, or a module that does not compile: from the bytes
      }
    }
    return WebAssembly.compile(await response.arrayBuffer());
  }
  async function instantiate(imports) {
    const inline = document.getElementById("zifferon-wasm");
    if (inline) {
      const binary = Uint8Array.from(atob(inline.textContent.trim()), (c) => c.charCodeAt(0));
      return (await WebAssembly.instantiate(binary, imports)).instance;
    }
    const address = document.querySelector('link[rel="preload"][as="fetch"]').href;
    let compiled;
    try {
      compiled = await compile(await fetch(address));
    } catch (e) {
      // A module that does not compile (a half-done deploy, a proxy's error page kept by the worker) is
      // asked of the network again, and the worker keeps that one instead.
      compiled = await compile(await fetch(address, { cache: "reload" }));
    }
    return WebAssembly.instantiate(compiled, imports);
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
    describeDisplay();
    // The module paints its face at the scale drawn so far without showing it: the canvas shows the carried
    // face already, pixel for pixel what it paints. Only a face that could not be drawn is put.
    const rect = module.paintFace(scale);
    if (!carriedFace()) put(rect);
    window.zifferonScale = scale;
    placeAccessible(ratioNow);
  }

  // The folder's page needs a server for its module; from the disk the single file works instead.
  if (location.protocol === "file:" && !SINGLE_FILE) {
    frame.hidden = true;
    document.getElementById("from-disk").hidden = false;
    return;
  }
  fit();
  const started = () => load().catch((error) => fail(String(error)));
  // The single file carries its module after this script, so that the face is drawn before it is read.
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", started);
  else started();

  // Offline once loaded: the service worker keeps the page's files (only where there is an origin to keep
  // them for). Each load asks whether there is a new version; when one took over, it is shown at once if no
  // key was worked yet, else on the next load.
  if ("serviceWorker" in navigator && location.protocol !== "file:") {
    let controlled = navigator.serviceWorker.controller !== null;
    navigator.serviceWorker.addEventListener("controllerchange", () => {
      if (controlled && !keyWorked) location.reload();
      controlled = true;
    });
    navigator.serviceWorker.register("sw.js").then((registration) => registration.update()).catch(() => {});
  }
})();
