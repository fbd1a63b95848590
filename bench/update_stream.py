#!/usr/bin/env python3
"""Update streaming: peak memory of a whole update run for a small and a large
package, digest throughput against sha256sum, unpacking time against unzip.

    update_stream.py BUILD_DIR [SMALL_MB LARGE_MB RUNS]
"""
import hashlib
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import zipfile

build = sys.argv[1]
small_mb = int(sys.argv[2]) if len(sys.argv) > 2 else 64
large_mb = int(sys.argv[3]) if len(sys.argv) > 3 else 512
runs = int(sys.argv[4]) if len(sys.argv) > 4 else 5
root = os.path.dirname(os.path.abspath(__file__))
tool = os.path.join(build, "bench", "update_stream")
tests = os.path.join(root, "..", "tests", "update")
work = tempfile.mkdtemp(prefix="vux-bench-update-")


def make_package(path, megabytes):
    """A bundle whose payload compresses somewhat, like real program files."""
    chunk = os.urandom(1 << 20)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
        z.writestr("VorkantaVux.app/Contents/MacOS/VorkantaVux", b"#!/bin/sh\n")
        with z.open("VorkantaVux.app/Contents/Resources/payload.bin", "w", force_zip64=True) as f:
            for i in range(megabytes):
                f.write(chunk[: 1 << 19] + bytes(1 << 19) if i % 2 else chunk)
    return path


def timed(argv):
    start = time.monotonic()
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.monotonic() - start


def run_tool(*args, env=None):
    out = subprocess.run([tool, *args], check=True, capture_output=True, text=True, env=env)
    seconds, rss = out.stdout.split()
    return float(seconds), int(rss)


certs = os.path.join(work, "certs")
subprocess.run(["bash", os.path.join(tests, "make-test-certs.sh"), certs], check=True)
serve = os.path.join(work, "serve")
os.makedirs(serve)
packages = {mb: make_package(os.path.join(work, f"p{mb}.zip"), mb) for mb in (small_mb, large_mb)}
routes = {f"/p{mb}.zip": {"file": p} for mb, p in packages.items()}
with open(os.path.join(serve, "routes.json"), "w") as f:
    json.dump(routes, f)
server = subprocess.Popen([sys.executable, os.path.join(tests, "https_server.py"),
                           os.path.join(certs, "server.pem"), os.path.join(certs, "server.key"),
                           "0", serve])
try:
    port_file = os.path.join(serve, "port")
    for _ in range(500):
        if os.path.exists(port_file) and open(port_file).read().strip():
            break
        time.sleep(0.02)
    base = "https://127.0.0.1:" + open(port_file).read().strip()
    result = {"rss_kib": {}, "fetch_s": {}}
    for mb, path in packages.items():
        digest = hashlib.sha256(open(path, "rb").read()).hexdigest()
        rss, secs = [], []
        for _ in range(runs):
            home = tempfile.mkdtemp(dir=work)
            env = dict(os.environ, HOME=home)
            s, r = run_tool("fetch", base, os.path.join(certs, "ca.pem"),
                            f"{base}/p{mb}.zip", digest, env=env)
            rss.append(r)
            secs.append(s)
            shutil.rmtree(home)
        result["rss_kib"][mb] = statistics.median(rss)
        result["fetch_s"][mb] = statistics.median(secs)
    result["rss_growth_mib"] = (result["rss_kib"][large_mb] - result["rss_kib"][small_mb]) / 1024

    big = packages[large_mb]
    ours_sha = statistics.median(run_tool("sha", big)[0] for _ in range(runs))
    their_sha = statistics.median(timed(["sha256sum", big]) for _ in range(runs))
    result["sha_s"] = {"launcher": ours_sha, "sha256sum": their_sha,
                       "throughput_ratio": their_sha / ours_sha}

    def fresh(name):
        d = os.path.join(work, name)
        shutil.rmtree(d, ignore_errors=True)
        return d

    ours_unzip = statistics.median(run_tool("unzip", big, fresh("ours"))[0] for _ in range(runs))
    their_unzip = statistics.median(timed(["unzip", "-q", "-o", big, "-d", fresh("theirs")])
                                    for _ in range(runs))
    result["unzip_s"] = {"launcher": ours_unzip, "unzip": their_unzip,
                         "ratio": ours_unzip / their_unzip}
    print(json.dumps(result, indent=2))
finally:
    server.kill()
    server.wait()
    shutil.rmtree(work, ignore_errors=True)
