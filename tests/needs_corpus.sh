#!/bin/sh
# Runs a test that reads the corpus, or reports it skipped (exit 77) with the
# reason when the corpus is not there. Arguments: the corpus folder, the command.
dir=$1
shift
if [ ! -d "$dir" ]; then
  echo "skipped: no corpus at $dir"
  exit 77
fi
exec "$@"
