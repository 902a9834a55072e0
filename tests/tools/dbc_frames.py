#!/usr/bin/python3
# Lists the messages of a DBC file as an independent reader sees them, one per
# line: id in hexadecimal, "ext" or "std", data length, name, cycle time in ms.
# A test oracle only: the programs never use it.
import sys

import canmatrix.formats

matrix = canmatrix.formats.loadp_flat(sys.argv[1])
for frame in matrix.frames:
    name = frame.attributes.get("SystemMessageLongSymbol", frame.name)
    cycle = frame.attribute("GenMsgCycleTime", matrix)
    print("%X %s %d %s %d" % (frame.arbitration_id.id, "ext" if frame.arbitration_id.extended else "std",
                              frame.size, name, int(float(cycle or 0))))
