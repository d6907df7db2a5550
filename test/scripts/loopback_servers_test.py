#!/usr/bin/env python3
"""tools/loopback_servers.py answers every request a professional run makes of it.

Usage: loopback_servers_test.py KESTRELVALE
Starts the servers on a free loopback port, runs the professional run against them with
--verbose, and fails when any request failed or the servers had no route for one.
"""

import contextlib
import io
import json
import re
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools"))
import loopback_servers  # noqa: E402


def main():
    app = sys.argv[1]
    profile = json.loads((ROOT / "resources/devices/iphone-15-pro.json").read_text())
    unrouted = io.StringIO()
    with contextlib.redirect_stderr(unrouted), tempfile.TemporaryDirectory() as work:
        server, config = loopback_servers.start_server(profile)
        folder = Path(work)
        (folder / "partner.json").write_text(json.dumps(config))
        (folder / "account.json").write_text(json.dumps(
            {"email": loopback_servers.EMAIL, "password": loopback_servers.PASSWORD}))
        run = subprocess.run(
            [app, "--professional", "--config", str(folder / "partner.json"), "--account",
             str(folder / "account.json"), "--device", "iphone-15-pro", "--lang", "en",
             "--data", str(folder / "data"), "--verbose"],
            capture_output=True, text=True, timeout=1800, check=False)
        server.shutdown()
    print(run.stdout)
    print(run.stderr, file=sys.stderr)
    problems = []
    if run.returncode != 0:
        problems.append(f"the run ended with status {run.returncode}")
    summary = re.search(r"Server requests: (\d+) sent, (\d+) answered, (\d+) failed", run.stdout)
    if not summary:
        problems.append("the report lists no server requests")
    elif summary.group(3) != "0":
        problems.append(f"{summary.group(3)} requests failed: " + "; ".join(
            line.strip() for line in run.stdout.splitlines() if "-> failed" in line))
    if unrouted.getvalue():
        problems.append("requests without a route: " + unrouted.getvalue().strip())
    for problem in problems:
        print("FAIL: " + problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
