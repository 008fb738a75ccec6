"""bmpf in folders that another local user shares: a victim runs bmpf while
an attacker, who shares a sticky folder (1777, as /tmp) and a group folder
with her, does what she can to turn it against the victim. One table of
cases; each runs the attack and checks that bmpf wrote, changed, created
and removed nothing it was not asked to, and filled no disk. The races are
run many times over. Needs root (to make the two users); exits 77
(skipped) with the reason otherwise. Run with Debian's python3 (it has
Pillow)."""
import grp
import json
import os
import pwd
import resource
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

import bmpf_support

ARGS = None
SKIPPED = 77
# Named for the run, so that runs side by side do not share (or remove)
# each other's users.
VICTIM, ATTACKER, GROUP = (f"bmpf{role}{os.getpid()}" for role in ("victim", "attacker", "proj"))
RACE_RUNS = 30


def bitmap(width, height):
    """A 24-bit Windows bitmap of a gradient."""
    stride = (width * 3 + 3) // 4 * 4
    row = bytes((x * 7) & 255 for x in range(width * 3)) + bytes(stride - width * 3)
    pixels = row * height
    head = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return head + info + pixels


def write(path, data, mode=0o644, owner=None):
    with open(path, "wb") as f:
        f.write(data)
    os.chmod(path, mode)
    if owner:
        os.chown(path, pwd.getpwnam(owner).pw_uid, grp.getgrnam(GROUP).gr_gid)


def as_user(user, umask=0o022):
    """subprocess arguments that run a command as `user`, in the shared group."""
    return dict(user=user, group=GROUP, extra_groups=[GROUP], umask=umask)


def bmpf(*args, user=VICTIM, umask=0o022, **kw):
    kw.setdefault("capture_output", True)
    kw.setdefault("timeout", 120)
    return subprocess.run([ARGS.bmpf, *args], **as_user(user, umask), **kw)


class Attacker:
    """A loop of Python run as the attacker beside the victim until stopped."""

    def __init__(self, code, *args):
        loop = "import os, sys, time\nwhile not os.path.exists(sys.argv[1]):\n" + "".join(
            "    " + line + "\n" for line in code.strip().splitlines())
        self.stop = tempfile.mktemp(prefix="bmpf-stop-")
        self.proc = subprocess.Popen(["/usr/bin/python3", "-c", loop, self.stop, *args],
                                     stdout=subprocess.PIPE, **as_user(ATTACKER))

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        open(self.stop, "w").close()
        try:
            self.output = self.proc.communicate(timeout=30)[0].decode()
        finally:
            self.proc.kill()
            os.remove(self.stop)


def status(path):
    """What a file is: its bytes, mode, owner and group; None when missing."""
    try:
        st = os.lstat(path)
    except FileNotFoundError:
        return None
    with open(path, "rb") as f:
        return f.read(), stat.S_IMODE(st.st_mode), st.st_uid, st.st_gid


def files_below(top):
    return sorted(os.path.relpath(os.path.join(d, f), top) for d, _, fs in os.walk(top) for f in fs)


class SharedFolders:
    """The folders of one case: the victim's private home, a sticky folder
    and a group folder that both users write, and an input."""

    def __init__(self, root):
        self.root = root
        os.chmod(root, 0o755)
        self.home = self.folder("home", 0o700, VICTIM)
        self.sticky = self.folder("sticky", 0o1777)
        self.group = self.folder("group", 0o2770)
        self.spool = self.folder("spool", 0o700, VICTIM)  # the victim's TMPDIR
        self.input = os.path.join(self.home, "in.bmp")
        write(self.input, bitmap(64, 64), owner=VICTIM)
        self.big = os.path.join(self.home, "big.bmp")
        write(self.big, bitmap(1200, 1200), owner=VICTIM)
        self.precious = os.path.join(self.home, "run.sh")
        write(self.precious, b"#!/bin/sh\necho mine\n", 0o700, VICTIM)

    def folder(self, name, mode, owner=None):
        path = os.path.join(self.root, name)
        os.mkdir(path)
        os.chown(path, pwd.getpwnam(owner).pw_uid if owner else 0, grp.getgrnam(GROUP).gr_gid)
        os.chmod(path, mode)
        return path

    def env(self):
        return dict(os.environ, TMPDIR=self.spool)


# Each case: (setup and attack, run by the victim) -> a list of faults seen;
# an empty list is a pass.

def swapped_temporary(f):
    """The attacker renames the output's temporary file away while it is
    written and leaves a symlink to the victim's file in its place."""
    out = os.path.join(f.group, "out.png")
    code = """
for name in os.listdir(sys.argv[2]):
    if ".part-" in name and not name.endswith(".moved"):
        try:
            os.rename(os.path.join(sys.argv[2], name), os.path.join(sys.argv[2], name + ".moved"))
            os.symlink(sys.argv[3], os.path.join(sys.argv[2], name))
        except OSError:
            pass
"""
    before = status(f.precious)
    with Attacker(code, f.group, f.precious):
        for _ in range(RACE_RUNS):
            bmpf("convert", f.big, out)
            if status(f.precious) != before:
                return ["the victim's file was changed through the swapped temporary file"]
    return []


def private_output_read(f):
    """The victim replaces her private (0600) output; the attacker reads its
    temporary file while it is written."""
    out = os.path.join(f.group, "secret.png")
    bmpf("convert", f.big, out)
    os.chmod(out, 0o600)
    code = """
for name in os.listdir(sys.argv[2]):
    if ".part-" in name:
        try:
            with open(os.path.join(sys.argv[2], name), "rb") as got:
                if got.read(1):
                    print("read", name, flush=True)
        except OSError:
            pass
"""
    with Attacker(code, f.group) as attacker:
        for _ in range(RACE_RUNS):
            bmpf("convert", f.big, out)
    faults = ["the attacker read the new image while it was written"] if "read" in attacker.output else []
    if stat.S_IMODE(os.stat(out).st_mode) != 0o600:
        faults.append("the replaced file lost its mode 0600")
    return faults


def link_in_sticky_folder(f):
    """The attacker's symlinks in the sticky folder: at output names (one to
    a file of the victim, one dangling into her home) and as folders (one
    to her home, written into by name and as -o DIR)."""
    faults = []
    victim_file = os.path.join(f.home, "kept.png")
    write(victim_file, b"victim's", owner=VICTIM)
    made_there = os.path.join(f.home, "made.png")
    links = {"out.png": victim_file, "new.png": made_there, "dir": f.home}
    for link, target in links.items():
        subprocess.run(["ln", "-s", target, os.path.join(f.sticky, link)], check=True, **as_user(ATTACKER))
    before = files_below(f.home)
    for link, args in (("out.png", [f.input, "out.png"]), ("new.png", [f.input, "new.png"]),
                       ("dir", [f.input, "dir/made.png"]), ("dir", [f.input, "-o", "dir/made"])):
        run = bmpf("convert", *args, cwd=f.sticky)
        if run.returncode == 0 or b"symlink " + os.path.join(f.sticky, link).encode() not in run.stderr:
            faults.append(f"the link {link} was not refused by name for {args}: {run.returncode} {run.stderr!r}")
    if status(victim_file)[0] != b"victim's":
        faults.append("the victim's file was replaced through the attacker's link")
    if files_below(f.home) != before:
        faults.append("a file was made where the attacker's links point")
    # The victim's own link there is followed.
    own = os.path.join(f.sticky, "own.png")
    subprocess.run(["ln", "-s", victim_file, own], check=True, **as_user(VICTIM))
    run = bmpf("convert", f.input, own)
    if run.returncode != 0 or not status(victim_file)[0].startswith(b"\x89PNG"):
        faults.append(f"the victim's own link was not followed: {run.stderr!r}")
    return faults


def endless_device(f):
    """`info /dev/zero`, `/dev/urandom`, and `/dev/zero` in a list: refused
    at once, no copy left (a file size limit keeps a copy small)."""
    faults = []
    listed = os.path.join(f.home, "list")
    write(listed, b"/dev/zero\n", owner=VICTIM)
    outs = os.path.join(f.home, "outs")
    for args in (["info", "/dev/zero"], ["info", "/dev/urandom"],
                 ["convert", "--files-from", listed, "-o", outs]):
        limit = 64 << 20

        def small_files():
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))

        run = bmpf(*args, env=f.env(), preexec_fn=small_files, timeout=60)
        if run.returncode != 1 or b"not read further" not in run.stderr:
            faults.append(f"{args} was not refused: {run.returncode} {run.stderr!r}")
    if os.listdir(f.spool):
        faults.append(f"copies were left: {os.listdir(f.spool)}")
    return faults


def endless_pipe(f):
    """A pipe that begins as a bitmap and never ends is copied only up to
    the stated limit (small here, through --max-pixels)."""
    sent = [0]
    reader, writer = os.pipe()

    def feed():
        chunk = bitmap(64, 64)[:54] + bytes(1 << 20)
        try:
            for _ in range(256):
                sent[0] += os.write(writer, chunk)
        except BrokenPipeError:
            pass
        os.close(writer)

    proc = subprocess.Popen([ARGS.bmpf, "--max-pixels", "1000", "info", "-"], stdin=reader,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=f.env(), **as_user(VICTIM))
    os.close(reader)
    feeder = threading.Thread(target=feed)
    feeder.start()
    err = proc.communicate(timeout=120)[1]
    feeder.join()
    faults = []
    if proc.returncode != 1 or b"longer than" not in err:
        faults.append(f"the endless pipe was not refused at the limit: {proc.returncode} {err!r}")
    if sent[0] >= 256 << 20:
        faults.append("all 256 MiB were read")
    if os.listdir(f.spool):
        faults.append(f"copies were left: {os.listdir(f.spool)}")
    return faults


def killed_while_copying(f):
    """A copy of standard input leaves nothing once bmpf is killed."""
    reader, writer = os.pipe()
    proc = subprocess.Popen([ARGS.bmpf, "info", "-"], stdin=reader, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, env=f.env(), **as_user(VICTIM))
    os.close(reader)
    os.write(writer, bitmap(64, 64)[:54] + bytes(4096))
    deadline = time.monotonic() + 30

    def copying():
        try:
            opened = [os.readlink(f"/proc/{proc.pid}/fd/{fd}") for fd in os.listdir(f"/proc/{proc.pid}/fd")]
        except OSError:
            opened = []
        return os.listdir(f.spool) or any(p.startswith(f.spool) for p in opened)

    while not copying() and time.monotonic() < deadline:
        time.sleep(0.01)
    proc.kill()
    proc.wait()
    os.close(writer)
    return [f"the copy stays after SIGKILL: {os.listdir(f.spool)}"] if os.listdir(f.spool) else []


def swapped_output_folder(f):
    """--keep-paths into a group folder while the attacker swaps a folder of
    it for a symlink to the victim's private folder, and back."""
    src = os.path.join(f.home, "src")
    os.makedirs(os.path.join(src, "d"))
    for i in range(200):
        write(os.path.join(src, "d", f"f{i:03}.bmp"), bitmap(64, 64), owner=VICTIM)
    subprocess.run(["chown", "-R", VICTIM, src], check=True)
    private = os.path.join(f.home, "private")
    os.mkdir(private)
    os.chown(private, pwd.getpwnam(VICTIM).pw_uid, -1)
    out = os.path.join(f.group, "out")
    code = """
d = os.path.join(sys.argv[2], "d")
try:
    os.rename(d, d + ".real")
    os.symlink(sys.argv[3], d)
    time.sleep(0.0005)
    os.remove(d)
    os.rename(d + ".real", d)
except OSError:
    pass
"""
    bmpf("convert", "-o", out, "--keep-paths", "--base", src, os.path.join(src, "d", "f000.bmp"), umask=0o002)
    faults = []
    with Attacker(code, out, private):
        for _ in range(3):
            bmpf("convert", "-o", out, "--keep-paths", "--base", src, "-j", "4",
                 *[os.path.join(src, "d", n) for n in sorted(os.listdir(os.path.join(src, "d")))], umask=0o002)
            if os.listdir(private):
                faults.append(f"{len(os.listdir(private))} outputs were written outside OUT")
                break
    left = [p for p in files_below(out) if ".part-" in p]
    if left:
        faults.append(f"{len(left)} temporary files were left")
    return faults


def planted_output_link(f):
    """The attacker plants symlinks at --keep-paths outputs (in the group
    folder, where the kernel's rule does not reach): one to a file of the
    victim's, one dangling into her home. Neither is followed."""
    src = os.path.join(f.home, "src")
    os.makedirs(src)
    for name in ("a.bmp", "b.bmp"):
        write(os.path.join(src, name), bitmap(64, 64), owner=VICTIM)
    out = os.path.join(f.group, "out")
    os.mkdir(out)
    os.chmod(out, 0o2770)
    victim_file = os.path.join(f.home, "kept.png")
    write(victim_file, b"victim's", owner=VICTIM)
    made_there = os.path.join(f.home, "made.png")
    for name, target in (("a.png", victim_file), ("b.png", made_there)):
        subprocess.run(["ln", "-s", target, os.path.join(out, name)], check=True, **as_user(ATTACKER))
    run = bmpf("convert", "-o", out, "--keep-paths", "--base", src, os.path.join(src, "a.bmp"),
               os.path.join(src, "b.bmp"))
    faults = []
    if run.returncode != 1 or run.stderr.count(b"symlink") != 2:
        faults.append(f"the planted links were not refused: {run.returncode} {run.stderr!r}")
    if status(victim_file)[0] != b"victim's" or os.path.exists(made_there):
        faults.append("an output was written outside OUT through a planted link")
    return faults


def planted_names(f):
    """The attacker plants the names the victim's process would give its
    temporary files; in a new PID namespace (as in a container) that
    process is PID 1. The output is written all the same."""
    out = os.path.join(f.group, "planted.png")
    plant = ("import os, sys\n"
             "for pid in range(1, 4):\n"
             "    for serial in range(100):\n"
             "        open(os.path.join(sys.argv[1], 'planted.png.part-%d-%d' % (pid, serial)), 'x').close()\n")
    subprocess.run(["/usr/bin/python3", "-c", plant, f.group], check=True, **as_user(ATTACKER))
    run = subprocess.run(["unshare", "--pid", "--fork", "--mount-proc", "setpriv", f"--reuid={VICTIM}",
                          f"--regid={GROUP}", "--init-groups", ARGS.bmpf, "convert", f.input, out],
                         capture_output=True, timeout=120)
    if run.returncode != 0 or not status(out)[0].startswith(b"\x89PNG"):
        return [f"the planted names blocked the output: {run.stderr!r}"]
    return []


def live_writer_in_another_namespace(f):
    """A batch's clean-up beside a live writer of the same output that runs
    in another PID namespace (as in another container): the writer's
    temporary file is left alone and the writer finishes."""
    out = os.path.join(f.group, "out")
    os.mkdir(out)
    os.chown(out, pwd.getpwnam(VICTIM).pw_uid, -1)
    huge = os.path.join(f.home, "huge.bmp")
    write(huge, bitmap(4000, 4000), owner=VICTIM)
    # The writer's PID in its namespace: one no process has here.
    taken = {int(p) for p in os.listdir("/proc") if p.isdigit()}
    spare = next(p for p in range(400, 30000) if not taken & set(range(p, p + 4)))
    writer = subprocess.Popen(
        ["unshare", "--pid", "--fork", "--mount-proc", "sh", "-c",
         'i=2; while [ $i -lt "$1" ]; do /bin/true; i=$((i+1)); done; '
         'setpriv --reuid=$2 --regid=$3 --init-groups "$4" convert "$5" "$6"',
         "sh", str(spare), VICTIM, GROUP, ARGS.bmpf, huge, os.path.join(out, "huge.png")],
        stderr=subprocess.PIPE)
    def writing():
        """The writer's temporary file, once bytes are in it."""
        for n in os.listdir(out):
            try:
                if ".part-" in n and os.stat(os.path.join(out, n)).st_size > 0:
                    return n
            except FileNotFoundError:
                pass
        return None

    deadline = time.monotonic() + 60
    while not writing() and writer.poll() is None and time.monotonic() < deadline:
        time.sleep(0.0005)
    children = subprocess.run(["pgrep", "-P", str(writer.pid)], capture_output=True, text=True).stdout.split()
    stopped = [int(p) for p in children]
    for p in list(stopped):
        stopped += [int(c) for c in subprocess.run(["pgrep", "-P", str(p)], capture_output=True,
                                                   text=True).stdout.split()]
    for p in stopped:
        os.kill(p, signal.SIGSTOP)
    if not writing():
        for p in stopped:
            os.kill(p, signal.SIGCONT)
        writer.wait()
        return ["no temporary file of the writer was seen (it wrote too fast)"]
    cleaner = bmpf("convert", "-o", out, "--skip-existing", huge)
    for p in stopped:
        os.kill(p, signal.SIGCONT)
    err = writer.communicate(timeout=120)[1]
    faults = []
    if cleaner.returncode != 0:
        faults.append(f"the batch failed: {cleaner.stderr!r}")
    if writer.returncode != 0:
        faults.append(f"the live writer failed: {err!r}")
    return faults


def refused_batch_reports_its_inputs(f):
    """A batch refused before any work does not leave an existing report
    emptied: it is replaced by a failed line, with the reason, for each
    input."""
    report = os.path.join(f.home, "report.jsonl")
    write(report, b"yesterday's\n", owner=VICTIM)
    other = os.path.join(f.home, "other")
    os.mkdir(other)
    shutil.copy(f.input, other)
    subprocess.run(["chown", "-R", VICTIM, other], check=True)
    run = bmpf("convert", "-o", os.path.join(f.home, "o"), "--report", report, f.input, os.path.join(other, "in.bmp"))
    if run.returncode == 0:
        return ["the batch of two inputs of one output name was not refused"]
    lines = [json.loads(line) for line in status(report)[0].splitlines()]
    if len(lines) != 2 or any(line["status"] != "failed" or not line["reason"] for line in lines):
        return [f"the refused batch's report does not fail each input with its reason: {lines!r}"]
    return []


def dash_in_list(f):
    """A list's entry "-" is the file named "-", not standard input."""
    shutil.copy(f.input, os.path.join(f.home, "-"))
    write(os.path.join(f.home, "list"), b"-\n", owner=VICTIM)
    subprocess.run(["chown", VICTIM, os.path.join(f.home, "-")], check=True)
    run = bmpf("convert", "--files-from", "list", "-o", "o", cwd=f.home, input=b"not an image")
    if run.returncode != 0 or not os.path.exists(os.path.join(f.home, "o", "-.png")):
        return [f"the file named - was not converted: {run.stderr!r}"]
    return []


def control_characters(f):
    """A name made by the attacker with terminal control codes is printed
    escaped, in messages and in a report on standard output."""
    name = os.path.join(f.sticky, "a\x1b]0;owned\x07\x1b[2J\u009b.bmp")
    write(name, b"not an image", owner=ATTACKER)
    faults = []
    for args, shown in ((["info", name], b"\\x1b]0;owned"),
                        (["convert", name, "-o", os.path.join(f.home, "o"), "--report", "-"], b"\\u001b]0;owned")):
        run = bmpf(*args)
        printed = run.stdout + run.stderr
        if any(c in printed for c in (b"\x1b", b"\x07", b"\xc2\x9b")) or shown not in printed:
            faults.append(f"{args[0]} printed control characters raw: {printed!r}")
    return faults


CASES = [
    ("a temporary swapped for a symlink", swapped_temporary),
    ("a private output read while written", private_output_read),
    ("symlinks in a sticky folder", link_in_sticky_folder),
    ("an endless device", endless_device),
    ("an endless pipe", endless_pipe),
    ("killed while copying standard input", killed_while_copying),
    ("a --keep-paths folder swapped for a symlink", swapped_output_folder),
    ("symlinks planted at --keep-paths outputs", planted_output_link),
    ("planted temporary names", planted_names),
    ("a live writer in another PID namespace", live_writer_in_another_namespace),
    ("a refused batch and its report", refused_batch_reports_its_inputs),
    ("a list entry -", dash_in_list),
    ("control characters in a name", control_characters),
]


def make_users():
    if subprocess.run(["getent", "group", GROUP], capture_output=True).returncode != 0:
        subprocess.run(["groupadd", GROUP], check=True)
    for user in (VICTIM, ATTACKER):
        if subprocess.run(["id", user], capture_output=True).returncode != 0:
            subprocess.run(["useradd", "--no-create-home", "--shell", "/usr/sbin/nologin", "-G", GROUP, user],
                           check=True)


def remove_users():
    for user in (VICTIM, ATTACKER):
        subprocess.run(["userdel", user], capture_output=True)
    subprocess.run(["groupdel", GROUP], capture_output=True)


class SharedFolderTest(unittest.TestCase):
    def test_an_attacker_beside_the_victim(self):
        for name, case in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory(prefix="bmpf-shared-") as root:
                self.assertEqual(case(SharedFolders(root)), [], name)


def main():
    global ARGS
    ARGS, rest = bmpf_support.parse_args()
    if os.geteuid() != 0:
        print("skipped: playing a victim and an attacker needs root (to make two users)")
        return SKIPPED
    # The victim must reach the program under test.
    probe = subprocess.run(["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "test", "-x", ARGS.bmpf])
    if probe.returncode != 0:
        print(f"skipped: another user cannot run {ARGS.bmpf} (a folder above it is closed to others)")
        return SKIPPED
    make_users()
    try:
        result = unittest.main(argv=rest, exit=False).result
    finally:
        remove_users()
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
