#!/usr/bin/python3
# Compares what velmira-cli keeps of a DBC file's signals with an independent
# reader (Debian's python3-canmatrix, a test tool only: the programs never use
# it). The file is imported into a new project as received frames, auto-mapped
# (`map --auto`, or `map --auto --align` when --align is given), and then:
#  - every row of `signals --csv` must match a canmatrix signal of a frame the
#    converter carries (start bit and length as the DBC writes them, byte
#    order, type, factor, offset, unit, multiplexing), and every such signal
#    must have its row;
#  - its image_bytes must be the image bytes (from `map --csv`) of the data
#    bytes canmatrix's own frame layout gives the signal;
#  - canmatrix must read the project's signals.dbc to the same definitions as
#    the original file, receivers, ranges, comments and value texts included.
# Prints one line per difference; exits 1 when there is any.
#
# Usage: compare_signals.py VELMIRA_CLI DBC_FILE WORK_FOLDER [--align]
import csv
import io
import os
import subprocess
import sys
from decimal import Decimal

import canmatrix.formats

cli, dbc, work = sys.argv[1], sys.argv[2], sys.argv[3]
align = sys.argv[4:] == ["--align"]
project = os.path.join(work, "project")
os.makedirs(project)
with open(os.path.join(project, "pargen.xml"), "w") as out:
    out.write("<Par_Gen><Eth_NumByte_IN>500</Eth_NumByte_IN><Eth_NumByte_OUT>500</Eth_NumByte_OUT></Par_Gen>")


def run(*args):
    done = subprocess.run([cli, *args], capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit("velmira-cli %s failed: %s" % (" ".join(args), done.stderr))
    return done.stdout


run("import", project, dbc, "--received")
run("map", project, "--auto", *(["--align"] if align else []))
image_of = {}  # (cob_id, frame_byte) -> image byte
for row in csv.DictReader(io.StringIO(run("map", project, "--csv", "-"))):
    if row["image"] == "input" and row["cob_id"]:
        image_of[(row["cob_id"].upper().replace("0X", "0x"), int(row["frame_byte"]))] = row["byte"]
rows = {(r["cob_id"], r["signal"]): r for r in csv.DictReader(io.StringIO(run("signals", project, "--csv", "-")))}

differences = []


def carried(frame):
    return 1 <= frame.size <= 8 and frame.name != "VECTOR__INDEPENDENT_SIG_MSG"


def cob_id(frame):
    return "0x%X" % frame.arbitration_id.id


def type_name(signal):
    if signal.is_float:
        return "double" if signal.size == 64 else "float"
    return "signed" if signal.is_signed else "unsigned"


def mux_text(signal):
    if signal.multiplex == "Multiplexor":
        return "M"
    return "" if signal.multiplex is None else str(int(signal.multiplex))


def frame_bytes(frame, signal):
    layout = frame.get_frame_layout()
    return sorted({bit // 8 for bit, owners in enumerate(layout) if signal in owners})


original = canmatrix.formats.loadp_flat(dbc)
seen = set()
for frame in original.frames:
    if not carried(frame):
        continue
    for signal in frame.signals:
        key = (cob_id(frame), signal.name)
        seen.add(key)
        row = rows.get(key)
        if row is None:
            differences.append("%s %s: no row in signals --csv" % key)
            continue
        expected = {
            "mux": mux_text(signal),
            "start_bit": str(signal.get_startbit(bit_numbering=1)),
            "length": str(signal.size),
            "byte_order": "intel" if signal.is_little_endian else "motorola",
            "type": type_name(signal),
            "unit": signal.unit,
            "image_bytes": ";".join(image_of.get((cob_id(frame), b + 1), "-") for b in frame_bytes(frame, signal)),
        }
        for field, value in expected.items():
            if row[field] != value:
                differences.append("%s %s: %s is %r, canmatrix says %r" % (key + (field, row[field], value)))
        for field in ("factor", "offset"):
            if float(row[field]) != float(getattr(signal, field)):
                differences.append("%s %s: %s is %s, canmatrix says %s" % (key + (field, row[field],
                                                                                   getattr(signal, field))))
for key in rows:
    if key not in seen:
        differences.append("%s %s: a row canmatrix does not know" % key)


def definitions(matrix):
    kept = {}
    for frame in matrix.frames:
        if not carried(frame):
            continue
        for signal in frame.signals:
            kept[(cob_id(frame), frame.arbitration_id.extended, signal.name)] = (
                signal.get_startbit(bit_numbering=1), signal.size, signal.is_little_endian, signal.is_signed,
                signal.is_float, Decimal(signal.factor), Decimal(signal.offset), float(signal.min),
                float(signal.max), signal.unit, sorted(signal.receivers), mux_text(signal),
                (signal.comment or "").replace("\r\n", "\n"),
                sorted((int(value), text) for value, text in signal.values.items()))
    return kept


before = definitions(original)
after = definitions(canmatrix.formats.loadp_flat(os.path.join(project, "signals.dbc")))
for key in sorted(set(before) | set(after)):
    if before.get(key) != after.get(key):
        differences.append("signals.dbc %s %s %s: %r read back as %r" % (key + (before.get(key), after.get(key))))

for line in differences:
    print(line)
sys.exit(1 if differences else 0)
