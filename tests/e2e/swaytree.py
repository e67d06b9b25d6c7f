#!/usr/bin/python3
# The program's windows in sway's tree (swaymsg -t get_tree on standard input), one a line:
# title, whether it has the keyboard (True or False), and x y width height.
import json
import sys

TITLES = ("平均値の差の検定", "エラー", "情報", "バージョン情報", "計算中")


def walk(node):
    if node.get("name") in TITLES and node.get("type") in ("con", "floating_con"):
        r = node["rect"]
        print(f"{node['name']}\t{node['focused']}\t{r['x']} {r['y']} {r['width']} {r['height']}")
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)


walk(json.load(sys.stdin))
