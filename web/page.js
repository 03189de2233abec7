// The page around the player (quorvelin.js): its files, storage, dialogs, controls, and the
// contract the browser tests rely on:
//   ?game=URL   loads that game at start (a .qvg, or a .zip/.lzh read as a folder)
//   ?args=URL   runs a recorded session (.args) on the canvas, turn by turn at 25 ms
//   window.quorvelin.state()    the state JSON of the last turn
//   window.quorvelin.finished   true once the program has ended (a session's turns are over)
//   window.quorvelin.verify()   null when the final state is the session's "# final" one,
//                               else the first member that differs
'use strict';

(function () {
  const params = new URLSearchParams(location.search);
  const argsUrl = params.get('args');
  // An exported site names its game in the page; ?game= still picks another.
  const gameUrl = params.get('game') || document.querySelector('meta[name=quorvelin-game]')?.content || null;
  const english = (navigator.language || '').toLowerCase().startsWith('en');
  const canvas = document.getElementById('canvas');
  const statusLine = document.getElementById('status');
  const kSite = '/site';        // the page's own files: the sample games
  const kSession = '/session';  // files opened or dropped: in memory, for this visit only
  const kSystem = '/quorvelin/system';
  let sessionCount = 0;

  const say = (text) => { statusLine.textContent = text; };
  const dirname = (p) => p.substring(0, p.lastIndexOf('/'));

  function writeFile(path, bytes) {
    FS.mkdirTree(dirname(path));
    FS.writeFile(path, bytes);
  }

  async function fetchBytes(url) {
    const reply = await fetch(url);
    if (!reply.ok) throw new Error(url + ': ' + reply.status + ' ' + reply.statusText);
    return new Uint8Array(await reply.arrayBuffer());
  }

  function syncFiles(populate) {
    return new Promise((resolve) => FS.syncfs(populate, (error) => {
      if (error) console.error('quorvelin: IndexedDB:', error);
      resolve();
    }));
  }

  // Names a game may be opened by: the game file itself, or an archive standing for a folder.
  const isGame = (name) => /\.qvg$/i.test(name);
  const isArchive = (name) => /\.(zip|lzh)$/i.test(name);

  // Files the user opened or dropped, kept under a folder of their own; the path of the game
  // among them (a .qvg first, else an archive), or null. A dropped folder named as a game or an
  // archive counts as one, as on the desktop, where loading it says what it is.
  function storeFiles(entries) {
    const folder = kSession + '/' + (++sessionCount);
    let chosen = null;
    for (const { name, bytes, size, isFolder } of entries) {
      const clean = name.split('/').filter((part) => part && part !== '.' && part !== '..').join('/');
      if (!clean) continue;
      const path = folder + '/' + clean;
      if (isFolder) FS.mkdirTree(path);
      else if (bytes) writeFile(path, bytes);
      else standIn(path, size);
      if (isFolder && clean.includes('/')) continue;
      if (isGame(clean) && (!chosen || !isGame(chosen))) chosen = path;
      else if (isArchive(clean) && !chosen) chosen = path;
    }
    return chosen;
  }

  // The longest file the player reads (an archive); of a longer one it needs no more than its size.
  const largestRead = () => (Module._QuorvelinLargestRead ? Module._QuorvelinLargestRead() : 256 * 1024 * 1024);

  // A file longer than any the player reads, which it refuses by its size: it has that size
  // and no contents, so a file of gigabytes costs the page nothing; reading it fails.
  function standIn(path, size) {
    writeFile(path, new Uint8Array(0));
    const node = FS.lookupPath(path).node;
    const getattr = node.node_ops.getattr;
    node.node_ops = Object.assign({}, node.node_ops, { getattr: (n) => Object.assign(getattr(n), { size }) });
    node.stream_ops = Object.assign({}, node.stream_ops, { read: () => { throw new FS.ErrnoError(29); } });  // EIO
  }

  // A chosen or dropped file as the page keeps it; null when the browser cannot read it.
  async function readEntry(name, file) {
    if (file.size > largestRead()) return { name, size: file.size };
    try {
      return { name, bytes: new Uint8Array(await file.arrayBuffer()) };
    } catch (error) {
      say((english ? 'Cannot read ' : '読めません: ') + name + ' (' + error.name + ')');
      return null;
    }
  }

  async function readFileList(files) {
    const entries = [];
    for (const file of files) {
      const entry = await readEntry(file.webkitRelativePath || file.name, file);
      if (entry) entries.push(entry);
    }
    return entries;
  }

  // Dropped folders are walked as well; an empty one is kept.
  async function readDropped(items) {
    const entries = [];
    const walk = async (entry, prefix) => {
      if (entry.isFile) {
        const file = await new Promise((resolve, reject) => entry.file(resolve, reject)).catch(() => null);
        const read = file && await readEntry(prefix + file.name, file);
        if (read) entries.push(read);
      } else if (entry.isDirectory) {
        entries.push({ name: prefix + entry.name, isFolder: true });
        const reader = entry.createReader();
        for (;;) {
          const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject)).catch(() => []);
          if (!batch.length) break;
          for (const child of batch) await walk(child, prefix + entry.name + '/');
        }
      }
    };
    const roots = [];
    for (const item of items) {
      const entry = item.webkitGetAsEntry && item.webkitGetAsEntry();
      if (entry) roots.push(entry);
    }
    for (const entry of roots) await walk(entry, '');
    return entries;
  }

  // --- the services quorvelin.js asks for ---

  const opened = [];  // paths the player takes as dropped files, oldest first

  function offer(path) {
    if (path) opened.push(path);
    else say(english ? 'No game file among them.' : 'ゲームファイルがありません。');
  }

  // The desktop's English catalogue, for an English browser: the program's texts, whole, to English.
  let catalogue = {};
  const translate = (text) => (english && catalogue[text]) || text;

  function showMessage(text, caption, warning) {
    text = translate(text);
    caption = translate(caption);
    const dialog = document.getElementById('message');
    document.getElementById('message-caption').textContent = caption || 'Quorvelin';
    document.getElementById('message-text').textContent = text;
    dialog.dataset.icon = warning ? 'warning' : 'information';
    return new Promise((resolve) => {
      dialog.addEventListener('close', () => { canvas.focus(); resolve(); }, { once: true });
      dialog.showModal();
    });
  }

  function askOpenFile(title) {
    const dialog = document.getElementById('chooser');
    const pick = document.getElementById('chooser-pick');
    const input = document.getElementById('files');
    document.getElementById('chooser-title').textContent = translate(title);
    pick.textContent = english ? 'Choose a game file…' : 'ゲームファイルを選ぶ…';
    document.getElementById('chooser-cancel').textContent = english ? 'Cancel' : 'キャンセル';
    return new Promise((resolve) => {
      let answer = '';
      const chosen = async () => {
        answer = storeFiles(await readFileList(input.files)) || '';
        input.value = '';
        dialog.close();
      };
      pick.onclick = () => input.click();
      input.addEventListener('change', chosen, { once: true });
      dialog.addEventListener('close', () => {
        input.removeEventListener('change', chosen);
        canvas.focus();
        resolve(answer);
      }, { once: true });
      dialog.showModal();
    });
  }

  // A second tab of the page is the previous instance while the first holds the lock.
  async function anotherInstance() {
    if (!navigator.locks) return false;
    return new Promise((resolve) => {
      navigator.locks.request('quorvelin-instance', { ifAvailable: true }, (lock) => {
        if (!lock) {
          say(english ? 'Quorvelin is already open in another tab of this browser; play it there.'
                      : 'Quorvelinは このブラウザの別のタブで開いています。そちらで遊んでください。');
        }
        resolve(!lock);
        return lock ? new Promise(() => {}) : undefined;  // held for the page's life
      });
    });
  }

  // --- the tune: FluidSynth in an AudioWorklet (its own global scope, apart from the player's
  // Module), with the desktop's General MIDI SoundFont; the player sends the notes ---

  const music = { synth: null, context: null, analyser: null, port: null, pending: [], pendingBytes: 0, playing: false };

  // This runs in the worklet's scope (added to it as a module of its own): it is given the
  // synthesiser and a port of the page's own, on which each turn's channel messages come as one
  // message, not one each, in their order, with no answer to wait for.
  function qvListen(synth, port) {
    port.onmessage = ({ data }) => {
      if (typeof data === 'number') {  // silence: every channel's sounds off, 1 with a reset
        for (let channel = 0; channel < 16; ++channel) synth.midiAllSoundsOff(channel);
        if (data) synth.midiSystemReset();
        return;
      }
      for (let i = 0; i + 2 < data.length; i += 3) {
        const status = data[i], a = data[i + 1], b = data[i + 2], channel = status & 15;
        switch (status & 0xF0) {
          case 0x80: synth.midiNoteOff(channel, a); break;
          case 0x90: if (b) synth.midiNoteOn(channel, a, b); else synth.midiNoteOff(channel, a); break;
          case 0xA0: synth.midiKeyPressure(channel, a, b); break;
          case 0xB0: synth.midiControl(channel, a, b); break;
          case 0xC0: synth.midiProgramChange(channel, a); break;
          case 0xD0: synth.midiChannelPressure(channel, a); break;
          case 0xE0: synth.midiPitchBend(channel, a | (b << 7)); break;
        }
      }
    };
  }

  async function startSynthesiser() {
    const context = new AudioContext();
    await context.audioWorklet.addModule('synth/libfluidsynth.js');
    await context.audioWorklet.addModule('synth/js-synthesizer.worklet.min.js');
    const functions = URL.createObjectURL(new Blob([`globalThis.qvListen = ${qvListen};`], { type: 'text/javascript' }));
    await context.audioWorklet.addModule(functions);
    URL.revokeObjectURL(functions);
    const synth = new JSSynth.AudioWorkletNodeSynthesizer();
    synth.init(context.sampleRate);
    const node = synth.createAudioNode(context);
    const analyser = context.createAnalyser();
    analyser.fftSize = 2048;
    node.connect(analyser);
    analyser.connect(context.destination);
    await synth.loadSFont(await (await fetch('synth/default-GM.sf2')).arrayBuffer());
    const channel = new MessageChannel();
    await synth.callFunction('qvListen', channel.port2, [channel.port2]);
    Object.assign(music, { synth, context, analyser, port: channel.port1 });
    // The synthesiser runs while a tune plays; between tunes its context is suspended, so an idle
    // page costs no sound rendering.
    const resume = () => { if (music.playing && context.state !== 'running') context.resume(); };
    for (const type of ['keydown', 'pointerdown', 'touchstart']) addEventListener(type, resume, true);
    context.suspend();
    const pending = music.pending.splice(0);
    music.pendingBytes = 0;
    for (const bytes of pending) midi(bytes);
  }

  // A turn's channel messages, three numbers each (status, data 1, data 2), the page's own array.
  function midi(bytes) {
    if (!music.playing) {
      music.playing = true;
      if (music.context && music.context.state !== 'running') music.context.resume();
    }
    if (!music.synth) {
      if (music.pendingBytes + bytes.length <= 3 * 4096) {
        music.pending.push(bytes);
        music.pendingBytes += bytes.length;
      }
      return;
    }
    music.port.postMessage(bytes);
  }

  function silence(reset) {
    music.pending.length = 0;
    music.pendingBytes = 0;
    music.playing = false;
    if (!music.synth) return;
    // Suspended once the released notes have faded, unless a tune goes on meanwhile.
    setTimeout(() => { if (!music.playing && music.context) music.context.suspend(); }, 2000);
    music.port.postMessage(reset ? 1 : 0);
  }

  // The loudness of the synthesiser's output just now (root mean square), for tests.
  function musicLevel() {
    if (!music.analyser) return 0;
    const samples = new Float32Array(music.analyser.fftSize);
    music.analyser.getFloatTimeDomainData(samples);
    let sum = 0;
    for (const v of samples) sum += v * v;
    return Math.sqrt(sum / samples.length);
  }

  // --- start-up ---

  async function prepare() {
    if (english) catalogue = await (await fetch('locale/en.json')).json();
    const manifest = await (await fetch('files.json')).json();
    await Promise.all(manifest.files.map(async ([url, path]) => writeFile(path, await fetchBytes(url))));
    FS.mkdirTree(kSite);
    FS.chdir(kSite);
    FS.mkdirTree(kSystem);
    if (argsUrl) {
      // A recorded session starts from an empty system/ and keeps nothing.
      const path = kSite + '/session.args';
      writeFile(path, await fetchBytes(argsUrl));
      Module.arguments.push('--args', path);
      return;
    }
    FS.mount(IDBFS, {}, kSystem);
    await syncFiles(true);
    const sound = kSystem + '/select.wav';
    if (!FS.analyzePath(sound).exists) FS.writeFile(sound, FS.readFile('/quorvelin-files/select.wav'));
    if (gameUrl) {
      const game = await fetchGame(gameUrl);
      if (game) Module.arguments.push(game);
    }
  }

  // The game named by ?game=: a sample game of the page as it is, else fetched with the
  // files its folder lists in files.json (what --export-web writes beside a game).
  async function fetchGame(url) {
    const local = kSite + '/' + url.replace(/^\.?\//, '');
    if (!/^[a-z]+:/i.test(url) && FS.analyzePath(local).exists) return local;
    const base = new URL(url, location.href);
    const name = decodeURIComponent(base.pathname.split('/').pop());
    const entries = [{ name, bytes: await fetchBytes(base.href) }];
    if (isGame(name)) {
      try {
        const list = await (await fetch(new URL('files.json', base))).json();
        for (const member of list.files || [])
          if (member !== name) entries.push({ name: member, bytes: await fetchBytes(new URL(member.split('/').map(encodeURIComponent).join('/'), base).href) });
      } catch (e) {
        // No list beside it: the game file alone, whose pictures and sounds then fail as missing.
      }
    }
    return storeFiles(entries);
  }

  // --- controls ---

  function fitCanvas() {
    const bar = document.getElementById('bar').offsetHeight + 24;
    const touch = document.getElementById('touch');
    const below = touch.hidden ? 0 : touch.offsetHeight + 8;
    const scale = Math.max(1, Math.floor(Math.min(innerWidth - 16, innerHeight - bar - below) / 224));
    canvas.style.width = canvas.style.height = 224 * scale + 'px';
  }

  function toggleFullscreen() {
    const player = document.getElementById('player');
    if (document.fullscreenElement) document.exitFullscreen();
    else player.requestFullscreen().catch(() => {});
  }

  // Touch buttons stand for actions, in the player's order; it presses the keys the user bound
  // to them. Several may be held at once, each by any number of fingers.
  const touchActions = ['left', 'right', 'up', 'down', 'jump', 'pause', 'save'];
  const touches = [];  // [action, down] for the player, oldest first

  function setUpTouchButtons() {
    const touch = document.getElementById('touch');
    if ('ontouchstart' in window || matchMedia('(pointer: coarse)').matches) touch.hidden = false;
    for (const button of touch.querySelectorAll('button')) {
      const action = touchActions.indexOf(button.dataset.action);
      const pointers = new Set();
      const down = (e) => {
        e.preventDefault();
        button.setPointerCapture(e.pointerId);
        pointers.add(e.pointerId);
        // A recorded session's turns come from its script alone.
        if (pointers.size === 1 && !argsUrl) touches.push([action, true]);
      };
      const up = (e) => {
        e.preventDefault();
        if (pointers.delete(e.pointerId) && pointers.size === 0 && !argsUrl) touches.push([action, false]);
      };
      button.addEventListener('pointerdown', down);
      button.addEventListener('pointerup', up);
      button.addEventListener('pointercancel', up);
      button.addEventListener('lostpointercapture', up);
      button.addEventListener('contextmenu', (e) => e.preventDefault());  // a long press is a hold
    }
  }

  // The names of the keys bound to the buttons' actions, empty where the first start's key is.
  function showBindings(names) {
    for (const button of document.querySelectorAll('#touch button')) {
      const name = names[touchActions.indexOf(button.dataset.action)] || '';
      button.querySelector('small').textContent = name;
      button.title = name;
    }
  }

  function setUpControls() {
    const input = document.getElementById('files');
    document.getElementById('open').addEventListener('click', () => {
      if (document.getElementById('chooser').open) return;
      input.onchange = async () => {
        offer(storeFiles(await readFileList(input.files)));
        input.value = '';
        input.onchange = null;
        canvas.focus();
      };
      input.click();
    });
    document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);
    window.addEventListener('keydown', (e) => {
      if (e.key === 'F11') { e.preventDefault(); toggleFullscreen(); }
    }, true);
    const player = document.getElementById('player');
    player.addEventListener('dragover', (e) => { e.preventDefault(); player.classList.add('dropping'); });
    player.addEventListener('dragleave', () => player.classList.remove('dropping'));
    player.addEventListener('drop', async (e) => {
      e.preventDefault();
      player.classList.remove('dropping');
      const items = e.dataTransfer.items ? await readDropped(e.dataTransfer.items) : [];
      offer(storeFiles(items.length ? items : await readFileList(e.dataTransfer.files)));
    });
    setUpTouchButtons();
    addEventListener('resize', fitCanvas);
    document.addEventListener('fullscreenchange', fitCanvas);
    fitCanvas();
  }

  // --- the module ---

  window.Module = {
    canvas,
    arguments: [],
    print: (text) => console.log(text),
    // What the desktop tells on its standard error goes to the console and the status line.
    printErr: (text) => {
      console.error(text);
      if (text.startsWith('quorvelin: ')) say(text.slice(11));
    },
    preRun: [() => {
      Module.addRunDependency('quorvelin-files');
      prepare().then(() => Module.removeRunDependency('quorvelin-files'), (error) => {
        say(String(error));
        console.error('quorvelin:', error);
      });
    }],
    onRuntimeInitialized: () => canvas.focus(),
    qvShowMessage: showMessage,
    qvAskOpenFile: askOpenFile,
    qvAnotherInstance: anotherInstance,
    qvSyncFiles: () => syncFiles(false),
    qvOpened: opened,
    qvTouches: touches,
    qvShowBindings: showBindings,
    qvMidi: midi,
    qvMidiSilence: silence,
    qvFinalState: null,
    qvFinished: false,
    qvVerify: undefined,
    qvTurns: 0,
    qvWorkMs: 0,
    qvPresentMs: 0,
    qvWorkTurns: 0,
    qvFirstFrameAt: 0,
    qvTurnDone: () => {
      if (++Module.qvTurns === 1) Module.qvFirstFrameAt = performance.now();
    },
  };

  window.quorvelin = {
    state: () => {
      if (Module.qvFinished) return Module.qvFinalState || null;
      return (Module._QuorvelinState && Module.UTF8ToString(Module._QuorvelinState())) || null;
    },
    get finished() { return Module.qvFinished; },
    verify: () => (Module.qvVerify === undefined ? 'no recorded final state' : Module.qvVerify),
    get turns() { return Module.qvTurns; },
    get firstFrameAt() { return Module.qvFirstFrameAt; },
    musicLevel,
    // The mean time of a turn's own work (its 25 ms sleep left out), in milliseconds.
    get turnWorkMs() { return Module.qvWorkTurns ? Module.qvWorkMs / Module.qvWorkTurns : 0; },
    // Of which putting the frame on the canvas.
    get turnPresentMs() { return Module.qvTurns ? Module.qvPresentMs / Module.qvTurns : 0; },
  };

  setUpControls();
  startSynthesiser().catch((error) => console.warn('quorvelin: no synthesiser:', error));
})();
