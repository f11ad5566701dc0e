#!/usr/bin/python3
"""Pictures of what Velvetron does, measured through the built plug-in.

Every signal goes through velvetron-render, which loads Velvetron.so and drives it as a VST 2.4
host does (its 31-sample delay compensated); the cost chart comes from the Google Benchmark
program velvetron_bench, Auto Output's loudness from velvetron-measure-auto-output, which plays
the demo's materials through the chain and measures them (ITU-R BS.1770). Writes PNG files into
--out:

  transfer-curves.png      output against input for a slow full-scale ramp, both engines
  harmonics.png            harmonics 2 to 9 of a 1 kHz sine at -12 dBFS, both engines
  flair-response.png       frequency response with Flair off and on, at 44.1 and 48 kHz
  de-ess-reduction.png     gain reduction on sibilant noise against De-Ess
  de-ess-sibilants.png   the demo's "s" and "sh" before and after "Tame & Glow"
  cost.png                 cost per stereo frame of each setting, and asleep
  auto-output-loudness.png loudness change against Drive, both engines, Auto Output Off and On

usage: draw_pictures.py --renderer PATH --demo-material PATH --bench PATH
                        --measure-auto-output PATH --out DIR [--quick]
(--quick: fewer points and a short benchmark, for the test that checks every picture is drawn)
"""
import argparse
import json
import os
import platform
import struct
import subprocess
import sys
import tempfile

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
from matplotlib.patches import Patch  # noqa: E402
import numpy as np  # noqa: E402

PICTURES = [
    "transfer-curves.png",
    "harmonics.png",
    "flair-response.png",
    "de-ess-reduction.png",
    "de-ess-sibilants.png",
    "cost.png",
    "auto-output-loudness.png",
]
ENGINES = ["Beast", "Beauty"]
DRIVES = [0, 9, 18, 30]
DPI = 110


# ---- Sound files: 32-bit float WAV, written plain and read plain or extensible -------------

def write_wav(path, samples, rate):
    """Mono float32 samples as a WAV file."""
    data = np.asarray(samples, dtype="<f4").tobytes()
    fmt = struct.pack("<HHIIHHH", 3, 1, rate, rate * 4, 4, 32, 0)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(data)) + b"WAVE")
        f.write(b"fmt " + struct.pack("<I", len(fmt)) + fmt)
        f.write(b"data" + struct.pack("<I", len(data)) + data)


def read_wav(path):
    """A float32 WAV file (plain or extensible) as (frames x channels array, rate)."""
    with open(path, "rb") as f:
        blob = f.read()
    position, channels, rate, data = 12, 1, 0, None
    while position + 8 <= len(blob):
        tag, size = blob[position:position + 4], struct.unpack("<I", blob[position + 4:position + 8])[0]
        body = blob[position + 8:position + 8 + size]
        if tag == b"fmt ":
            _, channels, rate = struct.unpack("<HHI", body[:8])
            bits = struct.unpack("<H", body[14:16])[0]
            if bits != 32:
                raise SystemExit(f"{path}: expected 32-bit float samples, found {bits} bits")
        elif tag == b"data":
            data = np.frombuffer(body, dtype="<f4")
        position += 8 + size + (size & 1)
    if data is None:
        raise SystemExit(f"{path}: no data chunk")
    return data.reshape(-1, channels), rate


class Renderer:
    """Runs velvetron-render on signals in a scratch folder."""

    def __init__(self, program, scratch):
        self.program = program
        self.scratch = scratch
        self.count = 0

    def render(self, samples, rate, settings):
        self.count += 1
        source = os.path.join(self.scratch, f"in{self.count}.wav")
        target = os.path.join(self.scratch, f"out{self.count}.wav")
        write_wav(source, samples, rate)
        return self.render_file(source, settings, target)[:, 0]

    def render_file(self, source, settings, target=None):
        if target is None:
            self.count += 1
            target = os.path.join(self.scratch, f"out{self.count}.wav")
        command = [self.program, "--quiet"]
        for setting in settings:
            command += ["--preset", setting[1:]] if setting.startswith("@") else ["--set", setting]
        subprocess.run(command + [source, target], check=True)
        output, _ = read_wav(target)
        return output


def engine_settings(engine, drive, **more):
    settings = [f"engine={engine}", f"drive={drive}", "flair=off", "deess=off", "output=0"]
    return settings + [f"{name}={value}" for name, value in more.items()]


def db(x):
    return 20.0 * np.log10(np.maximum(np.abs(x), 1e-12))


def finish(figure, path):
    figure.tight_layout()
    figure.savefig(path, dpi=DPI, metadata={"Software": None})
    plt.close(figure)
    print(f"wrote {path}")


# ---- Transfer curves -------------------------------------------------------------------------

def undo_dc_blocker(y, rate):
    """Both engines end in a DC blocker (8 Hz, at twice the rate), which would turn a slow ramp
    into almost nothing; the same one-pole high-pass inverted at the file's rate brings back the
    curve the tube stage draws."""
    pole = (1.0 - 2.0 * np.pi * 8.0 / (2.0 * rate)) ** 2
    y = y.astype(np.float64)
    # t[n] = t[n-1] + y[n] - pole * y[n-1]
    steps = y.copy()
    steps[1:] -= pole * y[:-1]
    return np.cumsum(steps)


def draw_transfer_curves(renderer, path, quick):
    rate = 48000
    ramp_seconds = 0.25 if quick else 1.0
    lead = int(0.05 * rate)
    # From silence down to -1 along a half cosine, then one slow ramp up to +1.
    fade = -0.5 * (1.0 - np.cos(np.pi * np.arange(lead) / lead))
    ramp = np.linspace(-1.0, 1.0, int(ramp_seconds * rate))
    signal = np.concatenate([fade, ramp, np.ones(lead)])
    figure, axes = plt.subplots(1, 2, figsize=(10, 4.6), sharey=True)
    for axis, engine in zip(axes, ENGINES):
        for drive in DRIVES:
            out = undo_dc_blocker(renderer.render(signal, rate, engine_settings(engine, drive)), rate)
            part = slice(lead, lead + len(ramp))
            axis.plot(ramp, out[part], label=f"Drive {drive} dB")
        axis.plot([-1, 1], [-1, 1], color="0.6", linestyle=":", linewidth=1, label="unchanged")
        axis.set_title(f"{engine} engine")
        axis.set_xlabel("input (full scale = 1)")
        axis.set_xlim(-1, 1)
        axis.grid(True, alpha=0.3)
        axis.axhline(0, color="0.5", linewidth=0.5)
        axis.axvline(0, color="0.5", linewidth=0.5)
        axis.legend(loc="lower right", fontsize=8)
    axes[0].set_ylabel("output (full scale = 1)")
    figure.suptitle("Transfer curves: output against input for a slow ramp from -1 to +1 "
                    "(Output 0 dB)", fontsize=11)
    figure.text(0.5, 0.01, "Each engine ends in a filter that keeps the signal centred on zero; "
                "on a ramp this slow it would hide the curve, so its effect is taken out here.",
                ha="center", fontsize=8, color="0.3")
    figure.tight_layout(rect=(0, 0.03, 1, 1))
    figure.savefig(path, dpi=DPI, metadata={"Software": None})
    plt.close(figure)
    print(f"wrote {path}")


# ---- Harmonics -------------------------------------------------------------------------------

def harmonic_levels(out, rate, fundamental, count):
    """Levels of harmonics 1..count in dBFS, from the last half second (whole periods)."""
    block = out[-rate // 2:].astype(np.float64)
    window = np.hanning(len(block))
    spectrum = np.abs(np.fft.rfft(block * window)) * 2.0 / window.sum()
    bin_width = rate / len(block)
    return np.array([db(spectrum[int(round(k * fundamental / bin_width))]) for k in range(1, count + 1)])


def draw_harmonics(renderer, path, quick):
    rate, fundamental = 48000, 1000.0
    t = np.arange(rate) / rate
    sine = 10 ** (-12 / 20) * np.sin(2 * np.pi * fundamental * t)
    drives = [0, 18, 30] if quick else DRIVES
    harmonics = np.arange(2, 10)
    figure, axes = plt.subplots(1, 2, figsize=(10, 4.6), sharey=True)
    width = 0.8 / len(drives)
    floor = -140
    for axis, engine in zip(axes, ENGINES):
        for i, drive in enumerate(drives):
            levels = harmonic_levels(renderer.render(sine, rate, engine_settings(engine, drive)),
                                     rate, fundamental, 9)
            relative = levels[1:] - levels[0]
            axis.bar(harmonics + (i - (len(drives) - 1) / 2) * width, relative - floor,
                     width, bottom=floor, label=f"Drive {drive} dB")
        axis.set_title(f"{engine} engine")
        axis.set_xlabel("harmonic (2 = 2 kHz, ..., 9 = 9 kHz)")
        axis.set_xticks(harmonics)
        axis.set_ylim(floor, 0)
        axis.grid(True, axis="y", alpha=0.3)
        axis.legend(loc="upper right", fontsize=8)
    axes[0].set_ylabel("level below the 1 kHz fundamental (dB)")
    figure.suptitle("Harmonics of a 1 kHz sine at -12 dBFS", fontsize=11)
    figure.text(0.5, 0.01, f"A harmonic more than {-floor} dB below the fundamental gets no bar.",
                ha="center", fontsize=8, color="0.3")
    figure.tight_layout(rect=(0, 0.03, 1, 1))
    figure.savefig(path, dpi=DPI, metadata={"Software": None})
    plt.close(figure)
    print(f"wrote {path}")


# ---- Flair -------------------------------------------------------------------------------

def transfer_function(x, y, rate, size=8192):
    """Magnitude of the response from x to y (averaged cross-spectrum over overlapping blocks)."""
    window = np.hanning(size)
    cross = np.zeros(size // 2 + 1, dtype=complex)
    power = np.zeros(size // 2 + 1)
    for start in range(0, len(x) - size + 1, size // 2):
        fx = np.fft.rfft(x[start:start + size] * window)
        fy = np.fft.rfft(y[start:start + size] * window)
        cross += np.conj(fx) * fy
        power += np.abs(fx) ** 2
    return np.fft.rfftfreq(size, 1.0 / rate), db(cross / np.maximum(power, 1e-30))


def draw_flair_response(renderer, path, quick):
    seconds = 1.5 if quick else 6.0
    generator = np.random.default_rng(7)
    figure, axis = plt.subplots(figsize=(10, 4.8))
    styles = {44100: "--", 48000: "-"}
    for rate in (44100, 48000):
        # Quiet noise keeps the tube stage in its straight part: what is measured is the filter.
        noise = 10 ** (-40 / 20) * generator.standard_normal(int(seconds * rate))
        for flair, colour in (("off", "tab:blue"), ("on", "tab:orange")):
            out = renderer.render(noise, rate, engine_settings("Beauty", 0, flair=flair))
            skip = rate // 10
            frequency, level = transfer_function(noise[skip:], out[skip:].astype(np.float64), rate)
            keep = frequency >= 20
            axis.semilogx(frequency[keep], level[keep], styles[rate], color=colour,
                          label=f"Flair {flair}, {rate / 1000:g} kHz")
    axis.set_xlim(20, 24000)
    axis.set_xticks([20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000])
    axis.set_xticklabels(["20", "50", "100", "200", "500", "1k", "2k", "5k", "10k", "20k"])
    axis.set_ylim(-8, 5)
    axis.set_xlabel("frequency (Hz)")
    axis.set_ylabel("gain (dB)")
    axis.grid(True, which="both", alpha=0.3)
    axis.legend(loc="lower left")
    axis.set_title("Frequency response with Flair off and on (Beauty engine, Drive 0 dB, "
                   "quiet noise)", fontsize=11)
    finish(figure, path)


# ---- De-esser ----------------------------------------------------------------------------

SIBILANT_BAND = (4000, 10000)  # where "s" and "sh" hiss
HIGH_BAND = (8000, 14000)      # well above the de-esser's split at about 6 kHz


def band_only(x, rate, band):
    """The part of x between the band's edges (an ideal filter, by FFT)."""
    spectrum = np.fft.rfft(x)
    frequency = np.fft.rfftfreq(len(x), 1.0 / rate)
    spectrum[(frequency < band[0]) | (frequency > band[1])] = 0
    return np.fft.irfft(spectrum, len(x))


def sibilant_noise(rate, seconds, level_db, generator, band=SIBILANT_BAND):
    """Noise in a band (by default the sibilants', 4 to 10 kHz) at level_db dBFS RMS."""
    noise = band_only(generator.standard_normal(int(seconds * rate)), rate, band)
    return noise * (10 ** (level_db / 20) / np.sqrt(np.mean(noise ** 2)))


def rms_db(x):
    return 10.0 * np.log10(np.mean(np.square(x.astype(np.float64))) + 1e-30)


def draw_de_ess_reduction(renderer, path, quick, facts=None):
    """With facts (a file name), also writes the deepest cuts measured there, in whole dB, for
    the check that the README says the same: "hiss N" (4-10 kHz) and "high N" (8-14 kHz)."""
    rate = 48000
    amounts = np.linspace(0, 10, 5 if quick else 21)
    figure, axis = plt.subplots(figsize=(8, 4.8))
    deepest = {}
    cases = [(SIBILANT_BAND, level, "o-") for level in (-30, -18, -6)] + [(HIGH_BAND, -18, "s--")]
    for band, level, style in cases:
        noise = sibilant_noise(rate, 1.0, level, np.random.default_rng(11), band)
        reference = None
        reductions = []
        for amount in amounts:
            setting = "off" if amount == 0 else f"{amount:g}"
            out = renderer.render(noise, rate, engine_settings("Beauty", 9, deess=setting))
            measured = rms_db(out[rate // 2:])  # after the detector has settled
            reference = measured if reference is None else reference
            reductions.append(measured - reference)
        name = "hiss" if band == SIBILANT_BAND else "high"
        deepest[name] = max(deepest.get(name, 0.0), -min(reductions))
        axis.plot(amounts, reductions, style,
                  label=f"{band[0] // 1000}-{band[1] // 1000} kHz noise at {level} dBFS RMS")
    axis.set_xlim(0, 10)
    axis.set_xticks(range(0, 11))
    axis.set_xlabel("De-Ess (0 = Off)")
    axis.set_ylabel("output level against De-Ess Off (dB)")
    axis.grid(True, alpha=0.3)
    axis.legend(loc="lower left", fontsize=8)
    axis.set_title("De-esser: gain reduction on noise in the sibilants' band (4-10 kHz) and above "
                   "8 kHz\n(Beauty engine, Drive 9 dB; the cut works above about 6 kHz)",
                   fontsize=10)
    finish(figure, path)
    if facts:
        with open(facts, "w") as out:
            for name, cut in deepest.items():
                out.write(f"{name} {cut:.0f}\n")


def band_level_over_time(signal, rate, band, window_seconds=0.01):
    """The level (dBFS RMS) of the signal's band in short windows, and the windows' centres."""
    part = band_only(signal.mean(axis=1).astype(np.float64), rate, band)
    size = int(window_seconds * rate)
    count = len(part) // size
    power = np.mean(part[:count * size].reshape(count, size) ** 2, axis=1)
    return (np.arange(count) + 0.5) * size / rate, 10.0 * np.log10(power + 1e-14)


def draw_de_ess_sibilants(renderer, demo_material, scratch, path):
    """The sibilants' band over time through "Tame & Glow" with its De-Ess 7 and with De-Ess Off:
    the rest of the chain is the same in both, so what differs is the de-esser's work, which
    shows on the "s" and "sh" sounds and nowhere else."""
    dry_path = os.path.join(scratch, "demo-dry.wav")
    subprocess.run([demo_material, dry_path], check=True)
    dry, rate = read_wav(dry_path)
    with_de_ess = renderer.render_file(dry_path, ["@Tame & Glow"])
    without = renderer.render_file(dry_path, ["@Tame & Glow", "deess=off"])
    start, end = int(4.9 * rate), int(8.8 * rate)  # the voice with its "s" and "sh" sounds
    figure, axes = plt.subplots(2, 1, figsize=(10, 6.4), sharex=True,
                                gridspec_kw={"height_ratios": [3, 2]})
    levels = {}
    for name, signal in (("dry", dry), ("off", without), ("on", with_de_ess)):
        times, level = band_level_over_time(signal[start:end], rate, SIBILANT_BAND)
        levels[name] = level
        times = times + start / rate
    axes[0].plot(times, levels["dry"], color="0.7", linewidth=1, label="dry")
    axes[0].plot(times, levels["off"], color="tab:blue", linewidth=1.2,
                 label='"Tame & Glow" with De-Ess Off')
    axes[0].plot(times, levels["on"], color="tab:orange", linewidth=1.2,
                 label='"Tame & Glow" (De-Ess 7)')
    axes[0].set_ylim(-90, max(-10, np.max(levels["off"]) + 5))
    axes[0].set_ylabel("4-10 kHz level (dBFS)")
    axes[0].legend(loc="lower right", fontsize=8)
    axes[0].grid(True, alpha=0.3)
    # Only where the band is there at all: in the quiet gaps a difference means nothing.
    audible = levels["off"] > -70
    cut = np.where(audible, levels["on"] - levels["off"], np.nan)
    axes[1].plot(times, cut, color="tab:red", linewidth=1.2)
    axes[1].axhline(0, color="0.5", linewidth=0.5)
    axes[1].set_ylabel("De-Ess 7 against Off (dB)")
    axes[1].set_xlabel("time in the demo (s)")
    axes[1].grid(True, alpha=0.3)
    figure.suptitle('The demo\'s voice in the sibilants\' band (4-10 kHz), in 10 ms windows:\n'
                    'the "s" and "sh" sounds come down, the rest stays', fontsize=11)
    finish(figure, path)


# ---- Cost -------------------------------------------------------------------------------

BENCH_LABELS = {
    "BeautyDefault": "Beauty, Drive 9 dB\n(defaults)",
    "Beast30dB": "Beast,\nDrive 30 dB",
    "VocalGold": "Vocal Gold\npreset",
    "FlairOn": "defaults\n+ Flair",
    "DeEssOn": "defaults\n+ De-Ess 4",
    "MixHalfAutoOn": "defaults + Mix 50 %\n+ Auto Output",
    "PowerOff": "Power off",
    "Asleep": "asleep\n(silence)",
}


def machine_name():
    cpu = platform.processor() or platform.machine()
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return f"{cpu}, {os.cpu_count()} logical cores, {platform.machine()}"


def draw_cost(bench, scratch, path, quick):
    report = os.path.join(scratch, "bench.json")
    command = [bench, f"--benchmark_out={report}", "--benchmark_out_format=json",
               "--benchmark_repetitions=3", "--benchmark_report_aggregates_only=true"]
    if quick:
        command = [bench, f"--benchmark_out={report}", "--benchmark_out_format=json",
                   "--benchmark_min_time=0.01"]
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    with open(report) as f:
        results = json.load(f)
    names, costs, kernels = [], [], []
    for entry in results["benchmarks"]:
        if entry.get("aggregate_name", "median") != "median" or "per_frame" not in entry:
            continue
        # "Name" or "Name/variant": a known name gets its words, a variant stays beneath it. The
        # cases forcing the baseline kernel set end in "Baseline"; the label names the kernel set.
        base, _, variant = entry.get("run_name", entry["name"]).partition("/")
        setting = base[:-len("Baseline")] if base.endswith("Baseline") else base
        if setting not in BENCH_LABELS:
            raise SystemExit(f"no label for the benchmark {setting}: add one to BENCH_LABELS")
        names.append(BENCH_LABELS[setting] + (f"\n{variant}" if variant else ""))
        costs.append(entry["per_frame"] * 1e9)  # seconds per frame -> ns
        kernels.append(entry.get("label", "") or "the chain")
    figure, axis = plt.subplots(figsize=(11, 5.2))
    palette = ["tab:purple", "tab:gray", "tab:green", "tab:orange"]
    colours = {kernel: palette[i % len(palette)] for i, kernel in enumerate(dict.fromkeys(kernels))}
    positions = np.arange(len(costs))
    bars = axis.bar(positions, costs, color=[colours[k] for k in kernels])
    axis.set_xticks(positions)
    axis.set_xticklabels(names, fontsize=8)
    axis.legend(handles=[Patch(color=colour, label=f"{kernel} kernels")
                         for kernel, colour in colours.items()], loc="upper left")
    frame_ns = 1e9 / 48000
    for bar, cost in zip(bars, costs):
        axis.annotate(f"{cost:.1f} ns\n{100 * cost / frame_ns:.2f} % of\nreal time",
                      (bar.get_x() + bar.get_width() / 2, cost), ha="center", va="bottom",
                      fontsize=7, xytext=(0, 2), textcoords="offset points")
    axis.set_ylim(0, max(costs) * 1.3)
    axis.set_ylabel("time per stereo frame (ns)")
    axis.grid(True, axis="y", alpha=0.3)
    load = results.get("context", {}).get("load_avg", [])
    runs = "one short run" if quick else "median of 3 runs"
    busy = f", load average {load[0]:.1f} at the start" if load else ""
    axis.set_title("Cost per stereo frame at 48 kHz in 256-frame blocks (one core, "
                   f"{runs})\n{machine_name()}{busy}", fontsize=10)
    finish(figure, path)


# ---- Auto Output's loudness -------------------------------------------------------------------

AUTO_MATERIALS = {
    "pink-noise": ("pink noise", "tab:gray"),
    "sung-phrase": ("sung phrase", "tab:blue"),
    "voice": ("voice with sibilants", "tab:orange"),
    "strings-and-drums": ("strings and drums", "tab:green"),
}


def draw_auto_output_loudness(measure, demo_material, scratch, path):
    demo = os.path.join(scratch, "demo-auto.wav")
    subprocess.run([demo_material, demo], check=True, stdout=subprocess.DEVNULL)
    lines = subprocess.run([measure, "--curves", demo], check=True, capture_output=True,
                           text=True).stdout.split()
    rows = [lines[i:i + 5] for i in range(0, len(lines), 5)]
    figure, axes = plt.subplots(1, 2, figsize=(11, 4.6), sharey=True)
    for axis, engine in zip(axes, ENGINES):
        axis.axhspan(-1, 1, color="tab:gray", alpha=0.12, lw=0)
        axis.axhspan(-2, 2, color="tab:gray", alpha=0.08, lw=0)
        for material, (label, colour) in AUTO_MATERIALS.items():
            for auto, style in (("off", "--"), ("on", "-")):
                points = [(int(r[3]), float(r[4])) for r in rows
                          if r[0] == material and r[1] == engine and r[2] == auto]
                if not points:
                    raise SystemExit(f"velvetron-measure-auto-output gave no {material} {engine} {auto}")
                drive, change = zip(*points)
                axis.plot(drive, change, style, color=colour, marker="o", markersize=3,
                          label=f"{label}, Auto {auto.capitalize()}")
        axis.set_title(engine)
        axis.set_xlabel("Drive (dB)")
        axis.set_xticks(range(0, 31, 3))
        axis.grid(True, alpha=0.3)
    axes[0].set_ylabel("loudness change from the dry signal (LU)")
    axes[1].legend(loc="lower left", fontsize=7)
    figure.suptitle("Integrated loudness (ITU-R BS.1770) through the chain, each material at "
                    "-18 LUFS, Flair Off, Output 0 dB\n(shaded: within 1 and 2 LU of the dry "
                    "signal; dashed Auto Output Off, solid On)", fontsize=10)
    finish(figure, path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--renderer", required=True, help="velvetron-render")
    parser.add_argument("--demo-material", required=True, help="velvetron-demo-material")
    parser.add_argument("--bench", required=True, help="velvetron_bench")
    parser.add_argument("--measure-auto-output", required=True,
                        help="velvetron-measure-auto-output")
    parser.add_argument("--out", required=True, help="folder for the pictures")
    parser.add_argument("--quick", action="store_true", help="fewer points, short benchmark")
    parser.add_argument("--facts", help="file for the de-esser's deepest measured cuts")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    plt.rcParams.update({"font.size": 9, "axes.titlesize": 10})
    with tempfile.TemporaryDirectory(prefix="velvetron-pictures-") as scratch:
        renderer = Renderer(args.renderer, scratch)
        out = lambda name: os.path.join(args.out, name)  # noqa: E731
        draw_transfer_curves(renderer, out("transfer-curves.png"), args.quick)
        draw_harmonics(renderer, out("harmonics.png"), args.quick)
        draw_flair_response(renderer, out("flair-response.png"), args.quick)
        draw_de_ess_reduction(renderer, out("de-ess-reduction.png"), args.quick, args.facts)
        draw_de_ess_sibilants(renderer, args.demo_material, scratch, out("de-ess-sibilants.png"))
        draw_cost(args.bench, scratch, out("cost.png"), args.quick)
        draw_auto_output_loudness(args.measure_auto_output, args.demo_material, scratch,
                                  out("auto-output-loudness.png"))
    missing = [name for name in PICTURES if not os.path.isfile(os.path.join(args.out, name))]
    if missing:
        sys.exit(f"draw_pictures.py: not drawn: {', '.join(missing)}")


if __name__ == "__main__":
    main()
