#!/usr/bin/env python3
"""Writes the largest project the editors can produce: 500 received and 500 sent
frames of eight data bytes each, every byte mapped, every setting given.

Usage: make_large_project.py PROJECT_DIR
The documents have the form the editors write (declaration, two-blank indent).
"""
import os
import sys

FRAMES = 500
IMAGE_BYTES = 500
DECLARATION = '<?xml version="1.0" encoding="UTF-8"?>\n'


def rows_document(root, list_element, rows):
    lines = [DECLARATION, f"<{root}>\n"]
    indent = "  "
    if list_element:
        lines.append(f"  <{list_element}>\n")
        indent = "    "
    for attributes in rows:
        text = " ".join(f'{name}="{value}"' for name, value in attributes)
        lines.append(f"{indent}<row {text} />\n")
    if list_element:
        lines.append(f"  </{list_element}>\n")
    lines.append(f"</{root}>\n")
    return "".join(lines)


def frame_type(k):
    return "2.0B (29 bits)" if k % 2 else "2.0A (11 bits)"


def cob_id(k):
    return f"0x{0x18FF0000 + k:X}" if k % 2 else f"0x{0x100 + k:X}"


def info_rows(first):
    return [[(f"B{n}", str((first + 8 * k + n - 1) % IMAGE_BYTES)) for n in range(1, 9)] for k in range(FRAMES)]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    project = sys.argv[1]
    os.makedirs(os.path.join(project, "bin"), exist_ok=True)

    settings = [("Eth_IP1", "192"), ("Eth_IP2", "168"), ("Eth_IP3", "1"), ("Eth_IP4", "100"),
                ("Eth_SM1", "255"), ("Eth_SM2", "255"), ("Eth_SM3", "255"), ("Eth_SM4", "0"),
                ("Eth_GAT1", "192"), ("Eth_GAT2", "168"), ("Eth_GAT3", "1"), ("Eth_GAT4", "1"),
                ("Eth_EN_GAT", "1"), ("Eth_PORT", "44818"), ("Eth_NumByte_IN", str(IMAGE_BYTES)),
                ("Eth_NumByte_OUT", str(IMAGE_BYTES)), ("EtherNetIP_En_CAN_Polls", "1"),
                ("EtherNetIP_CAN_Polls", "499"), ("Can_Baud", "9")]
    documents = {
        "pargen.xml": DECLARATION + "<Par_Gen>\n"
        + "".join(f"  <{name}>{value}</{name}>\n" for name, value in settings) + "</Par_Gen>\n",
        "Receive_Frame.xml": rows_document("EtherNetIP_to_Receive_CAN", "Receive_Frames", [
            [("Cob_Id", cob_id(k)), ("Type", frame_type(k)), ("Dimension", "8"),
             ("TimeOut", str(1000 + k)), ("Mnemonic", f"In {k}")] for k in range(FRAMES)]),
        "Send_Frame.xml": rows_document("EtherNetIP_to_Send_CAN", "Send_Frames", [
            [("Cob_Id", cob_id(k + FRAMES)), ("Type", frame_type(k)), ("Dimension", "8"),
             ("Send_Type", "On Data Change" if k % 3 == 0 else "On Timer"),
             ("Timer_Send", str(10 + k)), ("Mnemonic", f"Out {k}")] for k in range(FRAMES)]),
        "Receive_Info.xml": rows_document("Receive_Frames_Info", None, info_rows(0)),
        "Send_Info.xml": rows_document("Send_Frames_Info", None, info_rows(7)),
    }
    for name, text in documents.items():
        with open(os.path.join(project, name), "w", encoding="utf-8", newline="\n") as out:
            out.write(text)


if __name__ == "__main__":
    main()
