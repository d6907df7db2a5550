#!/usr/bin/env python3
"""The maker's and the partner's servers on loopback, as kestrelvale's runs need them.

Usage:
  tools/loopback_servers.py [--port 8080] [--device iphone-15-pro]
                            [--config partner.json] [--account account.json]

Serves what the app asks of its servers (device records, exam logs, the charge-rate test's points,
push messages (none), the server configuration with the sound standard and the device facts (size,
weight, cameras) of the device's model, the speed tests' sites, the partner's sign-in, which takes
any account, its trade-in page with a link to recycle the phone, and the recycle kiosk's pages
and its post of the results, which it takes)
on 127.0.0.1 until interrupted; a request it has no answer for is answered 404 and named on standard error. It writes the --config file that points the app at them
and an --account file for the member gate, and prints the commands of a professional run and of
a visit to the recycle kiosk with them. Nothing leaves the loopback interface. tools/fault_sweep.py starts one per run.
"""

import argparse
import http.server
import json
import re
import sys
import threading
import urllib.parse
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
EMAIL = "sweep@example.com"
# What the kiosk's grading page hands the app, and the app posts back with the results.
KIOSK_TOKEN = "KIOSK-loopback-7f3a"
PASSWORD = "sweep-Pw-1"
SPEED_BYTES = 200 * 1024


class Partner(http.server.BaseHTTPRequestHandler):
    """The maker's and the partner's servers on loopback, as the app's runs need them."""

    routes = {}

    def log_message(self, *args):
        pass

    def answer(self, method):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        path, _, query = self.path.partition("?")
        if (method, path) == ("POST", "/kiosk/api/app/send/exams"):
            self.server.exam_posts.append(body)
        reply = self.server.routes.get((method, path))
        if callable(reply):
            reply = reply(urllib.parse.parse_qs(query))
        if reply is None:
            # Said, so that a request the app has begun to make is seen rather than guessed at.
            print(f"loopback_servers.py: no route for {method} {path}; answered 404",
                  file=sys.stderr, flush=True)
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        body, kind = reply
        data = body.encode() if isinstance(body, str) else body
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        self.answer("GET")

    def do_POST(self):
        self.answer("POST")


# The room a kiosk page keeps at its top for the status bar the app draws over it: the tallest
# bar of a model without a cut-out (a tablet's 24 points).
KIOSK_STATUS_BAR_ROOM = 24


def kiosk_page(title, query, content):
    """A kiosk page, its text kept below its room for the status bar and the `margin` (points)
    the app asks for, the reach of the cut-out at the top of the screen (0 without one)."""
    try:
        margin = max(0, int(query.get("margin", ["0"])[0]))
    except ValueError:
        margin = 0
    top = KIOSK_STATUS_BAR_ROOM + margin
    return (f"<html><head><title>{title}</title></head>"
            f'<body style="margin:0;padding-top:{top}px">{content}</body></html>', "text/html")


# The device facts the maker's server sends with its configuration, from the makers' published
# figures, for the models of the shipped profiles; the Specifications screen shows them. A unit
# stays with its figure (a no-break space) where the screen's column wraps the value.
DEVICE_SPECS = {
    "iPhone16,1": {"DIMENSION": "146.6 x 70.6 x 8.25\u00a0mm", "WEIGHT": "187\u00a0g",
                   "CAMREAR": "48\u00a0MP", "CAMREARTEL": "12\u00a0MP",
                   "CAMREARUWIDE": "12\u00a0MP", "CAMREAR_RECORD": "4K (24, 25, 30, 60 FPS)",
                   "CAMFRONT": "12\u00a0MP", "CAMFRONT_RECORD": "4K (24, 25, 30, 60 FPS)"},
    "iPhone10,1": {"DIMENSION": "138.4 x 67.3 x 7.3\u00a0mm", "WEIGHT": "148\u00a0g",
                   "CAMREAR": "12\u00a0MP", "CAMREAR_RECORD": "4K (24, 30, 60 FPS)",
                   "CAMFRONT": "7\u00a0MP", "CAMFRONT_RECORD": "1080p (30 FPS)"},
    "iPad13,16": {"DIMENSION": "247.6 x 178.5 x 6.1\u00a0mm", "WEIGHT": "461\u00a0g",
                  "CAMREAR": "12\u00a0MP", "CAMREAR_RECORD": "4K (24, 25, 30, 60 FPS)",
                  "CAMFRONT": "12\u00a0MP", "CAMFRONT_RECORD": "1080p (25, 30, 60 FPS)"},
    "iPod9,1": {"DIMENSION": "123.4 x 58.6 x 6.1\u00a0mm", "WEIGHT": "88\u00a0g",
                "CAMREAR": "8\u00a0MP", "CAMREAR_RECORD": "1080p (30 FPS)",
                "CAMFRONT": "1.2\u00a0MP", "CAMFRONT_RECORD": "720p (30 FPS)"},
}


def device_spec(model):
    """The device facts of `model` (its identifier): the table above, else those the app's
    catalogue keeps for it (size, weight, the cameras' megapixels and recording); {} for a model
    known to neither."""
    if model in DEVICE_SPECS:
        return DEVICE_SPECS[model]
    tables = json.loads((ROOT / "tools/catalogue/mach_spec.json").read_text())
    for product in tables["products"]:
        if model in product["machs"]:
            values = {**tables["defaults"], **product["values"], **product["machs"][model]}
            return {"DIMENSION": values["BASIC_DIMENSION"].replace("x", " x ") + "\u00a0mm",
                    "WEIGHT": values["BASIC_WEIGHT"] + "\u00a0g",
                    "CAMREAR": values["CAMERA_BACK_PIXEL"] + "\u00a0MP",
                    "CAMREAR_RECORD": values["CAMERA_RECORD_QUILITY"],
                    "CAMFRONT": values["CAMERA_FRONT_PIXEL"] + "\u00a0MP"}
    return {}


def start_server(profile, port=0):
    """Starts the servers on a thread; returns the server and the app's settings for them."""
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Partner)
    server.daemon_threads = True
    base = f"http://127.0.0.1:{server.server_address[1]}/"
    model = profile.get("modelIdentifier", "")
    if "iPhone" not in model:
        std = "test_standard_sound_pro_ipad"
    else:
        major = int(re.sub(r"\D.*", "", model[len("iPhone"):]) or 0)
        std = "test_standard_sound_pro_iphone13" if major > 13 else "test_standard_sound_pro_iphone"
    standard = json.loads((ROOT / "resources/standards" / f"{std}.json").read_text())
    j = "application/json"
    ok = ('{"RESULT":0}', j)
    server.routes = {
        ("POST", "/api/kvp_device/update"): ok,
        # A single test's score, posted as the test ends.
        ("POST", "/api/kvp_checkup/update"): ok,
        ("POST", "/api/kvp_device_performance/update"): ok,
        ("POST", "/api/upload_log"): ok,
        # Each test's exam log, and the charge-rate test's measured points.
        ("POST", "/api/kvp_device/log/upload"): ok,
        ("POST", "/api/kvp_battery_health/charge"): ok,
        ("POST", "/api/kvp_battery_health/new"): ok,
        # No message to push: the reply names none.
        ("GET", "/api/kvp_push_message"): ok,
        ("GET", "/api/kvp_device/device_config"): (json.dumps(
            {"AUDIO_STANDARD": standard, "SPEEDWIFI_STANDARD": {"DOWNLOAD": 42},
             "SPEEDCELL_STANDARD": {"DOWNLOAD": 42}, "DEVICE_SPEC": device_spec(model)}), j),
        ("GET", "/api/kvp_checkup/netspeed_cfg"): (json.dumps(
            {"IP": "203.0.113.9", "NETWORK_NAME": "Loopback Net",
             "SPEED_CONFIG": [{"NAME": "Loopback", "URL": base + "speed.bin",
                               "SIZE": SPEED_BYTES}]}), j),
        ("GET", "/speed.bin"): (b"s" * SPEED_BYTES, "application/octet-stream"),
        ("GET", "/api/login/config"): (
            '{"LOGIN_METHOD":{"APPLE":false,"FACEBOOK":false,"GOOGLE":false}}', j),
        ("POST", "/partner/app/phone/price"): (
            "<html><body><h1>Trade in your phone</h1>"
            '<p><a href="tarnex://?action=ATM_Recycle">Recycle this phone at a kiosk</a></p>'
            "</body></html>", "text/html"),
        ("POST", "/partner/app/phone/app_login"): (json.dumps(
            {"result": 0, "token": "tok-member", "member_id": 5, "member_account": EMAIL}), j),
        ("POST", "/partner/app/phone/check/app/token.json"): ('{"result":0}', j),
        ("GET", "/ip"): ("203.0.113.9\n", "text/plain"),
        # The recycle kiosk: its advertisement and grading pages, each with the link that goes
        # on, its price check, and the post of the results, which it takes.
        ("GET", "/kiosk/webview/app/ad"): lambda query: kiosk_page(
            "Recycle", query, "<h1>Recycle your phone here</h1>"
            '<a href="atm://?action=ad_close">Start the check</a>'),
        ("GET", "/kiosk/webview/app/cosmetic"): lambda query: kiosk_page(
            "Grading", query, "<h1>No scratches, no dents</h1>"
            f'<a href="atm://?action=finish&token={KIOSK_TOKEN}">Finish the grading</a>'),
        ("POST", "/kiosk/api/app/available"): ('{"price": 120}', j),
        ("POST", "/kiosk/api/app/send/exams"): ('{"result": 0}', j),
    }
    server.exam_posts = []
    threading.Thread(target=server.serve_forever, daemon=True).start()
    # The kiosk's address is written without a trailing "/": the app adds paths with theirs.
    config = {"deployment": {"apiServerURL": base, "tarnexURL": base + "partner/",
                             "atmServerURL": base + "kiosk", "publicAddressEchoURL": base + "ip"},
              "servers": {"generalHosts": {"logger": base, "loggerTest": base,
                                           "headquarters": base}}}
    return server, config


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--port", type=int, default=8080, help="the port to serve on (0: any)")
    parser.add_argument("--device", default="iphone-15-pro",
                        help="the shipped profile whose model's sound standard to serve")
    parser.add_argument("--config", default="partner.json", help="the --config file to write")
    parser.add_argument("--account", default="account.json", help="the --account file to write")
    args = parser.parse_args()
    profile = json.loads((ROOT / "resources/devices" / f"{args.device}.json").read_text())
    server, config = start_server(profile, args.port)
    Path(args.config).write_text(json.dumps(config, indent=2) + "\n")
    Path(args.account).write_text(json.dumps({"email": EMAIL, "password": PASSWORD}) + "\n")
    print(f"Serving on http://127.0.0.1:{server.server_address[1]}/ until interrupted (Ctrl-C).")
    print(f"Wrote {args.config} and {args.account}. In another terminal:")
    print(f"  ./run.sh --professional --config {args.config} --account {args.account} "
          f"--device {args.device} --lang en")
    print(f"  ./run.sh --recycle --config {args.config} --device {args.device} --lang en",
          flush=True)
    try:
        threading.Event().wait()
    except KeyboardInterrupt:
        print("Stopped.")  # the server's thread ends with the process


if __name__ == "__main__":
    main()
