#!/usr/bin/python3
"""Every format's benchmark model converted by the converter beside its peer reader, in one table.

For each format the benchmark named in FORMATS writes its model once (BENCH_GENERATE=1: a
million elements, with its states where the format has them), kept under /tmp and listed in
<data>/manifest.json for later runs. Then, per format, the converter's whole run
(Quendor <input> -out <file>) and the peer's whole run (bench/peer.py: VTK 9 reading the file
with its reader for the format and writing every state zlib-compressed, or meshio reading a deck
and writing one compressed .vtu) are timed back to back as processes pinned to CPUs 2-7,
--pairs times (3); the table gives the median times, the converter's peak resident memory (the
median run's) and per element, the peer's, the ratio converter / peer, and the load averages
before each row.

  bench/peer_table.py [--build DIR] [--converter EXE] [--data DIR] [--pairs N] [--only a,b]
                      [--regenerate] [--no-peer] [--cpus 2-7]

--converter measures another build of the converter (an older one, for "before" figures) on the
same models; --baseline EXE runs that build too, before the converter in every pair, and adds
its median time and peak (before and after in the same minutes of a busy machine). The peers come from bench/peer_setup (Debian's python3-vtk9 and python3-meshio);
without them the peer columns stay empty. Timings are comparable only within one run and on an
otherwise quiet machine: the load is printed with each row.
"""
import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))

# key, label, benchmark, its arguments, pattern of the chosen "generated" line, peer (or None).
# PLOT3D, PERMAS and Patran files have no reader in the converter (the kit opens them as
# appended members only): their benchmarks measure the kit libraries alone.
FORMATS = [
    ("openfoam", "OpenFOAM binary case, 3 times", "kit_openfoam", ["1000000", "3"], r"case\.foam", "vtk-openfoam"),
    ("ensight", "EnSight Gold binary, 3 steps", "kit_ensight", ["1000000"], r"block\.case", "vtk-ensight"),
    ("d3plot", "LS-DYNA d3plot, 3 states", "d3plot_convert", ["1000000", "3"], r"d3plot", "vtk-d3plot"),
    ("fluent", "Fluent case and data", "kit_fluent", ["1000000"], r"-append", "vtk-fluent"),
    ("cgns", "CGNS unstructured", "kit_cgns", ["1000000"], r"cells\.cgns", "vtk-cgns"),
    ("cgns-blocks", "CGNS 8 structured blocks", "kit_cgns", ["1000000"], r"blocks\.cgns", "vtk-cgns"),
    ("vtk", "VTK XML series, 10 states", "vtk_convert", ["100"], r"run\.pvd", "vtk-pvd"),
    ("abaqus", "Abaqus input deck", "abaqus_deck_convert", ["1000000"], r"\.inp", "meshio"),
    ("nastran", "Nastran bulk deck", "nastran_deck_lines", ["1000000"], r"\.bdf", "meshio"),
    ("lsdyna-k", "LS-DYNA keyword deck", "lsdyna_keyword_convert", ["1000000"], r"\.k\b", None),
    ("ansys-rst", "ANSYS result file, 3 sets", "ansys_records", ["1000000"], r"\.rst", None),
    ("ansys-cdb", "ANSYS input blocks", "ansys_input_blocks", ["1000000"], r".", None),
    ("femap", "FEMAP neutral file", "kit_femap", ["1000000"], r"\.neu", None),
    ("h3d", "H3D", "kit_h3d", ["1000000"], r"\.h3d", None),
    ("marc", "Marc post file", "kit_marc", ["1000000"], r".", None),
    ("mechanica", "Mechanica design study", "kit_mechanica", ["1000000"], r".", None),
    ("tecplot", "Tecplot binary", "kit_tecplot", ["1000000"], r"\.plt", None),
    ("unv", "I-DEAS universal, text", "kit_unv", ["1000000"], r"block\.unv\b", None),
    ("unv-binary", "I-DEAS universal, binary", "kit_unv", ["1000000"], r"block\.bunv", None),
    ("op2", "Nastran OUTPUT2", "kit_op2", ["1000000"], r"\.op2", None),
    ("xdb", "Nastran XDB", "kit_xdb", ["1000000"], r"\.xdb", None),
]


def run_process(argv, cpus, stdout_path=None):
    """Runs argv pinned to the CPUs: (seconds, peak resident KiB, exit code)."""
    out = open(stdout_path, "wb") if stdout_path else subprocess.DEVNULL
    t0 = time.perf_counter()
    proc = subprocess.Popen(["taskset", "-c", cpus] + argv, stdout=out, stderr=subprocess.STDOUT)
    _, status, usage = os.wait4(proc.pid, 0)
    seconds = time.perf_counter() - t0
    proc.returncode = os.waitstatus_to_exitcode(status)
    if stdout_path:
        out.close()
    return seconds, usage.ru_maxrss, proc.returncode


def generate(build, data, keys, regenerate, cpus):
    manifest_path = os.path.join(data, "manifest.json")
    manifest = {}
    if os.path.exists(manifest_path):
        with open(manifest_path) as f:
            manifest = json.load(f)
    wanted = [row for row in FORMATS if row[0] in keys]
    for bench in sorted({row[2] for row in wanted}):
        rows = [row for row in wanted if row[2] == bench]
        if not regenerate and all(r[0] in manifest and os.path.exists(manifest[r[0]]["argv"][0]) for r in rows):
            continue
        exe = os.path.join(build, "bench", "bench_" + bench)
        if not os.access(exe, os.X_OK):
            print("  %s: no benchmark executable %s (build it: scripts/build bench_%s)" % (bench, exe, bench))
            continue
        env = dict(os.environ, BENCH_GENERATE="1")
        print("  writing the model of %s ..." % bench, flush=True)
        text = subprocess.run(["taskset", "-c", cpus, exe] + rows[0][3], env=env, capture_output=True,
                              text=True).stdout
        lines = [ln.split()[1:] for ln in text.splitlines() if ln.startswith("generated ")]
        chosen = set()
        for key, _, _, _, pattern, _ in rows:
            match = [ln for ln in lines if re.search(pattern, " ".join(ln[1:]))]
            if not match:
                print("  %s: the benchmark wrote no model matching %s" % (key, pattern))
                continue
            elements, argv = int(match[-1][0]), match[-1][1:]
            manifest[key] = {"elements": elements, "argv": argv}
            chosen.add(os.path.dirname(argv[0]))
        for ln in lines:  # models written on the way (smaller, fewer states) are not kept
            folder = os.path.dirname(ln[1])
            if folder not in chosen and folder.startswith(tempfile.gettempdir()):
                shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(data, exist_ok=True)
    with open(manifest_path, "w") as f:
        json.dump(manifest, f, indent=1)
    return manifest


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.environ.get("QUENDOR_BUILD_DIR", os.path.join(HERE, "..", "build")))
    parser.add_argument("--converter")
    parser.add_argument("--baseline")
    parser.add_argument("--data", default=os.path.join(tempfile.gettempdir(), "quendor_bench_data"))
    parser.add_argument("--pairs", type=int, default=3)
    parser.add_argument("--only")
    parser.add_argument("--regenerate", action="store_true")
    parser.add_argument("--no-peer", action="store_true")
    parser.add_argument("--cpus", default="2-7")
    args = parser.parse_args()
    converter = args.converter or os.path.join(args.build, "Quendor", "Quendor")
    keys = args.only.split(",") if args.only else [row[0] for row in FORMATS]
    manifest = generate(args.build, args.data, keys, args.regenerate, args.cpus)
    work = tempfile.mkdtemp(prefix="quendor_peer_table_")
    print("converter %s; CPUs %s; median of %d pairs" % (converter, args.cpus, args.pairs))
    print()
    base_cols = "baseline s | baseline MB | " if args.baseline else ""
    print("| format | elements | %stime s | peak MB | B/element | peer | peer time s | peer peak MB | ratio | load |" %
          base_cols)
    print("|---|---|---|---|---|---|---|---|---|---|" + ("---|---|" if args.baseline else ""))
    for key, label, _, _, _, peer in FORMATS:
        if key not in keys:
            continue
        if key not in manifest:
            print("| %s | no model | | | | | | | | |" % label, flush=True)
            continue
        elements, argv = manifest[key]["elements"], manifest[key]["argv"]
        load = "%.1f %.1f %.1f" % os.getloadavg()
        ours, theirs, base = [], [], []
        failed, peer_note = "", ""
        use_peer = peer if not args.no_peer else None
        for _ in range(args.pairs):
            qelm = os.path.join(work, "out.qelm")
            log = os.path.join(work, key + ".log")
            if args.baseline:
                seconds, kib, code = run_process([args.baseline] + argv + ["-out", qelm], args.cpus, log)
                base.append((seconds, kib) if code == 0 else (float("nan"), 0))
            seconds, kib, code = run_process([converter] + argv + ["-out", qelm], args.cpus, log)
            if code != 0:
                failed = "converter exit %d (%s)" % (code, log)
                break
            ours.append((seconds, kib))
            if os.path.exists(qelm):
                os.remove(qelm)
            if use_peer:
                out = os.path.join(work, "peer")
                inputs = [a for a in argv if a != "-append"]
                plog = os.path.join(work, key + ".peer.log")
                seconds, kib, code = run_process(["/usr/bin/python3", os.path.join(HERE, "peer.py"), use_peer] +
                                                 inputs + [out], args.cpus, plog)
                shutil.rmtree(out, ignore_errors=True)
                if code != 0:
                    peer_note = "failed: exit %d (%s)" % (code, plog)
                    use_peer = None
                else:
                    theirs.append((seconds, kib))
        if failed:
            print("| %s | %d | %s | | | | | | |%s %s |" % (label, elements, failed, " | |" if args.baseline else "", load),
                  flush=True)
            continue
        ours.sort()
        t, kib = ours[len(ours) // 2]
        peak = kib * 1024.0
        cells = [label, "%d" % elements]
        if args.baseline:
            base.sort()
            bt, bkib = base[len(base) // 2]
            cells += ["%.2f" % bt, "%.0f" % (bkib * 1024.0 / 1e6)]
        cells += ["%.2f" % t, "%.0f" % (peak / 1e6), "%.0f" % (peak / elements)]
        if peer_note:
            cells += [peer, peer_note, "", ""]
        elif theirs:
            theirs.sort()
            pt, pkib = theirs[len(theirs) // 2]
            cells += [peer, "%.2f" % pt, "%.0f" % (pkib * 1024.0 / 1e6), "%.2f" % (t / pt)]
        else:
            cells += [peer or "none", "", "", ""]
        cells.append(load)
        print("| " + " | ".join(cells) + " |", flush=True)
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
