#!/usr/bin/env bash
# Times the whole `velmira-cli import` process: a DBC file of 500 messages
# (with signals, comments and attributes, as a vehicle network's file has)
# into an empty project, as received frames. Each run starts from an empty
# project again. Target: under 50 ms per run.
#
# Usage: bench/import_dbc.sh [PATH_TO_VELMIRA_CLI] [REPETITIONS]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cli=${1:-$here/../build/default/src/velmira-cli}
repetitions=${2:-50}

if [[ ! -x $cli ]]; then
    echo "import_dbc.sh: no velmira-cli at $cli (give its path as the first argument)" >&2
    exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dbc=$work/network.dbc
python3 - "$dbc" <<'PY'
import sys
lines = ['VERSION ""', '', 'NS_ :', '\tCM_', '\tBA_DEF_', '\tBA_', '', 'BS_:', '', 'BU_: ECU1 ECU2 ECU3', '']
for i in range(500):
    extended = i % 2 == 1
    raw = (0x80000000 | (0x18F00000 + i)) if extended else 0x100 + i
    lines.append('BO_ %d Message_%d: 8 ECU%d' % (raw, i, i % 3 + 1))
    for s in range(4):
        lines.append(' SG_ Signal_%d_%d : %d|16@1+ (0.1,0) [0|6553.5] "unit" ECU%d,ECU%d'
                     % (i, s, s * 16, (i + 1) % 3 + 1, (i + 2) % 3 + 1))
    lines.append('')
lines.append('BA_DEF_ BO_ "GenMsgCycleTime" INT 0 65535;')
lines.append('BA_DEF_DEF_ "GenMsgCycleTime" 100;')
for i in range(500):
    raw = (0x80000000 | (0x18F00000 + i)) if i % 2 else 0x100 + i
    lines.append('BA_ "GenMsgCycleTime" BO_ %d %d;' % (raw, 10 * (i % 10 + 1)))
    lines.append('CM_ BO_ %d "Message %d of the network,\nwith a comment on two lines";' % (raw, i))
open(sys.argv[1], 'w').write('\n'.join(lines) + '\n')
PY

python3 "$here/time_import.py" "$cli" "$dbc" "$work/Project" "$repetitions" "a 500-message DBC"
