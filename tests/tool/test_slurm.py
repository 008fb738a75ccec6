"""Four shards of one list as a Slurm job array: the test starts a one-node
cluster of its own (munged, slurmctld and slurmd from Debian's munge and
slurm-wlm, in a temporary folder, on free unprivileged ports), submits
`sbatch --array=0-3 --wait` running bmpf convert --shard, and checks the
union of the four reports and the mirrored tree. Where the cluster cannot
start (not root, a host name that does not resolve, no cgroup file system,
ports taken, ...), it prints "skipped: <reason>" with the line in which a
daemon or sinfo says why, then the daemons' last log lines, and exits 77.
Whatever happens, every daemon it started is stopped by its pid (SIGTERM,
then SIGKILL after a bounded wait) and the clean-up raises nothing. Run
with Debian's python3 (it has Pillow); needs root."""
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bmpf_support import parse_args  # noqa: E402
from test_batches import files_below, report_lines, tree  # noqa: E402

SKIP_CODE = 77
TASKS = 4
STARTUP_SECONDS = 60  # for the node to come up idle
CLIENT_SECONDS = 10  # for one sinfo or scancel to answer
STOP_SECONDS = 10  # for a daemon to end on SIGTERM, then again on SIGKILL

# Words of the lines in which Slurm says it cannot go on: a daemon that logs
# one will not serve, so the wait for the node ends there.
FATAL = ("fatal:", "Unable to resolve", "No filesystem mounted", "Address already in use")


class Skip(Exception):
    pass


def free_ports(count):
    """Ports free now on this host (bound to port 0, then released)."""
    socks = [socket.socket() for _ in range(count)]
    try:
        for s in socks:
            s.bind(("", 0))
        return [s.getsockname()[1] for s in socks]
    finally:
        for s in socks:
            s.close()


def tail(path, lines=15):
    try:
        with open(path, errors="replace") as f:
            return "".join(f.readlines()[-lines:])
    except OSError as e:
        return "(%s)\n" % e


def read_text(path):
    """The whole text of a log, or "" when it cannot be read (yet)."""
    try:
        with open(path, errors="replace") as f:
            return f.read()
    except OSError:
        return ""


def fatal_line(text):
    """The first line of `text` that says Slurm cannot go on, or None."""
    return next((line.strip() for line in text.splitlines() if any(w in line for w in FATAL)), None)


def cause_line(text):
    """The line of a daemon's or client's output that says why it failed: a
    fatal one, else the first of the error lines it ended with, else its
    last error line, else its last line."""
    found = fatal_line(text)
    if found:
        return found
    lines = [line.strip() for line in text.splitlines() if line.strip()]
    first = None
    for line in reversed(lines):
        if "error" not in line.lower():
            break
        first = line
    errors = [line for line in lines if "error" in line.lower()]
    return first or (errors[-1] if errors else lines[-1] if lines else "no output")


class Cluster:
    """munged, slurmctld and slurmd with every file below `root`."""

    def __init__(self, root):
        self.root = root
        self.procs = []
        self.logs = {}
        self.started = False  # the node has come up: jobs may be left to cancel
        self.host = socket.gethostname().split(".")[0]
        self.conf = os.path.join(root, "slurm.conf")
        # The daemons are in /usr/sbin, which an ordinary PATH may leave out.
        self.env = dict(os.environ, SLURM_CONF=self.conf, PATH=os.environ.get("PATH", "/usr/bin:/bin") + ":/usr/sbin:/sbin")

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def logs_text(self):
        return "".join("--- %s (last lines):\n%s" % (name, tail(log)) for name, log in self.logs.items())

    def spawn(self, name, argv):
        # In the foreground each daemon logs to its standard error too, also what comes before its log file.
        out = open(self.path(name + ".out"), "wb")
        self.logs[name] = out.name
        try:
            proc = subprocess.Popen(argv, env=self.env, stdout=out, stderr=subprocess.STDOUT, start_new_session=True)
        except OSError as e:
            raise Skip("%s cannot start: %s" % (name, e))
        finally:
            out.close()
        self.procs.append((name, proc))
        return proc

    def check_running(self):
        """Raises Skip, with the daemon's own line, when one has exited or
        says it cannot go on."""
        for name, proc in self.procs:
            output = read_text(self.logs[name])
            if proc.poll() is not None:
                raise Skip("%s exited with %d: %s" % (name, proc.returncode, cause_line(output)))
            line = fatal_line(output)
            if line:
                raise Skip("%s cannot go on: %s" % (name, line))

    def start_munge(self):
        key = self.path("munge.key")
        if shutil.which("mungekey", path=self.env["PATH"]):
            made = subprocess.run(["mungekey", "-c", "-k", key], env=self.env, capture_output=True)
            if made.returncode != 0:
                raise Skip("mungekey failed: %s" % made.stderr.decode(errors="replace").strip())
        elif os.path.exists("/etc/munge/munge.key"):
            shutil.copyfile("/etc/munge/munge.key", key)
        else:
            raise Skip("no munge key: neither mungekey nor /etc/munge/munge.key")
        os.chmod(key, 0o600)
        self.socket = self.path("munge", "munge.socket")
        os.makedirs(os.path.dirname(self.socket), mode=0o755)
        self.spawn("munged", ["munged", "-F", "--force", "--socket", self.socket, "--key-file", key,
                              "--pid-file", self.path("munge", "munged.pid"), "--seed-file", self.path("munge.seed"),
                              "--log-file", self.path("munged.log")])
        self.wait_for("munged's socket", lambda: os.path.exists(self.socket), 20)

    def write_conf(self):
        ctld_port, slurmd_port = free_ports(2)
        for folder in ("state", "spool"):
            os.makedirs(self.path(folder))
        settings = [
            "ClusterName=bmpftest",
            "SlurmctldHost=%s" % self.host,
            "SlurmctldPort=%d" % ctld_port,
            "SlurmdPort=%d" % slurmd_port,
            "SlurmUser=root",
            "SlurmdUser=root",
            "AuthType=auth/munge",
            "AuthInfo=socket=%s" % self.socket,
            "CredType=cred/munge",
            "ProctrackType=proctrack/linuxproc",
            "SelectType=select/cons_tres",
            "SelectTypeParameters=CR_Core",
            "TaskPlugin=task/none",
            "MpiDefault=none",
            "JobAcctGatherType=jobacct_gather/none",
            "AccountingStorageType=accounting_storage/none",
            "ReturnToService=2",
            "MailProg=/bin/true",
            "StateSaveLocation=%s" % self.path("state"),
            "SlurmdSpoolDir=%s" % self.path("spool"),
            "SlurmctldPidFile=%s" % self.path("slurmctld.pid"),
            "SlurmdPidFile=%s" % self.path("slurmd.pid"),
            "SlurmctldLogFile=%s" % self.path("slurmctld.log"),
            "SlurmdLogFile=%s" % self.path("slurmd.log"),
            "NodeName=%s CPUs=%d RealMemory=100 State=UNKNOWN" % (self.host, os.cpu_count() or 1),
            "PartitionName=batch Nodes=%s Default=YES MaxTime=INFINITE State=UP" % self.host,
        ]
        with open(self.conf, "w") as f:
            f.write("\n".join(settings) + "\n")

    def wait_for(self, what, ready, seconds, answer=None):
        """Polls ready() until it holds, while every daemon runs; Skip after
        `seconds`, with the cause line of answer() (the last client output)
        when given."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            self.check_running()
            if ready():
                return
            time.sleep(0.5)
        said = answer() if answer else ""
        raise Skip("%s not ready within %d s%s" % (what, seconds, ": " + cause_line(said) if said else ""))

    def client(self, argv):
        """A Slurm command run to its end, or None when it cannot run or gives
        no answer within CLIENT_SECONDS (it is killed then)."""
        try:
            return subprocess.run(argv, env=self.env, capture_output=True, timeout=CLIENT_SECONDS)
        except (OSError, subprocess.TimeoutExpired):
            return None

    def node_state(self):
        run = self.client(["sinfo", "-h", "-N", "-o", "%t"])
        if run is None:
            self.last_state = "no answer within %d s" % CLIENT_SECONDS
            return ""
        self.last_state = (run.stdout + run.stderr).decode(errors="replace").strip()
        return self.last_state

    def start(self):
        if os.geteuid() != 0:
            raise Skip("the daemons run as root here, and this is uid %d" % os.geteuid())
        missing = [p for p in ("munged", "slurmctld", "slurmd", "sinfo", "sbatch")
                   if shutil.which(p, path=self.env["PATH"]) is None]
        if missing:
            raise Skip("not installed: %s (scripts/install-deps.sh installs munge and slurm-wlm)" % " ".join(missing))
        self.start_munge()
        self.write_conf()
        self.spawn("slurmctld", ["slurmctld", "-D", "-f", self.conf])
        self.spawn("slurmd", ["slurmd", "-D", "-f", self.conf])
        self.last_state = ""
        idle = "node %s idle" % self.host
        self.wait_for(idle, lambda: self.node_state() == "idle", STARTUP_SECONDS, answer=lambda: self.last_state)
        self.started = True

    def stop(self):
        """Cancels what jobs are left while the cluster serves, then stops
        every daemon; raises nothing."""
        if self.started:
            self.client(["scancel", "--full", "--quiet", "-u", "root"])
        for _, proc in reversed(self.procs):
            stop_daemon(proc)


def stop_daemon(proc):
    """SIGTERM to the daemon's pid, SIGKILL when it has not ended within
    STOP_SECONDS; then SIGKILL to what is left of its process group (the
    helpers it started, such as slurmctld's slurmscriptd)."""
    for sig in (signal.SIGTERM, signal.SIGKILL):
        if proc.poll() is not None:
            break
        proc.send_signal(sig)
        try:
            proc.wait(timeout=STOP_SECONDS)
        except subprocess.TimeoutExpired:
            pass
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except OSError:
        pass


def check_job_array(bmpf, work, env):
    """Four array tasks over one list; returns a list of faults (empty when right)."""
    paths = ["src/" + p for p in tree(os.path.join(work, "src"), 300)]
    with open(os.path.join(work, "list"), "w") as f:
        f.write("".join(p + "\n" for p in paths))
    out = os.path.join(work, "out")
    os.makedirs(out)  # for the reports: bmpf makes the folders of its outputs, not of --report's file
    # The recipe of the README's "Large batches", with absolute paths.
    with open(os.path.join(work, "job.sh"), "w") as f:
        f.write("#!/bin/sh\n"
                "#SBATCH --array=0-%d\n"
                "exec %s convert --files-from %s --shard $SLURM_ARRAY_TASK_ID/$SLURM_ARRAY_TASK_COUNT \\\n"
                "    -o %s --keep-paths --report %s/report-$SLURM_ARRAY_TASK_ID.jsonl\n"
                % (TASKS - 1, bmpf, os.path.join(work, "list"), out, out))
    try:
        run = subprocess.run(["sbatch", "--wait", "--output", os.path.join(work, "task-%a.out"), "job.sh"],
                             cwd=work, env=env, capture_output=True, timeout=180)
    except subprocess.TimeoutExpired:
        return ["sbatch --wait did not return within 180 s"]
    task_outs = "".join("--- task %s:\n%s" % (n[5:-4], tail(os.path.join(work, n)))
                        for n in sorted(os.listdir(work)) if n.startswith("task-"))
    if run.returncode != 0:
        return ["sbatch exited with %d: %s\n%s" % (run.returncode, run.stderr.decode(errors="replace"), task_outs)]
    faults, inputs = [], []
    for k in range(TASKS):
        report = os.path.join(out, "report-%d.jsonl" % k)
        if not os.path.exists(report):
            faults.append("task %d wrote no report" % k)
            continue
        lines = report_lines(report)
        inputs += [e["input"] for e in lines]
        if sorted(e["input"] for e in lines) != sorted(paths[k::TASKS]):
            faults.append("task %d did not take shard %d/%d" % (k, k, TASKS))
        for e in lines:
            want = os.path.join("out", e["input"][:-4] + ".png")
            if (e["status"], os.path.relpath(os.path.join(work, e["output"]), work)) != ("converted", want):
                faults.append("task %d: %r" % (k, e))
    if sorted(inputs) != sorted(paths):
        faults.append("the reports hold %d inputs, %d distinct, of %d" % (len(inputs), len(set(inputs)), len(paths)))
    pngs = [n for n in files_below(out) if not n.startswith("report-")]
    if pngs != sorted(p[:-4] + ".png" for p in paths):
        faults.append("out holds %d files besides the reports, not the %d outputs" % (len(pngs), len(paths)))
    for p in paths:
        png = os.path.join(out, p[:-4] + ".png")
        if not os.path.exists(png):
            continue
        with Image.open(png) as got, Image.open(os.path.join(work, p)) as want:
            if got.convert("RGB").tobytes() != want.convert("RGB").tobytes():
                faults.append("%s differs from its input" % png)
    return faults


def main():
    bmpf = parse_args()[0].bmpf
    root = tempfile.mkdtemp(prefix="bmpf-slurm-")
    os.chmod(root, 0o755)
    cluster = Cluster(os.path.join(root, "cluster"))
    os.makedirs(cluster.root)
    work = os.path.join(root, "work")
    os.makedirs(work)
    try:
        try:
            cluster.start()
        except Skip as e:
            reason = " ".join(str(e).split())  # one line, as the list of skips shows it
            print("skipped: the Slurm cluster did not start: %s\n%s" % (reason, cluster.logs_text()))
            return SKIP_CODE
        faults = check_job_array(bmpf, work, cluster.env)
        for fault in faults:
            print("FAIL: %s" % fault)
        if faults:
            print(cluster.logs_text())
            return 1
        print("ok: %d tasks of a Slurm job array converted every input once" % TASKS)
        return 0
    finally:
        cluster.stop()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
