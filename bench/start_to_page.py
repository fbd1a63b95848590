#!/usr/bin/env python3
"""Start to page, memory and exit latency of the launcher against a bare
WebKitGTK window over the same PHP server.

    start_to_page.py BUILD_DIR BASELINE TRACE_SO [RUNS]

Needs a display (run under xvfb-run). Prints one JSON object with the medians.
"""
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

build, baseline, trace_so = (os.path.abspath(p) for p in sys.argv[1:4])
runs = int(sys.argv[4]) if len(sys.argv) > 4 else 20
bundle = os.path.join(build, "VorkantaVux.app")
launcher = os.path.join(bundle, "Contents/MacOS/VorkantaVux")
app_dir = os.path.join(bundle, "Contents/Resources/app")
php = shutil.which("php")


def now():
    return time.monotonic_ns()


def wait_for(predicate, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.001)
    return predicate()


def loaded(reports):
    try:
        with open(reports) as f:
            return any('"load"' in line for line in f)
    except OSError:
        return False


def vm_hwm_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def read_trace(path):
    marks = {}
    try:
        with open(path) as f:
            for line in f:
                name, ns = line.split()
                marks.setdefault(name, int(ns))
    except OSError:
        pass
    return marks


def port_free(port=8091):
    import socket
    s = socket.socket()
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        s.bind(("127.0.0.1", port))
        return True
    except OSError:
        return False
    finally:
        s.close()


def one_run(kind):
    if not wait_for(port_free, 10):
        raise RuntimeError("port 8091 stays taken: another server is running")
    home = tempfile.mkdtemp(prefix="vux-bench-")
    data = os.path.join(home, "Library/Application Support/Vorkanta Vux/data")
    os.makedirs(data)
    trace = os.path.join(home, "trace")
    env = dict(os.environ, HOME=home, VUX_SKIP_RELOCATE="1", LD_PRELOAD=trace_so,
               BENCH_TRACE=trace)
    if kind == "launcher":
        argv = [launcher, "noupdate"]
    else:
        argv = [baseline, php, app_dir, "8091", data]
    reports = os.path.join(data, "reports.log")
    t0 = now()
    proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    try:
        if not wait_for(lambda: loaded(reports), 30):
            raise RuntimeError(f"{kind}: the kiosk page never reported its load")
        t_load = now()
        time.sleep(1.0)  # let the page settle before reading the peak
        hwm = vm_hwm_kib(proc.pid)
        exit_ms = None
        if kind == "launcher":
            t_flag = now()
            open(os.path.join(data, "exit.flag"), "w").close()
            proc.wait(timeout=10)
            exit_ms = (now() - t_flag) / 1e6
        marks = read_trace(trace)
        total_ms = (t_load - t0) / 1e6
        ready_ms = (marks["php-ready"] - marks["php-spawn"]) / 1e6
        page_ms = (t_load - marks["navigate"]) / 1e6
        return {"total_ms": total_ms, "php_ready_ms": ready_ms, "page_load_ms": page_ms,
                "overhead_ms": total_ms - ready_ms - page_ms, "peak_rss_kib": hwm,
                "exit_ms": exit_ms}
    finally:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        proc.wait()
        shutil.rmtree(home, ignore_errors=True)
        time.sleep(0.2)


def median(samples, key):
    return statistics.median(s[key] for s in samples)


one_run("launcher")  # warm-up: caches, WebKit's own first-start work
one_run("baseline")
launcher_runs, baseline_runs = [], []
for i in range(runs):
    launcher_runs.append(one_run("launcher"))
    if i < max(5, runs // 3):
        baseline_runs.append(one_run("baseline"))

result = {
    "runs": {"launcher": len(launcher_runs), "baseline": len(baseline_runs)},
    "launcher": {k: median(launcher_runs, k) for k in
                 ("total_ms", "php_ready_ms", "page_load_ms", "overhead_ms", "peak_rss_kib",
                  "exit_ms")},
    "baseline": {k: median(baseline_runs, k) for k in
                 ("total_ms", "php_ready_ms", "page_load_ms", "overhead_ms", "peak_rss_kib")},
}
# What the launcher adds beyond what any window over the same server needs:
# its total minus PHP's readiness and the page load, less the same for the
# baseline (GTK and WebKit start-up, process start).
result["own_overhead_ms"] = result["launcher"]["overhead_ms"] - result["baseline"]["overhead_ms"]
result["start_ratio"] = result["launcher"]["total_ms"] / result["baseline"]["total_ms"]
result["rss_extra_mib"] = (result["launcher"]["peak_rss_kib"] -
                           result["baseline"]["peak_rss_kib"]) / 1024
print(json.dumps(result, indent=2))
