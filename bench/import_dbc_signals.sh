#!/usr/bin/env bash
# Times the whole `velmira-cli import` process for a DBC file of 500 messages
# carrying 4,000 signals (Intel and Motorola, signed, float, multiplexed, with
# comments and value descriptions) into an empty project as received frames:
# reading the file, writing both documents and the project's signals.dbc.
# Each run starts from an empty project again. Target: under 50 ms per run.
#
# Usage: bench/import_dbc_signals.sh [PATH_TO_VELMIRA_CLI] [REPETITIONS]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cli=${1:-$here/../build/default/src/velmira-cli}
repetitions=${2:-50}

if [[ ! -x $cli ]]; then
    echo "import_dbc_signals.sh: no velmira-cli at $cli (give its path as the first argument)" >&2
    exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dbc=$work/network.dbc
python3 - "$dbc" <<'PY'
import sys
lines = ['VERSION ""', '', 'NS_ :', '\tCM_', '\tBA_DEF_', '\tBA_', '\tVAL_', '\tSIG_VALTYPE_', '', 'BS_:', '',
         'BU_: ECU1 ECU2 ECU3', '']
raws = []
for i in range(500):
    raw = (0x80000000 | (0x18F00000 + i)) if i % 2 else 0x100 + i
    raws.append(raw)
    lines.append('BO_ %d Message_%d: 8 ECU%d' % (raw, i, i % 3 + 1))
    receivers = 'ECU%d,ECU%d' % ((i + 1) % 3 + 1, (i + 2) % 3 + 1)
    if i % 10 == 0:  # a multiplexed message: a page selector and seven signals on two pages
        lines.append(' SG_ Page_%d M : 0|8@1+ (1,0) [0|1] "" %s' % (i, receivers))
        for s in range(1, 8):
            lines.append(' SG_ Value_%d_%d m%d : %d|8@1+ (0.5,-20) [-20|107.5] "degC" %s'
                         % (i, s, s % 2, 8 * s, receivers))
        continue
    lines.append(' SG_ Speed_%d : 0|16@1+ (0.125,0) [0|8191.875] "rpm" %s' % (i, receivers))
    lines.append(' SG_ Torque_%d : 16|12@1- (0.5,0) [-1024|1023.5] "Nm" %s' % (i, receivers))
    lines.append(' SG_ Mode_%d : 28|4@1+ (1,0) [0|15] "" %s' % (i, receivers))
    lines.append(' SG_ Pressure_%d : 39|12@0+ (0.1,0) [0|409.5] "bar" %s' % (i, receivers))
    lines.append(' SG_ Flag_%d : 44|1@1+ (1,0) [0|1] "" %s' % (i, receivers))
    lines.append(' SG_ Level_%d : 45|3@1+ (1,0) [0|7] "" %s' % (i, receivers))
    lines.append(' SG_ Counter_%d : 48|8@1+ (1,0) [0|255] "" %s' % (i, receivers))
    lines.append(' SG_ Check_%d : 56|8@1+ (1,0) [0|255] "" %s' % (i, receivers))
    lines.append('')
lines.append('BA_DEF_ BO_ "GenMsgCycleTime" INT 0 65535;')
lines.append('BA_DEF_DEF_ "GenMsgCycleTime" 100;')
for i, raw in enumerate(raws):
    lines.append('BA_ "GenMsgCycleTime" BO_ %d %d;' % (raw, 10 * (i % 10 + 1)))
    lines.append('CM_ BO_ %d "Message %d of the network,\nwith a comment on two lines";' % (raw, i))
    if i % 10:
        lines.append('CM_ SG_ %d Torque_%d "Shaft torque, two\'s complement";' % (raw, i))
        lines.append('VAL_ %d Mode_%d 0 "Off" 1 "Idle" 2 "Run" 3 "Fault" ;' % (raw, i))
count = sum(1 for line in lines if line.startswith(' SG_ '))
assert count == 4000, count
open(sys.argv[1], 'w').write('\n'.join(lines) + '\n')
PY

python3 "$here/time_import.py" "$cli" "$dbc" "$work/Project" "$repetitions" "a 500-message DBC with 4000 signals"
