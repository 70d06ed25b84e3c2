#!/usr/bin/python3
"""Generates the embedded impulse responses of the convolution styles.

Each device in device_voicings.json is a voicing: one line of character, a target magnitude
curve (frequency in Hz, level in dB, joined by straight lines on a logarithmic
frequency axis) and the physics that the curve leaves open: the slopes below
and above it (the driver's high-pass and its top roll-off, in filter orders)
and how long the response may ring.  Phones, the tablet and the handset are
realised minimum phase, so their energy comes first and they decay within a
few tens of milliseconds.  The two booths put a narrowband handset into a
small glass booth: early reflections from the panes within the first
milliseconds, then a short, bright diffuse decay, decorrelated between the
ears.

The output is deterministic: the same table gives the same bytes on every run.

    tools/generate_responses.py [--out DIR] [--report]

--report prints, for every style, the frames the convolver keeps, the -10 dB
band, the nearest other response style (level-matched third octaves, 200 Hz
to 8 kHz), and the loudness of speech against dry at default settings through
a model of the plug-in's chain at 44.1 kHz (the response trimmed at -80 dBFS
and normalised to 0.125 over the root of its energy as the convolver does,
then the style's makeup gain), with the makeup gain that would meet the dry
level.  It needs scipy, libebur128 and the voice recordings that alsa-utils
installs.
"""

import argparse
import ctypes
import json
import struct
import sys
from dataclasses import dataclass, field
from pathlib import Path

import numpy as np

RATE = 44100
FRAMES = 22050
FFT_SIZE = 1 << 16

# Analysis shared with the tests: third-octave bands from 200 Hz to 8 kHz,
# power-averaged over the bins of a 32768-point transform.
ANALYSIS_SIZE = 1 << 15
BAND_CENTRES = [1000.0 * 2.0 ** (n / 3.0) for n in range(-7, 10)]


@dataclass
class Booth:
    # Early reflections per ear: (delay in ms, gain); the direct sound is 1 at 0 ms.
    left: list
    right: list
    rt60: float           # seconds
    tail_db: float        # energy of the diffuse decay against the direct sound
    tail_start_ms: float
    brightness_db: float  # tilt of the decay per octave above 1 kHz (glass keeps the top)
    seed: int


@dataclass
class Voicing:
    file: str
    name: str
    character: str
    curve: list          # (Hz, dB)
    low_order: int       # slope below the curve, 6 dB per octave per order
    high_order: int      # slope above the curve
    length: int          # frames after which the response is faded out
    booth: Booth = None
    makeup_db: float = field(default=0.0)


VOICINGS_FILE = Path(__file__).resolve().parent / "device_voicings.json"


def load_voicings(path=VOICINGS_FILE):
    rows = json.loads(Path(path).read_text())
    voicings = []
    for row in rows:
        booth = row.pop("booth", None)
        voicings.append(Voicing(**row, booth=Booth(**booth) if booth else None))
    return voicings


VOICINGS = load_voicings()


def curve_db(curve, freqs, low_order, high_order):
    """Straight lines between the points on a log-frequency axis, with the
    given slopes beyond the ends."""
    f = np.maximum(np.asarray(freqs, dtype=float), 1e-3)
    fs = np.array([p[0] for p in curve], dtype=float)
    ls = np.array([p[1] for p in curve], dtype=float)
    x = np.log2(f)
    out = np.interp(x, np.log2(fs), ls)
    below = f < fs[0]
    above = f > fs[-1]
    out[below] = ls[0] - 6.0206 * low_order * (np.log2(fs[0]) - x[below])
    out[above] = ls[-1] - 6.0206 * high_order * (x[above] - np.log2(fs[-1]))
    return out


def band_levels(power, freqs):
    """Third-octave band levels (dB) of a power spectrum on the given bins."""
    levels = []
    for centre in BAND_CENTRES:
        lo, hi = centre * 2.0 ** (-1.0 / 6.0), centre * 2.0 ** (1.0 / 6.0)
        sel = (freqs >= lo) & (freqs < hi)
        levels.append(10.0 * np.log10(np.mean(power[sel])))
    return np.array(levels)


def analysis_levels(channels):
    freqs = np.fft.rfftfreq(ANALYSIS_SIZE, 1.0 / RATE)
    power = np.mean([np.abs(np.fft.rfft(c, ANALYSIS_SIZE)) ** 2 for c in channels], axis=0)
    return band_levels(power, freqs)


def target_levels(v):
    freqs = np.fft.rfftfreq(ANALYSIS_SIZE, 1.0 / RATE)
    return band_levels(10.0 ** (curve_db(v.curve, freqs, v.low_order, v.high_order) / 10.0), freqs)


def minimum_phase(level_db):
    """Minimum-phase impulse response of a magnitude on the rfft bins of FFT_SIZE."""
    log_mag = np.log(10.0 ** (np.maximum(level_db, -140.0) / 20.0))
    cepstrum = np.fft.irfft(log_mag, FFT_SIZE)
    folded = np.zeros(FFT_SIZE)
    folded[0] = cepstrum[0]
    folded[1:FFT_SIZE // 2] = 2.0 * cepstrum[1:FFT_SIZE // 2]
    folded[FFT_SIZE // 2] = cepstrum[FFT_SIZE // 2]
    return np.fft.irfft(np.exp(np.fft.rfft(folded)), FFT_SIZE)


def fade(h, length):
    """Keeps the first `length` frames, the last three quarters faded by a half cosine."""
    out = np.zeros(FRAMES)
    start = length // 4
    out[:length] = h[:length]
    n = np.arange(length - start)
    out[start:length] *= 0.5 * (1.0 + np.cos(np.pi * n / (length - start)))
    return out


def booth_room(b):
    """The booth as heard at each ear: direct sound, panes, diffuse decay."""
    rng = np.random.default_rng(b.seed)
    t = np.arange(FRAMES) / RATE
    freqs = np.fft.rfftfreq(FRAMES, 1.0 / RATE)
    tilt = 10.0 ** (b.brightness_db * np.log2(np.maximum(freqs, 1000.0) / 1000.0) / 20.0)
    rooms = []
    for reflections in (b.left, b.right):
        r = np.zeros(FRAMES)
        r[0] = 1.0
        for delay_ms, gain in reflections:
            # Fractional delays through a short windowed sinc, so the panes keep their top.
            d = delay_ms * 1e-3 * RATE
            k = np.arange(int(d) - 8, int(d) + 9)
            r[k] += gain * np.sinc(k - d) * np.hanning(19)[1:-1]
        noise = np.fft.irfft(np.fft.rfft(rng.standard_normal(FRAMES)) * tilt, FRAMES)
        onset = np.clip((t - b.tail_start_ms * 1e-3) / 4e-3, 0.0, 1.0)
        tail = noise * onset * np.exp(-6.9078 * t / b.rt60)
        tail *= np.sqrt(10.0 ** (b.tail_db / 10.0) / np.sum(tail ** 2))
        rooms.append(r + tail)
    return rooms


def render(v, correction):
    """The voicing's channels as floats at full scale 1, before quantising."""
    freqs = np.fft.rfftfreq(FFT_SIZE, 1.0 / RATE)
    level = curve_db(v.curve, freqs, v.low_order, v.high_order)
    level += np.interp(np.log2(np.maximum(freqs, 1.0)), np.log2(BAND_CENTRES), correction)
    handset = minimum_phase(level)
    if v.booth is None:
        h = fade(handset, v.length)
        return [h, h]
    channels = []
    for room in booth_room(v.booth):
        wet = np.convolve(handset[:FRAMES], room)[:FRAMES]
        channels.append(fade(wet, v.length))
    return channels


def quantise(channels):
    """16-bit samples with the largest one at full scale: 32767, or -32768 when it is negative."""
    stacked = np.stack(channels)
    peak = stacked.flat[np.argmax(np.abs(stacked))]
    scale = 32767.0 / peak if peak > 0 else 32768.0 / -peak
    return [np.clip(np.round(c * scale), -32768, 32767).astype(np.int16) for c in channels]


def make_response(v):
    """Fits the rendered response to its target curve, third-octave smoothed."""
    target = target_levels(v)
    correction = np.zeros(len(BAND_CENTRES))
    for _ in range(6):
        channels = quantise(render(v, correction))
        error = analysis_levels([c / 32768.0 for c in channels]) - target
        error -= np.mean(error)
        correction -= 0.8 * error
    return quantise(render(v, correction))


def wav_bytes(left, right):
    data = np.empty(2 * FRAMES, dtype="<i2")
    data[0::2] = left
    data[1::2] = right
    payload = data.tobytes()
    header = struct.pack("<4sI4s4sIHHIIHH4sI", b"RIFF", 36 + len(payload), b"WAVE", b"fmt ", 16,
                         1, 2, RATE, RATE * 4, 4, 16, b"data", len(payload))
    return header + payload


#==============================================================================
# Model of the chain at default settings, at the files' own rate of 44.1 kHz,
# where the loader resamples nothing.

SPEECH = ["Front_Center", "Front_Left", "Front_Right", "Rear_Center",
          "Rear_Left", "Rear_Right", "Side_Left", "Side_Right"]

# Third-octave bands from 25 Hz to 20 kHz, named by their nominal centres.
REPORT_CENTRES = [1000.0 * 2.0 ** (n / 3.0) for n in range(-16, 14)]
NOMINAL = ["25", "31.5", "40", "50", "63", "80", "100", "125", "160", "200", "250", "315", "400",
           "500", "630", "800", "1000", "1250", "1600", "2000", "2500", "3150", "4000", "5000",
           "6300", "8000", "10000", "12500", "16000", "20000"]


class Meter:
    def __init__(self):
        self.lib = ctypes.CDLL("libebur128.so.1")
        self.lib.ebur128_init.restype = ctypes.c_void_p
        self.lib.ebur128_init.argtypes = [ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.lib.ebur128_add_frames_double.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_double), ctypes.c_size_t]
        self.lib.ebur128_loudness_global.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_double)]
        self.lib.ebur128_destroy.argtypes = [ctypes.POINTER(ctypes.c_void_p)]

    def integrated(self, stereo):
        state = ctypes.c_void_p(self.lib.ebur128_init(2, RATE, (1 << 2) | 1))
        frames = np.ascontiguousarray(np.stack(stereo, axis=1), dtype=np.float64)
        self.lib.ebur128_add_frames_double(state, frames.ctypes.data_as(ctypes.POINTER(ctypes.c_double)), len(frames))
        out = ctypes.c_double()
        self.lib.ebur128_loudness_global(state, ctypes.byref(out))
        self.lib.ebur128_destroy(ctypes.byref(state))
        return out.value


def read_mono_wav(path):
    raw = Path(path).read_bytes()
    pos = 12
    while raw[pos:pos + 4] != b"data":
        pos += 8 + struct.unpack("<I", raw[pos + 4:pos + 8])[0]
    size = struct.unpack("<I", raw[pos + 4:pos + 8])[0]
    return np.frombuffer(raw[pos + 8:pos + 8 + size], dtype="<i2") / 32768.0


def convolver_response(channels):
    """What the convolver keeps: trimmed at -80 dBFS, normalised to 0.125."""
    chans = [c / 32768.0 for c in channels]
    threshold = 10.0 ** (-80.0 / 20.0)
    begin = min(np.argmax(np.abs(c) >= threshold) for c in chans)
    end = max(len(c) - np.argmax(np.abs(c[::-1]) >= threshold) for c in chans)
    chans = [c[begin:end] for c in chans]
    scale = 0.125 / np.sqrt(max(np.sum(c ** 2) for c in chans))
    return [c * scale for c in chans]


def report_levels(channels):
    """Third-octave levels (dB), 25 Hz to 20 kHz, of the response's power averaged over both ears."""
    freqs = np.fft.rfftfreq(FFT_SIZE, 1.0 / RATE)
    power = np.mean([np.abs(np.fft.rfft(c / 32768.0, FFT_SIZE)) ** 2 for c in channels], axis=0)
    levels = []
    for centre in REPORT_CENTRES:
        sel = (freqs >= centre * 2.0 ** (-1.0 / 6.0)) & (freqs < centre * 2.0 ** (1.0 / 6.0))
        levels.append(10.0 * np.log10(np.mean(power[sel])))
    return np.array(levels)


def ten_db_band(levels):
    """Nominal centres of the outer bands of the run within 10 dB of the loudest band from 200 Hz to 8 kHz."""
    first, last = NOMINAL.index("200"), NOMINAL.index("8000")
    peak = first + int(np.argmax(levels[first:last + 1]))
    lo = hi = peak
    while lo > 0 and levels[lo - 1] >= levels[peak] - 10.0:
        lo -= 1
    while hi < len(levels) - 1 and levels[hi + 1] >= levels[peak] - 10.0:
        hi += 1
    return NOMINAL[lo], NOMINAL[hi]


def distance(a, b):
    """RMS difference (dB) of level-matched third-octave levels from 200 Hz to 8 kHz."""
    first, last = NOMINAL.index("200"), NOMINAL.index("8000")
    d = a[first:last + 1] - b[first:last + 1]
    return float(np.sqrt(np.mean((d - np.mean(d)) ** 2)))


def report(responses):
    from scipy.signal import fftconvolve, resample_poly
    meter = Meter()
    speech = np.concatenate([read_mono_wav(f"/usr/share/sounds/alsa/{n}.wav") for n in SPEECH])
    speech = resample_poly(speech, 147, 160)  # 48 kHz recordings to 44.1 kHz
    dry = meter.integrated([speech, speech])
    levels = [report_levels(channels) for channels in responses]
    print(f"dry speech {dry:.2f} LUFS at 44.1 kHz")
    print(f"{'style':20s} {'length':>6s} {'-10 dB band (Hz)':>16s}  {'nearest response style':28s} "
          f"{'makeup':>7s} {'speech':>7s} {'for dry':>7s}")
    for i, (v, channels) in enumerate(zip(VOICINGS, responses)):
        ir = convolver_response(channels)
        gain = np.float32(10.0 ** (np.float32(v.makeup_db) * np.float32(0.05)))
        offset = meter.integrated([fftconvolve(speech, c)[:len(speech)] * gain for c in ir]) - dry
        lo, hi = ten_db_band(levels[i])
        near, other = min((distance(levels[i], levels[j]), VOICINGS[j].name)
                          for j in range(len(VOICINGS)) if j != i)
        print(f"{v.name:20s} {effective_length(channels):6d} {lo + '-' + hi:>16s}  {other:20s} {near:4.2f} dB "
              f"{v.makeup_db:7.2f} {offset:+7.2f} {v.makeup_db - offset:7.2f}")


def effective_length(channels):
    """Frames the convolver keeps after trimming at -80 dBFS (from the start)."""
    return max(len(c) - np.argmax(np.abs(c[::-1]) >= 4) for c in channels)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=str(Path(__file__).resolve().parent.parent / "resources" / "responses"))
    parser.add_argument("--report", action="store_true")
    args = parser.parse_args()
    out = Path(args.out)
    out.mkdir(parents=True, exist_ok=True)
    responses = []
    for v in VOICINGS:
        left, right = make_response(v)
        (out / v.file).write_bytes(wav_bytes(left, right))
        responses.append((left.astype(float), right.astype(float)))
    if args.report:
        report(responses)
    return 0


if __name__ == "__main__":
    sys.exit(main())
