"""Times the whole `velmira-cli import` process of one DBC file into an empty
project as received frames, against `cat` of the same file.

Wall time is what the user waits for; user + system time is the process's own
work, which a loaded machine does not inflate. `cat` of the file is the floor
of starting a process and reading it. Each run starts from an empty project.

Usage: python3 bench/time_import.py VELMIRA_CLI DBC PROJECT_DIR REPETITIONS DESCRIPTION
"""
import os
import resource
import shutil
import subprocess
import sys
import time


def timed(command):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, check=True)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def main():
    cli, dbc, project, repetitions, description = sys.argv[1:6]
    repetitions = int(repetitions)
    imports, cats = [], []
    for _ in range(repetitions):
        shutil.rmtree(project, ignore_errors=True)
        os.mkdir(project)
        imports.append(timed([cli, "import", project, dbc, "--received"]))
        cats.append(timed(["cat", dbc]))
    rows = open(os.path.join(project, "Receive_Frame.xml")).read().count("<row ")
    signals_path = os.path.join(project, "signals.dbc")
    signals = sum(1 for line in open(signals_path) if line.startswith(" SG_ ")) if os.path.exists(signals_path) else 0

    def ms(seconds):
        return "%.1f ms" % (seconds * 1000)

    print("import of %s (%d bytes; %d rows written, %d signals kept in signals.dbc), best of %d runs: "
          "wall %s, user+system %s; cat of the file: wall %s, user+system %s (target: import under 50 ms)"
          % (description, os.path.getsize(dbc), rows, signals, repetitions, ms(min(w for w, _ in imports)),
             ms(min(c for _, c in imports)), ms(min(w for w, _ in cats)), ms(min(c for _, c in cats))))


main()
