#!/usr/bin/env python3
"""Rewrites the benchmark results section of docs/performance.md from corvane_bench's JSON.

usage: bench_results.py RESULTS.json docs/performance.md

The section lies between the two marker comments below; everything else in
the page stays as it is. The goals are checked at 48 kHz, on the worst row
that each one covers.
"""

import json
import sys

BEGIN_MARKER = "<!-- benchmark results: begin -->"
END_MARKER = "<!-- benchmark results: end -->"

RATES = (44100, 48000, 96000)
HOST_PREPARED = 1024
RESPONSE_KINDS = ("phone", "booth", "response")
CYCLE_COUNTERS = ("period_ms", "sched_fifo", "steady_late_pct", "changing_late_pct", "extra_late_pp",
                  "steady_mean_ms", "changing_mean_ms", "steady_slowest_ms", "changing_slowest_ms")


def parse_name(name):
    """'CoreShare/rate:48000/block:64/.../iterations:3' -> ('CoreShare', {...})."""
    parts = name.split("/")
    fields = {}
    for part in parts[1:]:
        key, sep, value = part.partition(":")
        if sep and key != "iterations":
            fields[key] = int(value) if value.lstrip("-").isdigit() else value
    return parts[0], fields


def to_ms(value, unit):
    return value * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[unit]


class Results:
    def __init__(self, document):
        context = document.get("context", {})
        self.date = context.get("date", "unknown date").replace("T", " ")[:16]
        self.cores = context.get("num_cpus", "?")
        self.cpu = context.get("cpu_model", "an unnamed CPU")
        self.core_rows = []
        self.request_rows = []
        self.memory_rows = []
        self.idle_rows = []
        self.lifecycle = None
        self.last_instance = None
        self.cycles = None
        self.first_preparation_rows = []
        self.failed = []

        for entry in document.get("benchmarks", []):
            if entry.get("run_type", "iteration") != "iteration":
                continue
            group, fields = parse_name(entry["name"])
            if entry.get("error_occurred"):
                self.failed.append(entry["name"])
                continue
            row = dict(fields, label=entry.get("label", ""))
            if group == "CoreShare":
                row.update(pct=entry["pct_core"], bare=entry.get("bare_pct_core"), ratio=entry.get("over_bare"))
                self.core_rows.append(row)
            elif group == "StyleRequest":
                row.update(wall_ms=to_ms(entry["real_time"], entry["time_unit"]),
                           cpu_ms=to_ms(entry["cpu_time"], entry["time_unit"]))
                self.request_rows.append(row)
            elif group == "Memory":
                row.update(bytes=entry["bytes"], shared=entry.get("shared_bytes"))
                self.memory_rows.append(row)
            elif group == "IdleInstances":
                row.update(pct=entry["pct_core"], threads=entry["threads"])
                self.idle_rows.append(row)
            elif group == "Lifecycle":
                if "/last-instance" in entry["name"]:
                    self.last_instance = entry
                else:
                    self.lifecycle = entry
            elif group == "Cycles":
                row.update({key: entry.get(key) for key in CYCLE_COUNTERS})
                self.cycles = row
            elif group == "FirstPreparation":
                row.update(prepare_ms=entry["prepare_ms"], slowest_ms=entry.get("slowest_ms"))
                self.first_preparation_rows.append(row)

    def core(self, **wanted):
        return [r for r in self.core_rows if all(r.get(k) == v for k, v in wanted.items())]


def worst(rows, key, describe=lambda r: r["label"]):
    """The row with the largest figure, as (figure, description), or None."""
    rows = [r for r in rows if r.get(key) is not None]
    if not rows:
        return None
    row = max(rows, key=lambda r: r[key])
    return row[key], describe(row)


def where(row):
    prepared = "" if row["prepared"] == row["block"] else f", prepared at {row['prepared']}"
    return f"{row['label']}, blocks of {row['block']}{prepared}"


def lofi_extra(results, block):
    """Lo-fi at 100 % over Classic 1, minus Classic 1 alone, per preparation."""
    extras = []
    for lofi in results.core(rate=48000, block=block, kind="lofi"):
        plain = results.core(rate=48000, block=block, prepared=lofi["prepared"], kind="equaliser", style=lofi["style"])
        if plain:
            extras.append(dict(lofi, extra=lofi["pct"] - plain[0]["pct"]))
    return extras


def idle_extra(results, what):
    """What 64 idle instances cost the process over one: (difference, description) or None."""
    one = [r for r in results.idle_rows if r["instances"] == 1]
    many = [r for r in results.idle_rows if r["instances"] == 64]
    if not one or not many:
        return None
    shown = (lambda v: f"{v:.2f} %") if what == "pct" else (lambda v: f"{v:g}")
    return many[0][what] - one[0][what], f"64 instances {shown(many[0][what])}, one {shown(one[0][what])}"


def cycles_extra(results):
    """Late cycles while every instance changes style, over the steady state: (points, description) or None."""
    c = results.cycles
    if c is None or c.get("extra_late_pp") is None:
        return None
    priority = c["label"] or ("SCHED_FIFO" if c.get("sched_fifo") else "normal priority")
    return c["extra_late_pp"], (f"{c['changing_late_pct']:.2f} % changing, {c['steady_late_pct']:.2f} % steady; "
                                f"{c['instances']} instances on {c['threads']} threads, {priority}")


def goals(results):
    """(figure, goal text, limit, strict, measured (value, where) or None, unit)."""
    r = results
    ours_over_bare = [row for kind in RESPONSE_KINDS for row in r.core(rate=48000, block=512, kind=kind)]
    ours = life = None
    if r.lifecycle is not None:
        if "ours_construct_destroy_ms" in r.lifecycle:
            ours = (r.lifecycle["ours_construct_destroy_ms"], "construct + destroy")
        if "construct_release_destroy_ms" in r.lifecycle:
            life = (r.lifecycle["construct_release_destroy_ms"], "another instance alive")
    request_goals = [
        (f"the block that takes a style request, {rate} Hz", 1.0, False,
         worst([row for row in r.request_rows if row.get("rate") == rate], "wall_ms"), "ms")
        for rate in (44100, 96000, 192000)
    ]
    return [
        ("phone and tablet styles, blocks of 64 prepared at 64", 1.0, False,
         worst(r.core(rate=48000, block=64, prepared=64, kind="phone"), "pct", where), "%"),
        ("phone and tablet styles, blocks of 64 prepared at 1024", 2.0, False,
         worst(r.core(rate=48000, block=64, prepared=HOST_PREPARED, kind="phone"), "pct", where), "%"),
        ("phone and tablet styles, blocks of 512", 0.4, False,
         worst(r.core(rate=48000, block=512, kind="phone"), "pct", where), "%"),
        ("phone booths, blocks of 64 prepared at 1024", 4.0, False,
         worst(r.core(rate=48000, block=64, prepared=HOST_PREPARED, kind="booth"), "pct", where), "%"),
        ("phone booths, blocks of 512", 1.0, False,
         worst(r.core(rate=48000, block=512, kind="booth"), "pct", where), "%"),
        ("our chain over the bare convolver, blocks of 512", 1.2, False,
         worst(ours_over_bare, "ratio", where), "×"),
        ("equaliser styles, blocks of 512", 0.3, False,
         worst(r.core(rate=48000, block=512, kind="equaliser"), "pct", where), "%"),
        ("lo-fi at 100 % extra, blocks of 512", 0.5, False,
         worst(lofi_extra(r, 512), "extra", where), "%"),
        ("the block that takes a style request", 1.0, True,
         worst([row for row in r.request_rows if row.get("rate", 48000) == 48000], "wall_ms"), "ms"),
    ] + request_goals + [
        ("constructing and destroying a processor, our share", 2.0, True, ours, "ms"),
        ("constructing, releasing and destroying a prepared processor", 1.0, False, life, "ms"),
        ("64 idle instances over one, the whole process", 1.0, False, idle_extra(r, "pct"), "%"),
        ("threads that 64 idle instances add over one", 0, False, idle_extra(r, "threads"), "threads"),
        ("cycles past the period while every instance changes style every 0.25 s, over the steady state "
         "(96000 Hz, blocks of 128)", 0.5, False, cycles_extra(r), "pp"),
        ("the first preparation at a rate, 192000 Hz", 20.0, False,
         worst([row for row in r.first_preparation_rows
                if row.get("rate") == 192000 and row.get("case") != "rate-change"], "prepare_ms"), "ms"),
    ]


def number(value, unit):
    if unit == "threads":
        return f"{value:g}"
    if unit == "%":
        return f"{value:.2f} %"
    if unit == "×":
        return f"{value:.2f} ×"
    if unit == "pp":
        return f"{value:.2f} percentage points"
    return f"{value:.2f} {unit}"


def goal_table(results):
    lines = ["| figure | goal | measured (worst row) | result |", "|---|---|---|---|"]
    for figure, limit, strict, measured, unit in goals(results):
        goal = ("< " if strict else "≤ ") + number(limit, unit)
        if measured is None:
            lines.append(f"| {figure} | {goal} | not measured | fail |")
            continue
        value, place = measured
        passed = value < limit if strict else value <= limit
        lines.append(f"| {figure} | {goal} | {number(value, unit)} ({place}) | {'pass' if passed else 'fail'} |")
    return lines


def columns(rows):
    """(block, prepared) pairs in block order, the block's own preparation first."""
    pairs = {(r["block"], r["prepared"]) for r in rows}
    return sorted(pairs, key=lambda p: (p[0], p[1] != p[0], p[1]))


def core_table(results, rate):
    rows = results.core(rate=rate)
    if not rows:
        return []
    cols = columns(rows)
    styles = sorted({(r["style"], r["kind"] == "lofi", r["label"]) for r in rows}, key=lambda s: (s[1], s[0]))
    header = "| style | " + " | ".join(str(b) if b == p else f"{b} @{p}" for b, p in cols) + " |"
    lines = [f"Percent of a core at {rate} Hz:", "", header, "|---|" + "---:|" * len(cols)]
    for style, is_lofi, label in styles:
        cells = []
        for block, prepared in cols:
            match = [r for r in rows if r["style"] == style and (r["kind"] == "lofi") == is_lofi
                     and r["block"] == block and r["prepared"] == prepared]
            if not match:
                cells.append("")
            elif match[0]["bare"] is None:
                cells.append(f"{match[0]['pct']:.2f}")
            else:
                cells.append(f"{match[0]['pct']:.2f} / {match[0]['bare']:.2f}")
        lines.append(f"| {label} | " + " | ".join(cells) + " |")
    return lines + [""]


def request_table(results):
    if not results.request_rows:
        return []
    rates = sorted({r.get("rate", 48000) for r in results.request_rows})
    lines = ["The block that takes a style request (a block of 128 of an instance prepared at 1024), wall clock, "
             "mean of its iterations, in ms; a block of 128 lasts "
             + ", ".join(f"{128000.0 / rate:.2f} ms at {rate} Hz" for rate in rates) + ":", "",
             "| style | " + " | ".join(f"{rate} Hz" for rate in rates) + " |", "|---|" + "---:|" * len(rates)]
    for style in sorted({r["style"] for r in results.request_rows}):
        rows = [r for r in results.request_rows if r["style"] == style]
        cells = []
        for rate in rates:
            match = [r for r in rows if r.get("rate", 48000) == rate]
            cells.append(f"{match[0]['wall_ms']:.3f}" if match else "")
        lines.append(f"| {rows[0]['label']} | " + " | ".join(cells) + " |")
    return lines + [""]


def lifecycle_table(results):
    life, last = results.lifecycle, results.last_instance
    if life is None:
        return []
    lines = [
        "A processor's life (48 kHz, prepared at 1024), wall clock, mean of its iterations, in ms; in a session "
        "another instance lives on, and with it the worker thread and the loader queue that every instance's "
        "convolvers share:", "",
        "| step | another instance alive | the last instance of the process |", "|---|---:|---:|",
    ]

    def cell(entry, key):
        return f"{entry[key]:.3f}" if entry is not None and key in entry else ""

    for label, key in (("construct", "construct_ms"), ("prepare", "prepare_ms"),
                       ("release and destroy", "release_destroy_ms"),
                       ("construct, release and destroy", "construct_release_destroy_ms")):
        lines.append(f"| {label} | {cell(life, key)} | {cell(last, key)} |")
    return lines + [
        "",
        "An instance builds no convolver until it plays a response style, so all of this is ours. The last instance "
        "of a process also stops the worker thread and the framework's loader queue, whose thread sleeps up to "
        "10 ms between polls.",
        "",
    ]


def cycles_table(results):
    c = results.cycles
    if c is None:
        return []
    priority = c["label"] or ("SCHED_FIFO" if c.get("sched_fifo") else "normal priority")
    lines = [f"{c['instances']} instances at {c['rate']} Hz on {c['threads']} audio threads ({priority}), each thread "
             f"running its instances in blocks of {c['block']} once per period ({c['period_ms']:.3f} ms) and sleeping "
             "until the next one; a cycle is one thread's run of its instances, late when it takes longer than the "
             "period:", "",
             "| run | cycles late | mean cycle (ms) | slowest cycle (ms) |", "|---|---:|---:|---:|"]
    for label, key in (("styles held", "steady"), ("every style changed every 0.25 s", "changing")):
        lines.append(f"| {label} | {c[key + '_late_pct']:.2f} % | {c[key + '_mean_ms']:.3f} | "
                     f"{c[key + '_slowest_ms']:.3f} |")
    return lines + [""]


def first_preparation_table(results):
    rows = results.first_preparation_rows
    if not rows:
        return []
    rates = sorted({r["rate"] for r in rows})
    lines = ["The first preparation at a rate (prepareToPlay of a new instance prepared at 1024, no other instance "
             "at that rate), wall clock, mean of its iterations / slowest, in ms:", "",
             "| style | " + " | ".join(f"{rate} Hz" for rate in rates) + " |", "|---|" + "---:|" * len(rates)]
    for style, case in sorted({(r["style"], r.get("case", "")) for r in rows}):
        styled = [r for r in rows if r["style"] == style and r.get("case", "") == case]
        cells = []
        for rate in rates:
            match = [r for r in styled if r["rate"] == rate]
            if not match:
                cells.append("")
            elif match[0].get("slowest_ms") is None:
                cells.append(f"{match[0]['prepare_ms']:.2f}")
            else:
                cells.append(f"{match[0]['prepare_ms']:.2f} / {match[0]['slowest_ms']:.2f}")
        label = styled[0]["label"] + (", playing at 44100 Hz, re-prepared at the rate" if case == "rate-change" else "")
        lines.append(f"| {label} | " + " | ".join(cells) + " |")
    return lines + [
        "",
        "A new instance builds no response when it is prepared: a style restored before preparation is asked for by "
        "the first block, and the worker thread builds it then. An instance that plays a response style and is "
        "prepared at a new rate builds that style's response for the rate before its preparation returns (the "
        "re-prepared row, which has no goal).",
        "",
    ]


def idle_table(results):
    if not results.idle_rows:
        return []
    lines = ["Prepared instances left idle for five seconds: CPU time of the whole process over those seconds, "
             "and the threads it runs:", "", "| instances | percent of a core | threads |", "|---:|---:|---:|"]
    for row in sorted(results.idle_rows, key=lambda r: r["instances"]):
        lines.append(f"| {row['instances']} | {row['pct']:.2f} | {row['threads']:g} |")
    return lines + [""]


def memory_table(results):
    if not results.memory_rows:
        return []
    rates = sorted({r["rate"] for r in results.memory_rows})
    lines = ["Heap held by one stereo instance prepared at 1024, its style's response built, with another instance "
             "alive (MiB); and what the instances of a process share, which comes with the first of them (the "
             "worker and its loader queue, the style's response levelled for the rate, held while any instance "
             "plays it):", "",
             "| style kind | style | " + " | ".join(f"{rate} Hz" for rate in rates) + " |",
             "|---|---|" + "---:|" * len(rates)]
    for style in sorted({r["style"] for r in results.memory_rows}):
        rows = [r for r in results.memory_rows if r["style"] == style]
        cells = []
        for rate in rates:
            match = [r for r in rows if r["rate"] == rate]
            cells.append(f"{match[0]['bytes'] / 1048576:.2f}" if match else "")
        lines.append(f"| {rows[0]['kind']} | {rows[0]['label']} | " + " | ".join(cells) + " |")
    shared = []
    for rate in rates:
        values = [r["shared"] for r in results.memory_rows if r["rate"] == rate and r.get("shared") is not None]
        shared.append(f"{max(values) / 1048576:.2f}" if values else "")
    if any(shared):
        lines.append("| shared | all instances | " + " | ".join(shared) + " |")
    return lines + [""]


def section(results):
    lines = [
        f"Measured {results.date} on {results.cpu} ({results.cores} cores) by `scripts/bench.sh`, which "
        "rewrites this section. Percent of a core: the CPU time of the processing thread for one second of "
        "stereo noise, divided by one second, with the style's response built and every ramp ended.",
        "",
        "Goals (stereo; 48 kHz where a row names no other rate):",
        "",
    ]
    lines += goal_table(results) + [""]
    lines += [
        "Columns name the block size; \"@1024\" marks an instance the host prepared at 1024 that receives "
        "smaller blocks, the others were prepared at the block size itself. For response styles a cell "
        "reads ours / a bare convolver holding the same response, prepared the same way.",
        "",
    ]
    for rate in RATES:
        lines += core_table(results, rate)
    lines += request_table(results) + cycles_table(results) + lifecycle_table(results)
    lines += first_preparation_table(results) + idle_table(results) + memory_table(results)
    if results.failed:
        lines += ["Rows that failed: " + ", ".join(f"`{name}`" for name in results.failed), ""]
    return "\n".join(lines)


def rewrite(page_text, body):
    begin = page_text.find(BEGIN_MARKER)
    end = page_text.find(END_MARKER)
    if begin < 0 or end < begin:
        raise ValueError(f"the page has no '{BEGIN_MARKER}' ... '{END_MARKER}' section")
    return page_text[:begin + len(BEGIN_MARKER)] + "\n" + body + "\n" + page_text[end:]


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    with open(argv[1], encoding="utf-8") as f:
        results = Results(json.load(f))
    with open(argv[2], encoding="utf-8") as f:
        page = f.read()
    try:
        updated = rewrite(page, section(results))
    except ValueError as error:
        print(f"bench_results.py: {error}", file=sys.stderr)
        return 1
    with open(argv[2], "w", encoding="utf-8") as f:
        f.write(updated)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
