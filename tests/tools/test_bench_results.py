#!/usr/bin/env python3
"""The performance page's benchmark results: the right rows behind each goal, the right verdicts."""

import json
import os
import sys
import tempfile
import unittest

SOURCE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
sys.path.insert(0, os.path.join(SOURCE_DIR, "tools"))
import bench_results  # noqa: E402

NAMES = {0: "Classic 1", 2: "Classic 3", 7: "iPhone 12", 9: "iPhone 13 Pro", 14: "Phone Booth A", 15: "Phone Booth B"}
KINDS = {0: "equaliser", 2: "response", 7: "phone", 9: "phone", 14: "booth", 15: "booth"}
CYCLES_GOAL = ("cycles past the period while every instance changes style every 0.25 s, over the steady state "
               "(96000 Hz, blocks of 128)")


def core(rate, block, prepared, style, pct, bare=None, lofi=False):
    kind = "lofi" if lofi else KINDS[style]
    row = {"name": f"CoreShare/rate:{rate}/block:{block}/prepared:{prepared}/kind:{kind}/style:{style}/iterations:3",
           "run_type": "iteration", "label": NAMES[style] + (" + lo-fi 100 %" if lofi else ""),
           "real_time": 1.0, "cpu_time": 1.0, "time_unit": "ms", "pct_core": pct}
    if bare is not None:
        row.update(bare_pct_core=bare, over_bare=pct / bare)
    return row


def request(style, real_us, rate=48000):
    return {"name": f"StyleRequest/rate:{rate}/block:128/prepared:1024/kind:{KINDS[style]}/style:{style}"
                    "/iterations:40/real_time",
            "run_type": "iteration", "label": NAMES[style], "real_time": real_us, "cpu_time": real_us / 2,
            "time_unit": "us"}


def lifecycle(ours_ms, total_ms=0.5, last_instance=False):
    name = "Lifecycle/rate:48000/prepared:1024" + ("/last-instance" if last_instance else "")
    return {"name": name + "/iterations:100/manual_time", "run_type": "iteration",
            "real_time": 1.0, "cpu_time": 1.0, "time_unit": "ms", "construct_ms": 0.2, "prepare_ms": 0.5,
            "release_destroy_ms": 5.0, "construct_release_destroy_ms": total_ms, "ours_construct_destroy_ms": ours_ms}


def idle(instances, pct, threads):
    return {"name": f"IdleInstances/instances:{instances}/{instances}/iterations:1/manual_time", "run_type": "iteration",
            "real_time": 5.0, "cpu_time": 0.1, "time_unit": "s", "pct_core": pct, "threads": threads}


def cycles(steady_pct, changing_pct, fifo=True):
    return {"name": "Cycles/rate:96000/block:128/prepared:128/instances:32/threads:4/iterations:1/manual_time",
            "run_type": "iteration", "threads": 1, "label": "SCHED_FIFO 70" if fifo else "normal priority (SCHED_FIFO refused)",
            "real_time": 24.0, "cpu_time": 0.3, "time_unit": "s", "period_ms": 1.3333, "sched_fifo": 1 if fifo else 0,
            "steady_late_pct": steady_pct, "changing_late_pct": changing_pct, "extra_late_pp": changing_pct - steady_pct,
            "steady_mean_ms": 0.16, "changing_mean_ms": 0.43, "steady_slowest_ms": 1.2, "changing_slowest_ms": 6.5}


def first_preparation(rate, style, mean_ms, slowest_ms=None, rate_change=False):
    return {"name": f"FirstPreparation/rate:{rate}/prepared:1024/kind:{KINDS[style]}/style:{style}"
                    + ("/case:rate-change" if rate_change else "") + "/iterations:10/manual_time",
            "run_type": "iteration", "label": NAMES[style], "real_time": mean_ms, "cpu_time": mean_ms, "time_unit": "ms",
            "prepare_ms": mean_ms, "slowest_ms": mean_ms if slowest_ms is None else slowest_ms}


def verdicts(rows):
    """figure -> (measured cell, result) of the goal table."""
    results = bench_results.Results({"context": {"num_cpus": 8}, "benchmarks": rows})
    table = {}
    for line in bench_results.goal_table(results)[2:]:
        cells = [c.strip() for c in line.strip("|").split("|")]
        table[cells[0]] = (cells[2], cells[3])
    return table


class GoalRows(unittest.TestCase):
    def test_each_goal_takes_the_worst_row_it_covers(self):
        rows = [
            core(48000, 64, 64, 7, 0.80, bare=0.7), core(48000, 64, 64, 9, 0.95, bare=0.9),
            # Outside the goal: another rate, another block size, another kind.
            core(44100, 64, 64, 7, 5.0, bare=5.0), core(48000, 128, 128, 7, 3.0, bare=3.0),
            core(48000, 64, 64, 14, 9.0, bare=9.0),
            core(48000, 64, 1024, 7, 1.5, bare=1.5), core(48000, 64, 1024, 14, 3.5, bare=3.5),
            core(48000, 512, 512, 7, 0.30, bare=0.3), core(48000, 512, 1024, 9, 0.35, bare=0.35),
            core(48000, 512, 512, 2, 0.33, bare=0.25), core(48000, 512, 1024, 14, 0.9, bare=0.9),
        ]
        table = verdicts(rows)
        cases = [
            ("phone and tablet styles, blocks of 64 prepared at 64", "0.95 %", "iPhone 13 Pro, blocks of 64)"),
            ("phone and tablet styles, blocks of 64 prepared at 1024", "1.50 %", "iPhone 12, blocks of 64, prepared at 1024)"),
            ("phone and tablet styles, blocks of 512", "0.35 %", "iPhone 13 Pro, blocks of 512, prepared at 1024)"),
            ("phone booths, blocks of 64 prepared at 1024", "3.50 %", "Phone Booth A"),
            ("phone booths, blocks of 512", "0.90 %", "Phone Booth A"),
            # Every response style counts for the ratio, Classic 3 included.
            ("our chain over the bare convolver, blocks of 512", "1.32 ×", "Classic 3"),
        ]
        for figure, value, place in cases:
            with self.subTest(figure=figure):
                measured, _ = table[figure]
                self.assertTrue(measured.startswith(value), measured)
                self.assertIn(place, measured)

    def test_lofi_extra_is_over_classic_1_at_the_same_preparation(self):
        cases = [
            # (Classic 1 at 512, Classic 1 at 1024, lo-fi at 512, lo-fi at 1024, expected cell, result)
            (0.50, 0.50, 0.90, 0.90, "0.40 %", "pass"),
            (0.30, 0.50, 0.90, 0.90, "0.60 %", "fail"),
            # The prepared-at-1024 row costs more with or without lo-fi: no extra of its own.
            (0.20, 2.00, 0.60, 2.30, "0.40 %", "pass"),
        ]
        for plain512, plain1024, lofi512, lofi1024, cell, result in cases:
            with self.subTest(cell=cell, plain1024=plain1024):
                table = verdicts([core(48000, 512, 512, 0, plain512), core(48000, 512, 1024, 0, plain1024),
                                  core(48000, 512, 512, 0, lofi512, lofi=True),
                                  core(48000, 512, 1024, 0, lofi1024, lofi=True)])
                measured, verdict = table["lo-fi at 100 % extra, blocks of 512"]
                self.assertTrue(measured.startswith(cell), measured)
                self.assertEqual(verdict, result)


class Verdicts(unittest.TestCase):
    def test_limits_are_inclusive_or_strict_as_the_goal_says(self):
        cases = [
            ("equaliser styles, blocks of 512", [core(48000, 512, 512, 0, 0.30)], "pass"),
            ("equaliser styles, blocks of 512", [core(48000, 512, 512, 0, 0.31)], "fail"),
            ("the block that takes a style request", [request(7, 999.0)], "pass"),
            ("the block that takes a style request", [request(7, 1000.0)], "fail"),
            ("the block that takes a style request", [request(7, 200.0), request(14, 1200.0)], "fail"),
            ("constructing and destroying a processor, our share", [lifecycle(1.9)], "pass"),
            ("constructing and destroying a processor, our share", [lifecycle(2.0)], "fail"),
            # Only with another instance alive; the last instance's row is reported beside it.
            ("constructing, releasing and destroying a prepared processor", [lifecycle(0.1, 1.0)], "pass"),
            ("constructing, releasing and destroying a prepared processor", [lifecycle(0.1, 1.01)], "fail"),
            ("constructing, releasing and destroying a prepared processor",
             [lifecycle(0.1, 0.3), lifecycle(0.1, 9.0, last_instance=True)], "pass"),
            # Each rate's goal takes that rate's rows only.
            ("the block that takes a style request, 192000 Hz", [request(7, 1000.0, 192000)], "pass"),
            ("the block that takes a style request, 192000 Hz", [request(7, 1001.0, 192000)], "fail"),
            ("the block that takes a style request", [request(7, 200.0), request(7, 5000.0, 192000)], "pass"),
            ("the block that takes a style request, 96000 Hz", [request(7, 5000.0, 192000)], "fail"),
            ("64 idle instances over one, the whole process", [idle(1, 0.4, 2), idle(64, 1.4, 2)], "pass"),
            ("64 idle instances over one, the whole process", [idle(1, 0.4, 2), idle(64, 1.5, 2)], "fail"),
            ("threads that 64 idle instances add over one", [idle(1, 0.4, 2), idle(64, 0.5, 2)], "pass"),
            ("threads that 64 idle instances add over one", [idle(1, 0.4, 2), idle(64, 0.5, 3)], "fail"),
            # Late cycles count over the steady state's, not on their own.
            (CYCLES_GOAL, [cycles(0.25, 0.75)], "pass"),
            (CYCLES_GOAL, [cycles(0.25, 0.76)], "fail"),
            (CYCLES_GOAL, [cycles(2.0, 2.4)], "pass"),
            # Only the 192 kHz rows, the worse of the two styles.
            ("the first preparation at a rate, 192000 Hz", [first_preparation(192000, 0, 20.0)], "pass"),
            ("the first preparation at a rate, 192000 Hz",
             [first_preparation(192000, 0, 3.0), first_preparation(192000, 15, 20.5)], "fail"),
            ("the first preparation at a rate, 192000 Hz",
             [first_preparation(48000, 15, 90.0), first_preparation(192000, 15, 12.0, slowest_ms=40.0)], "pass"),
            # A rate change of a playing instance builds its response: no goal.
            ("the first preparation at a rate, 192000 Hz",
             [first_preparation(192000, 15, 2.0), first_preparation(192000, 15, 110.0, rate_change=True)], "pass"),
        ]
        for figure, rows, expected in cases:
            with self.subTest(figure=figure, rows=rows):
                self.assertEqual(verdicts(rows)[figure][1], expected)

    def test_the_cycles_and_first_preparation_cells_name_what_they_measured(self):
        table = verdicts([cycles(0.03, 3.36, fifo=False), first_preparation(192000, 0, 3.0),
                          first_preparation(192000, 15, 331.6)])
        measured, verdict = table[CYCLES_GOAL]
        self.assertEqual(verdict, "fail")
        self.assertTrue(measured.startswith("3.33 percentage points"), measured)
        self.assertIn("3.36 % changing, 0.03 % steady", measured)
        self.assertIn("32 instances on 4 threads, normal priority (SCHED_FIFO refused)", measured)
        self.assertEqual(table["the first preparation at a rate, 192000 Hz"], ("331.60 ms (Phone Booth B)", "fail"))

    def test_a_goal_without_rows_fails_as_not_measured(self):
        table = verdicts([core(48000, 512, 512, 0, 0.1)])
        self.assertEqual(table[CYCLES_GOAL], ("not measured", "fail"))
        self.assertEqual(table["the first preparation at a rate, 192000 Hz"], ("not measured", "fail"))
        self.assertEqual(table["phone booths, blocks of 512"], ("not measured", "fail"))
        self.assertEqual(table["constructing and destroying a processor, our share"], ("not measured", "fail"))
        self.assertEqual(table["64 idle instances over one, the whole process"], ("not measured", "fail"))

    def test_a_failed_row_counts_for_nothing_and_is_named(self):
        broken = dict(core(48000, 512, 512, 14, 0.1, bare=0.1), error_occurred=True)
        results = bench_results.Results({"benchmarks": [broken]})
        self.assertEqual(results.core_rows, [])
        self.assertIn(broken["name"], bench_results.section(results))


class PageRewrite(unittest.TestCase):
    def run_generator(self, page_text, rows):
        with tempfile.TemporaryDirectory() as folder:
            results_path = os.path.join(folder, "results.json")
            page_path = os.path.join(folder, "performance.md")
            with open(results_path, "w", encoding="utf-8") as f:
                json.dump({"context": {"num_cpus": 8, "date": "2026-12-12T17:20:00+00:00", "cpu_model": "Test CPU"},
                           "benchmarks": rows}, f)
            with open(page_path, "w", encoding="utf-8") as f:
                f.write(page_text)
            status = bench_results.main(["bench_results.py", results_path, page_path])
            with open(page_path, encoding="utf-8") as f:
                return status, f.read()

    def test_only_the_marked_section_changes(self):
        before = "# Title\n\nintro\n"
        after = "\n## Next\n\ntext\n"
        page = before + bench_results.BEGIN_MARKER + "\nold figures\n" + bench_results.END_MARKER + after
        status, text = self.run_generator(page, [core(48000, 512, 512, 0, 0.25)])
        self.assertEqual(status, 0)
        self.assertTrue(text.startswith(before + bench_results.BEGIN_MARKER))
        self.assertTrue(text.endswith(bench_results.END_MARKER + after))
        self.assertNotIn("old figures", text)
        self.assertIn("2026-12-12 17:20 on Test CPU (8 cores)", text)
        self.assertIn("| Classic 1 | 0.25 |", text)

    def test_the_cycles_and_first_preparation_tables(self):
        _, text = self.run_generator(bench_results.BEGIN_MARKER + "\n" + bench_results.END_MARKER + "\n",
                                     [cycles(0.03, 3.36), first_preparation(48000, 15, 85.6, 95.4),
                                      first_preparation(192000, 15, 331.6, 398.3), first_preparation(192000, 0, 411.9),
                                      first_preparation(192000, 15, 108.2, 120.5, rate_change=True)])
        self.assertIn("32 instances at 96000 Hz on 4 audio threads (SCHED_FIFO 70)", text)
        self.assertIn("| styles held | 0.03 % | 0.160 | 1.200 |", text)
        self.assertIn("| every style changed every 0.25 s | 3.36 % | 0.430 | 6.500 |", text)
        self.assertIn("| style | 48000 Hz | 192000 Hz |", text)
        self.assertIn("| Classic 1 |  | 411.90 / 411.90 |", text)
        self.assertIn("| Phone Booth B | 85.60 / 95.40 | 331.60 / 398.30 |", text)
        self.assertIn("| Phone Booth B, playing at 44100 Hz, re-prepared at the rate |  | 108.20 / 120.50 |", text)

    def test_a_page_without_markers_is_left_alone(self):
        status, text = self.run_generator("# Title\n", [])
        self.assertEqual(status, 1)
        self.assertEqual(text, "# Title\n")

    def test_the_committed_page_is_the_one_bench_sh_rewrites(self):
        # A page without its markers would fail only after minutes of benchmarks.
        with open(os.path.join(SOURCE_DIR, "scripts", "bench.sh"), encoding="utf-8") as f:
            self.assertIn("tools/bench_results.py build/bench-results.json docs/performance.md", f.read())
        with open(os.path.join(SOURCE_DIR, "docs", "performance.md"), encoding="utf-8") as f:
            page = f.read()
        self.assertLess(page.index(bench_results.BEGIN_MARKER), page.index(bench_results.END_MARKER))


if __name__ == "__main__":
    unittest.main()
