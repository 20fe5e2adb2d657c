#!/usr/bin/python3
"""Side-by-side timing of clustrova-cli and the peer libraries on the same pictures.

Driven by compare.sh, which makes the pictures first; see bench/README.md. Every cell runs our
CLI and the peers it is compared with, one after the other, round after round (interleaved), and
reports medians. Our clustering time is the CLI's `elapsed_ms` (the engine call); a peer's is its
runner's `cluster_s` (the clustering call alone). Wall times: ours is the whole CLI process (start,
decode, cluster, paint, write the output picture); a peer's is its runner's `total_s`, which starts
after the interpreter and its imports, so the wall ratio is on the peer's side of fair.
Raw runs go to results.jsonl, the table to results.md, both in the output folder.
"""
import argparse
import datetime
import json
import os
import platform
import re
import shlex
import statistics
import subprocess
import sys
import time

PY = "/usr/bin/python3"

# Published peer figures (bench-peers README, another 2-core machine, 2560 x 1600 photograph,
# c = 4, m = 2, 20 iterations): context only, for peers that cannot run here.
README_FIGURES = {"skfuzzy": 40.6}


def parse_args():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--cli", required=True, help="path to clustrova-cli")
    ap.add_argument("--pictures", required=True, help="folder written by make_pictures.sh")
    ap.add_argument("--peers", required=True, help="folder of the peer runners (read-only is fine)")
    ap.add_argument("--out", required=True, help="scratch folder for results and output pictures")
    ap.add_argument("--runs", type=int, default=3, help="runs per cell (median reported)")
    ap.add_argument("--slow-runs", type=int, default=1,
                    help="runs of the e1071 cells on multi-megapixel pictures (about a minute each)")
    ap.add_argument("--only", default="", help="comma-separated case ids to run (default: all)")
    ap.add_argument("--no-peers", action="store_true", help="run our CLI only")
    ap.add_argument("--sizes", action="store_true",
                    help="also FCM and HCM on every photograph size (0.07 to 12 MP), cheap peers only")
    ap.add_argument("--timeout", type=int, default=900, help="seconds per run")
    ap.add_argument("--table", action="store_true",
                    help="the performance table instead: ours as the whole process against the "
                         "peers' clustering call, and peak memory per pixel at 12 MP")
    ap.add_argument("--readme", metavar="FILE",
                    help="with --table: also write the table into FILE (bench/README.md) between "
                         "its '<!-- compare-table -->' and '<!-- /compare-table -->' lines")
    return ap.parse_args()


class Case:
    """One line of the comparison: our CLI on a picture with given options, and its peers.

    peers: list of (peer key, target ratio or None). The target is how many times faster than
    the peer our clustering must be.
    """

    def __init__(self, cid, title, picture, ours, peers=(), extra=None):
        self.cid, self.title, self.picture, self.ours, self.peers = cid, title, picture, ours, list(peers)
        self.extra = extra or {}  # "memory": the limit of peak RSS in bytes per pixel


def fcm(c, m, samples="pixels", iterations=20):
    return dict(method="fcm", clusters=c, exponent=m, iterations=iterations, samples=samples)


def hcm(c, iterations=20):
    return dict(method="hcm", clusters=c, iterations=iterations)


def table_cases():
    """The performance table: ours is the whole clustrova-cli process (start, reading the BMP, the
    run, the JSON), a peer's its clustering call alone; and peak memory at 12 MP."""
    p4, p12 = "photo-4mp.bmp", "photo-12mp.bmp"
    out = [
        Case("t-fcm-4mp", "FCM c=4 m=2, 4 MP photo", p4, fcm(4, 2),
             [("skfuzzy", 300), ("e1071-core", 130), ("e1071-distinct", 15), ("opencv", 12)]),
        Case("t-fcm-12mp", "FCM c=4 m=2, 12 MP photo", p12, fcm(4, 2), [("opencv", 10)]),
        Case("t-hcm-4mp", "HCM c=8, 4 MP photo", p4, hcm(8), [("opencv", 25)]),
    ]
    for method, c in (("fcm", 4), ("fcm", 16), ("hcm", 4), ("hcm", 16)):
        out.append(Case(f"t-mem-{method}{c}", f"peak memory, {method.upper()} c={c}, 12 MP photo", p12,
                        fcm(c, 2) if method == "fcm" else hcm(c), extra={"memory": 12.5}))
    # The same with the result written as BMP: the encoder's buffer counts too.
    out.append(Case("t-mem-fcm16-out", "peak memory, FCM c=16, 12 MP photo, --output BMP", p12,
                    fcm(16, 2), extra={"memory": 12.5, "output": True}))
    return out


def cases(args):
    if args.table:
        out = table_cases()
        if args.only:
            keep = set(args.only.split(","))
            out = [c for c in out if c.cid in keep]
        return out
    # Minimum distance -1 everywhere: c x -1 is below any shift, so exactly the requested passes
    # run, as in the peers (0 would still stop FCM on an exact fixed point of the rounded centres).
    p4, d4, p12 = "photo-4mp.bmp", "distinct-4mp.bmp", "photo-12mp.bmp"
    out = [
        Case("fcm-m2", "FCM c=4 m=2, 20 passes, every pixel, 4 MP photo", p4, fcm(4, 2),
             [("e1071", 50), ("e1071-core", None), ("skfuzzy", 200)]),
        Case("fcm-m4", "FCM c=4 m=4, 20 passes, every pixel, 4 MP photo", p4, fcm(4, 4),
             [("e1071", 20)]),
        Case("fcm-alldistinct", "FCM c=4 m=2, 20 passes, every pixel, all-distinct 4.2 MP", d4,
             fcm(4, 2), [("e1071", 20)]),
        Case("hcm", "HCM c=8, 20 passes, 4 MP photo", p4, hcm(8),
             [("opencv", 5), ("sklearn", 10)]),
        Case("hcm-alldistinct", "HCM c=8, 20 passes, all-distinct 4.2 MP", d4, hcm(8),
             [("opencv", 1)]),
        Case("fcm-colours", "FCM c=4 m=2, 20 passes, distinct colours weighted, 4 MP photo", p4,
             fcm(4, 2, "colours"), [("e1071-distinct", 10)]),
        # Per-pass cost: 20 and 2 passes at c = 4 and c = 32; (t20 - t2) / 18 is one pass alone.
        Case("fcm-c4-2", "FCM c=4 m=2, 2 passes, all-distinct (per-pass helper)", d4,
             fcm(4, 2, iterations=2)),
        Case("fcm-c32", "FCM c=32 m=2, 20 passes, every pixel, all-distinct 4.2 MP", d4, fcm(32, 2)),
        Case("fcm-c32-2", "FCM c=32 m=2, 2 passes, all-distinct (per-pass helper)", d4,
             fcm(32, 2, iterations=2)),
        Case("mem-12mp", "FCM c=16 m=2, 20 passes, every pixel, 12 MP photo (peak memory)", p12,
             fcm(16, 2)),
    ]
    if args.sizes:
        for pic in ("photo-0.07mp.bmp", "photo-1mp.bmp", "photo-12mp.bmp"):
            tag = pic[len("photo-"):-len(".bmp")]
            small = pic != "photo-12mp.bmp"
            out.append(Case(f"size-fcm-{tag}", f"FCM c=4 m=2, 20 passes, every pixel, {tag} photo",
                            pic, fcm(4, 2), [("e1071-core", None)] if small else []))
            out.append(Case(f"size-hcm-{tag}", f"HCM c=8, 20 passes, {tag} photo", pic, hcm(8),
                            [("opencv", None), ("sklearn", None)]))
    if args.only:
        keep = set(args.only.split(","))
        out = [c for c in out if c.cid in keep]
    return out


def peer_command(args, key, picture, ours):
    c, m, it = ours["clusters"], ours.get("exponent", "-"), ours["iterations"]
    p = args.peers
    img = os.path.join(args.pictures, picture)
    table = {
        "e1071": ["Rscript", f"{p}/e1071_fcm.R", img, c, m, it],
        "e1071-core": ["Rscript", f"{p}/e1071_fcm.R", img, c, m, it, "--core"],
        "e1071-distinct": ["Rscript", f"{p}/e1071_fcm.R", img, c, m, it, "--distinct"],
        "skfuzzy": [PY, f"{p}/skfuzzy_fcm.py", img, c, m, it],
        "opencv": [PY, f"{p}/opencv_kmeans.py", img, c, "-", it],
        "sklearn": [PY, f"{p}/sklearn_kmeans.py", img, c, "-", it],
    }
    return [str(x) for x in table[key]] + ["--seed", "1"]


def our_command(args, case, threads=None, output=None):
    o = case.ours
    cmd = [args.cli, os.path.join(args.pictures, case.picture), "--method", o["method"],
           "--clusters", str(o["clusters"]), "--iterations", str(o["iterations"]),
           "--min-distance", "-1", "--json", "--seed", "1"]
    if o["method"] == "fcm":
        cmd += ["--exponent", str(o["exponent"]), "--samples", o["samples"], "--init", "mean-std"]
    if threads is not None:
        cmd += ["--threads", str(threads)]
    if output:
        cmd += ["--output", output]
    return cmd


def timed(cmd, timeout, cwd):
    """Runs cmd under /usr/bin/time -v; returns (rc, stdout, stderr, wall s, max RSS kB, CPU s)."""
    tfile = os.path.join(cwd, ".time")
    t0 = time.perf_counter()
    try:
        r = subprocess.run(["/usr/bin/time", "-v", "-o", tfile] + cmd, capture_output=True,
                           text=True, timeout=timeout, cwd=cwd)
        rc, so, se = r.returncode, r.stdout, r.stderr
    except subprocess.TimeoutExpired as e:
        rc, so, se = -9, e.stdout or "", f"timeout after {timeout} s"
        so = so.decode() if isinstance(so, bytes) else so
    wall = time.perf_counter() - t0
    rss, cpu = 0, None
    try:
        text = open(tfile).read()
        m = re.search(r"Maximum resident set size \(kbytes\): (\d+)", text)
        rss = int(m.group(1)) if m else 0
        cpu = sum(float(x) for x in re.findall(r"(?:User|System) time \(seconds\): ([\d.]+)", text))
    except OSError:
        pass
    return rc, so, se, wall, rss, cpu


def parse_ours(stdout):
    """The CLI's JSON object: the whole stdout, or its last line that parses."""
    try:
        return json.loads(stdout)
    except json.JSONDecodeError:
        for line in reversed(stdout.strip().splitlines()):
            try:
                return json.loads(line)
            except json.JSONDecodeError:
                continue
    return None


def parse_peer(stdout):
    for line in stdout.splitlines():
        if line.startswith("RESULT "):
            return json.loads(line[len("RESULT "):])
    return None


def skfuzzy_available(peers):
    # As its runner does: SKFUZZY_PATH, else the source beside the runner.
    env = dict(os.environ)
    env.setdefault("SKFUZZY_PATH", os.path.join(peers, "scikit-fuzzy"))
    code = "import sys, os; sys.path.insert(0, os.environ['SKFUZZY_PATH']); import skfuzzy"
    return subprocess.run([PY, "-c", code], capture_output=True, env=env).returncode == 0


def median(xs):
    xs = [x for x in xs if x is not None]
    return statistics.median(xs) if xs else None


def machine_info(args):
    def sh(cmd):
        try:
            return subprocess.run(cmd, shell=True, capture_output=True, text=True).stdout.strip()
        except OSError:
            return ""
    cpu = sh("lscpu | sed -n 's/^Model name: *//p' | head -1")
    mem = sh("free -g | awk '/^Mem:/ {print $2}'")
    versions = " / ".join(v for v in (
        sh(f"{PY} -c \"import {mod}; print('{name}', {mod}.__version__)\" 2>/dev/null")
        for mod, name in (("numpy", "NumPy"), ("scipy", "SciPy"), ("sklearn", "scikit-learn"),
                          ("cv2", "OpenCV"))) if v)
    rver = sh("Rscript -e 'cat(R.version.string, \"/ e1071\", as.character(packageVersion(\"e1071\")))'")
    repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    commit = sh(f"git -C {shlex.quote(repo)} log -1 --format='%h %s'")
    return dict(cpu=cpu, cores=os.cpu_count(), mem_gib=mem, kernel=platform.release(),
                python=platform.python_version(), peers=versions, r=rver, commit=commit)


def main():
    args = parse_args()
    os.makedirs(args.out, exist_ok=True)
    outpics = os.path.join(args.out, "out")
    os.makedirs(outpics, exist_ok=True)
    jsonl = open(os.path.join(args.out, "results.jsonl"), "w")
    todo = cases(args)
    have_skfuzzy = skfuzzy_available(args.peers)
    info = machine_info(args)
    started = datetime.datetime.now(datetime.timezone.utc)
    load_start = os.getloadavg()
    records = []

    def log(msg):
        print(f"[{datetime.datetime.now().strftime('%H:%M:%S')}] {msg}", file=sys.stderr, flush=True)

    def record(rec):
        records.append(rec)
        jsonl.write(json.dumps(rec) + "\n")
        jsonl.flush()

    def peer_runs(key, case):
        if args.table:
            return args.runs
        big = case.picture not in ("photo-0.07mp.bmp", "photo-1mp.bmp")
        return args.slow_runs if key.startswith("e1071") and key != "e1071-distinct" and big else args.runs

    # Timed rounds, interleaved: every cell's runs are spread over the whole session.
    for r in range(1, args.runs + 1):
        for case in todo:
            log(f"round {r}/{args.runs}: {case.cid} ours")
            written = os.path.join(outpics, f"{case.cid}.bmp") if case.extra.get("output") else None
            rc, so, se, wall, rss, cpu = timed(our_command(args, case, output=written), args.timeout,
                                               args.out)
            js = parse_ours(so) if rc == 0 else None
            rec = dict(kind="ours", case=case.cid, run=r, rc=rc, wall_s=wall, rss_kb=rss, cpu_s=cpu,
                       load=os.getloadavg()[0])
            if js is None:
                rec["error"] = (se or so)[-400:]
                log(f"  FAILED rc={rc}: {rec['error'][-200:]}")
            else:
                rec.update(elapsed_s=js.get("elapsed_ms", 0) / 1000.0, passes=js.get("passes"),
                           json=js)
            record(rec)
            if args.no_peers:
                continue
            for key, _ in case.peers:
                if key == "skfuzzy" and not have_skfuzzy:
                    continue
                if r > peer_runs(key, case):
                    continue
                log(f"round {r}/{args.runs}: {case.cid} {key}")
                rc, so, se, wall, rss, cpu = timed(peer_command(args, key, case.picture, case.ours),
                                              args.timeout, args.out)
                res = parse_peer(so)
                prec = dict(kind="peer", case=case.cid, peer=key, run=r, rc=rc, wall_s=wall, rss_kb=rss,
                            cpu_s=cpu, load=os.getloadavg()[0])
                if res is None:
                    prec["error"] = (se or so)[-400:]
                    log(f"  FAILED rc={rc}: {prec['error'][-200:]}")
                else:
                    prec.update(cluster_s=res["cluster_s"], total_s=res["total_s"], prep_s=res.get("prep_s"),
                                iters_run=res.get("iters_run"), samples=res.get("samples", res.get("N")))
                record(prec)

    # Threads: one run each with 1 and 2 worker threads; centres, validity and the output
    # picture must agree byte for byte.
    identity = {}
    for case in todo:
        outs, jss = [], []
        for t in (1, 2):
            path = os.path.join(outpics, f"{case.cid}-t{t}.bmp")
            if os.path.exists(path):
                os.remove(path)
            log(f"threads {t}: {case.cid}")
            rc, so, se, wall, rss, cpu = timed(our_command(args, case, threads=t, output=path),
                                          args.timeout, args.out)
            outs.append(path if rc == 0 and os.path.exists(path) else None)
            jss.append(parse_ours(so) if rc == 0 else None)
            if rc != 0:
                log(f"  FAILED rc={rc}: {(se or so)[-200:]}")
        identity[case.cid] = compare_threads(outs, jss)
        record(dict(kind="threads", case=case.cid, result=identity[case.cid]))

    finished = datetime.datetime.now(datetime.timezone.utc)
    if args.table:
        md = table_report(args, todo, records, identity, info, started, finished, load_start,
                          os.getloadavg())
        if args.readme:
            write_into_readme(args.readme, md)
    else:
        md = report(args, todo, records, identity, info, started, finished, load_start,
                    os.getloadavg(), have_skfuzzy)
    with open(os.path.join(args.out, "results.md"), "w") as f:
        f.write(md)
    print(md)


def compare_threads(outs, jss):
    if None in jss or None in outs:
        return "run failed"
    keys = [k for k in ("centres", "validity", "passes") if k in jss[0]]
    if not keys:
        keys = [k for k in jss[0] if "ms" not in k and "time" not in k and "thread" not in k]
    diff = [k for k in keys if jss[0].get(k) != jss[1].get(k)]
    same_pic = open(outs[0], "rb").read() == open(outs[1], "rb").read()
    if diff or not same_pic:
        return "DIFFERENT: " + ", ".join(diff + ([] if same_pic else ["output picture"]))
    return "identical (" + ", ".join(keys + ["output picture"]) + ")"


def table_report(args, todo, records, identity, info, started, finished, load0, load1):
    """The performance table: ratio = the peer's clustering call ÷ our whole process (median wall
    time from outside), and peak memory in bytes per pixel."""
    by = {}
    for r in records:
        if r["kind"] in ("ours", "peer") and "error" not in r:
            by.setdefault((r["case"], r.get("peer", "ours")), []).append(r)
    failed = [r for r in records if "error" in r]
    names = {"skfuzzy": "scikit-fuzzy `cmeans`", "e1071-core": "e1071 `cmeans`, its C routine",
             "e1071-distinct": "e1071 on the distinct colours, counts as weights",
             "opencv": "OpenCV `kmeans`", "e1071": "e1071 `cmeans`", "sklearn": "scikit-learn `KMeans`"}
    group = ""
    try:
        group = open("/proc/self/autogroup").read().split()[-1]
    except (OSError, IndexError):
        pass
    weight = f"AUTOGROUP_NICE={group} " if group and group != "0" else ""
    L = [f"Measured {started:%Y-%m-%d %H:%M}–{finished:%H:%M} UTC with `{weight}bash bench/compare.sh OUT --table"
         f" --runs {args.runs}` at commit {info['commit'].split()[0]}, on {info['cpu']} ({info['cores']} "
         f"cores, {info['mem_gib']} GiB), Linux {info['kernel']}; load average {load0[0]:.1f} at the start, "
         f"{load1[0]:.1f} at the end. Peers: {info['r']}; {info['peers']}; scikit-fuzzy from "
         f"`../shared/bench-peers/scikit-fuzzy`. Every cell is the median of {args.runs} interleaved runs. "
         f"Ours: the whole `clustrova-cli` process (start, reading the BMP, the run, the JSON) with "
         f"`--init mean-std --min-distance -1`, 20 passes, all cores; a peer: its clustering call alone "
         f"(`cluster_s`), 20 iterations. Ratio = peer ÷ ours.",
         "",
         "| case | peer | peer s | ours s | ratio | target | met |",
         "|---|---|---|---|---|---|---|"]
    for case in todo:
        if case.extra.get("memory"):
            continue
        rs = by.get((case.cid, "ours"), [])
        o = median([r["wall_s"] for r in rs])
        first = True
        for key, target in case.peers:
            prs = by.get((case.cid, key), [])
            pc = median([r.get("cluster_s") for r in prs])
            ratio = pc / o if pc and o else None
            met = "—" if ratio is None else ("yes" if ratio >= target else f"**no** ({ratio / target:.2f} of it)")
            L.append(f"| {case.title if first else 'same'} | {names.get(key, key)} | {fmt_s(pc)} | {fmt_s(o)} | "
                     f"{'—' if ratio is None else f'{ratio:.0f}x' if ratio >= 10 else f'{ratio:.1f}x'} | "
                     f"≥ {target}x | {met} |")
            first = False
    L.append("")
    L.append("| peak memory, 12 MP photo (4000 × 3000) | max RSS MiB | bytes per pixel | target | met |")
    L.append("|---|---|---|---|---|")
    for case in todo:
        limit = case.extra.get("memory")
        if not limit:
            continue
        rs = by.get((case.cid, "ours"), [])
        if not rs:
            L.append(f"| {case.title} | — | — | ≤ {limit} | — |")
            continue
        kb = max(r["rss_kb"] for r in rs)
        pixels = 4000 * 3000
        per = kb * 1024 / pixels
        L.append(f"| {case.title} | {kb / 1024:.0f} | {per:.1f} | ≤ {limit} | "
                 f"{'yes' if per <= limit else '**no**'} |")
    L.append("")
    L.append("Our runs, stage by stage (median milliseconds from `--json`'s `timings`):")
    L.append("")
    stages = ["load_ms", "histogram_ms", "initialise_ms", "passes_ms", "output_sweep_ms", "layers_ms",
              "write_ms", "total_ms"]
    L.append("| case | " + " | ".join(s[:-3].replace("_", " ") for s in stages) + " | process |")
    L.append("|---|" + "---|" * (len(stages) + 1))
    for case in todo:
        rs = by.get((case.cid, "ours"), [])
        if not rs or "timings" not in rs[0].get("json", {}):
            continue
        cells = [median([r["json"]["timings"].get(s) for r in rs]) for s in stages]
        wall = median([r["wall_s"] for r in rs])
        L.append(f"| {case.cid} | " + " | ".join(f"{c:.1f}" for c in cells) + f" | {wall * 1000:.1f} |")
    L.append("")
    L.append("`--threads 1` against `--threads 2` (JSON centres, validity and passes, and the output "
             "picture): " + "; ".join(f"{cid} {res}" for cid, res in identity.items()) + ".")
    if failed:
        L.append("")
        L.append("Failed runs: " + "; ".join(f"{r['case']} {r.get('peer', 'ours')} run {r['run']} "
                                             f"(rc {r['rc']})" for r in failed))
    L.append("")
    return "\n".join(L)


def write_into_readme(path, md):
    text = open(path).read()
    begin, end = "<!-- compare-table -->", "<!-- /compare-table -->"
    if begin not in text or end not in text:
        print(f"warning: {path} has no {begin} ... {end} lines; the table is only printed", file=sys.stderr)
        return
    head, rest = text.split(begin, 1)
    _, tail = rest.split(end, 1)
    with open(path, "w") as f:
        f.write(head + begin + "\n" + md + end + tail)


def fmt_s(x):
    if x is None:
        return "—"
    return f"{x:.3f}" if x < 10 else f"{x:.1f}"


def report(args, todo, records, identity, info, started, finished, load0, load1, have_skfuzzy):
    by = {}
    for r in records:
        if r["kind"] in ("ours", "peer") and "error" not in r:
            by.setdefault((r["case"], r.get("peer", "ours")), []).append(r)
    failed = [r for r in records if "error" in r]

    def ours(cid, field):
        return median([r.get(field) for r in by.get((cid, "ours"), [])])

    L = []
    L.append("# clustrova-cli against peer libraries")
    L.append("")
    L.append(f"Run {started:%Y-%m-%d %H:%M}–{finished:%H:%M} UTC on {info['cpu']} ({info['cores']} cores, "
             f"{info['mem_gib']} GiB), Linux {info['kernel']}; load average {load0[0]:.2f} at start, "
             f"{load1[0]:.2f} at end.")
    L.append(f"Commit {info['commit']}. Peers: {info['r']}; {info['peers']}.")
    L.append(f"Medians of {args.runs} interleaved runs per cell (e1071 on multi-megapixel pictures: "
             f"{args.slow_runs}). Ours: `elapsed_ms` of the engine call, all cores; wall = whole CLI "
             f"process incl. decoding and writing nothing but the JSON. Peer: `cluster_s`; wall = the "
             f"runner's `total_s` (from after interpreter start-up). Ours runs with `--min-distance -1` and "
             f"`--init mean-std` (FCM), so that exactly the requested passes run; the peers start from "
             f"random pixels (their own choice) and cannot stop early either.")
    L.append("")
    L.append("## Ratios against the targets")
    L.append("")
    L.append("| case | peer | peer cluster s | ours s | ratio | target | wall: peer s / ours s (ratio) | met |")
    L.append("|---|---|---|---|---|---|---|---|")
    for case in todo:
        for key, target in case.peers:
            o = ours(case.cid, "elapsed_s")
            ow = ours(case.cid, "wall_s")
            if args.no_peers:
                continue
            if key == "skfuzzy" and not have_skfuzzy:
                fig = README_FIGURES["skfuzzy"] if case.cid == "fcm-m2" else None
                ctx = (f"not runnable here (no Debian package; PyPI unreachable). README figure, "
                       f"other machine: {fig} s, {fig / o:.0f}x ours (context only)" if fig and o else
                       "not runnable here")
                L.append(f"| {case.title} | scikit-fuzzy | — | {fmt_s(o)} | — | {target}x | {ctx} | n/a |")
                continue
            rs = by.get((case.cid, key), [])
            pc, pw = median([r.get("cluster_s") for r in rs]), median([r.get("total_s") for r in rs])
            its = sorted({str(r.get("iters_run")) for r in rs})
            ratio = pc / o if pc and o else None
            wratio = pw / ow if pw and ow else None
            met = "—" if target is None or ratio is None else ("yes" if ratio >= target else
                                                              f"**no** ({ratio / target:.2f} of target)")
            L.append(f"| {case.title} | {key} ({len(rs)} run{'s' if len(rs) != 1 else ''}, "
                     f"{'/'.join(its)} iters) | {fmt_s(pc)} | {fmt_s(o)} | "
                     f"{'—' if ratio is None else f'{ratio:.1f}x'} | {'—' if target is None else f'≥ {target}x'} | "
                     f"{fmt_s(pw)} / {fmt_s(ow)} ({'—' if wratio is None else f'{wratio:.1f}x'}) | {met} |")
            if key.endswith("-distinct") and rs:
                # Our time includes finding the distinct colours; the peer's cluster_s does not.
                pp = median([(r.get("prep_s") or 0) + r["cluster_s"] for r in rs])
                L.append(f"| (same, the peer's finding of its distinct colours, `prep_s`, counted too) | "
                         f"{key} | {fmt_s(pp)} | {fmt_s(o)} | {pp / o:.1f}x | (information) | | |")
    # Per-pass cost, c = 32 against c = 4: the difference between a long and a short run is
    # passes alone, without reading, initialisation and the output sweep.
    def per_pass(long, short):
        tl, ts = ours(long, "elapsed_s"), ours(short, "elapsed_s")
        pl, ps = ours(long, "passes"), ours(short, "passes")
        return (tl - ts) / (pl - ps) if tl and ts and pl and ps and pl > ps else None

    t4, t32 = ours("fcm-alldistinct", "elapsed_s"), ours("fcm-c32", "elapsed_s")
    if t4 and t32:
        p4, p32 = per_pass("fcm-alldistinct", "fcm-c4-2"), per_pass("fcm-c32", "fcm-c32-2")
        whole = t32 / t4
        marg = p32 / p4 if p4 and p32 else None
        met = "yes" if (marg or whole) <= 10 else f"**no** ({(marg or whole) / 10:.2f} of limit)"
        L.append(f"| FCM per pass, c=32 / c=4, all-distinct 4.2 MP | (ours only) | "
                 f"c=4: {fmt_s(p4)} s/pass | c=32: {fmt_s(p32)} s/pass | "
                 f"{'—' if marg is None else f'{marg:.1f}x'} (whole call {whole:.1f}x) | ≤ 10x | | {met} |")
    rss = max([r.get("rss_kb", 0) for r in by.get(("mem-12mp", "ours"), [])] or [0]) / 1024
    if rss:
        L.append(f"| Peak memory, FCM c=16, 12 MP photo | (ours only) | | "
                 f"{fmt_s(ours('mem-12mp', 'elapsed_s'))} | {rss:.0f} MB max RSS | < 400 MB | | "
                 f"{'yes' if rss < 400 else '**no**'} |")
    L.append("")
    L.append("## Every cell")
    L.append("")
    L.append("| case | picture | who | samples | runs | passes / iters | cluster s (median) | min–max | wall s | CPU s | max RSS MB |")
    L.append("|---|---|---|---|---|---|---|---|---|---|---|")
    for case in todo:
        for who in ["ours"] + [k for k, _ in case.peers]:
            rs = by.get((case.cid, who), [])
            if not rs:
                continue
            field = "elapsed_s" if who == "ours" else "cluster_s"
            vals = [r[field] for r in rs]
            its = sorted({str(r.get("passes" if who == "ours" else "iters_run")) for r in rs})
            wall = median([r["wall_s"] for r in rs])
            samples = rs[0].get("samples") if who != "ours" else rs[0].get("json", {}).get("samples")
            L.append(f"| {case.cid} | {case.picture} | {who} | {samples} | {len(rs)} | {'/'.join(its)} | "
                     f"{fmt_s(median(vals))} | {fmt_s(min(vals))}–{fmt_s(max(vals))} | {fmt_s(wall)} | "
                     f"{fmt_s(median([r.get('cpu_s') for r in rs]))} | "
                     f"{max(r['rss_kb'] for r in rs) / 1024:.0f} |")
    L.append("")
    L.append("Wall s and CPU s (user + system, all threads) are the process as seen from outside "
             "(`/usr/bin/time`), interpreter start-up included; for opencv they also hold the runner's "
             "untimed re-runs that count iterations.")
    L.append("")
    L.append("## --threads 1 against --threads 2")
    L.append("")
    L.append("| case | JSON and output picture |")
    L.append("|---|---|")
    for case in todo:
        L.append(f"| {case.cid} | {identity.get(case.cid, '—')} |")
    if failed:
        L.append("")
        L.append("## Failed runs")
        L.append("")
        for r in failed:
            L.append(f"- {r['case']} {r.get('peer', 'ours')} run {r['run']}: rc {r['rc']}: "
                     f"`{r['error'][-200:].strip()}`")
    L.append("")
    return "\n".join(L)


if __name__ == "__main__":
    main()
