#!/bin/sh
# Runs a Windows program under wine: the Windows build's tests run their
# programs through it. When wine cannot run a program here (not installed,
# no 32-bit support, a prefix it cannot make or use), it prints "skipped: "
# with wine's own last line and exits 77, the code ctest counts as skipped.
# With no arguments it only checks. Arguments: the program, then its own.
said=$(wine cmd /c echo wine-runs 2>&1)
case $said in
  *wine-runs*) ;;
  *)
    line=$(printf '%s\n' "$said" | tr -d '\r' | grep . | tail -n 1)
    echo "skipped: wine cannot run a program here: ${line:-it printed nothing}"
    exit 77
    ;;
esac
[ $# -eq 0 ] || exec wine "$@"
