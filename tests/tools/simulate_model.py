#!/usr/bin/env python3
"""An independent calculation of `velmira-cli simulate`, for the tests.

It reads the two images, the log, the outputs file and signals.dbc itself and
writes the four tables as the model says the device behaves:

  simulate_model.py model PROJECT LOG [--outputs FILE] --image-csv FILE
                    --events FILE --sent-log FILE [--signals-csv FILE]

and it makes the inputs of the agreement test for a project of
bench/make_large_project.py (a signals file, a log, an outputs file):

  simulate_model.py generate PROJECT LOG OUTPUTS

Written for clarity, not speed: the whole log is held, each record's
time-outs are worked out from its own frames, and the events are sorted at
the end.
"""
import argparse
import decimal
import math
import os
import random
import re
import struct
import sys

NO_BYTE = 0xFFFF
EXTENDED = 0x80000000
LINE = re.compile(r"^[ \t\r]*\((\d{1,12})(?:\.(\d{0,9}))?\)[ \t\r]+(\S+)[ \t\r]+([0-9A-Fa-f]{3}|[0-9A-Fa-f]{8})#(\S*)")


def read_images(project):
    with open(os.path.join(project, "bin", "bank1.bin"), "rb") as f:
        bank1 = f.read()
    with open(os.path.join(project, "bin", "bank2.bin"), "rb") as f:
        bank2 = f.read()
    bit_rate, = struct.unpack_from("<I", bank1, 0x000)
    count, size_in, size_out = struct.unpack_from("<III", bank1, 0x070)
    received, sent = [], []
    for i in range(count):
        cob, timer, timeout, _, direction, dimension, _ = struct.unpack_from("<IIIBBBB", bank2, 32 * i)
        positions = list(struct.unpack_from("<8H", bank2, 32 * i + 16))
        record = {"id": cob & ~EXTENDED, "ext": bool(cob & EXTENDED), "timer": timer, "timeout": timeout,
                  "dim": dimension, "pos": positions}
        (sent if direction == 1 else received).append(record)
    return {"bit_rate": bit_rate, "in": size_in, "out": size_out, "received": received, "sent": sent}


def read_log(path):
    """The frames of the log: (line index, time in us, kind, id, ext, data)."""
    frames = []
    with open(path, "rb") as f:
        for index, raw in enumerate(f.read().decode("latin-1").split("\n")):
            if raw.strip(" \t\r") == "":
                continue
            m = LINE.match(raw)
            if not m:
                continue
            seconds, fraction, _, ident, payload = m.groups()
            value = int(ident, 16)
            ext = len(ident) == 8
            if not ext and value > 0x7FF:
                continue
            us = int(seconds) * 1000000 + int(((fraction or "") + "000000")[:6])
            if ext and value & 0x20000000:
                continue  # an error frame
            if payload.startswith("#"):
                kind, data = "fd", b""
            elif payload[:1] in ("R", "r"):
                kind, data = "remote", b""
            else:
                payload = payload.split("_")[0]
                if len(payload) % 2 or len(payload) > 16 or not re.fullmatch(r"[0-9A-Fa-f]*", payload):
                    continue
                kind, data = "data", bytes.fromhex(payload)
            frames.append((index, us, kind, value & (0x1FFFFFFF if ext else 0x7FF), ext, data))
    return frames


def cob_text(ident):
    return "0x%X" % ident


def seconds(us):
    return "%d.%06d" % (us // 1000000, us % 1000000)


def j1939_group(ident):
    group = (ident >> 8) & 0x3FFFF
    if (group >> 8) & 0xFF < 240:
        group &= 0x3FF00
    return group


# Signals ------------------------------------------------------------------

SG = re.compile(r"^\s*SG_\s+(\w+)\s*(M|m\d+)?\s*:\s*(\d+)\|(\d+)@([01])([+-])\s*\(([^,]+),([^)]+)\)")


def read_signals(project):
    path = os.path.join(project, "signals.dbc")
    if not os.path.exists(path):
        return None
    messages, current, types = {}, None, {}
    for line in open(path, encoding="utf-8", errors="replace"):
        if line.startswith("BO_ "):
            raw = int(line.split()[1])
            current = (raw & 0x1FFFFFFF, bool(raw & EXTENDED))
            messages[current] = []
        elif line.lstrip().startswith("SG_ ") and current:
            m = SG.match(line)
            name, mux, start, length, order, sign, factor, offset = m.groups()
            messages[current].append({"name": name, "mux": mux, "start": int(start), "length": int(length),
                                      "intel": order == "1", "signed": sign == "-", "factor": float(factor),
                                      "offset": float(offset), "type": "int"})
        elif line.startswith("SIG_VALTYPE_ "):
            parts = line.replace(";", " ").replace(":", " ").split()
            raw, name, kind = int(parts[1]), parts[2], int(parts[3])
            types[(raw & 0x1FFFFFFF, bool(raw & EXTENDED), name)] = "float" if kind == 1 else "double"
    for key, signals in messages.items():
        for s in signals:
            s["type"] = types.get((key[0], key[1], s["name"]), s["type"])
    return messages


def signal_bits(s):
    """The bit numbers of the signal, most significant first."""
    if s["intel"]:
        return [s["start"] + i for i in reversed(range(s["length"]))]
    bits, bit = [], s["start"]
    for _ in range(s["length"]):
        bits.append(bit)
        bit = bit + 15 if bit % 8 == 0 else bit - 1
    return bits


def raw_value(s, data):
    raw = 0
    for bit in signal_bits(s):
        raw = raw << 1 | ((data[bit // 8] >> (bit % 8)) & 1 if 0 <= bit < 64 else 0)
    return raw


def physical(s, data):
    raw = raw_value(s, data)
    if s["type"] == "float":
        value = struct.unpack("<f", struct.pack("<I", raw & 0xFFFFFFFF))[0]
    elif s["type"] == "double":
        value = struct.unpack("<d", struct.pack("<Q", raw))[0]
    elif s["signed"] and raw >> (s["length"] - 1) & 1:
        value = raw - (1 << s["length"])
    else:
        value = raw
    return float(value) * s["factor"] + s["offset"]


def number_text(value):
    """As C++'s to_chars gives a double: the shortest digits that read back,
    in fixed or scientific form, whichever is shorter (fixed on a tie)."""
    if math.isnan(value):
        return "-nan" if math.copysign(1, value) < 0 else "nan"
    if math.isinf(value):
        return "-inf" if value < 0 else "inf"
    exact = decimal.Decimal(repr(value))
    minus = "-" if exact.is_signed() else ""
    text = "".join(map(str, exact.as_tuple().digits)).strip("0")
    if not text:
        return minus + "0"
    n = len(text)
    e = exact.adjusted()  # the power of ten of the first digit
    power = e - (n - 1)  # of the last digit
    scientific = text[0] + ("." + text[1:] if n > 1 else "") + "e" + ("+" if e >= 0 else "-") + "%02d" % abs(e)
    if power >= 0:
        fixed = str(abs(int(value)))  # a whole number comes out exact, as %f writes it
    elif e >= 0:
        fixed = text[:e + 1] + "." + text[e + 1:]
    else:
        fixed = "0." + "0" * (-e - 1) + text
    return minus + (fixed if len(fixed) <= len(scientific) else scientific)


def image_signals(images, messages):
    """(record index, signal, multiplexor) of every signal the image holds whole."""
    result = []
    for r, record in enumerate(images["received"]):
        signals = messages.get((record["id"], record["ext"]))
        if not signals:
            continue

        def whole(s):
            return 0 < s["length"] <= 64 and all(
                b // 8 < record["dim"] and record["pos"][b // 8] != NO_BYTE for b in signal_bits(s))
        mux = None
        for s in signals:
            if s["mux"] == "M" and whole(s):
                mux = s
                result.append((r, s, None))
        for s in signals:
            if s["mux"] == "M" or not whole(s):
                continue
            if s["mux"] and mux is None:
                continue
            result.append((r, s, mux if s["mux"] else None))
    return result


def signal_in_image(images, entry, image):
    r, s, mux = entry
    pos = images["received"][r]["pos"]
    data = [image.get(p, 0) if p != NO_BYTE else 0 for p in pos]
    if mux is not None and raw_value(mux, data) != int(s["mux"][1:]):
        return None
    return physical(s, data)


def same(a, b):
    return a == b or (a is not None and b is not None and math.isnan(a) and math.isnan(b))


# The model ----------------------------------------------------------------

def model(args):
    images = read_images(args.project)
    frames = read_log(args.log)
    received, sent = images["received"], images["sent"]
    start = frames[0][1] if frames else 0
    timed = []  # (index, time) with time never running back
    last = 0
    for frame in frames:
        t = max(frame[1] - start, last)
        last = t
        timed.append((frame, t))
    end = last
    lines_of = [frame[0] for frame, _ in timed]

    # Events: each with a sort key (emission line, order within the line).
    events = []
    image, image_rows, signal_rows = {}, [], []
    signals = None
    if args.signals_csv:
        messages = read_signals(args.project)
        signals = image_signals(images, messages or {})
        values = [signal_in_image(images, entry, image) for entry in signals]
    by_id = {}
    for r, record in enumerate(received):
        by_id.setdefault((record["id"], record["ext"]), []).append(r)
    known = set(by_id) | {(record["id"], record["ext"]) for record in sent}
    last_dlc = [record["dim"] for record in received]
    times_of = [[] for _ in received]
    unknown = {}
    for n, (frame, t) in enumerate(timed):
        index, _, kind, ident, ext, data = frame
        if kind != "data":
            continue
        key = (ident, ext)
        if key not in known:
            entry = unknown.setdefault(key, [t, 0, n])
            entry[1] += 1
            continue
        before = {}
        for r in by_id.get(key, []):
            record = received[r]
            times_of[r].append((n, t))
            for k in range(min(len(data), record["dim"])):
                p = record["pos"][k]
                if p != NO_BYTE:
                    before.setdefault(p, image.get(p, 0))
                    image[p] = data[k]
            if len(data) != last_dlc[r]:
                last_dlc[r] = len(data)
                events.append(((n, 2, r, 1), t, record["id"], "dlc", str(len(data))))
        changed = sorted(p for p, old in before.items() if image[p] != old)
        for p in changed:
            image_rows.append("%s,%d,%d\n" % (seconds(t), p, image[p]))
        if signals is not None and changed:
            # A signal can change only with a byte of its frame.
            touched = set(changed)
            for s, entry in enumerate(signals):
                if touched.isdisjoint(images["received"][entry[0]]["pos"]):
                    continue
                value = signal_in_image(images, entry, image)
                if value is None or same(values[s], value):
                    continue
                values[s] = value
                signal_rows.append("%s,%s,%s\n" % (seconds(t), entry[1]["name"], number_text(value)))

    # Time-outs of each record from its own frames: the line that fires one
    # is the first frame line later than the deadline.
    import bisect
    frame_times = [t for _, t in timed]

    def firing_line(deadline):
        n = bisect.bisect_right(frame_times, deadline)
        return n if n < len(timed) else len(timed)  # len: at the end
    for r, record in enumerate(received):
        T = record["timeout"] * 1000
        if T == 0 or not timed:
            continue
        previous = 0
        for n, t in times_of[r]:
            if t - previous > T:
                events.append(((firing_line(previous + T), 0, previous + T, r), previous + T, record["id"], "timeout", ""))
                events.append(((n, 2, r, 0), t, record["id"], "resumed", ""))
            previous = t
        if end - previous >= T:
            events.append(((firing_line(previous + T), 0, previous + T, r), previous + T, record["id"], "timeout", ""))
    for (ident, ext), (t, count, n) in unknown.items():
        detail = str(count)
        if ext:
            for record in received + sent:
                if record["ext"] and j1939_group(record["id"]) == j1939_group(ident):
                    detail += "; J1939 PGN 0x%04X of %s" % (j1939_group(ident), cob_text(record["id"]))
                    break
        events.append(((n, 1, 0, 0), t, ident, "unknown", detail))
    events.sort(key=lambda e: e[0])

    with open(args.image_csv, "w") as f:
        f.write("time_s,byte,value\n" + "".join(image_rows))
    with open(args.events, "w") as f:
        f.write("time_s,cob_id,event,detail\n")
        for _, t, ident, kind, detail in events:
            f.write("%s,%s,%s,%s\n" % (seconds(t), cob_text(ident), kind, detail))
    if args.signals_csv:
        with open(args.signals_csv, "w") as f:
            f.write("time_s,signal,value\n" + "".join(signal_rows))

    # Sent: every send's time, then the output image as it stands then.
    rows = []
    if args.outputs:
        for number, line in enumerate(open(args.outputs), 1):
            line = line.strip()
            if not line or (number == 1 and line == "time_s,byte,value"):
                continue
            t, byte, value = line.split(",")
            whole, _, fraction = t.strip().partition(".")
            us = int(whole) * 1000000 + int((fraction + "000000")[:6])
            if us <= end:
                rows.append((us, int(byte), int(value)))
    sends = set()
    if timed:
        for r, record in enumerate(sent):
            P = record["timer"] * 1000
            if P > 0:
                sends.update((k * P, r) for k in range(1, end // P + 1))
        output = {}
        group_times = sorted({t for t, _, _ in rows})
        for t in group_times:
            before = dict(output)
            for u, byte, value in rows:
                if u == t:
                    output[byte] = value
            changed = {b for b in output if output[b] != before.get(b, 0)}
            for r, record in enumerate(sent):
                if record["timer"] == 0 and any(record["pos"][k] in changed for k in range(record["dim"])):
                    sends.add((t, r))
    output, applied, out = {}, 0, []
    for t, r in sorted(sends):
        while applied < len(rows) and rows[applied][0] <= t:
            output[rows[applied][1]] = rows[applied][2]
            applied += 1
        record = sent[r]
        data = "".join("%02X" % (output.get(p, 0) if p != NO_BYTE and p < images["out"] else 0)
                       for p in record["pos"][:record["dim"]])
        ident = ("%08X" if record["ext"] else "%03X") % record["id"]
        out.append("(%s) can0 %s#%s\n" % (seconds(start + t), ident, data))
    with open(args.sent_log, "w") as f:
        f.write("".join(out))


# The inputs of the agreement test ------------------------------------------

def generate(args):
    """Signals for every fifth received frame, a log with gaps, DLC changes,
    unknown and J1939 identifiers, and an outputs file."""
    rnd = random.Random(25)
    images = read_images(args.project)
    received = images["received"]
    lines = ['VERSION ""', "", "NS_ :", "", "BS_:", "", "BU_: ECU", ""]
    valtypes = []
    layouts = {}
    for k, record in enumerate(received):
        if k % 5:
            continue
        raw = record["id"] | (EXTENDED if record["ext"] else 0)
        lines.append("BO_ %d Frame_%d: 8 ECU" % (raw, k))
        if k % 10 == 0:
            lines.append(' SG_ Speed_%d : 0|16@1+ (0.1,0) [0|6553.5] "" ECU' % k)
            lines.append(' SG_ Temp_%d : 23|12@0- (0.5,-40) [0|0] "" ECU' % k)
            lines.append(' SG_ Level_%d : 32|32@1- (1,0) [0|0] "" ECU' % k)
            valtypes.append("SIG_VALTYPE_ %d Level_%d : 1;" % (raw, k))
            layouts[(record["id"], record["ext"])] = "float"
        else:
            lines.append(' SG_ Page_%d M : 0|8@1+ (1,0) [0|0] "" ECU' % k)
            lines.append(' SG_ A_%d m0 : 8|16@1+ (0.25,1) [0|0] "" ECU' % k)
            lines.append(' SG_ B_%d m1 : 8|16@1- (1,0) [0|0] "" ECU' % k)
            lines.append(' SG_ Flag_%d : 63|1@1+ (1,0) [0|0] "" ECU' % k)
        lines.append("")
    lines.extend(valtypes)
    with open(os.path.join(args.project, "signals.dbc"), "w") as f:
        f.write("\n".join(lines) + "\n")

    start = 1700000000 * 1000000 + 123456
    out = []
    t = start
    for n in range(20000):
        t += rnd.choice((100, 250, 250, 500, 1000))
        if 9000 <= n < 9400:
            t += 5000  # a quiet stretch: most frames time out
        roll = rnd.random()
        if roll < 0.02:
            ident = "%03X" % rnd.choice((0x7F0, 0x7F1, 0x050))
        elif roll < 0.04:
            # 29-bit identifiers unknown to the project, some of a project frame's J1939 group
            base = received[rnd.randrange(1, len(received), 2)]["id"]
            ident = "%08X" % rnd.choice(((base & ~0xFF) | 0x42, 0x18EA0000 | rnd.randrange(256)))
        elif roll < 0.045:
            out.append("(%d.%06d) can0 %03X#R\n" % (t // 1000000, t % 1000000, 0x100 + 2 * rnd.randrange(200)))
            continue
        elif roll < 0.05:
            out.append("(%d.%06d) can0 %03X##1AABB\n" % (t // 1000000, t % 1000000, 0x100))
            continue
        elif roll < 0.052:
            out.append("not a frame line at all\n")
            continue
        else:
            k = rnd.randrange(0, len(received) // 2) if n % 3 else rnd.randrange(len(received))
            record = received[k]
            ident = ("%08X" if record["ext"] else "%03X") % record["id"]
            kind = layouts.get((record["id"], record["ext"]))
            data = bytearray(rnd.randrange(256) for _ in range(8))
            if kind == "float":
                struct.pack_into("<f", data, 4, rnd.choice((0.5, 1.25, -3.0, 100.0, 0.0)))
            dlc = 8 if rnd.random() < 0.97 else rnd.randrange(9)
            ident_data = data[:dlc].hex().upper()
            out.append("(%d.%06d) can0 %s#%s\n" % (t // 1000000, t % 1000000, ident, ident_data))
            continue
        data = bytes(rnd.randrange(256) for _ in range(rnd.randrange(9)))
        out.append("(%d.%06d) can0 %s#%s\n" % (t // 1000000, t % 1000000, ident, data.hex().upper()))
    with open(args.log, "w") as f:
        f.write("".join(out))
    duration = (t - start) / 1e6
    rows, at = ["time_s,byte,value\n"], 0.0
    while at < duration + 1:
        at += rnd.choice((0.01, 0.05, 0.2))
        for _ in range(rnd.randrange(1, 4)):
            rows.append("%.6f,%d,%d\n" % (at, rnd.randrange(images["out"]), rnd.choice((0, 1, 7, 200))))
    with open(args.outputs_file, "w") as f:
        f.write("".join(rows))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    m = sub.add_parser("model")
    m.add_argument("project")
    m.add_argument("log")
    m.add_argument("--outputs")
    m.add_argument("--image-csv", required=True)
    m.add_argument("--events", required=True)
    m.add_argument("--sent-log", required=True)
    m.add_argument("--signals-csv")
    g = sub.add_parser("generate")
    g.add_argument("project")
    g.add_argument("log")
    g.add_argument("outputs_file")
    args = parser.parse_args()
    model(args) if args.command == "model" else generate(args)


if __name__ == "__main__":
    sys.exit(main())
