#!/usr/bin/env python3
"""tools/loopback_servers.py answers every request a professional run, a single test signed in
and a visit to the recycle kiosk make of it.

Usage: loopback_servers_test.py KESTRELVALE
Starts the servers on a free loopback port, runs the professional run, a single test and the
recycle kiosk against them with --verbose (side by side), and fails when any ended with another
status than 0, any request failed, the servers had no route for one, the kiosk did not get the
results once, with its token, a kiosk page does not keep its text below the margin the app asks
for, or the configuration lacks the device facts (size, weight, cameras) of a shipped profile's
model.
"""

import contextlib
import io
import json
import re
import subprocess
import sys
import tempfile
import urllib.request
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
        runs = {
            "professional run": subprocess.Popen(
                [app, "--professional", "--config", str(folder / "partner.json"), "--account",
                 str(folder / "account.json"), "--device", "iphone-15-pro", "--lang", "en",
                 "--data", str(folder / "data"), "--verbose"],
                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True),
            # A single test signed in posts its score as it ends.
            "single test": subprocess.Popen(
                [app, "--test", "4", "--config", str(folder / "partner.json"), "--account",
                 str(folder / "account.json"), "--device", "iphone-15-pro", "--lang", "en",
                 "--data", str(folder / "test-data"), "--verbose"],
                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True),
            "recycle kiosk": subprocess.Popen(
                [app, "--recycle", "--config", str(folder / "partner.json"), "--device",
                 "iphone-15-pro", "--lang", "en", "--data", str(folder / "kiosk-data"),
                 "--verbose"],
                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True),
        }
        outputs = {name: run.communicate(timeout=1800) for name, run in runs.items()}
        configuration = json.loads(urllib.request.urlopen(
            config["deployment"]["apiServerURL"] + "api/kvp_device/device_config").read())
        base = config["deployment"]["atmServerURL"]
        pages = {page: urllib.request.urlopen(f"{base}/webview/app/{page}?margin=59").read()
                 .decode() for page in ("ad", "cosmetic")}
        server.shutdown()
    problems = []
    # The Specifications screen's size, weight and cameras come from the configuration's device
    # facts: every shipped profile's model has them.
    if configuration.get("DEVICE_SPEC", {}).get("WEIGHT") != "187\u00a0g":
        problems.append("the configuration gives no device facts for the iPhone 15 Pro")
    for shipped in sorted((ROOT / "resources/devices").glob("*.json")):
        model = json.loads(shipped.read_text()).get("modelIdentifier", "")
        spec = loopback_servers.device_spec(model)
        for key in ("DIMENSION", "WEIGHT", "CAMREAR", "CAMFRONT"):
            if not spec.get(key):
                problems.append(f"the device facts of {shipped.stem} ({model}) lack {key}")
    for page, html in pages.items():
        if 'style="margin:0;padding-top:83px"' not in html:  # 24 for the status bar, and 59
            problems.append(f"the kiosk's {page} page ignores the margin the app asks for")
    for name, run in runs.items():
        out, err = outputs[name]
        print(out)
        print(err, file=sys.stderr)
        if run.returncode != 0:
            problems.append(f"the {name} ended with status {run.returncode}")
        summary = re.search(r"Server requests: (\d+) sent, (\d+) answered, (\d+) failed", out)
        if not summary:
            problems.append(f"the {name}'s report lists no server requests")
        elif summary.group(3) != "0":
            problems.append(f"{summary.group(3)} requests of the {name} failed: " + "; ".join(
                line.strip() for line in out.splitlines() if "-> failed" in line))
    posts = [json.loads(body) for body in server.exam_posts]
    if len(posts) != 1 or posts[0].get("token") != loopback_servers.KIOSK_TOKEN:
        problems.append(f"the kiosk got {len(posts)} posts of the results, not one with its token")
    if unrouted.getvalue():
        problems.append("requests without a route: " + unrouted.getvalue().strip())
    for problem in problems:
        print("FAIL: " + problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
