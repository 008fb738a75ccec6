#!/usr/bin/env python3
"""Lists the tests a ctest run skipped, each with its reason, from the run's
JUnit file (ctest --output-junit): whole tests that ctest reports skipped,
and GoogleTest cases skipped inside a test that passed. Prints nothing when
nothing was skipped."""
import re
import sys
import xml.etree.ElementTree as ET


def whole_test_reason(output):
    for line in output.splitlines():
        if line.startswith("skipped: "):
            return line[len("skipped: "):]
    return "no reason given"


def gtest_skips(output):
    """(case, reason) for each '[  SKIPPED ] Case (n ms)' in a GoogleTest log."""
    skips = []
    lines = output.splitlines()
    for i, line in enumerate(lines):
        m = re.match(r"\[  SKIPPED \] (\S+) \(", line)
        if not m:
            continue
        reason = []
        for j in range(i - 1, -1, -1):  # the message between ': Skipped' and here
            if lines[j].endswith(": Skipped") or lines[j].startswith("[ RUN      ]"):
                break
            if lines[j].strip():
                reason.insert(0, lines[j].strip())
        skips.append((m.group(1), " ".join(reason) or "no reason given"))
    return skips


def main():
    for path in sys.argv[1:]:
        for case in ET.parse(path).getroot().iter("testcase"):
            name = case.get("name")
            output = case.findtext("system-out") or ""
            if case.get("status") == "notrun":
                print(f"  {name}: {whole_test_reason(output)}")
            elif case.get("status") == "run":
                for gcase, reason in gtest_skips(output):
                    print(f"  {name} {gcase}: {reason}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
