#!/usr/bin/env python3
"""What one small keep-alive HTTPS request costs in each layer, counted rather than timed.

    bench/layer_costs.py [--build=build/release] [--requests=200,600] [--jobs=N] [FILTER]

For every layer below (or those whose label matches FILTER, a regular expression), runs its client of
the HTTPS benchmarks twice under callgrind with --iterations=N (a fixed number of requests) and divides
the difference of the two runs by the difference of their requests, so that start-up, the untimed first
request and the handshake drop out; then runs it once natively for its context switches. Needs the
release build (cmake --preset release; cmake --build --preset release) and valgrind. Counted per
request, over all of the process's threads (nginx, a separate process, is never counted):

  instructions   callgrind's instruction count
  allocations    calls of malloc and calloc (operator new included)
  locks          calls of pthread_mutex_lock (QDMutex takes a second one to unlock)
  syscalls       system calls, without clock_gettime (a call into the kernel under valgrind only)
  hand-offs      work passed to another thread: posts to a scheduler thread (JSchedulerInterface::
                 postTask), to a worker pool or worker (QDDynamicThreadPool::post, QDWorkerThread::
                 post), buffers handed to a stream submitter's worker, and the wake of the
                 benchmark's thread by the outcome (std::condition_variable::notify_one)
  switches       voluntary context switches (a thread went to sleep, to be woken later), native run,
                 the benchmarks' switches/request counter

Counts are exact up to the few events whose number depends on timing (a wait that finds its event
already set makes no system call, a pool worker that is still awake needs no wake-up); callgrind runs
the threads one at a time, which changes those, so its system calls differ a little from a native
run's. The table is what bench/README.md shows.
"""
import argparse
import concurrent.futures
import glob
import json
import os
import re
import subprocess
import sys
import tempfile

# label, program, benchmark (exactly as the program names it)
LAYERS = [
    ("libcurl", "session", "BM_Libcurl/small"),
    ("engine", "session", "BM_Engine/small"),
    ("session (exchange provider)", "session", "BM_Session/small"),
    ("client session", "sdkapi", "BM_ClientSession/small"),
    ("public API (sendSimpleRequest)", "sdkapi", "BM_Public/small"),
    ("shared client session, no cookies", "auth", "BM_Plain/small"),
    ("authorised client session over it", "auth", "BM_Authorised/small"),
]

ALLOCATIONS = re.compile(r"^(malloc|calloc)$")
LOCKS = re.compile(r"^pthread_mutex_lock(@@.*)?$")
HANDOFFS = re.compile(
    r"^(sockets::jscheduler::JSchedulerInterface::postTask\(|QDDynamicThreadPool::post\(|"
    r"QDWorkerThread::post\(|sockets::jscheduler::JAsyncBufferedInputStreamSubmitter::submitBuffers?\(|"
    r"std::condition_variable::notify_one\(\))")
CLOCK = re.compile(r"clock_gettime")


def parse(path):
    """(instructions, system calls without clock reads, {callee: calls}) of one callgrind file."""
    names = {}
    calls = {}
    events = []
    instructions = syscalls = clock = 0
    function = None
    callee = None
    pending_call = False
    for line in open(path, errors="replace"):
        if line.startswith("events:"):
            events = line.split()[1:]
        elif line.startswith("fn="):
            match = re.match(r"fn=\((\d+)\)(?: (.*))?", line.rstrip("\n"))
            if match.group(2) is not None:
                names[match.group(1)] = match.group(2)
            function = names.get(match.group(1), "")
        elif line.startswith("cfn="):
            match = re.match(r"cfn=\((\d+)\)(?: (.*))?", line.rstrip("\n"))
            if match.group(2) is not None:
                names[match.group(1)] = match.group(2)
            callee = names.get(match.group(1), "")
        elif line.startswith("calls="):
            calls[callee] = calls.get(callee, 0) + int(line[6:].split()[0])
            pending_call = True
        elif line[:1].isdigit() or line[:1] in "+-*":
            # A cost line: the one right after calls= is the call's inclusive cost, not the function's.
            if pending_call:
                pending_call = False
                continue
            values = line.split()[1:]
            costs = dict(zip(events, (int(value) for value in values)))
            instructions += costs.get("Ir", 0)
            count = costs.get("sysCount", 0)
            syscalls += count
            if CLOCK.search(function or ""):
                clock += count
    return instructions, syscalls - clock, calls


def counted(files):
    instructions = syscalls = 0
    calls = {}
    for path in files:
        ir, sc, cl = parse(path)
        instructions += ir
        syscalls += sc
        for name, count in cl.items():
            calls[name] = calls.get(name, 0) + count
    total = lambda pattern: sum(count for name, count in calls.items() if name and pattern.search(name))
    return {
        "instructions": instructions,
        "allocations": total(ALLOCATIONS),
        "locks": total(LOCKS),
        "syscalls": syscalls,
        "hand-offs": total(HANDOFFS),
    }


def program_path(build, program):
    return os.path.join(os.path.abspath(build), "bench", program, "bench_" + program)


def run_callgrind(build, program, benchmark, requests, folder):
    out = os.path.join(folder, f"{program}.{re.sub('[^A-Za-z0-9]', '_', benchmark)}.{requests}")
    command = [
        "valgrind", "--tool=callgrind", "--separate-threads=yes", "--collect-systime=yes",
        # What comes before the benchmarks (the test certificates' keys are new every run) goes to
        # dumps of its own; the last part, with no dump number, holds the benchmark alone.
        "--dump-before=benchmark::RunSpecifiedBenchmarks(benchmark::BenchmarkReporter*)",
        f"--callgrind-out-file={out}.%p", program_path(build, program),
        f"--benchmark_filter=^{re.escape(benchmark)}(/|$)", f"--iterations={requests}",
        "--benchmark_repetitions=1",
    ]
    done = subprocess.run(command, capture_output=True, text=True, cwd=build)
    made = glob.glob(out + ".*")
    last = [path for path in made if re.fullmatch(r"\.\d+(-\d+)?", path[len(out):])]
    if done.returncode != 0 or not last:
        sys.exit(f"layer_costs: {' '.join(command)} failed:\n{done.stderr[-2000:]}")
    result = counted(last)
    for path in made:
        os.remove(path)
    return result


def run_native(build, program, benchmark, requests):
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        command = [program_path(build, program), f"--benchmark_filter=^{re.escape(benchmark)}(/|$)",
                   f"--iterations={requests}", "--benchmark_repetitions=1", f"--benchmark_out={out.name}",
                   "--benchmark_out_format=json"]
        done = subprocess.run(command, capture_output=True, text=True, cwd=build)
        if done.returncode != 0:
            sys.exit(f"layer_costs: {' '.join(command)} failed:\n{done.stderr[-2000:]}")
        runs = json.load(open(out.name))["benchmarks"]
    return runs[0].get("switches/request", float("nan"))


def measure(build, layer, low, high, folder):
    label, program, benchmark = layer
    first = run_callgrind(build, program, benchmark, low, folder)
    second = run_callgrind(build, program, benchmark, high, folder)
    row = {key: (second[key] - first[key]) / (high - low) for key in first}
    row["switches"] = run_native(build, program, benchmark, high)
    return label, row


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--requests", default="200,600", help="the two request counts, fewer first")
    parser.add_argument("--jobs", type=int, default=1, help="layers measured at once")
    parser.add_argument("filter", nargs="?", default="")
    arguments = parser.parse_args()
    low, high = (int(value) for value in arguments.requests.split(","))
    if not 0 < low < high:
        sys.exit("layer_costs: --requests needs two counts, the smaller first")
    layers = [layer for layer in LAYERS if re.search(arguments.filter, layer[0])]
    columns = ["instructions", "allocations", "locks", "syscalls", "hand-offs", "switches"]
    with tempfile.TemporaryDirectory() as folder, \
            concurrent.futures.ThreadPoolExecutor(max_workers=arguments.jobs) as pool:
        rows = dict(pool.map(lambda layer: measure(arguments.build, layer, low, high, folder), layers))
    print("| layer | " + " | ".join(columns) + " |")
    print("|---|" + "---:|" * len(columns))
    for label, _, _ in layers:
        row = rows[label]
        # A count that differs by a call or two between the runs would otherwise show as "-0.0".
        cells = [f"{row['instructions']:,.0f}"] + [f"{round(row[key], 1) + 0.0:.1f}" for key in columns[1:]]
        print(f"| {label} | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
