#!/usr/bin/python3
# Runs the Structured Text that `velmira-cli export-plc` generates and checks
# it against an independent decoder (Debian's python3-canmatrix, a test tool
# only: the programs never use it).
#
# The DBC file is imported into a new project as received and as sent frames
# and auto-mapped; then for both formats (l5x: Logix, plcopen: IEC) random
# frames are placed in the input image by the byte maps, the decode routine
# runs, and every member must equal canmatrix's value of the same frame within
# the precision of its type (a page's members only when the multiplexor
# selects the page; otherwise they keep their value). The decoded structures
# are copied to the sent frames' structures, the encode routine runs, and
# canmatrix must read the output image's frames back to the same values.
#
# The evaluator below runs exactly the ST subset the generator emits, with
# the dialect's typing: IEC needs equal types on both sides of an operator or
# assignment (untyped literals adopt the other side's type) and conversion
# functions that name their argument's type; integer types wrap at their
# width, a value that does not fit an integer assignment or conversion is an
# error, integer division truncates toward zero. Logix widens SINT and INT to
# DINT, and a DINT or LINT overflow is an error. REAL arithmetic rounds to
# single precision. DWORD_TO_REAL and its kin copy bits, as the export says.
#
# Usage: check_plc_code.py VELMIRA_CLI DBC_FILE WORK_FOLDER [FRAMES]
# (the project is made in a new folder inside WORK_FOLDER)
# Exits 77 when canmatrix is missing, 1 with one line per difference.
import csv
import io
import math
import os
import random
import re
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

try:
    import canmatrix.formats
except ImportError:
    sys.exit(77)

cli, dbc, work = sys.argv[1], sys.argv[2], sys.argv[3]
frames_per_run = int(sys.argv[4]) if len(sys.argv) > 4 else 1000

WIDTH = {"SINT": 8, "INT": 16, "DINT": 32, "LINT": 64, "USINT": 8, "UINT": 16, "UDINT": 32, "ULINT": 64,
         "BYTE": 8, "WORD": 16, "DWORD": 32, "LWORD": 64}
SIGNED = {"SINT", "INT", "DINT", "LINT"}
BITS = {"BYTE", "WORD", "DWORD", "LWORD"}
REALS = {"REAL", "LREAL"}
SIZE = dict((name, width // 8) for name, width in WIDTH.items())
SIZE.update(REAL=4, LREAL=8)
PACK = {"SINT": "<b", "INT": "<h", "DINT": "<i", "LINT": "<q", "USINT": "<B", "UINT": "<H", "UDINT": "<I",
        "ULINT": "<Q", "BYTE": "<B", "DWORD": "<I", "LWORD": "<Q", "REAL": "<f", "LREAL": "<d"}


class StError(Exception):
    pass


def f32(value):
    try:
        return struct.unpack("<f", struct.pack("<f", value))[0]
    except OverflowError:
        return math.copysign(math.inf, value)


def fits(kind, value):
    if kind in SIGNED:
        return -(1 << (WIDTH[kind] - 1)) <= value < (1 << (WIDTH[kind] - 1))
    return 0 <= value < (1 << WIDTH[kind])


def wrap(kind, value):
    value &= (1 << WIDTH[kind]) - 1
    if kind in SIGNED and value >= 1 << (WIDTH[kind] - 1):
        value -= 1 << WIDTH[kind]
    return value


def integer(kind):
    return kind in WIDTH


class Machine:
    """Variables: name -> [type, value]; structures: name -> {member: [type, value]}; arrays: name -> (type, list)."""

    def __init__(self, logix):
        self.logix = logix
        self.scalars = {}
        self.arrays = {}
        self.structs = {}

    # --- storage ---
    def cell(self, name, index):
        if name in self.arrays:
            kind, values = self.arrays[name]
            if index is None or not 0 <= index < len(values):
                raise StError("index %r out of %s" % (index, name))
            return kind, values, index
        if "." in name:
            tag, member = name.split(".", 1)
            slot = self.structs[tag][member]
        else:
            slot = self.scalars[name]
        return slot[0], slot, 1

    def load(self, name, index):
        kind, holder, key = self.cell(name, index)
        return kind, holder[key]

    def store(self, name, index, value):
        kind, holder, key = self.cell(name, index)
        holder[key] = self.convert_assign(kind, value)

    def convert_assign(self, kind, value):
        vkind, v = value
        if vkind == kind or (vkind == "LIT" and (integer(kind))) or (vkind == "LITR" and kind in REALS):
            if integer(kind):
                if not fits(kind, v):
                    raise StError("%r does not fit %s" % (v, kind))
                return v
            return f32(v) if kind == "REAL" else v
        if not self.logix:
            raise StError("IEC assignment of %s to %s" % (vkind, kind))
        if integer(kind):
            if vkind in REALS or vkind == "LITR":
                v = round(v)  # half to even, as Logix converts
            if vkind == "BOOL":
                raise StError("BOOL to %s" % kind)
            if not fits(kind, v):
                raise StError("%r does not fit %s" % (v, kind))
            return v
        if kind in REALS:
            if vkind == "BOOL":
                raise StError("BOOL to real")
            return f32(float(v)) if kind == "REAL" else float(v)
        raise StError("%s to %s" % (vkind, kind))

    def raw_bytes(self, name, index, count):
        kind, holder, key = self.cell(name, index)
        if name in self.arrays:
            data = b"".join(struct.pack(PACK[kind], v) for v in holder[key:])
        else:
            data = struct.pack(PACK[kind], holder[key])
        if len(data) < count:
            raise StError("COP reads beyond %s" % name)
        return data[:count]

    def write_bytes(self, name, index, data):
        kind, holder, key = self.cell(name, index)
        size = SIZE[kind]
        for n in range(len(data) // size):
            if name not in self.arrays and n > 0:
                raise StError("COP writes beyond %s" % name)
            holder[key + n] = struct.unpack(PACK[kind], data[n * size:(n + 1) * size])[0]


# --- parsing ---------------------------------------------------------------

TOKEN = re.compile(r"""\s*(?:
    (?P<comment>\(\*.*?\*\)) |
    (?P<typed>[A-Z]+\#(?:16\#[0-9A-Fa-f_]+|[0-9]+)) |
    (?P<hex>16\#[0-9A-Fa-f_]+) |
    (?P<real>[0-9]+\.[0-9]+(?:[Ee][+-]?[0-9]+)?) |
    (?P<int>[0-9]+) |
    (?P<name>[A-Za-z_][A-Za-z0-9_]*(?::[A-Za-z]+)?(?:\.[A-Za-z_][A-Za-z0-9_]*)*) |
    (?P<op>:=|<>|<=|>=|[=<>+\-*/()\[\],;]))""", re.X | re.S)
KEYWORDS = {"IF", "THEN", "ELSIF", "ELSE", "END_IF", "AND", "OR", "XOR", "NOT"}


def tokenize(text):
    tokens, at = [], 0
    text = text.rstrip()
    while at < len(text):
        match = TOKEN.match(text, at)
        if not match or match.end() == at:
            raise StError("cannot read %r" % text[at:at + 30])
        at = match.end()
        kind = match.lastgroup
        if kind == "comment":
            continue
        value = match.group(kind)
        if kind == "name" and value in KEYWORDS:
            kind = "op"
        tokens.append((kind, value))
    return tokens


class Parser:
    def __init__(self, tokens, machine):
        self.tokens, self.at, self.m = tokens, 0, machine

    def peek(self):
        return self.tokens[self.at] if self.at < len(self.tokens) else (None, None)

    def take(self, value=None):
        token = self.peek()
        if value is not None and token[1] != value:
            raise StError("expected %s, read %r" % (value, token))
        self.at += 1
        return token

    def statements(self, ends):
        body = []
        while self.peek()[1] not in ends:
            body.append(self.statement())
        return body

    def statement(self):
        kind, value = self.peek()
        if value == "IF":
            return self.if_statement()
        if kind != "name":
            raise StError("statement starts with %r" % value)
        self.take()
        if self.peek()[1] == "(":
            self.take("(")
            args = [self.expression()]
            while self.peek()[1] == ",":
                self.take(",")
                args.append(self.expression())
            self.take(")")
            self.take(";")
            return self.call_statement(value, args)
        index = None
        if self.peek()[1] == "[":
            self.take("[")
            index = self.expression()
            self.take("]")
        self.take(":=")
        expr = self.expression()
        self.take(";")
        m = self.m
        if index is None:
            return lambda: m.store(value, None, expr())
        return lambda: m.store(value, index()[1], expr())

    def if_statement(self):
        branches = []
        self.take("IF")
        condition = self.expression()
        self.take("THEN")
        branches.append((condition, self.statements({"ELSIF", "ELSE", "END_IF"})))
        otherwise = []
        while self.peek()[1] == "ELSIF":
            self.take()
            condition = self.expression()
            self.take("THEN")
            branches.append((condition, self.statements({"ELSIF", "ELSE", "END_IF"})))
        if self.peek()[1] == "ELSE":
            self.take()
            otherwise = self.statements({"END_IF"})
        self.take("END_IF")
        self.take(";")

        def run():
            for test, body in branches:
                kind, value = test()
                if kind != "BOOL":
                    raise StError("IF on %s" % kind)
                if value:
                    for step in body:
                        step()
                    return
            for step in otherwise:
                step()
        return run

    def call_statement(self, name, args):
        m = self.m
        if name == "BTD":
            source, source_bit, dest, dest_bit, length = args
            dname, dindex = dest.place

            def btd():
                skind, sval = source()
                if not integer(skind):
                    raise StError("BTD from %s" % skind)
                index = dindex()[1] if dindex else None
                dkind = m.cell(dname, index)[0]
                start, to, count = source_bit()[1], dest_bit()[1], length()[1]
                if to + count > WIDTH[dkind] or start + count > 32:
                    raise StError("BTD beyond its operands")
                bits = ((sval & 0xFFFFFFFF) >> start) & ((1 << count) - 1)  # SINT and INT widen with their sign
                old = m.load(dname, index)[1] & ((1 << WIDTH[dkind]) - 1)
                new = (old & ~(((1 << count) - 1) << to)) | (bits << to)
                m.store(dname, index, (dkind, wrap(dkind, new)))
            return btd
        if name == "COP":
            source, dest, length = args
            (sname, sindex), (dname, dindex) = source.place, dest.place

            def cop():
                si = sindex()[1] if sindex else None
                di = dindex()[1] if dindex else None
                count = length()[1] * SIZE[m.cell(dname, di)[0]]
                m.write_bytes(dname, di, m.raw_bytes(sname, si, count))
            return cop
        if name == "JSR":
            return lambda: None
        raise StError("unknown instruction %s" % name)

    # expressions, lowest precedence first
    def binary(self, operators, lower):
        left = lower()
        while self.peek()[1] in operators:
            op = self.take()[1]
            right = lower()
            left = self.m_op(op, left, right)
        return left

    def expression(self):
        return self.binary({"OR"}, self.xor_expression)

    def xor_expression(self):
        return self.binary({"XOR"}, self.and_expression)

    def and_expression(self):
        return self.binary({"AND"}, self.comparison)

    def comparison(self):
        return self.binary({"=", "<>", "<", ">", "<=", ">="}, self.sum)

    def sum(self):
        return self.binary({"+", "-"}, self.product)

    def product(self):
        return self.binary({"*", "/"}, self.unary)

    def unary(self):
        if self.peek()[1] == "-":
            self.take()
            operand = self.unary()

            def negate():
                kind, value = operand()
                if kind == "BOOL" or kind in BITS:
                    raise StError("minus on %s" % kind)
                return kind, -value
            return negate
        if self.peek()[1] == "NOT":
            self.take()
            operand = self.unary()

            def invert():
                kind, value = operand()
                if kind == "BOOL":
                    return kind, not value
                return kind, wrap(kind, ~value)
            return invert
        return self.primary()

    def primary(self):
        kind, value = self.take()
        if kind == "op" and value == "(":
            inner = self.expression()
            self.take(")")
            return inner
        if kind == "int":
            number = int(value)
            return lambda: ("LIT", number)
        if kind == "hex":
            number = int(value[3:].replace("_", ""), 16)
            return lambda: ("LIT", number)
        if kind == "real":
            number = float(value)
            return lambda: ("LITR", number)
        if kind == "typed":
            type_name, digits = value.split("#", 1)
            number = int(digits[3:], 16) if digits.startswith("16#") else int(digits)
            return lambda: (type_name, number)
        if kind != "name":
            raise StError("unexpected %r" % value)
        if self.peek()[1] == "(":
            self.take("(")
            args = [self.expression()]
            while self.peek()[1] == ",":
                self.take(",")
                args.append(self.expression())
            self.take(")")
            return self.function(value, args)
        index = None
        if self.peek()[1] == "[":
            self.take("[")
            index = self.expression()
            self.take("]")
        m = self.m
        if index is None:
            def read():
                return m.load(value, None)
        else:
            def read():
                return m.load(value, index()[1])
        read.place = (value, index)
        return read

    def function(self, name, args):
        if name in ("SHL", "SHR"):
            operand, count = args

            def shift():
                kind, value = operand()
                ckind, n = count()
                if kind not in BITS or not integer(ckind) and ckind != "LIT":
                    raise StError("%s on %s" % (name, kind))
                mask = (1 << WIDTH[kind]) - 1
                return kind, ((value << n) & mask) if name == "SHL" else (value >> n)
            return shift
        match = re.fullmatch(r"([A-Z]+)_TO_([A-Z]+)", name)
        if not match or len(args) != 1:
            raise StError("unknown function %s" % name)
        source, target = match.groups()
        operand = args[0]

        def convert():
            kind, value = operand()
            if kind != source:
                raise StError("%s of %s" % (name, kind))
            if source in ("DWORD", "LWORD") and target in REALS or source in REALS and target in BITS:
                return target, struct.unpack(PACK[target], struct.pack(PACK[source], value))[0]
            if integer(source) and integer(target):
                if source in BITS or target in BITS:
                    return target, wrap(target, value)  # bit strings convert bit by bit
                if not fits(target, value):
                    raise StError("%s(%r) out of range" % (name, value))
                return target, value
            if integer(source) and target in REALS:
                return target, f32(float(value)) if target == "REAL" else float(value)
            if source in REALS and target in REALS:
                return target, f32(value) if target == "REAL" else value
            if source in REALS and integer(target):
                rounded = round(value)
                if not fits(target, rounded):
                    raise StError("%s(%r) out of range" % (name, value))
                return target, rounded
            raise StError("unknown conversion %s" % name)
        return convert

    def m_op(self, op, left, right):
        logix = self.m.logix

        def operate():
            lk, lv = left()
            rk, rv = right()
            kind = unify(lk, rk, logix, op)
            if op in ("AND", "OR", "XOR"):
                if kind == "BOOL":
                    return kind, {"AND": lv and rv, "OR": lv or rv, "XOR": lv != rv}[op]
                if not integer(kind) or not logix and kind not in BITS:
                    raise StError("%s on %s" % (op, kind))
                result = {"AND": lv & rv, "OR": lv | rv, "XOR": lv ^ rv}[op]
                return kind, wrap(kind, result)
            if op in ("=", "<>", "<", ">", "<=", ">="):
                return "BOOL", {"=": lv == rv, "<>": lv != rv, "<": lv < rv, ">": lv > rv, "<=": lv <= rv,
                                ">=": lv >= rv}[op]
            if kind in BITS or kind == "BOOL":
                raise StError("%s on %s" % (op, kind))
            if kind in REALS:
                lv, rv = float(lv), float(rv)
                if kind == "REAL":
                    lv, rv = f32(lv), f32(rv)
                result = {"+": lv + rv, "-": lv - rv, "*": lv * rv}[op] if op != "/" else (
                    lv / rv if rv else math.copysign(math.inf, lv))
                return kind, f32(result) if kind == "REAL" else result
            if op == "/":
                if rv == 0:
                    raise StError("division by zero")
                result = abs(lv) // abs(rv) * (1 if (lv < 0) == (rv < 0) else -1)
            else:
                result = {"+": lv + rv, "-": lv - rv, "*": lv * rv}[op]
            if not fits(kind, result):
                raise StError("%s overflows %s" % (op, kind))
            return kind, result
        return operate


def unify(lk, rk, logix, op):
    if lk == rk and lk not in ("LIT", "LITR"):
        return lk
    if lk in ("LIT", "LITR") and rk in ("LIT", "LITR"):
        return "LREAL" if "LITR" in (lk, rk) else ("DINT" if logix else "LINT")
    if not logix:
        if lk == "LIT" and integer(rk) or lk == "LITR" and rk in REALS:
            return rk
        if rk == "LIT" and integer(lk) or rk == "LITR" and lk in REALS:
            return lk
        raise StError("IEC %s of %s and %s" % (op, lk, rk))
    kinds = {lk, rk}
    if "BOOL" in kinds:
        if kinds != {"BOOL"}:
            raise StError("%s of %s and %s" % (op, lk, rk))
        return "BOOL"
    if "LREAL" in kinds:
        return "LREAL"
    if "REAL" in kinds or "LITR" in kinds:
        return "REAL"
    return "LINT" if "LINT" in kinds else "DINT"


def compile_routine(text, machine):
    parser = Parser(tokenize(text), machine)
    body = parser.statements({None})

    def run():
        for step in body:
            step()
    return run


# --- the project -------------------------------------------------------------


def run(*args):
    done = subprocess.run([cli, *args], capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit("velmira-cli %s failed: %s" % (" ".join(args), done.stderr))
    return done.stdout


os.makedirs(work, exist_ok=True)
work = tempfile.mkdtemp(prefix="plc-code-", dir=work)
project = os.path.join(work, "project")
os.makedirs(project)
with open(os.path.join(project, "pargen.xml"), "w") as out:
    out.write("<Par_Gen><Eth_NumByte_IN>500</Eth_NumByte_IN><Eth_NumByte_OUT>496</Eth_NumByte_OUT></Par_Gen>")
run("import", project, dbc, "--received")
run("import", project, dbc, "--sent")
run("map", project, "--auto")
image_of = {}  # (image, cob_id, frame_byte 0-based) -> image byte
for row in csv.DictReader(io.StringIO(run("map", project, "--csv", "-"))):
    if row["cob_id"]:
        image_of[(row["image"], int(row["cob_id"], 16), int(row["frame_byte"]) - 1)] = int(row["byte"])

matrix = canmatrix.formats.loadp_flat(dbc)
frames = [f for f in matrix.frames if 1 <= f.size <= 8 and f.name != "VECTOR__INDEPENDENT_SIG_MSG"]
ABOUT = re.compile(r"(Received|Sent) frame row \d+ Cob_Id 0x([0-9A-F]+)")


def load_l5x(path):
    root = ET.parse(path).getroot()
    types = {}
    for data_type in root.iter("DataType"):
        members = {}
        for member in data_type.iter("Member"):
            if member.get("Hidden") == "true":
                continue
            members[member.get("Name")] = "BOOL" if member.get("DataType") == "BIT" else member.get("DataType")
        types[data_type.get("Name")] = members
    machine = Machine(True)
    instances = {}
    for tag in root.find("Controller/Tags"):
        side, cob = ABOUT.search(tag.find("Description").text).groups()
        instances[(side, int(cob, 16))] = tag.get("Name")
        machine.structs[tag.get("Name")] = {m: [t, False if t == "BOOL" else 0] for m, t in
                                            types[tag.get("DataType")].items()}
    program = root.find("Controller/Programs/Program")
    for tag in program.find("Tags"):
        if tag.get("Dimensions"):
            machine.arrays[tag.get("Name")] = (tag.get("DataType"), [0] * int(tag.get("Dimensions")))
        else:
            machine.scalars[tag.get("Name")] = [tag.get("DataType"), 0]
    machine.arrays["CanGw:I.Data"] = ("SINT", [0] * 500)
    machine.arrays["CanGw:O.Data"] = ("SINT", [0] * 496)
    routines = {}
    for routine in program.iter("Routine"):
        routines[routine.get("Name")] = "\n".join(line.text for line in routine.iter("Line"))
    return machine, instances, routines["Decode"], routines["Encode"], "CanGw:I.Data", "CanGw:O.Data"


NS = {"p": "http://www.plcopen.org/xml/tc6_0201", "x": "http://www.w3.org/1999/xhtml"}


def plcopen_type(node):
    child = list(node)[0]
    return child.get("name") if child.tag.endswith("derived") else child.tag.split("}")[1]


def load_plcopen(path):
    root = ET.parse(path).getroot()
    types = {}
    for data_type in root.iterfind(".//p:dataType", NS):
        types[data_type.get("name")] = {v.get("name"): plcopen_type(v.find("p:type", NS)) for v in
                                        data_type.iterfind("p:baseType/p:struct/p:variable", NS)}
    machines, bodies = {}, {}
    instances = {}
    for pou in root.iterfind(".//p:pou", NS):
        machine = Machine(False)
        for variable in pou.iterfind("p:interface/*/p:variable", NS):
            name = variable.get("name")
            kind = variable.find("p:type", NS)
            if kind.find("p:array", NS) is not None:
                upper = int(kind.find("p:array/p:dimension", NS).get("upper"))
                machine.arrays[name] = ("BYTE", [0] * (upper + 1))
            elif plcopen_type(kind) in types:
                doc = variable.find("p:documentation/x:p", NS).text
                side, cob = ABOUT.search(doc).groups()
                instances[(side, int(cob, 16))] = name
                machine.structs[name] = {m: [t, False if t == "BOOL" else 0] for m, t in
                                         types[plcopen_type(kind)].items()}
            else:
                machine.scalars[name] = [plcopen_type(kind), 0]
        bodies[pou.get("name")] = pou.find("p:body/p:ST/x:p", NS).text
        machines[pou.get("name")] = machine
    return machines, instances, bodies


def multiplexor_of(frame):
    return next((s for s in frame.signals if s.multiplex == "Multiplexor"), None)


def expected_names(frame, decoded):
    """The signals simple multiplexing shows: every one without a page, and the selected page's."""
    mux = multiplexor_of(frame)
    selected = decoded[mux.name].raw_value if mux else None
    return {s.name for s in frame.signals if s.multiplex is None or s.multiplex == "Multiplexor"
            or s.multiplex == selected}


def set_intel_bits(data, start, size, value):
    for bit in range(size):
        position = start + bit
        if value >> bit & 1:
            data[position // 8] |= 1 << position % 8
        else:
            data[position // 8] &= ~(1 << position % 8)


def random_frame(frame, rng):
    data = bytearray(rng.getrandbits(8) for _ in range(frame.size))
    mux = multiplexor_of(frame)
    if mux and rng.random() < 0.6:
        pages = sorted({s.multiplex for s in frame.signals if isinstance(s.multiplex, int)})
        if pages and mux.is_little_endian:
            set_intel_bits(data, mux.get_startbit(bit_numbering=1), mux.size, rng.choice(pages))
    return bytes(data)


def close(kind, got, signal, decoded, slack):
    expected = float(decoded.phys_value) if kind in REALS else decoded.raw_value
    if kind == "BOOL":
        return bool(got) == bool(decoded.raw_value)
    if integer(kind):
        return got == int(decoded.raw_value)
    if kind == "REAL" and abs(expected) > 3.4028234663852886e38:
        return got == math.copysign(math.inf, expected)  # beyond what a REAL holds
    if math.isnan(expected) or math.isnan(got):
        return math.isnan(expected) and math.isnan(got)
    if signal.is_float and float(signal.factor) == 1 and float(signal.offset) == 0:
        return got == expected or slack and kind == "REAL" and got == f32(expected)
    if kind == "LREAL":
        return abs(got - expected) <= 1e-12 * max(abs(expected), 1e-300)
    magnitude = abs(float(decoded.raw_value) * float(signal.factor)) + abs(float(signal.offset)) + abs(expected)
    tolerance = 4 * 2.0 ** -24 * magnitude
    if slack and abs(float(decoded.raw_value)) > 2 ** 21:
        tolerance += abs(float(signal.factor))  # an encoded REAL may round to the next raw value
    return abs(got - expected) <= tolerance or math.isinf(got) and got == expected


differences = []
compared = {"decoded": 0, "encoded": 0}


def check(format_name, decode_machine, encode_machine, instances, decode, encode, image_in, image_out, logix):
    rng = random.Random(20270104)
    carried = [f for f in frames if ("Received", f.arbitration_id.id) in instances]
    if not carried:
        differences.append("%s: no frame has a structure" % format_name)
        return
    for iteration in range(frames_per_run):
        sent_data = {}
        for frame in carried:
            data = random_frame(frame, rng)
            sent_data[frame] = data
            for byte, value in enumerate(data):
                position = image_of.get(("input", frame.arbitration_id.id, byte))
                if position is not None:
                    decode_machine.arrays[image_in][1][position] = value - 256 if logix and value > 127 else value
        before = {f: {k: list(v) for k, v in decode_machine.structs[instances[("Received", f.arbitration_id.id)]]
                      .items()} for f in carried}
        try:
            decode()
        except StError as error:
            differences.append("%s decode: %s" % (format_name, error))
            return
        for frame in carried:
            data = sent_data[frame]
            tag = instances[("Received", frame.arbitration_id.id)]
            decoded = frame.unpack(data)
            shown = expected_names(frame, decoded)
            members = decode_machine.structs[tag]
            for signal in frame.signals:
                if signal.name not in members:
                    continue
                kind, got = members[signal.name]
                if signal.name not in shown:
                    if [kind, got] != before[frame][signal.name] and not (
                            isinstance(got, float) and math.isnan(got)):
                        differences.append("%s %s.%s: changed while its page is not selected" % (
                            format_name, tag, signal.name))
                    continue
                compared["decoded"] += 1
                if not close(kind, got, signal, decoded[signal.name], False):
                    differences.append("%s frame %s %s.%s: decoded %r, canmatrix %s (raw %s)" % (
                        format_name, data.hex(), tag, signal.name, got, decoded[signal.name].phys_value,
                        decoded[signal.name].raw_value))
            # Encode the same values from the sent frame's structure.
            out_tag = instances.get(("Sent", frame.arbitration_id.id))
            if out_tag:
                for name, slot in members.items():
                    encode_machine.structs[out_tag][name] = list(slot)
        for position in range(len(encode_machine.arrays[image_out][1])):
            value = rng.getrandbits(8)
            encode_machine.arrays[image_out][1][position] = value - 256 if logix and value > 127 else value
        try:
            encode()
        except StError as error:
            differences.append("%s encode: %s" % (format_name, error))
            return
        for frame in carried:
            out_tag = instances.get(("Sent", frame.arbitration_id.id))
            if not out_tag:
                continue
            data = bytearray(frame.size)
            for byte in range(frame.size):
                position = image_of.get(("output", frame.arbitration_id.id, byte))
                if position is not None:
                    data[byte] = encode_machine.arrays[image_out][1][position] & 0xFF
            original = frame.unpack(sent_data[frame])
            again = frame.unpack(bytes(data))
            shown = expected_names(frame, original)
            for signal in frame.signals:
                if signal.name not in encode_machine.structs[out_tag] or signal.name not in shown:
                    continue
                kind, value = encode_machine.structs[out_tag][signal.name]
                compared["encoded"] += 1
                if not close(kind, value, signal, again[signal.name], True):
                    differences.append("%s frame %s %s.%s: %r encoded as %s (raw %s)" % (
                        format_name, sent_data[frame].hex(), out_tag, signal.name, value,
                        again[signal.name].phys_value, again[signal.name].raw_value))
        if len(differences) > 20:
            return


os.environ["SOURCE_DATE_EPOCH"] = "1765670400"
l5x = os.path.join(work, "code.L5X")
run("export-plc", project, "--format", "l5x", "-o", l5x)
machine, instances, decode_text, encode_text, image_in, image_out = load_l5x(l5x)
try:
    check("l5x", machine, machine, instances, compile_routine(decode_text, machine),
          compile_routine(encode_text, machine), image_in, image_out, True)
except StError as error:
    differences.append("l5x: %s" % error)

xml = os.path.join(work, "code.xml")
run("export-plc", project, "--format", "plcopen", "-o", xml)
machines, instances, bodies = load_plcopen(xml)
decoder, encoder = machines["CanGw_Decode"], machines["CanGw_Encode"]
try:
    check("plcopen", decoder, encoder, instances, compile_routine(bodies["CanGw_Decode"], decoder),
          compile_routine(bodies["CanGw_Encode"], encoder), "Image", "Image", False)
except StError as error:
    differences.append("plcopen: %s" % error)

print("%s: %d decoded and %d encoded values compared" % (os.path.basename(dbc), compared["decoded"],
                                                         compared["encoded"]), file=sys.stderr)
for line in differences[:20]:
    print(line)
sys.exit(1 if differences else 0)
