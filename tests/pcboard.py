#!/usr/bin/env python3
"""The board itself as the judge of the repair: listings laid out as the table of
src/scan_test.cc lays them out, each case between text lines of its own, are shown by
PCBoard 15.22 on FreeDOS in QEMU (the judge in ../shared/pcboard/, where present)
before and after kez repairs them. Every line kez barred must be shown by the board as
a line of the file above it, and every other line exactly as before.

  tests/pcboard.py path/to/kez

Skipped, with a line that says so, where the judge, QEMU or its tools are missing.
"""
import difflib
import json
import os
import shutil
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
judgedir = os.environ.get("KEZ_PCBOARD", os.path.join(here, "..", "..", "shared", "pcboard"))
judge = os.path.join(judgedir, "judge.py")
floppy = os.path.join(judgedir, "..", "freedos", "freedos-boot-1440k.img.gz")

E = b"\r\n"


def sp(n):
    return b" " * n


bar31 = sp(31) + b"|"


def fileline(name=b"GAME.ZIP", date=b"01-02-93", desc=b"A door game"):
    return name.ljust(12) + b" " + b"12345".rjust(8) + b"  " + date + b"  " + desc


def cont(text):
    return sp(32) + text + E


# Each case: a name, and its bytes; the lines that lost their bars begin with 32
# spaces. Lines stay under 80 columns, so that a screen row is a line, but for the
# long ones, whose pieces are rows of their own.
cases = [
    ("after a file's first line", fileline() + E + cont(b"one") + cont(b"two")),
    ("after a heading", b"  A heading" + E + cont(b"not one")),
    ("a bar at column 40 already", fileline() + E + sp(39) + b"| indented" + E + cont(b"after it")),
    ("a bar at column 33", fileline() + E + sp(32) + b"|x" + E),
    ("CR alone", fileline() + b"\r" + sp(32) + b"cr one\r" + sp(32) + b"cr two\r\n"),
    ("CR LF LF", fileline() + b"\r\n\n" + cont(b"after cr lf lf")),
    ("CR CR LF", fileline() + b"\r\r\n" + cont(b"after an empty line")),
    ("a bare CR in a line", fileline() + b" more\r" + cont(b"after a bare cr")),
    ("a NUL in the name", b"GAME\0ZIP" + fileline()[8:] + E + cont(b"after a nul")),
    ("a NUL in the description", fileline() + b"\0x" + E + cont(b"after a nul in it")),
    ("a NUL before a continuation's bar", fileline() + E + b" desc\0 | x" + E + cont(b"after")),
    ("a file line of 119 bytes", fileline().ljust(119, b".") + E + cont(b"under 119")),
    ("a file line of 120 bytes", fileline().ljust(120, b".") + E + cont(b"under 120")),
    ("a file line of 121 bytes", fileline().ljust(121, b".") + E + cont(b"under 121")),
    ("120 spaces then a bar", fileline() + E + sp(120) + b"|" + E),
    ("one dash", fileline(date=b"01-02 93") + E + cont(b"one dash")),
    ("0:-01-93", fileline(date=b"0:-01-93") + E + cont(b"month ten")),
    ("30 bytes ending 01-02-9", fileline()[:30] + E + cont(b"year 42")),
    ("30 bytes ending 01-02-4", fileline(date=b"01-02-43")[:30] + E + cont(b"no year")),
    ("a byte over 127 in the year", fileline(date=b"01-02-(\xb0") + E + cont(b"year 48")),
    ("a byte over 127 in the month", fileline(date=b")\x80-02-93") + E + cont(b"month 10")),
    ("year 100", fileline(date=b"01-02-9:") + E + cont(b"no year")),
    ("day 92", fileline(date=b"07-2x-94") + E + cont(b"day 92")),
    ("ARCHIVED", fileline(date=b"ARCHIVED") + E + cont(b"archived")),
    ("OFF-LINE in 30 bytes", fileline(date=b"OFF-LINE")[:30] + E + cont(b"cut off")),
    ("the 58th and 59th", fileline() + E + b"".join(bar31 + b" c%d" % k + E for k in range(1, 58))
     + cont(b"58th") + cont(b"59th")),
]


def listing():
    out = b""
    for k, (name, body) in enumerate(cases, 1):
        out += b"  -- case %d: %s" % (k, name.encode()) + E + body
    return out


def forced(data):
    """The listing with a bar at column 32 of every line that begins with 32 spaces
    after a CR (and the LFs the board passes over) or at the start: what each would
    show as if kez had barred them all."""
    b = bytearray(data)
    starts = [0] + [k + 1 for k, c in enumerate(b) if c == 13]
    for s in starts:
        for _ in range(2):
            if s < len(b) and b[s] == 10:
                s += 1
        if b[s:s + 32] == sp(32):
            b[s + 31] = ord("|")
    return bytes(b)


def board(tmp, data):
    """A board of one conference whose one listing holds data: its DOS paths on C:."""
    c = os.path.join(tmp, "c")
    os.makedirs(c)
    lines = [b"setting %d" % i for i in range(1, 31)]
    with open(os.path.join(c, "PCBOARD.DAT"), "wb") as f:
        f.write(E.join(lines + [b"C:\\CNAMES"]) + E)
    block = [b"setting %d" % i for i in range(1, 31)] + [b"C:\\DIR.LST", b" ", b" "]
    with open(os.path.join(c, "CNAMES"), "wb") as f:
        f.write(E.join(block) + E)
    with open(os.path.join(c, "DIR.LST"), "wb") as f:
        f.write(b"C:\\LISTING".ljust(30) + b"C:\\".ljust(30) + b"Listing".ljust(35) + b"\0")
    with open(os.path.join(c, "LISTING"), "wb") as f:
        f.write(data)
    return c


def shown(data, work):
    """What the board shows for a listing: its file list, row by row, as
    (kind, text, attached): attached, a row the board shows as a line of the file
    above it, a DUPE row right under that file's rows (its first line wraps onto a
    row of its own past 80 columns). A file's row past its date is left out: the
    board shows a line of 30 bytes with what its buffer held before."""
    path = os.path.join(work, "shown")
    with open(path, "wb") as f:
        f.write(data)
    out = path + ".json"
    subprocess.run([sys.executable, judge, path, "--scans", "F", "--json", out], check=True,
                   stdout=subprocess.DEVNULL)
    keep = os.environ.get("KEZ_PCBOARD_KEEP")
    if keep:
        shutil.copy(out, keep)
    with open(out) as f:
        rows = json.load(f)["scans"]["F"]["rows"]
    result = []
    above = None  # the kind of the last row that is not a DUPE, nor a wrap of one before it
    for k, (kind, text, _) in enumerate(rows):
        wrap = k > 0 and len(rows[k - 1][1]) >= 80
        if kind != "DUPE" and not wrap:
            above = kind
        result.append((kind, text[:31] if kind == "FILE" else text, kind == "DUPE" and above == "FILE"))
    return result


def sections(rows):
    """The rows of each section of the listing shown, by its heading."""
    out, name = {}, None
    for r in rows:
        if r[1].startswith("  == "):
            name = r[1].strip()
            out[name] = []
        elif name:
            out[name].append(r)
    return out


def main():
    kez = os.path.abspath(sys.argv[1])
    missing = [t for t in ("qemu-system-i386", "mcopy", "mkfs.fat", "nasm", "arj", "unzip") if not shutil.which(t)]
    if not os.path.exists(judge) or not os.path.exists(floppy) or missing:
        why = "no PCBoard 15.22 judge at %s" % judgedir if not os.path.exists(judge) else \
            "no FreeDOS boot floppy" if not os.path.exists(floppy) else "no %s here" % ", ".join(missing)
        print("skipped: PCBoard 15.22 itself as the judge (%s)" % why)
        return 0
    before = listing()
    tmp = tempfile.mkdtemp(prefix="kez-pcboard-")
    try:
        c = board(tmp, before)
        run = subprocess.run([kez, "/pC:\\PCBOARD.DAT", "/c0"], env=dict(os.environ, KEZ_DRIVE_C=c),
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if run.returncode not in (0, 3):  # 3: some cases are listings the board misreads, told
            print("FAIL: kez ended with %d:\n%s%s" % (run.returncode, run.stdout.decode(), run.stderr.decode()))
            return 1
        with open(os.path.join(c, "LISTING"), "rb") as f:
            after = f.read()
        bars = sum(1 for a, b in zip(before, after) if a != b)
        # One boot of the board for all three: each section begins with a text line, which
        # ends any file above it.
        shows = sections(shown(b"  == before ==" + E + before + b"  == after ==" + E + after + b"  == forced =="
                               + E + forced(before), tmp))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    rows0, rows1, rows2 = shows.get("== before ==", []), shows.get("== after ==", []), shows.get("== forced ==", [])
    failures = []
    # Before and after: the same rows, but for the lines kez barred, each now shown
    # with the file above it.
    if len(rows0) != len(rows1):
        failures.append("the board shows %d rows before and %d after" % (len(rows0), len(rows1)))
    changed = []
    case = "?"
    for k, (r0, r1) in enumerate(zip(rows0, rows1)):
        if r1[1].startswith("  -- case"):
            case = r1[1].strip()
        if r0[1] != r1[1]:
            failures.append("%s: a row reads %r before and %r after" % (case, r0[1], r1[1]))
        elif r0[:1] + r0[2:] != r1[:1] + r1[2:]:
            # A line of spaces past 80 columns wraps onto a second row, as empty.
            wrapped = k > 0 and not r1[1] and rows0[k - 1][:1] + rows0[k - 1][2:] != rows1[k - 1][:1] + rows1[k - 1][2:]
            if not wrapped:
                changed.append("%s: %r" % (case, r1[1]))
            if r0[0] != "TEXT" or not r1[2]:
                failures.append("%s: row %r was %s, is %s%s" % (case, r1[1], r0[0], r1[0],
                                                                "" if r1[2] else ", with no file above it"))
    if len(changed) != bars:
        failures.append("kez wrote %d bars; the board shows %d more lines with their files:\n  %s"
                        % (bars, len(changed), "\n  ".join(changed)))
    # After and with every bar forced: the board shows no more lines with their
    # files than kez's bars give it (a line it hides, past the 58th, it shows in
    # neither).
    match = difflib.SequenceMatcher(None, [r[1] for r in rows1], [r[1] for r in rows2], autojunk=False)
    case = "?"
    for tag, i1, i2, j1, j2 in match.get_opcodes():
        if tag != "equal":
            continue
        for r1, r2 in zip(rows1[i1:i2], rows2[j1:j2]):
            if r1[1].startswith("  -- case"):
                case = r1[1].strip()
            if r2[2] and not r1[2]:
                failures.append("%s: with its bar the board would show %r with its file; kez gave it none"
                                % (case, r1[1]))
    for f in failures:
        print("FAIL: " + f)
    print("PCBoard 15.22 shows the %d lines kez barred in %d cases with their files, every other line as"
          " before, and no line that kez left with a file: %s" % (bars, len(cases), "no" if failures else "ok"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
