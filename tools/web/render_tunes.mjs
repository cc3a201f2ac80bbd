// Renders each tune of data/ for the web build: browsers have no MIDI
// synthesiser, so the MIDI file is played here through FluidSynth with the
// soundfont the desktop uses, compressed to Ogg Vorbis, and listed in
// tunes.json with the tune's own length, where a looped play wraps round.
//
//   node tools/web/render_tunes.mjs DATA_DIR OUT_DIR
//
// The recording runs on past that length by the tail the last notes leave;
// the page lays that tail over the next pass's start, so the loop has no gap.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync, rmSync } from 'node:fs';
import { join, basename } from 'node:path';

// The desktop's choice, best first (src/platform/sdl/tunes.cpp).
const kSoundFonts = [
  '/usr/share/sounds/sf2/default-GM.sf2',
  '/usr/share/sounds/sf2/TimGM6mb.sf2',
  '/usr/share/sounds/sf2/FluidR3_GM.sf2',
];

// Seconds from the start to the last track's end, following tempo changes.
export function midiSeconds(bytes) {
  const text = (at) => String.fromCharCode(...bytes.subarray(at, at + 4));
  const u32 = (at) => bytes.readUInt32BE(at);
  if (text(0) !== 'MThd') throw new Error('not a MIDI file');
  const division = bytes.readUInt16BE(12);
  if (division & 0x8000) throw new Error('SMPTE time is not supported');
  const tempos = [];  // [tick, microseconds per quarter]
  let lastTick = 0;
  let at = 8 + u32(4);
  while (at + 8 <= bytes.length) {
    const length = u32(at + 4);
    const end = at + 8 + length;
    if (text(at) === 'MTrk') {
      let p = at + 8;
      let tick = 0;
      let status = 0;
      const varLen = () => {
        let value = 0;
        for (;;) {
          const b = bytes[p++];
          value = value * 128 + (b & 0x7f);
          if (!(b & 0x80)) return value;
        }
      };
      while (p < end) {
        tick += varLen();
        let b = bytes[p];
        if (b & 0x80) { status = b; ++p; }
        if (status === 0xff) {
          const type = bytes[p++];
          const size = varLen();
          if (type === 0x51) tempos.push([tick, bytes.readUIntBE(p, 3)]);
          p += size;
          if (type === 0x2f) break;
        } else if (status === 0xf0 || status === 0xf7) {
          p += varLen();
        } else {
          const kind = status & 0xf0;
          p += kind === 0xc0 || kind === 0xd0 ? 1 : 2;
        }
      }
      lastTick = Math.max(lastTick, tick);
    }
    at = end;
  }
  tempos.sort((a, b) => a[0] - b[0]);
  let seconds = 0;
  let tick = 0;
  let tempo = 500000;
  for (const [changeTick, value] of tempos) {
    if (changeTick >= lastTick) break;
    seconds += ((changeTick - tick) * tempo) / division / 1e6;
    tick = changeTick;
    tempo = value;
  }
  return seconds + ((lastTick - tick) * tempo) / division / 1e6;
}

function main() {
  const [dataDir, outDir] = process.argv.slice(2);
  if (!dataDir || !outDir) {
    console.error('usage: render_tunes.mjs DATA_DIR OUT_DIR');
    process.exit(2);
  }
  const soundFont = kSoundFonts.find((path) => existsSync(path));
  if (!soundFont) throw new Error('no General MIDI soundfont in /usr/share/sounds/sf2');
  mkdirSync(outDir, { recursive: true });
  const table = {};
  for (const name of readdirSync(dataDir).filter((n) => n.endsWith('.mid')).sort()) {
    const midi = join(dataDir, name);
    const ogg = basename(name, '.mid') + '.ogg';
    const wav = join(outDir, basename(name, '.mid') + '.wav');
    // FluidSynth at 44.1 kHz as on the desktop, at a gain of 1.0 rather than
    // FluidSynth's own default of 0.2. The desktop's synthesiser runs at 1.2
    // (kGain in src/platform/sdl/tunes.cpp), so these renders are a little
    // quieter than the desktop's tunes.
    execFileSync('fluidsynth', ['-ni', '-q', '-r', '44100', '-g', '1.0', '-F', wav, soundFont, midi],
                 { stdio: 'ignore' });
    execFileSync('oggenc', ['-Q', '-q', '0', '-o', join(outDir, ogg), wav]);
    rmSync(wav);
    table[name] = { file: ogg, seconds: midiSeconds(readFileSync(midi)) };
  }
  writeFileSync(join(outDir, 'tunes.json'), JSON.stringify(table, null, 2) + '\n');
}

if (import.meta.url === `file://${process.argv[1]}`) main();
