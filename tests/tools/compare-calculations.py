#!/usr/bin/python3
"""Compares two outputs of calcsnapshot line by line and tells what changed.

    compare-calculations.py OLD.tsv NEW.tsv

Counts the calculations whose result texts differ, those whose stored doubles differ, and for
each field how often; prints the first changed calculations with their old and new values.
tests/tools/compare-calculations.sh makes both files from two builds of the engine.
"""
import math
import sys

INPUTS = ["i", "Count1", "Count2", "Mean1", "Mean2", "Sd1", "Sd2", "level", "twoSided", "sdKnown", "outcome"]
DOUBLES = ["PooledSd", "Var1", "Var2", "ZValue", "FValue", "TValue", "DegFree", "ProbT", "ProbF",
           "SigLevelValue", "FTestLevel"]
OTHERS = ["EqualVariance", "FDegFree1", "FDegFree2", "TestMode"]
TEXTS = ["FValueText", "ProbFText", "TValueText", "DegFreeText", "ProbTText", "ConclusionText"]
FIELDS = INPUTS + DOUBLES + OTHERS + TEXTS
SHOWN = 20


def main(old_path, new_path):
    total = text_changed = double_changed = 0
    by_field = {}
    largest = {}  # per stored double: the largest absolute change and where
    relative = {}  # per stored double: how many changed by under 1e-14, 1e-10, 1e-6 of their size, or more
    shown = 0
    with open(old_path, encoding="utf-8") as old, open(new_path, encoding="utf-8") as new:
        for a, b in zip(old, new):
            total += 1
            if a == b:
                continue
            fa = dict(zip(FIELDS, a.rstrip("\n").split("\t")))
            fb = dict(zip(FIELDS, b.rstrip("\n").split("\t")))
            changed = [f for f in FIELDS if fa.get(f) != fb.get(f)]
            for f in changed:
                by_field[f] = by_field.get(f, 0) + 1
                if f in DOUBLES:
                    delta = abs(float.fromhex(fa[f]) - float.fromhex(fb[f]))
                    if delta > largest.get(f, (0, None))[0]:
                        largest[f] = (delta, fa["i"])
                    size = max(abs(float.fromhex(fa[f])), abs(float.fromhex(fb[f])))
                    bucket = next((i for i, b in enumerate((1e-14, 1e-10, 1e-6)) if delta < b * size), 3)
                    relative.setdefault(f, [0, 0, 0, 0])[bucket] += 1
            if any(f in TEXTS or f == "outcome" for f in changed):
                text_changed += 1
            if any(f in DOUBLES or f in OTHERS for f in changed):
                double_changed += 1
            if shown < SHOWN:
                shown += 1
                inputs = " ".join("%s=%s" % (f, fa.get(f)) for f in INPUTS[1:])
                print("calculation %s (%s)" % (fa["i"], inputs))
                for f in changed:
                    print("    %-14s %s  ->  %s" % (f, fa.get(f), fb.get(f)))
    print()
    print("%d calculations; texts changed in %d (%.4f %%), stored values in %d (%.4f %%)" % (
        total, text_changed, 100.0 * text_changed / max(total, 1), double_changed,
        100.0 * double_changed / max(total, 1)))
    for f in FIELDS:
        if f in by_field:
            extra = ""
            if f in largest:
                extra = "; largest change %.3g (2^%.1f), in calculation %s" % (
                    largest[f][0], math.log2(largest[f][0]), largest[f][1])
                extra += "; relative change below 1e-14, 1e-10, 1e-6, above: %s" % relative[f]
            print("    %-14s changed in %d%s" % (f, by_field[f], extra))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
