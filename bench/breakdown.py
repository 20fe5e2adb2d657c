#!/usr/bin/python3
"""Where clustrova-cli's time goes: median stage timings (--json's "timings") and peak memory.

Usage: bench/breakdown.py CLI PICTURES_DIR [RUNS] [extra clustrova-cli options]
PICTURES_DIR is the folder make_pictures.sh wrote. Runs FCM c=4 on the 4 and 12 MP photographs,
HCM c=8 on the 4 MP one, FCM and HCM c=16 on the 12 MP one, 20 passes (--min-distance -1),
one case after the other, RUNS rounds (default 3), and prints a Markdown table of the median
milliseconds per stage, the whole process's median wall time and the largest max RSS (MiB).
"""
import json
import statistics
import subprocess
import sys

cli, pictures = sys.argv[1], sys.argv[2]
runs = int(sys.argv[3]) if len(sys.argv) > 3 else 3
extra = sys.argv[4:]
fcm = ["--method", "fcm", "--init", "mean-std"]
cases = [("FCM c=4, 4 MP", "photo-4mp.bmp", fcm + ["--clusters", "4"]),
         ("FCM c=4, 12 MP", "photo-12mp.bmp", fcm + ["--clusters", "4"]),
         ("HCM c=8, 4 MP", "photo-4mp.bmp", ["--method", "hcm", "--clusters", "8"]),
         ("FCM c=16, 12 MP", "photo-12mp.bmp", fcm + ["--clusters", "16"]),
         ("HCM c=16, 12 MP", "photo-12mp.bmp", ["--method", "hcm", "--clusters", "16"])]
stages = ["load_ms", "histogram_ms", "initialise_ms", "passes_ms", "output_sweep_ms", "layers_ms",
          "write_ms", "total_ms"]
results = {name: [] for name, _, _ in cases}
for _ in range(runs):
    for name, picture, options in cases:
        command = ["/usr/bin/time", "-f", "%e %M", cli, f"{pictures}/{picture}", "--iterations", "20",
                   "--min-distance", "-1", "--seed", "1", "--json"] + options + extra
        done = subprocess.run(command, capture_output=True, text=True, check=True)
        wall, rss = done.stderr.split()[-2:]
        results[name].append((json.loads(done.stdout), float(wall), int(rss)))
print("| case | " + " | ".join(s[:-3].replace("_", " ") for s in stages) + " | process | max RSS MiB |")
print("|---|" + "---|" * (len(stages) + 2))
for name, _, _ in cases:
    rs = results[name]
    cells = [statistics.median(js["timings"][s] for js, _, _ in rs) for s in stages]
    wall = statistics.median(w for _, w, _ in rs)
    rss = max(m for _, _, m in rs)
    print(f"| {name} | " + " | ".join(f"{c:.1f}" for c in cells) + f" | {wall * 1000:.0f} | {rss / 1024:.0f} |")
