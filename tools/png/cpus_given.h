// How many CPUs this process may use, as the scheduler gives them: its
// affinity mask (taskset, a Slurm job step, a container's cpuset), bounded
// by its cgroup's CPU quota (a container's --cpus), rounded up.
#pragma once

#include <string>

namespace png_codec {

// At least 1. `cgroupRoot` is where the cgroup file system is mounted.
int CpusGiven(const std::string& cgroupRoot = "/sys/fs/cgroup");

}  // namespace png_codec
