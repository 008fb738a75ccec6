"""The Slurm test where Slurm cannot start: test_slurm.py run in namespaces
of its own (unshare) with a host name that does not resolve, with no cgroup
file system, with both, and as an ordinary user. Each run must exit 77
(skipped) with the cause in its skip line, raise nothing while it cleans up
and leave no process behind (no munged, slurmctld or slurmd): the check is
made by the first process of a new PID namespace, which sees only the
processes started in it. Needs root and unshare; exits 77 (skipped) with
the reason otherwise. Run with Debian's python3."""
import os
import shutil
import subprocess
import sys
import unittest

from bmpf_support import parse_args

ARGS = None
SKIP_CODE = 77
SECONDS = 200  # for one run of the Slurm test; it skips in about 15 s
SLURM_TEST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "test_slurm.py")
HOST = "bmpf-unresolvable"  # no dots: Slurm takes a host name's first label
DAEMONS = ("munged", "slurmctld", "slurmd")
NAMESPACES = ["unshare", "--uts", "--pid", "--fork", "--mount-proc", "--kill-child"]

# The first process of the namespaces: the setup, then the command given as
# its arguments, then the processes there besides itself and ps.
INSIDE = """set -e
%s
set +e
"$@"
echo "exit $?"
echo "--- processes"
ps -eo pid=,comm=,stat=
"""
NO_HOST_NAME = "hostname " + HOST
RESOLVED_HOST_NAME = "hostname localhost"  # /etc/hosts has it
# Every cgroup file system unmounted, the nested ones first, then the tmpfs
# that holds them.
NO_CGROUPS = """awk '$3 == "cgroup" || $3 == "cgroup2" { print $2 }' /proc/self/mounts | sort -r | xargs -r umount -l
if mountpoint -q /sys/fs/cgroup; then umount -l /sys/fs/cgroup; fi
if awk '$3 == "cgroup" || $3 == "cgroup2" { found = 1 } END { exit !found }' /proc/self/mounts; then
  echo "a cgroup file system is still mounted" >&2; exit 1
fi"""
AS_NOBODY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]


def cgroups_mounted():
    """Whether this machine has a cgroup file system mounted."""
    with open("/proc/self/mounts") as f:
        return any(line.split()[2] in ("cgroup", "cgroup2") for line in f)


def cases():
    """What the namespace lacks: the setup, the command before the test, and
    the words of which the skip line must hold one. Where this machine has
    no cgroup file system itself, that may be the cause given instead."""
    here = [] if cgroups_mounted() else ["cgroup"]
    return {
        "a host name that does not resolve": (NO_HOST_NAME, [], [HOST, *here]),
        "no cgroup file system": (RESOLVED_HOST_NAME + "\n" + NO_CGROUPS, [], ["cgroup"]),
        "neither": (NO_HOST_NAME + "\n" + NO_CGROUPS, [], [HOST, "cgroup"]),
        "not root": ("", AS_NOBODY, ["root"]),
    }


def run_inside(setup, before):
    """(the Slurm test's exit status, its output, [(command, state)] of the
    processes left in its namespace)."""
    command = [*NAMESPACES, "sh", "-c", INSIDE % setup, "sh", *before, sys.executable, SLURM_TEST, "--bmpf", ARGS.bmpf]
    run = subprocess.run(command, capture_output=True, text=True, timeout=SECONDS)
    output, _, processes = run.stdout.rpartition("--- processes\n")
    assert run.returncode == 0 and output, f"the namespace's setup failed ({run.returncode}): {run.stderr}"
    output, _, status = output.rstrip("\n").rpartition("\n")
    left = []
    for line in processes.splitlines():
        pid, name, state = line.split()
        if pid != "1" and name != "ps" and not state.startswith("Z"):
            left.append((name, state))
    return int(status.split()[1]), output + run.stderr, left


class SlurmCannotStartTest(unittest.TestCase):
    def test_skipped_with_the_cause_and_nothing_left(self):
        for what, (setup, before, causes) in cases().items():
            with self.subTest(what):
                status, output, left = run_inside(setup, before)
                self.assertEqual(status, SKIP_CODE, output)
                skip = [line for line in output.splitlines() if line.startswith("skipped: ")]
                self.assertTrue(skip, output)
                self.assertTrue(any(words in skip[0] for words in causes), f"no cause in: {skip[0]}")
                self.assertNotIn("Traceback", output)
                self.assertEqual(left, [], f"left running: {', '.join(name for name, _ in left)}")


def cannot_run():
    """Why this test cannot run here, or None."""
    if os.geteuid() != 0:
        return "making namespaces and a host name needs root"
    path = os.environ.get("PATH", "/usr/bin:/bin") + ":/usr/sbin:/sbin"
    missing = [p for p in ("unshare", "setpriv", *DAEMONS) if shutil.which(p, path=path) is None]
    if missing:
        return "not installed: " + " ".join(missing)
    probe = subprocess.run([*NAMESPACES, "true"], capture_output=True, text=True)
    if probe.returncode != 0:
        return "unshare cannot make the namespaces: " + (probe.stderr.strip().splitlines() or ["no message"])[-1]
    return None


def main():
    global ARGS
    ARGS, argv = parse_args()
    reason = cannot_run()
    if reason:
        print("skipped: " + reason)
        sys.exit(SKIP_CODE)
    unittest.main(argv=argv)


if __name__ == "__main__":
    main()
