#!/usr/bin/env python3
"""Packs and extracts one payload with our archive tool and with the peers that are
installed, the commands in turn, and prints medians, ratios and peak memory.

    bench.py --archiver build/native/tools/archiver [--scale S | --shape small --files N]
             [--runs N] [--work DIR] [--only pack,extract,list,test,install] [--threads N]
             [--windows build/win64]

With --windows (a win64 build holding setup.exe and archiver.exe) and "install" among
--only, the installation is measured beside the tool on the same archive, both under
Wine: a silent setup.exe into a fresh folder against archiver.exe extract; the log of
the last installation gives the journal's flushes per 1,000 files.

Each round runs every command once, one after the other (A B C A B C ...), so that
a machine whose speed drifts treats them alike; the figure of a command is the
median of its rounds. Every extraction writes into a fresh, empty folder, made and
removed outside the timing. Peak memory is the largest resident set of the command
and the processes it waited for, as the kernel accounts it at their end (what
/usr/bin/time -v reports). Ratios are ours divided by the peer's: below 1 ours is
faster.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def run_once(cmd, cwd):
    """Wall seconds, peak resident KiB and exit status of one run of cmd (a shell line)."""
    # GNU time reads the peak from a child it forked itself: a child forked from this
    # Python process would count Python's own pages as its peak.
    peak_file = os.path.join(cwd, ".peak")
    start = time.monotonic()
    proc = subprocess.run(["/usr/bin/time", "-f", "%M %U %S", "-o", peak_file, "sh", "-c", cmd], cwd=cwd,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    wall = time.monotonic() - start
    if proc.returncode != 0:
        err = proc.stderr.decode(errors="replace")
        sys.exit("bench: %r failed (%d): %s" % (cmd, proc.returncode, err.strip()[-2000:]))
    with open(peak_file) as f:
        fields = f.read().split()
    os.remove(peak_file)
    return wall, int(fields[-3]), float(fields[-2]) + float(fields[-1])


def have(tool):
    return shutil.which(tool) is not None


class Case:
    def __init__(self, label, cmd, fresh=None, ours=False):
        self.label = label
        self.cmd = cmd
        self.fresh = fresh  # a folder made empty before every run
        self.ours = ours
        self.walls = []
        self.peaks = []
        self.cpus = []


def measure(title, cases, runs, work):
    cases = [c for c in cases if c is not None]
    for _ in range(runs):
        for c in cases:
            if c.fresh:
                shutil.rmtree(os.path.join(work, c.fresh), ignore_errors=True)
                os.makedirs(os.path.join(work, c.fresh))
            wall, peak, cpu = run_once(c.cmd, work)
            c.walls.append(wall)
            c.peaks.append(peak)
            c.cpus.append(cpu)
    for c in cases:
        if c.fresh:
            shutil.rmtree(os.path.join(work, c.fresh), ignore_errors=True)
    ours = next((c for c in cases if c.ours), None)
    print("\n%s (median of %d runs)" % (title, runs))
    print("  %-38s %9s %9s %9s %9s %10s" % ("command", "wall s", "min", "max", "cpu s", "peak MiB"))
    for c in cases:
        print("  %-38s %9.3f %9.3f %9.3f %9.3f %10.1f" % (c.label, statistics.median(c.walls), min(c.walls),
                                                         max(c.walls), statistics.median(c.cpus), max(c.peaks) / 1024))
    if ours:
        mine = statistics.median(ours.walls)
        for c in cases:
            if c is not ours:
                print("  ours / %-31s %9.2f" % (c.label, mine / statistics.median(c.walls)))
    return {c.label: statistics.median(c.walls) for c in cases}


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--archiver", required=True, help="the archive tool to measure")
    ap.add_argument("--scale", type=float, default=1.0)
    ap.add_argument("--shape", choices=["product", "small"], default="product")
    ap.add_argument("--files", type=int, default=100_000)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--work", default="/tmp/varnel-bench")
    ap.add_argument("--only", default="pack,extract,list,test")
    ap.add_argument("--threads", type=int, default=0, help="--threads for our pack; 0 leaves it to the tool")
    ap.add_argument("--baseline", help="an earlier build of the tool, measured beside ours")
    ap.add_argument("--windows", help="a win64 build folder (setup.exe, archiver.exe) for the install case")
    a = ap.parse_args()
    sys.stdout.reconfigure(line_buffering=True)  # figures appear as they come, also in a file
    only = set(a.only.split(","))
    tool = os.path.abspath(a.archiver)
    work = os.path.abspath(a.work)
    os.makedirs(work, exist_ok=True)

    payload_name = "payload-%s-%s" % (a.shape, a.files if a.shape == "small" else a.scale)
    payload = os.path.join(work, payload_name)
    if not os.path.isdir(payload):
        shutil.rmtree(payload + ".part", ignore_errors=True)  # left by a run that was stopped
        subprocess.run([sys.executable, os.path.join(HERE, "make_payload.py"), payload + ".part", "--scale",
                        str(a.scale), "--shape", a.shape, "--files", str(a.files)], check=True)
        os.rename(payload + ".part", payload)
    files = sum(len(f) for _, _, f in os.walk(payload))
    size = sum(os.path.getsize(os.path.join(d, n)) for d, _, f in os.walk(payload) for n in f)
    print("payload %s: %d files, %.1f MB; %d cores; load %.2f" % (payload_name, files, size / 1e6, os.cpu_count(),
                                                               os.getloadavg()[0]))
    threads = " --threads %d" % a.threads if a.threads else ""
    base = os.path.abspath(a.baseline) if a.baseline else None
    P = payload_name

    # The archives the extractions read, made once outside the timing.
    def once(cmd):
        run_once(cmd, work)

    once("rm -f ours.arc && %s pack ours.arc %s >/dev/null" % (tool, P))
    if only - {"install"}:
        once("tar -cf plain.tar -C %s ." % P)
        once("gzip -6 -c plain.tar > peer.tgz")
        if have("zip"):
            once("rm -f peer.zip && cd %s && zip -q -6 -r ../peer.zip ." % P)

    if "pack" in only:
        measure("pack", [
            Case("archiver pack", "rm -f out.arc && %s pack out.arc %s%s" % (tool, P, threads), ours=True),
            Case("baseline pack", "rm -f outb.arc && %s pack outb.arc %s" % (base, P)) if base else None,
            Case("tar | gzip -6", "tar -cf - -C %s . | gzip -6 > out.tgz" % P),
            Case("zip -6 -r", "rm -f out.zip && cd %s && zip -q -6 -r ../out.zip ." % P) if have("zip") else None,
            Case("7z a -tzip -mx=5", "rm -f out7.zip && 7z a -bd -tzip -mx=5 out7.zip ./%s/. >/dev/null" % P)
            if have("7z") else None,
            Case("tar | pigz -6", "tar -cf - -C %s . | pigz -6 > out.tgz" % P) if have("pigz") else None,
        ], a.runs, work)
        for f in ["out.arc", "out.tgz", "out.zip", "out7.zip"]:
            if os.path.exists(os.path.join(work, f)):
                print("  %-38s %9.1f MB" % (f, os.path.getsize(os.path.join(work, f)) / 1e6))

    if "extract" in only:
        measure("extract", [
            Case("archiver extract", "%s extract ours.arc -o x --overwrite" % tool, fresh="x", ours=True),
            Case("baseline extract", "%s extract ours.arc -o x --overwrite" % base, fresh="x") if base else None,
            Case("bsdtar -xzf", "bsdtar -xzf peer.tgz -C x", fresh="x") if have("bsdtar") else None,
            Case("tar -xzf", "tar -xzf peer.tgz -C x", fresh="x"),
            Case("tar -xf (uncompressed)", "tar -xf plain.tar -C x", fresh="x"),
            Case("7z x (zip)", "7z x -bd -y -ox peer.zip >/dev/null", fresh="x") if have("7z") and have("zip") else None,
        ], a.runs, work)

    if "list" in only:
        measure("list", [
            Case("archiver list", "%s list ours.arc" % tool, ours=True),
            Case("baseline list", "%s list ours.arc" % base) if base else None,
            Case("tar -tzf", "tar -tzf peer.tgz"),
            Case("bsdtar -tzf", "bsdtar -tzf peer.tgz") if have("bsdtar") else None,
        ], a.runs, work)

    if "test" in only:
        measure("test", [
            Case("archiver test", "%s test ours.arc" % tool, ours=True),
            Case("baseline test", "%s test ours.arc" % base) if base else None,
            Case("gzip -t", "gzip -t peer.tgz"),
        ], a.runs, work)

    if "install" in only and a.windows:
        measure_install(os.path.abspath(a.windows), work, a.runs, files)


def measure_install(build, work, runs, files):
    """setup.exe /VERYSILENT against archiver.exe extract, the same archive, one Wine prefix."""
    wine = "/usr/lib/wine/wine64"
    prefix = os.path.join(work, "wine-prefix")
    env = "WINEPREFIX=%s WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml,winemenubuilder.exe=' " % prefix
    if not os.path.isdir(prefix):
        run_once(env + "%s wineboot -i >/dev/null 2>&1; /usr/lib/wine/wineserver -w" % wine, work)
    # The wizard makes its (hidden) windows even when silent: a display of its own.
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    env = "DISPLAY=:%s %s" % (xvfb.stdout.readline().decode().strip(), env)
    # One wineserver for all runs, so that no run pays for starting it, and started
    # here: one started inside a timed command would hold its output open.
    subprocess.run("%s /usr/lib/wine/wineserver -p" % env, shell=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    kit = os.path.join(work, "setup-kit")
    shutil.rmtree(kit, ignore_errors=True)
    os.makedirs(kit)
    shutil.copy(os.path.join(build, "setup.exe"), kit)
    os.link(os.path.join(work, "ours.arc"), os.path.join(kit, "varnel.arc"))
    subprocess.run([sys.executable, os.path.join(HERE, "..", "scripts", "make_sample.py"), "install-ini",
                    os.path.join(kit, "install.ini"), "--target", "C:\\Varnel"], check=True)
    tool = os.path.join(build, "archiver.exe")
    log = os.path.join(work, "setup.log")
    # Wine's own processes (the desktop) outlive a run and would hold its error output
    # open: the runs' error output goes nowhere.
    # Each installation is a new one: the target, the log and what it registered go.
    install = Case("setup.exe /VERYSILENT", "rm -f setup.log; %s %s setup-kit/setup.exe /VERYSILENT /NOICONS "
                   "'/DIR=Z:%s' '/LOG=Z:%s' 2>/dev/null" % (env, wine, os.path.join(work, "y").replace("/", "\\"),
                                                log.replace("/", "\\")), fresh="y", ours=True)
    extract = Case("archiver.exe extract", "%s %s %s extract ours.arc -o x --overwrite 2>/dev/null" % (env, wine, tool), fresh="x")
    measure("install under Wine", [install, extract], runs, work)
    subprocess.run("%s /usr/lib/wine/wineserver -k" % env, shell=True)
    xvfb.terminate()
    with open(log, "rb") as f:
        text = f.read().decode("utf-8", "replace")
    flushes = [line.split("Journal flushes:")[1].split()[0] for line in text.splitlines() if "Journal flushes:" in line]
    if flushes:
        print("  journal flushes: %s for %d files, %.1f per 1,000 files" % (flushes[-1], files,
                                                                           int(flushes[-1]) * 1000.0 / files))
    else:
        print("  journal flushes: the log does not count them")


if __name__ == "__main__":
    main()
