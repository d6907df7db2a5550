#!/usr/bin/env python3
"""Sweeps single part faults through the built app and reports which go unseen.

Usage:
  tools/fault_sweep.py [--app build/release/src/app/kestrelvale] [--out sweep-out]
                       [--profiles iphone-15-pro,iphone-8,...] [--parts speaker,gps,...]
                       [--jobs 3] [--no-professional]

For each healthy shipped profile, each part the model has and each fault kind the simulated part
honours, the script writes the profile with that one fault to a temporary file and runs the app's
one-tap run, the part's own single tests (`--test`) and, when the part has a test in the
professional list, the professional run, each on a fresh data folder and against a loopback
server of its own. Every table is compared with the healthy profile's. Results go to
OUT/results.json and a summary to OUT/summary.md. Only the built app runs; nothing leaves the
loopback interface. Not part of ./test.sh: it takes a long while (a few seconds per run).
"""

import argparse
import concurrent.futures
import copy
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
from pathlib import Path

from loopback_servers import EMAIL, PASSWORD, start_server

ROOT = Path(__file__).resolve().parent.parent
PROFILES = ["iphone-15-pro", "iphone-8", "ipad-air-wifi", "ipod-touch-7"]

# The tests that look at each part: its own tests, by id.
OWN_TESTS = {
    "display": [0, 89],
    "touch": [2, 1, 502],
    "forceTouch": [35, 535],
    "homeButton": [27],
    "sleepButton": [30],
    "volumeButtons": [29],
    "volumeUpButton": [29],
    "volumeDownButton": [29],
    "muteSwitch": [33],
    "vibrator": [17],
    "accelerometer": [7, 96],
    "gyroscope": [8],
    "magnetometer": [10],
    "barometer": [47, 63],
    "proximity": [9],
    "touchID": [50],
    "faceID": [97],
    "lidar": [114],
    "frontCamera": [15, 2015],
    "backCamera": [16, 2016, 65],
    "telephotoCamera": [68, 69],
    "ultraWideCamera": [106],
    "torch": [18, 518],
    "speaker": [4, 55, 73],
    "receiver": [31, 56, 74],
    "bottomMicrophone": [32, 58],
    "frontMicrophone": [36, 59],
    "backMicrophone": [37, 60],
    "topMicrophone": [25, 57],
    "earphone": [3],
    "headsetMicrophone": [3],
    "headphoneJack": [6],
    "connector": [38, 54],
    "wirelessCharging": [70],
    "battery": [39, 54],
    "charger": [54],
    "wifi": [22, 522],
    "cellular": [20, 520, 5, 62],
    "bluetooth": [24],
    "nfc": [49, 549],
    "gps": [19, 61, 519],
    "memory": [12],
    "storage": [11],
}

MIC_TESTS = [32, 58, 36, 59, 37, 60, 25, 57, 98, 99]
SPEAKER_TESTS = [4, 55, 73]
RECEIVER_TESTS = [31, 56, 74]

# Parts every model has (accessories, the charger in use, memory and storage).
ALWAYS = {"earphone", "headsetMicrophone", "charger", "memory", "storage"}

AUDIO_OUT = {"speaker", "receiver", "earphone"}
MICS = {"bottomMicrophone", "frontMicrophone", "backMicrophone", "topMicrophone",
        "headsetMicrophone"}
BUTTONS = {"homeButton", "sleepButton", "volumeButtons", "volumeUpButton", "volumeDownButton"}
SENSORS = {"accelerometer": 0.5, "gyroscope": 2.0, "magnetometer": 45.0, "barometer": 5.0}
CAMERAS = {"frontCamera", "backCamera", "telephotoCamera", "ultraWideCamera"}


def kinds_for(part, profile):
    """The faults (label, spec) the simulated part honours, at a degree a phone shows as broken."""
    dead = ("dead", {"dead": True})
    gains = [("gainDb-30", {"gainDb": -30}), ("gainDb-50", {"gainDb": -50})]
    if part == "display":
        w, h = profile["screen"]["nativeBounds"]
        row = [[x, h // 2] for x in range(w)]
        return [dead, ("stuck", {"stuck": True}), ("pixelRow", {"pixels": row})]
    if part == "touch":
        w, h = profile["screen"]["bounds"]
        return [dead, ("zone80", {"zones": [[w / 2 - 40, h / 2 - 40, 80, 80]]})]
    if part in BUTTONS or part in ("muteSwitch", "proximity"):
        return [dead, ("stuck", {"stuck": True})]
    if part in ("forceTouch", "vibrator", "lidar", "bluetooth"):
        return [dead] + gains
    if part in SENSORS:
        out = [dead, ("stuck", {"stuck": True}), ("noise", {"noise": SENSORS[part]})]
        return out if part == "magnetometer" else out + gains
    if part == "faceID":
        return [dead, ("noise50", {"noise": 50})]
    if part in CAMERAS:
        return [dead, ("stuck", {"stuck": True}), ("gainDb-30", {"gainDb": -30})]
    if part == "torch":
        return [dead] + gains
    if part in AUDIO_OUT:
        return [dead] + gains + [("distortion0.8", {"distortion": 0.8})]
    if part in MICS:
        return [dead] + gains + [("noise40", {"noise": 40})]
    if part == "battery":
        return [dead, ("gainDb-3", {"gainDb": -3}), ("gainDb-30", {"gainDb": -30})]
    if part == "charger":
        return [dead, ("gainDb-20", {"gainDb": -20})]
    if part in ("wifi", "cellular"):
        return [dead, ("bandwidth24", {"bandwidthKBps": 24})]
    if part == "gps":
        return [dead, ("gainDb-30", {"gainDb": -30}), ("noise200", {"noise": 200})]
    return [dead]


def parts_of(profile):
    have = set(profile.get("components", [])) | ALWAYS
    if "volumeButtons" in have:
        have |= {"volumeUpButton", "volumeDownButton"}
    return [p for p in OWN_TESTS if p in have]


def default_microphone(profile):
    mic = profile.get("audio", {}).get("defaultMicrophone")
    if mic:
        return mic if mic.endswith("Microphone") else mic + "Microphone"
    for m in ("bottomMicrophone", "frontMicrophone", "backMicrophone", "topMicrophone"):
        if m in profile.get("components", []):
            return m
    return None


def tied_tests(part, profile):
    """Tests that physically depend on the part (None: every test may, as with a dead screen)."""
    if part in ("display", "touch"):
        return None
    tied = set(OWN_TESTS[part])
    comps = profile.get("components", [])
    if part == "speaker":
        tied |= set(MIC_TESTS)
    # The general Speaker and Earpiece tests listen through the next microphone when one hears
    # nothing; the professional ones judge through the model's default.
    if part == default_microphone(profile):
        tied |= (set(SPEAKER_TESTS) | set(RECEIVER_TESTS)) - {4, 31}
    if part == "backCamera":
        tied |= {18, 518, 114}
    if part == "headphoneJack" or (part == "connector" and "headphoneJack" not in comps):
        tied |= {3}
    if part == "battery":
        tied |= {38, 70}
    if part in ("volumeButtons", "volumeUpButton", "volumeDownButton"):
        tied |= {73, 74}
    # The screenshot the side-button test waits for takes the model's pair: side and home, or
    # side and volume up on a model without a home button.
    if part == "homeButton" or (part in ("volumeButtons", "volumeUpButton")
                                and "homeButton" not in comps):
        tied |= {30}
    # The vibrator test feels the motor through the accelerometer.
    if part == "accelerometer":
        tied |= {17}
    # The face test's depth camera is the front camera with a depth sensor: no picture, no face.
    if part == "frontCamera" and "faceID" in comps:
        tied |= {97}
    return tied


ROW = re.compile(r"^ +(\d+)  (.+?)  +(-|-?\d+) +(passed|failed|skipped|not built|not run|"
                 r"not available)( .*)?$")


def table(output):
    rows = {}
    for line in output.splitlines():
        m = ROW.match(line)
        if m:
            rows[int(m.group(1))] = {"name": m.group(2).strip(), "outcome": m.group(4),
                                     "reason": (m.group(5) or "").strip()}
    return rows


class Runner:
    def __init__(self, app, work):
        self.app = app
        self.work = work
        self.account = work / "account.json"
        self.account.write_text(json.dumps({"email": EMAIL, "password": PASSWORD}))
        self.counter = 0
        self.lock = threading.Lock()

    def run(self, mode, device_file, config_file, tests=None):
        with self.lock:
            self.counter += 1
            n = self.counter
        data = Path(tempfile.mkdtemp(prefix=f"d{n}-", dir=self.work))
        args = [self.app, "--device", str(device_file), "--lang", "en", "--data", str(data),
                "--config", str(config_file)]
        if mode == "onetap":
            args.append("--one-tap")
        elif mode == "single":
            args += ["--test", ",".join(str(t) for t in tests), "--account", str(self.account)]
        else:
            args += ["--professional", "--account", str(self.account)]
        env = dict(os.environ)
        env.pop("KESTRELVALE_ACCOUNT", None)
        try:
            p = subprocess.run(args, capture_output=True, text=True, timeout=900, env=env,
                               stdin=subprocess.DEVNULL)
            status, out = p.returncode, p.stdout + p.stderr
        except subprocess.TimeoutExpired as e:
            status, out = "timeout", (e.stdout or b"").decode(errors="replace")
        shutil.rmtree(data, ignore_errors=True)
        return {"status": status, "rows": table(out), "tail": out[-3000:]}


def fails(rows):
    return {i for i, r in rows.items() if r["outcome"] in ("failed", "not run")}


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--app", default=str(ROOT / "build/release/src/app/kestrelvale"))
    ap.add_argument("--out", default="sweep-out")
    ap.add_argument("--profiles", default=",".join(PROFILES))
    ap.add_argument("--parts", default="")
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--no-professional", action="store_true")
    a = ap.parse_args()
    out = Path(a.out).resolve()
    out.mkdir(parents=True, exist_ok=True)
    work = Path(tempfile.mkdtemp(prefix="fault-sweep-"))
    runner = Runner(a.app, work)
    only = set(filter(None, a.parts.split(",")))

    plans = []  # (profile name, part, label, fault, device file)
    setup = {}
    for name in filter(None, a.profiles.split(",")):
        profile = json.loads((ROOT / "resources/devices" / f"{name}.json").read_text())
        server, config = start_server(profile)
        cfg = work / f"config-{name}.json"
        cfg.write_text(json.dumps(config))
        healthy = work / f"{name}.json"
        healthy.write_text(json.dumps(profile))
        parts = [p for p in parts_of(profile) if not only or p in only]
        own = sorted({t for p in parts_of(profile) for t in OWN_TESTS[p]})
        setup[name] = {"profile": profile, "server": server, "config": cfg, "healthy": healthy,
                       "own": own}
        for part in parts:
            for label, fault in kinds_for(part, profile):
                faulty = copy.deepcopy(profile)
                faulty["faults"] = {part: fault}
                f = work / f"{name}--{part}--{label}.json"
                f.write_text(json.dumps(faulty))
                plans.append((name, part, label, fault, f))

    pool = concurrent.futures.ThreadPoolExecutor(max_workers=max(1, min(3, a.jobs)))
    # The healthy tables first.
    base = {}
    futures = {}
    for name, s in setup.items():
        futures[(name, "onetap")] = pool.submit(runner.run, "onetap", s["healthy"], s["config"])
        for t in s["own"]:  # one test a run: a test that hangs takes no other with it
            futures[(name, f"single:{t}")] = pool.submit(runner.run, "single", s["healthy"],
                                                         s["config"], [t])
        if not a.no_professional:
            futures[(name, "pro")] = pool.submit(runner.run, "pro", s["healthy"], s["config"])
    for key, fut in futures.items():
        base.setdefault(key[0], {})[key[1]] = fut.result()
        r = base[key[0]][key[1]]
        odd = {i: row["outcome"] for i, row in r["rows"].items() if row["outcome"] != "passed"}
        print(f"healthy {key[0]} {key[1]}: status {r['status']}, not passed {odd}", flush=True)

    jobs = {}
    for plan in plans:
        name, part, label, fault, f = plan
        s = setup[name]
        pro_ids = set(base[name].get("pro", {}).get("rows", {}))
        jobs[(plan[:3], "onetap")] = pool.submit(runner.run, "onetap", f, s["config"])
        for t in OWN_TESTS[part]:
            if base[name][f"single:{t}"]["status"] != 11:  # 11: the app has no such test
                jobs[(plan[:3], f"single:{t}")] = pool.submit(runner.run, "single", f,
                                                              s["config"], [t])
        if not a.no_professional and pro_ids & set(OWN_TESTS[part]):
            jobs[(plan[:3], "pro")] = pool.submit(runner.run, "pro", f, s["config"])

    results = []
    by_plan = {}
    for (key, mode), fut in jobs.items():
        by_plan.setdefault(key, {})[mode] = fut.result()
    for plan in plans:
        name, part, label, fault, _ = plan
        s = setup[name]
        tied = tied_tests(part, s["profile"])
        entry = {"profile": name, "part": part, "kind": label, "runs": {}}
        seen = False
        wrong = set()
        for mode, run in by_plan[plan[:3]].items():
            healthy = base[name].get(mode, {"rows": {}})["rows"]
            new = sorted(fails(run["rows"]) - fails(healthy))
            names = {i: run["rows"][i]["name"] for i in new}
            reasons = {i: run["rows"][i]["reason"] for i in new}
            notied = [i for i in new if tied is not None and i not in tied]
            seen = seen or bool(set(new) - set(notied)) or (tied is None and bool(new))
            wrong |= set(notied)
            entry["runs"][mode] = {"status": run["status"], "newFails": new, "names": names,
                                   "reasons": reasons, "notTied": notied}
            if run["status"] not in (0,) and not new:
                entry["runs"][mode]["tail"] = run["tail"]
        entry["unseen"] = not seen
        entry["wrong"] = sorted(wrong)
        results.append(entry)
        flag = ("UNSEEN " if entry["unseen"] else "") + ("WRONG" if wrong else "")
        print(f"{name:14} {part:18} {label:14} "
              + " ".join(f"{m}:{r['newFails']}" for m, r in entry["runs"].items())
              + f" {flag}", flush=True)

    (out / "results.json").write_text(json.dumps(
        {"healthy": {n: {m: {"status": r["status"], "fails": sorted(fails(r["rows"])),
                             "rows": r["rows"]} for m, r in b.items()} for n, b in base.items()},
         "faults": results}, indent=1))
    lines = ["| profile | part | kind | flag | one-tap | single | professional |",
             "|---|---|---|---|---|---|---|"]
    for e in results:
        flag = ",".join(f for f, on in (("UNSEEN", e["unseen"]), ("WRONG", e["wrong"])) if on)
        cells = []
        for group in ("onetap", "single", "pro"):
            runs = [r for m, r in e["runs"].items() if m.split(":")[0] == group]
            if not runs:
                cells.append("-")
                continue
            cells.append(", ".join(f"{r['names'][i]}{'*' if i in r['notTied'] else ''}"
                                   for r in runs for i in r["newFails"]) or "none")
        lines.append(f"| {e['profile']} | {e['part']} | {e['kind']} | {flag} | "
                     + " | ".join(cells) + " |")
    seen = sum(1 for e in results if not e["unseen"])
    lines.append(f"\n{len(results)} faults swept, {seen} seen, "
                 f"{sum(1 for e in results if e['wrong'])} with a test failed that is not tied "
                 "(marked *).")
    (out / "summary.md").write_text("\n".join(lines) + "\n")
    print(lines[-1])
    for s in setup.values():
        s["server"].shutdown()
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
