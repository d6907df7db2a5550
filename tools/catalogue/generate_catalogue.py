#!/usr/bin/env python3
"""Writes the device catalogue's C++ tables and the shipped mach_spec rows.

Inputs (next to this script):
  model_tables.md  the model tables as text (lists, per-model rows, colours, audio components,
                   hardware kind names, the market-name lists of the hardware rules)
  mach_spec.json   the fifteen mach_spec values (size, weight, cameras, screen, sensors) of every listed model

Outputs (paths relative to the repository root):
  src/catalogue/CatalogueData.h, src/catalogue/CatalogueData.cpp
  src/catalogue/MachSpecData.cpp
  resources/db/50-mach-spec.sql

The outputs are committed, so the build needs no Python. Run again after editing an input:
  python3 tools/catalogue/generate_catalogue.py
The script checks every table against the sizes the catalogue promises and stops on a mismatch.
"""

import json
import re
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent

NBSP = "\u00a0"

# Sizes the catalogue promises; a table that disagrees stops the script.
EXPECTED = {
    "market colours": 20,
    "market names": 104,
    "iPhone market names": 52,
    "iPad market names": 45,
    "iPod market names": 7,
    "model identifiers": 174,
    "iPhone identifiers": 62,
    "iPad identifiers": 105,
    "iPod identifiers": 7,
    "hardware display list": 45,
    "identifier map": 215,
    "top-centre blanks": 33,
    "CPU cores": 98,
    "device colours": 81,
    "audio components": 68,
    "hardware kinds": 46,
    "Wi-Fi-only iPads": 56,
    "mach_spec identifiers": 79,
    "mach_spec keys": 15,
}


def fail(message):
    sys.exit(f"generate_catalogue: {message}")


def check(name, actual):
    if actual != EXPECTED[name]:
        fail(f"{name}: {actual} entries, expected {EXPECTED[name]}")


def quoted(text):
    """Every "double-quoted" string of a line, in order."""
    return re.findall(r'"([^"]*)"', text)


def line_starting(lines, prefix):
    found = [line for line in lines if line.startswith(prefix)]
    if len(found) != 1:
        fail(f"expected one line starting {prefix!r}, found {len(found)}")
    return found[0]


# ---------------------------------------------------------------------------------------------
# Reading model_tables.md


def read_tables():
    lines = (HERE / "model_tables.md").read_text(encoding="utf-8").splitlines()
    t = {}

    t["colours"] = quoted(line_starting(lines, "Market colour list").split(":", 1)[1])
    check("market colours", len(t["colours"]))

    display = line_starting(lines, "Hardware-kind display list").split(":", 1)[1]
    t["display"] = [int(n) for n in re.findall(r"\d+", display)]
    check("hardware display list", len(t["display"]))

    ids = line_starting(lines, "Model-identifier list")
    families = {}
    for family, nxt in (("iPhone", "iPad:"), ("iPad", "iPod:"), ("iPod", None)):
        start = ids.index(f" {family}: ") + len(family) + 3
        end = ids.index(nxt, start) if nxt else len(ids)
        families[family] = quoted(ids[start:end])
    check("iPhone identifiers", len(families["iPhone"]))
    check("iPad identifiers", len(families["iPad"]))
    check("iPod identifiers", len(families["iPod"]))
    t["identifiers"] = families["iPhone"] + families["iPad"] + families["iPod"]
    check("model identifiers", len(t["identifiers"]))
    if len(set(t["identifiers"])) != len(t["identifiers"]):
        fail("duplicate model identifier")

    t["rows"] = read_model_rows(lines)
    t["extra"] = read_extra_identifiers(lines)
    t["colour_rows"] = read_colour_rows(lines, t)
    t["audio_all"], t["audio_groups"] = read_audio(lines, t)
    t["kind_names"] = read_kind_names(lines)
    t["lists"] = read_market_lists(lines, t)
    wifi = line_starting(lines, "Wi-Fi-only iPad numbers").split(":", 1)[1]
    t["wifi_only"] = quoted(wifi)
    check("Wi-Fi-only iPads", len(t["wifi_only"]))

    cross_check(t, families)
    return t


def read_model_rows(lines):
    rows = []
    in_table = False
    for line in lines:
        if line.startswith("| market name | model identifiers |"):
            in_table = True
            continue
        if not in_table:
            continue
        if line.startswith("|---"):
            continue
        if not line.startswith("|"):
            break
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) != 9:
            fail(f"model row with {len(cells)} cells: {line}")
        market, ids, screen, blank, battery, battery_time, ram, cores, release = cells
        row = {
            "market": quoted(market)[0],
            "ids": quoted(ids),
            "screen": [float(v) for v in screen.split(",")],
            "blank": None,
            "battery": int(battery),
            "battery_time": int(battery_time),
            "cores": None if cores == "–" else int(cores),
        }
        if len(row["screen"]) != 5:
            fail(f"screen of {row['market']} has {len(row['screen'])} numbers")
        if blank != "–":
            w, h = (float(v) for v in blank.split(" x "))
            row["blank"] = (w, h)
        m = re.fullmatch(r"([\d.]+)(?: \((.*)\))?", ram)
        if not m:
            fail(f"RAM cell {ram!r}")
        row["ram"] = float(m.group(1))
        row["ram_by_storage"] = []
        if m.group(2):
            # "16 at 1024 and 2048" or "12 at 1024, 16 at 2048"
            for part in m.group(2).split(", "):
                value, storages = part.split(" at ")
                for storage in storages.split(" and "):
                    row["ram_by_storage"].append((int(storage), float(value)))
        y, mo = release.split("-")
        row["release"] = (int(y), int(mo))
        rows.append(row)
    check("market names", len(rows))
    return rows


def read_extra_identifiers(lines):
    text = line_starting(lines, "Further rows of the identifier map").split(":", 1)[1]
    extra = []
    for clause in text.strip().rstrip(".").split("; "):
        name, ids = clause.split(" for ", 1)
        for ident in quoted(ids):
            extra.append((ident, quoted(name)[0]))
    return extra


def read_colour_rows(lines, t):
    start = lines.index(line_starting(lines, "Device colour table."))
    rows = []
    for line in lines[start + 1:]:
        if not line.strip():
            if rows:
                break
            continue
        m = re.fullmatch(r'- "([^"]+)": (.*)', line)
        if not m:
            fail(f"colour line {line!r}")
        market, rest = m.groups()
        alias = re.fullmatch(r'as "([^"]+)"', rest)
        if alias:
            rows.append({"market": market, "same_as": alias.group(1), "pairs": []})
            continue
        values = quoted(rest)
        if len(values) % 2:
            fail(f"odd colour pairs for {market}")
        rows.append({"market": market, "same_as": None,
                     "pairs": list(zip(values[0::2], values[1::2]))})
    check("device colours", len(rows))
    known = {r["market"] for r in rows if r["same_as"] is None}
    allowed = set(t["colours"]) | {"Orange"}
    for r in rows:
        if r["same_as"] and r["same_as"] not in known:
            fail(f"colour row {r['market']} copies unknown {r['same_as']}")
        for _, colour in r["pairs"]:
            if colour not in allowed:
                fail(f"unknown colour {colour!r} for {r['market']}")
    return rows


def read_audio(lines, t):
    start = lines.index(line_starting(lines, "Audio component table."))
    all_names = None
    groups = []
    for line in lines[start + 1:]:
        if not line.strip():
            if groups:
                break
            continue
        m = re.fullmatch(r"- (.*?): (.*)", line)
        if not m:
            fail(f"audio line {line!r}")
        keys, names = quoted(m.group(1)), quoted(m.group(2))
        if keys == ["ALL"]:
            all_names = names
        else:
            groups.append((keys, names))
    if all_names is None or len(all_names) != 12:
        fail("audio table lacks its twelve-name ALL entry")
    markets = [m for _, names in groups for m in names]
    if len(set(markets)) != len(markets):
        fail("a market name has two audio entries")
    check("audio components", len(markets) + 1)
    for keys, _ in groups:
        for k in keys:
            if k not in all_names:
                fail(f"audio component {k} missing from ALL")
    return all_names, groups


def read_kind_names(lines):
    names = {}
    for line in lines:
        m = re.fullmatch(r'\| (\d+) \| "([^"]+)" \|', line.strip())
        if m:
            names[int(m.group(1))] = m.group(2)
    if sorted(names) != list(range(46)):
        fail("hardware kind names are not 0 to 45")
    check("hardware kinds", len(names))
    return [names[k] for k in range(46)]


def read_market_lists(lines, t):
    lists = {}
    markets = {r["market"] for r in t["rows"]}
    for line in lines:
        m = re.fullmatch(r"- ([PD]\d+)(?: \([^)]*\))?, (\d+) entries: (.*)", line)
        if not m:
            continue
        name, count, rest = m.group(1), int(m.group(2)), quoted(m.group(3))
        if len(rest) != count:
            fail(f"list {name} has {len(rest)} entries, says {count}")
        if name not in ("P1", "P2"):  # P1 and P2 hold regulatory model numbers
            for market in rest:
                if market not in markets:
                    fail(f"list {name} names unknown market name {market!r}")
        lists[name] = rest
    return lists


def cross_check(t, families):
    rows = t["rows"]
    names = [r["market"] for r in rows]
    if len(set(names)) != len(names):
        fail("duplicate market name")
    counts = {f: sum(1 for n in names if n.startswith(f)) for f in ("iPhone", "iPad", "iPod")}
    check("iPhone market names", counts["iPhone"])
    check("iPad market names", counts["iPad"])
    check("iPod market names", counts["iPod"])
    # Every identifier of the list belongs to exactly one row, and each row keeps list order.
    position = {ident: i for i, ident in enumerate(t["identifiers"])}
    seen = []
    for r in rows:
        for ident in r["ids"]:
            if ident not in position:
                fail(f"{r['market']} names {ident}, which the identifier list lacks")
        order = [position[i] for i in r["ids"]]
        if order != sorted(order):
            fail(f"identifiers of {r['market']} are not in list order")
        seen += r["ids"]
    if sorted(seen) != sorted(t["identifiers"]):
        fail("per-model rows and the identifier list disagree")
    check("identifier map", len(seen) + len(t["extra"]))
    check("top-centre blanks", sum(1 for r in rows if r["blank"]))
    check("CPU cores", sum(1 for r in rows if r["cores"] is not None))
    for r in t["colour_rows"]:
        if r["market"] not in names:
            fail(f"colour row for unknown market name {r['market']}")
    for _, markets in t["audio_groups"]:
        for m in markets:
            if m not in names:
                fail(f"audio entry for unknown market name {m}")


# ---------------------------------------------------------------------------------------------
# Reading mach_spec.json


def read_mach_spec():
    data = json.loads((HERE / "mach_spec.json").read_text(encoding="utf-8"))
    keys, order, defaults = data["keys"], data["order"], data["defaults"]
    check("mach_spec keys", len(keys))
    check("mach_spec identifiers", len(order))
    values = {}
    for product in data["products"]:
        for mach, own in product["machs"].items():
            if mach in values:
                fail(f"{mach} appears twice in mach_spec.json")
            merged = dict(defaults)
            merged.update(product["values"])
            merged.update(own)
            if sorted(merged) != sorted(keys):
                fail(f"{mach}: keys {sorted(set(keys) ^ set(merged))} missing or extra")
            values[mach] = merged
    if sorted(values) != sorted(order):
        fail("mach_spec products and order disagree")
    rows = []
    for mach in order:
        for key in keys:
            value = values[mach][key]
            if "'" in value:
                fail(f"{mach} {key}: a value may not hold an apostrophe")
            rows.append((mach, key, value))
    return rows


# ---------------------------------------------------------------------------------------------
# Writing C++


def cxx_string(text):
    out = []
    for ch in text:
        if ch == "\\":
            out.append("\\\\")
        elif ch == '"':
            out.append('\\"')
        elif ch == "\n":
            out.append("\\n")
        elif ch == NBSP:
            out.append("\\u00a0")
        elif ord(ch) < 0x20 or ord(ch) > 0x7E:
            fail(f"unexpected character {ch!r} in {text!r}")
        else:
            out.append(ch)
    return '"' + "".join(out) + '"'


def cxx_list(items):
    return ", ".join(cxx_string(i) for i in items)


def number(value):
    text = repr(float(value))
    return text[:-2] if text.endswith(".0") else text


def wrap(items, indent="    ", width=100):
    """Joins C++ items into lines no longer than width."""
    lines, current = [], indent
    for item in items:
        piece = item + ","
        if len(current) + len(piece) + 1 > width and current.strip():
            lines.append(current.rstrip())
            current = indent
        current += piece + " "
    if current.strip():
        lines.append(current.rstrip())
    return "\n".join(lines)


GENERATED_NOTE = """\
// Generated by tools/catalogue/generate_catalogue.py from the model tables in tools/catalogue/;
// do not edit by hand. Edit the inputs and run the script again; the build itself needs no Python.
// clang-format off"""

HEADER = GENERATED_NOTE + """
#pragma once
// The device catalogue's literal data: what iDeviceUtil builds its tables from on first use.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace catalogue {

struct RamBySize {
    int storageGB;
    double ramGB;
};

struct ModelRow {
    std::string_view marketName;
    std::span<const std::string_view> identifiers;  // in model-identifier-list order
    std::array<double, 5> screen;                   // inches, width px, height px, scale, PPI
    bool hasTopCenterBlank;
    double blankWidth, blankHeight;                 // points
    int32_t batteryCapacity;                        // mAh
    int32_t batteryTime;
    double ramGB;                                   // for every storage size not listed below
    std::span<const RamBySize> ramBySize;
    int cpuCores;                                   // 0: no entry
    int releaseYear, releaseMonth;
};

struct IdentifierName {
    std::string_view identifier;
    std::string_view marketName;
};

struct ColourCode {
    std::string_view code;
    std::string_view colour;
};

struct ColourRow {
    std::string_view marketName;
    std::string_view sameAs;  // non-empty: the very dictionary of that market name
    std::span<const ColourCode> codes;
};

struct AudioGroup {
    std::span<const std::string_view> components;
    std::span<const std::string_view> marketNames;
};

struct MachSpecRow {
    std::string_view mach;
    std::string_view key;
    std::string_view value;
};

extern const std::span<const std::string_view> kMarketColours;
extern const std::span<const uint64_t> kHardwareDisplayList;
extern const std::span<const std::string_view> kModelIdentifiers;  // iPhone, then iPad, then iPod
extern const std::span<const ModelRow> kModelRows;                 // the market-name list, in order
extern const std::span<const IdentifierName> kFurtherIdentifiers;  // watches and the simulator
extern const std::span<const ColourRow> kColourRows;
extern const std::span<const std::string_view> kAllAudioComponents;
extern const std::span<const AudioGroup> kAudioGroups;
extern const std::span<const std::string_view> kHardwareNames;     // by hardware kind, 0 to 45
extern const std::span<const std::string_view> kWiFiOnlyIPadNumbers;

// Market-name and regulatory-number lists of the hardware rules.
%(list_decls)s

// The rows of the mach_spec table, in insertion order.
extern const std::span<const MachSpecRow> kMachSpecRows;

}  // namespace catalogue
"""


def write_header(t):
    decls = "\n".join(f"extern const std::span<const std::string_view> kList{name};"
                      for name in sorted(t["lists"], key=list_order))
    return HEADER % {"list_decls": decls}


def list_order(name):
    return (name[0] != "P", int(name[1:]))


def write_data(t):
    out = [GENERATED_NOTE, '#include "catalogue/CatalogueData.h"', "", "namespace catalogue {",
           "namespace {", ""]
    out.append("constexpr std::string_view kMarketColoursData[] = {")
    out.append(wrap([cxx_string(c) for c in t["colours"]]))
    out.append("};")
    out.append("constexpr uint64_t kHardwareDisplayListData[] = {")
    out.append(wrap([str(k) for k in t["display"]]))
    out.append("};")
    out.append("constexpr std::string_view kModelIdentifiersData[] = {")
    out.append(wrap([cxx_string(i) for i in t["identifiers"]]))
    out.append("};")
    out.append("")

    for n, r in enumerate(t["rows"]):
        out.append(f"constexpr std::string_view kIds{n}[] = {{{cxx_list(r['ids'])}}};")
        if r["ram_by_storage"]:
            pairs = ", ".join(f"{{{s}, {number(v)}}}" for s, v in r["ram_by_storage"])
            out.append(f"constexpr RamBySize kRam{n}[] = {{{pairs}}};")
    out.append("")
    out.append("constexpr ModelRow kModelRowsData[] = {")
    for n, r in enumerate(t["rows"]):
        screen = ", ".join(number(v) for v in r["screen"])
        blank = (f"true, {number(r['blank'][0])}, {number(r['blank'][1])}" if r["blank"]
                 else "false, 0, 0")
        ram_span = f"kRam{n}" if r["ram_by_storage"] else "{}"
        out.append(f"    {{{cxx_string(r['market'])}, kIds{n}, {{{screen}}}, {blank}, "
                   f"{r['battery']}, {r['battery_time']},")
        out.append(f"     {number(r['ram'])}, {ram_span}, {r['cores'] or 0}, "
                   f"{r['release'][0]}, {r['release'][1]}}},")
    out.append("};")
    out.append("")
    out.append("constexpr IdentifierName kFurtherIdentifiersData[] = {")
    for ident, name in t["extra"]:
        out.append(f"    {{{cxx_string(ident)}, {cxx_string(name)}}},")
    out.append("};")
    out.append("")

    for n, r in enumerate(t["colour_rows"]):
        if r["pairs"]:
            pairs = [f"{{{cxx_string(c)}, {cxx_string(v)}}}" for c, v in r["pairs"]]
            out.append(f"constexpr ColourCode kColours{n}[] = {{")
            out.append(wrap(pairs))
            out.append("};")
    out.append("constexpr ColourRow kColourRowsData[] = {")
    for n, r in enumerate(t["colour_rows"]):
        same = cxx_string(r["same_as"] or "")
        codes = f"kColours{n}" if r["pairs"] else "{}"
        out.append(f"    {{{cxx_string(r['market'])}, {same}, {codes}}},")
    out.append("};")
    out.append("")

    out.append("constexpr std::string_view kAllAudioComponentsData[] = {")
    out.append(wrap([cxx_string(c) for c in t["audio_all"]]))
    out.append("};")
    for n, (components, markets) in enumerate(t["audio_groups"]):
        out.append(f"constexpr std::string_view kAudioComponents{n}[] = {{{cxx_list(components)}}};")
        out.append(f"constexpr std::string_view kAudioMarkets{n}[] = {{")
        out.append(wrap([cxx_string(m) for m in markets]))
        out.append("};")
    out.append("constexpr AudioGroup kAudioGroupsData[] = {")
    for n in range(len(t["audio_groups"])):
        out.append(f"    {{kAudioComponents{n}, kAudioMarkets{n}}},")
    out.append("};")
    out.append("")

    out.append("constexpr std::string_view kHardwareNamesData[] = {")
    out.append(wrap([cxx_string(c) for c in t["kind_names"]]))
    out.append("};")
    out.append("constexpr std::string_view kWiFiOnlyIPadNumbersData[] = {")
    out.append(wrap([cxx_string(c) for c in t["wifi_only"]]))
    out.append("};")
    for name in sorted(t["lists"], key=list_order):
        out.append(f"constexpr std::string_view kList{name}Data[] = {{")
        out.append(wrap([cxx_string(c) for c in t["lists"][name]]))
        out.append("};")
    out.append("")
    out.append("}  // namespace")
    out.append("")
    spans = [
        ("std::string_view", "kMarketColours"),
        ("uint64_t", "kHardwareDisplayList"),
        ("std::string_view", "kModelIdentifiers"),
        ("ModelRow", "kModelRows"),
        ("IdentifierName", "kFurtherIdentifiers"),
        ("ColourRow", "kColourRows"),
        ("std::string_view", "kAllAudioComponents"),
        ("AudioGroup", "kAudioGroups"),
        ("std::string_view", "kHardwareNames"),
        ("std::string_view", "kWiFiOnlyIPadNumbers"),
    ] + [("std::string_view", f"kList{name}") for name in sorted(t["lists"], key=list_order)]
    for kind, name in spans:
        out.append(f"const std::span<const {kind}> {name}{{{name}Data}};")
    out.append("")
    out.append("}  // namespace catalogue")
    return "\n".join(out) + "\n"


def write_mach_spec_cpp(rows):
    out = [GENERATED_NOTE, '#include "catalogue/CatalogueData.h"', "", "namespace catalogue {",
           "namespace {", "", "constexpr MachSpecRow kMachSpecRowsData[] = {"]
    for mach, key, value in rows:
        out.append(f"    {{{cxx_string(mach)}, {cxx_string(key)}, {cxx_string(value)}}},")
    out += ["};", "", "}  // namespace", "",
            "const std::span<const MachSpecRow> kMachSpecRows{kMachSpecRowsData};", "",
            "}  // namespace catalogue"]
    return "\n".join(out) + "\n"


# ---------------------------------------------------------------------------------------------
# Writing SQL


def sql_value(text):
    """A text literal; newlines and no-break spaces are spelt with char() so they stay visible."""
    parts, current = [], ""
    for ch in text:
        if ch in ("\n", NBSP):
            if current:
                parts.append(f"'{current}'")
            parts.append(f"char({ord(ch)})")
            current = ""
        else:
            current += ch
    if current or not parts:
        parts.append(f"'{current}'")
    return " || ".join(parts)


def write_sql(rows):
    out = ["-- Generated by tools/catalogue/generate_catalogue.py from tools/catalogue/mach_spec.json;",
           "-- do not edit by hand. The same rows the app writes when its version changes, so that a",
           "-- fresh installation shows them before its first version change.",
           "DELETE FROM mach_spec;"]
    for mach, key, value in rows:
        out.append(f"INSERT INTO mach_spec (mach, key, value) VALUES "
                   f"('{mach}', '{key}', {sql_value(value)});")
    return "\n".join(out) + "\n"


def write(path, text):
    path.parent.mkdir(parents=True, exist_ok=True)
    old = path.read_text(encoding="utf-8") if path.exists() else None
    if old != text:
        path.write_text(text, encoding="utf-8")
        print(f"wrote {path.relative_to(ROOT)}")


def main():
    tables = read_tables()
    rows = read_mach_spec()
    write(ROOT / "src/catalogue/CatalogueData.h", write_header(tables))
    write(ROOT / "src/catalogue/CatalogueData.cpp", write_data(tables))
    write(ROOT / "src/catalogue/MachSpecData.cpp", write_mach_spec_cpp(rows))
    write(ROOT / "resources/db/50-mach-spec.sql", write_sql(rows))


if __name__ == "__main__":
    main()
