#!/usr/bin/env python3
"""Mutation run: which single small changes of a source file does no test notice?

Usage:
  tools/mutate.py SOURCE [--function NAME ...] [--lines FIRST-LAST]
                  [--targets test_x ...] [--e2e] [--filter GTEST_FILTER | --ctest REGEX]
                  [--kinds compare,arith,logic,negate,literal,call,return]
                  [--timeout SECONDS] [-j 3] [--build-dir build/dev] [--list] [--only 3,7-9]

For SOURCE (a .cpp of src/ or platform/), or only the functions named with --function (the last
part of a qualified name is enough; a lambda counts as part of the function it is written in), the
script makes each of these changes alone, in turn:

  compare  a comparison loosened or tightened by one (< and <=, > and >=), turned the other way
           (< and >, <= and >=), == and != swapped
  arith    binary + and -, * and / swapped, += and -=, *= and /=, ++ and --
  logic    && and || swapped
  negate   an if or while condition negated, a ! left out
  literal  true and false flipped, a number moved by one either way
  call     a call statement left out (kept in a branch never taken, so its arguments stay used)
  return   a returned value replaced: true or false for a function declared bool, else {}

After each change it builds the test programs that cover the file (the dev preset, so only that
file compiles again and the programs link), runs them (only the cases --filter selects, or the
ctest entries --ctest selects), and puts the file back. A mutant is caught when a test fails, a
program crashes or runs past --timeout; one that does not build is left aside. At the end it lists
every change no test failed, with its line, and writes the same to
BUILD_DIR/mutate/<file>.txt. The file is put back also on Ctrl-C or a kill; a copy of it stays in
BUILD_DIR/mutate/backup/ during the run, and a later run puts a copy left by a killed run back first.

Covering programs are found from the build graph: every test program the source's object is
linked into (test_e2e and test_fuzz only with --e2e or --targets). --list shows the mutants and
the programs without building anything. The dev tree must have been configured and built once
(`cmake --preset dev && cmake --build --preset dev -j3 --target <the test programs>`).

Not part of ./test.sh: a run takes a build and a test run per mutant.
"""

import argparse
import fcntl
import os
import re
import signal
import subprocess
import sys
import time
from dataclasses import dataclass
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
KINDS = ["compare", "arith", "logic", "negate", "literal", "call", "return"]


@dataclass
class Function:
    name: str  # as written, e.g. "StatusMemoryViewController::legendText"
    returns: str  # the text before the name (the declared return type, with qualifiers)
    body_start: int  # offset of "{"
    body_end: int  # offset of the matching "}"


@dataclass
class Mutant:
    kind: str
    start: int
    end: int
    replacement: str
    function: str
    line: int = 0
    index: int = 0

    def describe(self, text):
        return f"{self.kind}: '{text[self.start:self.end]}' -> '{self.replacement}'"


# ---------------------------------------------------------------- reading the source


def code_only(text):
    """The text with comments, string and character literals and preprocessor lines blanked to
    spaces (newlines kept), so offsets stay those of the text."""
    out = list(text)
    i, n = 0, len(text)

    def blank(a, b):
        for k in range(a, b):
            if out[k] != "\n":
                out[k] = " "

    at_line_start = True
    while i < n:
        c = text[i]
        if at_line_start and c == "#":
            j = i
            while j < n and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            blank(i, min(j, n))
            i = j
            continue
        if c == "\n":
            at_line_start = True
            i += 1
            continue
        if not c.isspace():
            at_line_start = False
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            blank(i, j)
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            blank(i, j)
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            d = text.find("(", i + 2)
            delim = ")" + text[i + 2:d] + '"'
            j = text.find(delim, d)
            j = n if j < 0 else j + len(delim)
            blank(i + 1, j)
            i = j
        elif c in "\"'":
            # A digit separator (1'000) is no character literal.
            if c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum():
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            blank(i + 1, min(j, n))  # keep the quotes: a literal still shows where it is
            i = j + 1
        else:
            i += 1
    return "".join(out)


def matching(code, i, open_c, close_c):
    depth = 0
    for k in range(i, len(code)):
        if code[k] == open_c:
            depth += 1
        elif code[k] == close_c:
            depth -= 1
            if depth == 0:
                return k
    return len(code) - 1


def find_functions(code):
    """Function bodies at namespace or class level: a "{" whose header (the text since the last
    ";", "{" or "}" of that level) holds a "(" and is no namespace, class or initialiser."""
    functions = []

    def scan(start, end):
        header_start = start
        i = start
        while i < end:
            c = code[i]
            if c in ";}":
                header_start = i + 1
            elif c == "{":
                close = matching(code, i, "{", "}")
                header = code[header_start:i]
                prev = code[i - 1] if i > 0 else " "
                words = header.split()
                if re.search(r"\bnamespace\b", header) or re.search(r"\bextern\b", header):
                    scan(i + 1, close)
                elif re.search(r"\b(class|struct|union)\b", header) and "(" not in header.split(":")[0]:
                    scan(i + 1, close)
                elif re.search(r"\benum\b", header):
                    pass
                elif (prev.isalnum() or prev in "_>") and re.search(r"\)\s*:", header):
                    # A brace initialiser in a constructor's member list: the header goes on.
                    i = close + 1
                    continue
                elif "operator" not in header and not re.search(r"=\s*\[", header) and re.search(
                        r"(?<![=!<>])=(?!=)", top_level(header)):
                    pass  # a value at namespace level, not a function
                elif "(" in header and words:
                    functions.append(function_at(header, i, close))
                header_start = close + 1
                i = close
            i += 1

    scan(0, len(code))
    return functions


def function_at(header, body_start, body_end):
    # The name is the identifier before the header's first "(" at depth 0 (an initialiser list
    # comes after it).
    depth = 0
    for k, c in enumerate(header):
        if c == "(" and depth == 0:
            before = header[:k].rstrip()
            m = re.search(r"((?:[A-Za-z_]\w*(?:<[^<>]*>)?::)*~?[A-Za-z_]\w*|operator\s*\S+)$", before)
            if m:
                return Function(m.group(1), " ".join(before[: m.start()].split()), body_start, body_end)
            m = re.search(r"([A-Za-z_]\w*)\s*=\s*\[", header)  # a lambda held in a variable
            return Function(m.group(1) if m else "?", "", body_start, body_end)
        if c in "([<":
            depth += 1
        elif c in ")]>":
            depth -= 1
    return Function("?", "", body_start, body_end)


def name_matches(function_name, wanted):
    return function_name == wanted or function_name.split("::")[-1] == wanted


# ---------------------------------------------------------------- making mutants

COMPARE = {
    "<": ["<=", ">"],
    "<=": ["<", ">="],
    ">": [">=", "<"],
    ">=": [">", "<="],
    "==": ["!="],
    "!=": ["=="],
}
ARITH = {"+": ["-"], "-": ["+"], "*": ["/"], "/": ["*"], "+=": ["-="], "-=": ["+="], "*=": ["/="], "/=": ["*="]}
NUMBER = re.compile(r"(?<![\w.])(\d+\.\d*|\d*\.\d+|\d+)([eE][-+]?\d+)?(ms|min|us|ns|s|h|[fFuUlL]*)(?![\w.'])")
CALL_HEAD = re.compile(r"[A-Za-z_][\w]*(?:(?:::|\.|->)~?[A-Za-z_]\w*|\(\)|<[\w:, ]*>)*\(")
KEYWORDS = {"return", "if", "while", "for", "switch", "case", "default", "do", "else", "break", "continue",
            "goto", "throw", "co_return", "co_await", "delete", "static_assert", "using", "typedef", "sizeof"}


def make_mutants(text, code, functions, kinds):
    mutants = []

    def add(kind, start, end, replacement, fn):
        mutants.append(Mutant(kind, start, end, replacement, fn.name))

    for fn in functions:
        lo, hi = fn.body_start + 1, fn.body_end
        body = code[lo:hi]
        if "compare" in kinds:
            for m in re.finditer(r"(?<=\s)(<=|>=|==|!=|<|>)(?=\s)", body):
                for r in COMPARE[m.group(1)]:
                    add("compare", lo + m.start(), lo + m.end(), r, fn)
        if "arith" in kinds:
            for m in re.finditer(r"(?<=\s)([-+*/]=?)(?=\s)", body):
                for r in ARITH[m.group(1)]:
                    add("arith", lo + m.start(), lo + m.end(), r, fn)
            for m in re.finditer(r"\+\+|--", body):
                add("arith", lo + m.start(), lo + m.end(), "--" if m.group() == "++" else "++", fn)
        if "logic" in kinds:
            for m in re.finditer(r"(?<=\s)(&&|\|\|)(?=\s)", body):
                add("logic", lo + m.start(), lo + m.end(), "||" if m.group() == "&&" else "&&", fn)
        if "negate" in kinds:
            for m in re.finditer(r"\b(if|while)\s*\(", body):
                open_at = lo + m.end() - 1
                close = matching(code, open_at, "(", ")")
                inner = text[open_at + 1:close]
                if code[open_at + 1:close].lstrip().startswith(("auto ", "const ")) or ";" in code[open_at + 1:close]:
                    continue  # an if with an initialiser
                add("negate", open_at + 1, close, f"!({inner})", fn)
            for m in re.finditer(r"!(?!=)", body):
                add("negate", lo + m.start(), lo + m.end(), "", fn)
        if "literal" in kinds:
            for m in re.finditer(r"\b(true|false)\b", body):
                add("literal", lo + m.start(), lo + m.end(), "false" if m.group() == "true" else "true", fn)
            for m in NUMBER.finditer(body):
                number, exponent, suffix = m.group(1), m.group(2) or "", m.group(3)
                if "." in number or exponent:
                    value = float(number + exponent)
                    choices = [float_text(value + 1), float_text(value - 1)]
                else:
                    value = int(number)
                    choices = [str(value + 1)] + ([str(value - 1)] if value > 0 else [])
                for c in choices:
                    if c.startswith("-"):
                        if "u" in suffix.lower():
                            continue
                        add("literal", lo + m.start(), lo + m.end(), "(" + c + suffix + ")", fn)
                    else:
                        add("literal", lo + m.start(), lo + m.end(), c + suffix, fn)
        if "call" in kinds or "return" in kinds:
            for start, end in statements(code, lo, hi):
                stmt = code[start:end]
                first = stmt.split("(")[0].split()
                if "call" in kinds and CALL_HEAD.match(stmt) and first and first[0] not in KEYWORDS:
                    if not re.search(r"(?<![=!<>])=(?!=)", top_level(stmt)):
                        add("call", start, end + 1, "{ if (false) { " + text[start:end + 1] + " } }", fn)
                if "return" in kinds and stmt.startswith("return "):
                    expr = text[start + 7:end].strip()
                    for r in returns(fn, expr):
                        add("return", start, end + 1, r, fn)
    return mutants


def float_text(value):
    text = format(value, ".10g")
    return text if any(c in text for c in ".e") else text + ".0"


def top_level(stmt):
    """The statement with everything inside brackets left out."""
    out, depth = [], 0
    for c in stmt:
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif depth == 0:
            out.append(c)
    return "".join(out)


def returns(fn, expr):
    if not expr:
        return []
    if re.search(r"\bbool\b", fn.returns) and "[" not in fn.returns:
        return [f"return {v};" for v in ("true", "false") if expr != v]
    if expr in ("{}", "0", "nullptr", "false", '""', "std::nullopt", "0.0"):
        return []
    if expr.startswith("{"):
        return ["return {};"]
    return ["{ static_cast<void>(" + expr + "); return {}; }"]


def statements(code, lo, hi):
    """(start, end) of each statement in code[lo:hi], end at its ";": statements begin after "{",
    "}", ";" or ":" of a label, outside parentheses."""
    out = []
    paren = 0
    begin = lo
    i = lo
    while i < hi:
        c = code[i]
        if c == "(" and paren == 0 and re.search(r"\b(if|for|while|switch)\s*$", code[begin:i]):
            # The header of a branch or loop: a statement without braces begins after it.
            i = matching(code, i, "(", ")") + 1
            begin = i
            continue
        if c == "(" or c == "[":
            paren += 1
        elif c == ")" or c == "]":
            paren -= 1
        elif paren == 0 and c in "{}":
            begin = i + 1
        elif paren == 0 and c == ";":
            start = begin
            while start < i and code[start].isspace():
                start += 1
            # A label or "else" ahead of the statement is not part of it.
            m = re.match(r"(?:(?:case\b[^;:]*|default)\s*:(?!:)\s*|else\s+)+", code[start:i])
            if m:
                start += m.end()
            out.append((start, i))
            begin = i + 1
        elif paren == 0 and c == ":" and re.search(r"\b(case\b[^;]*|default|public|private|protected)\s*$", code[begin:i]) and code[i + 1] != ":" and code[i - 1] != ":":
            begin = i + 1
        i += 1
    return out


# ---------------------------------------------------------------- the build graph


def ninja(build, *args, check=True):
    return subprocess.run(["ninja", "-C", str(build), *args], capture_output=True, text=True, check=check)


def covering_programs(build, source, with_e2e):
    """Test programs the object of SOURCE is linked into, following the build graph outwards."""
    seen, programs = set(), []
    frontier = [str(source)]
    while frontier:
        node = frontier.pop()
        if node in seen:
            continue
        seen.add(node)
        result = ninja(build, "-t", "query", node, check=False)
        if result.returncode != 0:
            continue
        outputs = result.stdout.split("outputs:")[1].split() if "outputs:" in result.stdout else []
        for out in outputs:
            name = os.path.basename(out)
            if out.endswith(".cmake") or out.startswith("/") and not out.startswith(str(build)):
                continue
            if re.fullmatch(r"test_\w+", name) and "/" in out:
                if name in ("test_e2e", "test_fuzz") and not with_e2e:
                    continue
                if out not in programs:
                    programs.append(out)
            elif out.endswith((".o", ".a")) or name == "kestrelvale":
                frontier.append(out)
    return programs


def program_path(build, target):
    result = ninja(build, "-t", "query", target, check=False)
    for line in result.stdout.splitlines():
        line = line.strip()
        if re.search(r"(^|/)" + re.escape(target) + r"$", line) and "/" in line:
            return line
    found = list(Path(build).rglob(target))
    return str(found[0].relative_to(build)) if found else target


# ---------------------------------------------------------------- running


class Runner:
    def __init__(self, args, build, programs):
        self.args, self.build, self.programs = args, build, programs
        self.targets = [os.path.basename(p) for p in programs]

    def build_programs(self, targets=None, cache=True):
        env = dict(os.environ)
        if not cache:
            env["CCACHE_DISABLE"] = "1"  # a mutant compiles once: keep it out of the shared cache
        result = subprocess.run(["ninja", "-C", str(self.build), f"-j{self.args.jobs}", *(targets or self.targets)],
                                capture_output=True, text=True, env=env)
        return result.returncode == 0, result.stdout + result.stderr

    def try_mutant(self, timeout):
        """"built", "caught" or "survived", and what caught it. Programs are built and run one at a
        time, and the first that fails ends the trial: a break the first program catches costs one
        link."""
        if self.args.ctest:
            ok, _ = self.build_programs(cache=False)
            if not ok:
                return "unbuilt", ""
            caught, what = self.run_command(["ctest", "--test-dir", str(self.build), "-R", self.args.ctest,
                                             "--stop-on-failure", "-j", str(self.args.jobs),
                                             "--timeout", str(int(timeout))], self.build, "ctest", timeout)
            return ("caught" if caught else "survived"), what
        deadline = time.monotonic() + timeout
        for program in self.programs:
            ok, _ = self.build_programs([os.path.basename(program)], cache=False)
            if not ok:
                return "unbuilt", ""
            caught, what = self.run_command(self.program_command(program), (self.build / program).parent,
                                            os.path.basename(program), deadline - time.monotonic())
            if caught:
                return "caught", what
        return "survived", ""

    def program_command(self, program):
        cmd = [str(self.build / program)]
        if self.args.filter:
            cmd.append("--gtest_filter=" + self.args.filter)
        cmd.append("--gtest_brief=1")
        return cmd

    def drop_empty(self):
        """Leaves out the programs in which the filter selects no case."""
        kept = []
        for program in self.programs:
            result = subprocess.run(self.program_command(program)[:-1] + ["--gtest_list_tests"],
                                    cwd=(self.build / program).parent, capture_output=True, text=True)
            if re.search(r"^  \S", result.stdout, re.M):
                kept.append(program)
        self.programs = kept

    def run_tests(self, timeout):
        """(caught, what) for the selected tests of every program (the unchanged run)."""
        if self.args.ctest:
            return self.run_command(["ctest", "--test-dir", str(self.build), "-R", self.args.ctest, "-j",
                                     str(self.args.jobs)], self.build, "ctest", timeout)
        for program in self.programs:
            caught, what = self.run_command(self.program_command(program), (self.build / program).parent,
                                            os.path.basename(program), timeout)
            if caught:
                return caught, what
        return False, ""

    def run_command(self, cmd, cwd, name, timeout):
        env = dict(os.environ)
        env["KV_TEST_OUTPUT"] = str(self.build / "test-output")
        if timeout <= 0:
            return True, f"{name}: timeout"
        proc = subprocess.Popen(cmd, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                text=True, start_new_session=True)
        try:
            out, _ = proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.communicate()
            return True, f"{name}: timeout"
        finally:
            if proc.poll() is None:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()
        if proc.returncode != 0:
            failed = re.findall(r"\[  FAILED  \] (\S+)", out)
            return True, f"{name}: " + (failed[0] if failed else f"exit {proc.returncode}")
        return False, ""


def parse_only(spec):
    chosen = set()
    for part in spec.split(","):
        if "-" in part:
            a, b = part.split("-")
            chosen.update(range(int(a), int(b) + 1))
        elif part:
            chosen.add(int(part))
    return chosen


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter, epilog=__doc__)
    parser.add_argument("source")
    parser.add_argument("--function", action="append", default=[], help="mutate only this function (repeatable)")
    parser.add_argument("--lines", help="mutate only lines FIRST-LAST")
    parser.add_argument("--targets", nargs="+", help="test programs to build and run, in place of those found")
    parser.add_argument("--e2e", action="store_true", help="also the end-to-end and fuzz replay programs")
    parser.add_argument("--filter", help="gtest filter for every program run")
    parser.add_argument("--ctest", help="run the ctest entries matching this regex in place of the programs")
    parser.add_argument("--kinds", default=",".join(KINDS), help="kinds of change, comma-separated")
    parser.add_argument("--timeout", type=float, help="seconds a mutant's tests may take (default: 4x the "
                        "unchanged run, at least 20)")
    parser.add_argument("-j", "--jobs", type=int, default=3)
    parser.add_argument("--build-dir", default="build/dev")
    parser.add_argument("--list", action="store_true", help="list the mutants and programs, build nothing")
    parser.add_argument("--only", help="run only these mutant numbers, e.g. 3,7-9")
    parser.add_argument("--skip", help="leave out breaks on lines matching this regex (e.g. layout: "
                        "'Rect|setFrame|Color|Font')")
    args = parser.parse_args()

    build = (ROOT / args.build_dir).resolve()
    source = Path(args.source).resolve()
    if not source.is_file():
        sys.exit(f"no such file: {args.source}")
    kinds = [k for k in args.kinds.split(",") if k]
    if set(kinds) - set(KINDS):
        sys.exit(f"unknown kinds: {', '.join(set(kinds) - set(KINDS))}; known: {', '.join(KINDS)}")
    rel = source.relative_to(ROOT) if source.is_relative_to(ROOT) else source
    report_dir = build / "mutate"
    backup = report_dir / "backup" / str(rel).replace("/", "__")
    if backup.exists():
        print(f"putting back {rel} from the copy a stopped run left")
        source.write_bytes(backup.read_bytes())
        backup.unlink()

    original = source.read_text()
    code = code_only(original)
    functions = find_functions(code)
    if args.function:
        missing = [w for w in args.function if not any(name_matches(f.name, w) for f in functions)]
        if missing:
            sys.exit(f"no function {', '.join(missing)} in {rel}; functions: "
                     + ", ".join(sorted({f.name for f in functions})))
        functions = [f for f in functions if any(name_matches(f.name, w) for w in args.function)]
    mutants = make_mutants(original, code, functions, kinds)
    for m in mutants:
        m.line = original.count("\n", 0, m.start) + 1
    if args.lines:
        first, last = (int(x) for x in args.lines.split("-"))
        mutants = [m for m in mutants if first <= m.line <= last]
    if args.skip:
        lines = original.splitlines()
        mutants = [m for m in mutants if not re.search(args.skip, lines[m.line - 1])]
    mutants.sort(key=lambda m: (m.start, m.kind))
    for i, m in enumerate(mutants, 1):
        m.index = i
    if args.only:
        chosen = parse_only(args.only)
        mutants = [m for m in mutants if m.index in chosen]

    if args.targets:
        programs = [program_path(build, t) for t in args.targets]
    else:
        programs = covering_programs(build, source, args.e2e)
        if not programs:
            sys.exit(f"no test program links {rel}; name them with --targets")
        own = "test_" + rel.parts[1] if len(rel.parts) > 2 else ""
        programs.sort(key=lambda p: (os.path.basename(p) != own, p))

    print(f"{rel}: {len(mutants)} mutants in {len(functions)} functions")
    print("programs: " + " ".join(os.path.basename(p) for p in programs)
          + (f"  (filter {args.filter})" if args.filter else "") + (f"  (ctest -R {args.ctest})" if args.ctest else ""))
    if args.list:
        for m in mutants:
            print(f"  #{m.index:<4} line {m.line:<5} {m.function}: {m.describe(original)}")
        return 0

    runner = Runner(args, build, programs)
    report_dir.mkdir(parents=True, exist_ok=True)
    backup.parent.mkdir(parents=True, exist_ok=True)

    def stop(signum, frame):
        raise KeyboardInterrupt

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGHUP, stop)

    lock_path = report_dir / "lock"
    print("building and running the tests of the unchanged file ...", flush=True)
    # Under the lock: another run's break is never in the tree while this one builds.
    baseline_lock = open(lock_path, "w")
    fcntl.flock(baseline_lock, fcntl.LOCK_EX)
    ok, log = runner.build_programs()
    if not ok:
        sys.exit("the unchanged tree does not build:\n" + log[-3000:])
    if args.filter and not args.ctest:
        runner.drop_empty()
        if not runner.programs:
            sys.exit(f"--filter {args.filter} selects no case of any program")
        print("programs with cases the filter selects: "
              + " ".join(os.path.basename(p) for p in runner.programs), flush=True)
    began = time.monotonic()
    caught, what = runner.run_tests(timeout=3600)
    baseline = time.monotonic() - began
    if caught:
        sys.exit(f"the tests fail without any change ({what}); fix them first")
    baseline_lock.close()
    timeout = args.timeout or max(20.0, 4 * baseline)
    print(f"unchanged: tests pass in {baseline:.1f} s; a mutant's tests may take {timeout:.0f} s", flush=True)

    survivors, unbuilt, caught_count = [], [], 0
    backup.write_text(original)
    try:
        for m in mutants:
            mutated = original[:m.start] + m.replacement + original[m.end:]
            t0 = time.monotonic()
            # The file is changed only while the lock is held, and put back before it is let go:
            # a build by hand in the same tree (`flock build/dev/mutate/lock ninja ...`) waits for
            # the break's trial and then compiles the unchanged file.
            with open(lock_path, "w") as lock:
                fcntl.flock(lock, fcntl.LOCK_EX)
                try:
                    source.write_text(mutated)
                    result, what = runner.try_mutant(timeout)
                finally:
                    source.write_text(original)
                    os.utime(source)
            time.sleep(0.3)  # a build waiting for the lock gets it now
            if result == "unbuilt":
                unbuilt.append(m)
                verdict = "does not build"
            elif result == "caught":
                caught_count += 1
                verdict = "caught by " + what
            else:
                survivors.append(m)
                verdict = "SURVIVES"
            print(f"#{m.index:<4} line {m.line:<5} {m.describe(original):<50} {verdict} "
                  f"({time.monotonic() - t0:.0f} s)", flush=True)
    except KeyboardInterrupt:
        print("stopped", flush=True)
    finally:
        source.write_text(original)
        os.utime(source)  # newer than the last mutant's object, so the next build compiles it again
        backup.unlink(missing_ok=True)
    print("putting the unchanged build back ...", flush=True)
    with open(lock_path, "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        runner.build_programs()

    lines = original.splitlines()
    report = [f"{rel}: {len(mutants)} mutants, {caught_count} caught, {len(unbuilt)} do not build, "
              f"{len(survivors)} survive",
              "programs: " + " ".join(os.path.basename(p) for p in programs)
              + (f" --gtest_filter={args.filter}" if args.filter else "")
              + (f" ctest -R {args.ctest}" if args.ctest else "")]
    for m in survivors:
        report.append(f"  #{m.index} {rel}:{m.line} in {m.function}: {m.describe(original)}")
        report.append(f"      {lines[m.line - 1].strip()}")
    out = report_dir / (str(rel).replace("/", "__") + ".txt")
    out.write_text("\n".join(report) + "\n")
    print("\n".join(report))
    print(f"(written to {out.relative_to(ROOT) if out.is_relative_to(ROOT) else out})")
    return 1 if survivors else 0


if __name__ == "__main__":
    sys.exit(main())
