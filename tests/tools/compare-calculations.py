#!/usr/bin/python3
"""Compares two outputs of machine_rows line by line and tells what changed.

    compare-calculations.py OLD.tsv NEW.tsv

Counts the calculations whose texts differ (the outcome, the results, the report), those whose
stored values differ, and for each field how often; prints the first changed calculations with their
old and new values. tests/tools/compare-calculations.sh makes both files from two builds of the
engine.
"""
import math
import struct
import sys

INPUTS = ["n1", "mean1", "sd1", "n2", "mean2", "sd2", "level", "sided", "known"]
TEXTS = ["outcome", "F", "probF", "t", "df", "p", "conclusion", "report"]
# The record's stored values in the order machine_rows writes them: doubles by their bits, then the
# integers, the variance decision and the two verdicts.
DOUBLES = ["Mean1", "Mean2", "Sd1", "Sd2", "PooledSd", "Var1", "Var2", "ZValue", "FValue", "TValue",
           "DegFree", "ProbT", "ProbF", "SigLevelValue", "FTestLevel"]
OTHERS = ["Count1", "Count2", "FDegFree1", "FDegFree2", "TestMode", "EqualVariance", "VarianceVerdict",
          "NullVerdict"]
FIELDS = TEXTS + DOUBLES + OTHERS
SHOWN = 20


def parse(line):
    """The inputs and every field of one calc line, by name."""
    cells = line.rstrip("\n").split("\t")
    arrow = cells.index("=>")
    inputs = dict(zip(INPUTS, cells[1:arrow]))
    fields = {"outcome": cells[arrow + 1]}
    for cell in cells[arrow + 2:]:
        name, _, value = cell.partition("=")
        fields[name] = value
    record = fields.pop("record").split(" ")
    for name, bits in zip(DOUBLES, record):
        fields[name] = struct.unpack(">d", bytes.fromhex(bits))[0]
    fields.update(zip(OTHERS, record[len(DOUBLES):]))
    return inputs, fields


def main(old_path, new_path):
    total = text_changed = stored_changed = 0
    by_field = {}
    largest = {}  # per stored double: the largest absolute change and where
    relative = {}  # per stored double: how many changed by under 1e-14, 1e-10, 1e-6 of their size, or more
    shown = 0
    with open(old_path, encoding="utf-8") as old, open(new_path, encoding="utf-8") as new:
        for i, (a, b) in enumerate(zip(old, new)):
            total += 1
            if a == b:
                continue
            inputs, fa = parse(a)
            _, fb = parse(b)
            changed = [f for f in FIELDS if fa.get(f) != fb.get(f) and not (f in DOUBLES and
                                                                             math.isnan(fa[f]) and math.isnan(fb[f]))]
            for f in changed:
                by_field[f] = by_field.get(f, 0) + 1
                if f in DOUBLES:
                    delta = abs(fa[f] - fb[f])
                    if delta > largest.get(f, (0, None))[0]:
                        largest[f] = (delta, i)
                    size = max(abs(fa[f]), abs(fb[f]))
                    bucket = next((k for k, b in enumerate((1e-14, 1e-10, 1e-6)) if delta < b * size), 3)
                    relative.setdefault(f, [0, 0, 0, 0])[bucket] += 1
            if any(f in TEXTS for f in changed):
                text_changed += 1
            if any(f in DOUBLES or f in OTHERS for f in changed):
                stored_changed += 1
            if shown < SHOWN and changed:
                shown += 1
                print("calculation %d (%s)" % (i, " ".join("%s=%s" % item for item in inputs.items())))
                for f in changed:
                    print("    %-14s %s  ->  %s" % (f, fa.get(f), fb.get(f)))
    print()
    print("%d calculations; texts changed in %d (%.4f %%), stored values in %d (%.4f %%)" % (
        total, text_changed, 100.0 * text_changed / max(total, 1), stored_changed,
        100.0 * stored_changed / max(total, 1)))
    for f in FIELDS:
        if f in by_field:
            extra = ""
            if f in largest and largest[f][0] > 0 and math.isfinite(largest[f][0]):
                extra = "; largest change %.3g (2^%.1f), in calculation %s" % (
                    largest[f][0], math.log2(largest[f][0]), largest[f][1])
                extra += "; relative change below 1e-14, 1e-10, 1e-6, above: %s" % relative[f]
            print("    %-14s changed in %d%s" % (f, by_field[f], extra))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
