"""The command line of bmpf's test scripts: --bmpf (the program under test,
made absolute) and whatever options a script adds; what is left goes to
unittest."""
import argparse
import os
import sys


def parse_args(add_options=None):
    """(the parsed options, the argv for unittest.main). add_options(parser)
    adds a script's own options."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--bmpf", required=True)
    if add_options:
        add_options(parser)
    args, rest = parser.parse_known_args()
    args.bmpf = os.path.abspath(args.bmpf)
    return args, [sys.argv[0], *rest]
