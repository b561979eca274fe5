#!/usr/bin/env python3
"""Turns the G.722.1 table file into constexpr arrays.

Usage: gen_g7221_tables.py TABLES.txt OUT.h
Each block "# name: meaning; type T; dims" followed by decimal values becomes
`inline constexpr T name[count]` (flat, row-major). The SHA-256 index at the end
of the file is checked for every block.
"""
import hashlib
import re
import sys

from cxx_table import constexpr_array, write_header

HEADER = re.compile(r"^# ([a-z0-9_]+): (.*); type (int16|uint16|int32); (.*)$")
CTYPE = {"int16": "int16_t", "uint16": "uint16_t", "int32": "int32_t"}


def parse(path):
    blocks, index, cur, in_index = [], {}, None, False
    for line in open(path, encoding="utf-8"):
        line = line.rstrip("\n")
        if line.startswith("# INDEX"):
            in_index, cur = True, None
            continue
        if in_index:
            parts = line.split()
            if len(parts) == 3:
                index[parts[0]] = (int(parts[1]), parts[2])
            continue
        m = HEADER.match(line)
        if m:
            cur = {"name": m.group(1), "meaning": m.group(2), "type": m.group(3), "values": []}
            blocks.append(cur)
        elif line.startswith("#") or not line.strip():
            continue
        elif cur is not None:
            cur["values"].extend(int(v) for v in line.split())
    return blocks, index


def main():
    blocks, index = parse(sys.argv[1])
    body = []
    for b in blocks:
        vals = b["values"]
        count, digest = index[b["name"]]
        text = " ".join(str(v) for v in vals)
        if len(vals) != count or hashlib.sha256(text.encode()).hexdigest() != digest:
            sys.exit(f"table {b['name']}: values do not match the index")
        body += [f"// {b['meaning']}"] + constexpr_array(CTYPE[b["type"]], b["name"], vals) + [""]
    write_header(sys.argv[2], "gen_g7221_tables.py from the codec's table file", "g7221_tab", body)


if __name__ == "__main__":
    main()
