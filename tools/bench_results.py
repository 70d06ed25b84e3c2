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
        self.lifecycle = None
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
                row.update(bytes=entry["bytes"])
                self.memory_rows.append(row)
            elif group == "Lifecycle":
                self.lifecycle = entry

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


def goals(results):
    """(figure, goal text, limit, strict, measured (value, where) or None, unit)."""
    r = results
    ours_over_bare = [row for kind in RESPONSE_KINDS for row in r.core(rate=48000, block=512, kind=kind)]
    lifecycle = None
    if r.lifecycle is not None:
        lifecycle = (r.lifecycle["ours_construct_destroy_ms"], "construct + destroy, less the convolver's share")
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
         worst(r.request_rows, "wall_ms"), "ms"),
        ("constructing and destroying a processor, our share", 2.0, True, lifecycle, "ms"),
    ]


def number(value, unit):
    if unit == "%":
        return f"{value:.2f} %"
    if unit == "×":
        return f"{value:.2f} ×"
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
    lines = ["The block that takes a style request (48 kHz, a block of 128 of an instance prepared at 1024), "
             "mean of its iterations:", "", "| style | wall clock (ms) | CPU (ms) |", "|---|---:|---:|"]
    for row in sorted(results.request_rows, key=lambda r: r["style"]):
        lines.append(f"| {row['label']} | {row['wall_ms']:.3f} | {row['cpu_ms']:.3f} |")
    return lines + [""]


def lifecycle_table(results):
    life = results.lifecycle
    if life is None:
        return []
    return [
        "A processor's life (48 kHz, prepared at 1024), wall clock, mean of its iterations:", "",
        "| step | ms |", "|---|---:|",
        f"| construct | {life['construct_ms']:.3f} |",
        f"| of which a bare convolver's construction | {life['convolver_construct_ms']:.3f} |",
        f"| prepare | {life['prepare_ms']:.3f} |",
        f"| release and destroy | {life['destroy_ms']:.3f} |",
        f"| of which a bare convolver's destruction | {life['convolver_destroy_ms']:.3f} |",
        f"| ours: construct and destroy without the convolver's share | {life['ours_construct_destroy_ms']:.3f} |",
        "",
        "The bare convolver goes through the same life as ours (constructed with the processor's head "
        "partition, holding silence, prepared for its piece size, reset, destroyed). Its loader thread sleeps "
        "10 ms between polls and its destruction waits for the sleep to end, so it is destroyed as long after "
        "its construction as the processor was; our share is the difference of the means, and varies by about "
        "0.2 ms either way from run to run, so a figure near zero, even below it, means the convolver's share "
        "is all there is to measure.",
        "",
    ]


def memory_table(results):
    if not results.memory_rows:
        return []
    rates = sorted({r["rate"] for r in results.memory_rows})
    lines = ["Heap held by one stereo instance prepared at 1024, its style's response built (MiB):", "",
             "| style kind | style | " + " | ".join(f"{rate} Hz" for rate in rates) + " |",
             "|---|---|" + "---:|" * len(rates)]
    for style in sorted({r["style"] for r in results.memory_rows}):
        rows = [r for r in results.memory_rows if r["style"] == style]
        cells = []
        for rate in rates:
            match = [r for r in rows if r["rate"] == rate]
            cells.append(f"{match[0]['bytes'] / 1048576:.2f}" if match else "")
        lines.append(f"| {rows[0]['kind']} | {rows[0]['label']} | " + " | ".join(cells) + " |")
    return lines + [""]


def section(results):
    lines = [
        f"Measured {results.date} on {results.cpu} ({results.cores} cores) by `scripts/bench.sh`, which "
        "rewrites this section. Percent of a core: the CPU time of the processing thread for one second of "
        "stereo noise, divided by one second, with the style's response built and every ramp ended.",
        "",
        "Goals (stereo, 48 kHz):",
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
    lines += request_table(results) + lifecycle_table(results) + memory_table(results)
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
