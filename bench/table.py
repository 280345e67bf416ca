"""Prints the table of scripts/bench: every row of bench/targets whose program was run, with our
figure, the peer's, their ratio and whether the target is met.

    table.py <targets file> <results folder> <program>...

The results folder holds <program>.json, Google Benchmark's JSON output of each program run. A
figure is the median of the repetitions (the single run without repetitions), "±" its coefficient of
variation. Exits 1 when a row of a program that was run has no figures (a failed or misnamed
benchmark) or names a program that does not exist; 0 otherwise, whether the targets are met or not.
"""

import json
import os
import sys

SECONDS_PER_UNIT = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
TIMES = ("real_time", "cpu_time")
# Parts of a run's name that are settings of its measurement, which a program or its command line
# may change, rather than what it measures.
SETTINGS = ("min_time:", "min_warmup_time:", "iterations:", "repeats:")


class Row:
    def __init__(self, line, number):
        fields = [field.strip() for field in line.split("|")]
        if len(fields) != 6:
            raise ValueError(f"line {number}: {len(fields)} fields instead of 6")
        self.label, self.program, self.ours, self.peer, self.figure, target = fields
        operator, _, bound = target.partition(" ")
        if operator not in ("<=", ">="):
            raise ValueError(f"line {number}: the target {target!r} starts with neither <= nor >=")
        self.operator = operator
        self.bound = float(bound)
        self.target = target

    def met(self, ratio):
        return ratio <= self.bound if self.operator == "<=" else ratio >= self.bound


def read_targets(path):
    rows = []
    with open(path, encoding="utf-8") as file:
        for number, line in enumerate(file, 1):
            if line.strip() and not line.lstrip().startswith("#"):
                rows.append(Row(line, number))
    return rows


def identity(run_name):
    """A run's name without the settings of its measurement: "BM_Engine/small/real_time"."""
    return "/".join(part for part in run_name.split("/") if not part.startswith(SETTINGS))


def read_results(path):
    """The runs of one program by benchmark name: {"median": ..., "cv": ..., "single": ..., "error": ...}."""
    try:
        with open(path, encoding="utf-8") as file:
            benchmarks = json.load(file)["benchmarks"]
    except (OSError, ValueError, KeyError):
        return None
    runs = {}
    for run in benchmarks:
        entry = runs.setdefault(identity(run["run_name"]), {})
        if run.get("error_occurred"):
            entry["error"] = run.get("error_message", "failed")
        elif run["run_type"] == "aggregate":
            entry[run["aggregate_name"]] = run
        elif run.get("repetitions", 1) == 1:
            entry["single"] = run
    return runs


class Figure:
    """One benchmark's value of a figure, or why there is none."""

    def __init__(self, runs, name, figure):
        self.value = None
        self.spread = None
        self.unit = ""
        entry = runs.get(name) if runs is not None else None
        if entry is None:
            self.problem = "not measured"
            return
        if "error" in entry:
            self.problem = "error: " + entry["error"]
            return
        run = entry.get("median", entry.get("single"))
        if run is None or figure not in run:
            self.problem = f"no {figure}"
            return
        self.problem = None
        self.value = run[figure]
        if figure in TIMES:
            self.unit = run["time_unit"]
        if "cv" in entry and figure in entry["cv"]:
            self.spread = entry["cv"][figure]

    def seconds_or_value(self):
        return self.value * SECONDS_PER_UNIT[self.unit] if self.unit else self.value

    def text(self):
        if self.problem:
            return self.problem
        text = formatted(self.value, bool(self.unit)) + (" " + self.unit if self.unit else "")
        if self.spread is not None:
            text += f" ±{self.spread * 100:.0f}%"
        return text


def formatted(value, is_time):
    """At most four significant digits; a large count with k, M or G, a long time in whole units."""
    if abs(value) < 1e4:
        return f"{value:.4g}"
    if is_time:
        return f"{value:.0f}"
    for scale, suffix in ((1e9, "G"), (1e6, "M"), (1e3, "k")):
        if abs(value) >= scale:
            return f"{value / scale:.4g}{suffix}"
    return f"{value:.4g}"


def main(arguments):
    targets, folder, programs = arguments[0], arguments[1], arguments[2:]
    bench = os.path.dirname(os.path.abspath(targets))
    rows = read_targets(targets)
    results = {program: read_results(os.path.join(folder, program + ".json")) for program in programs}

    table = [("benchmark", "figure", "ours", "peer", "ratio", "target", "met")]
    complete = True
    met = 0
    shown = 0
    for row in rows:
        if not os.path.isdir(os.path.join(bench, row.program)):
            table.append((row.label, row.figure, f"no program {row.program!r}", "", "", "", ""))
            complete = False
            continue
        if row.program not in programs:
            continue
        shown += 1
        ours = Figure(results[row.program], row.ours, row.figure)
        peer = Figure(results[row.program], row.peer, row.figure)
        ratio = ""
        verdict = "-"
        if ours.problem or peer.problem:
            complete = False
        elif peer.value == 0:
            ratio = "peer is 0"
            complete = False
        else:
            value = ours.seconds_or_value() / peer.seconds_or_value()
            ratio = f"{value:.2f}"
            verdict = "yes" if row.met(value) else "no"
            met += verdict == "yes"
        table.append((row.label, row.figure, ours.text(), peer.text(), ratio,
                      row.target, verdict))

    widths = [max(len(line[column]) for line in table) for column in range(len(table[0]))]
    for index, line in enumerate(table):
        print("  ".join(cell.ljust(width) for cell, width in zip(line, widths)).rstrip())
        if index == 0:
            print("  ".join("-" * width for width in widths))
    print(f"\n{met} of {shown} targets met. A figure is the median of the repetitions (± their "
          "coefficient of variation) or the single run; ratio = ours / peer.")
    return 0 if complete else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
