#pragma once
// The single-instance rule: the editor or player starts only when no other
// copy of the program runs.

#include <string>
#include <vector>

namespace app {

struct ProcessEntry {
    int pid = 0;
    std::string executable;  // full path of the process's executable
};

// The running processes in ascending process id order, from /proc/*/exe
// (processes whose executable cannot be read are left out).
std::vector<ProcessEntry> ListProcesses();

// True when the process is a copy of the program: its path, uppercased,
// contains "NR2" but not "_TANK", or its file name is "QLXM".
bool IsProgramProcess(const std::string& executable);

// Walks the list in order counting copies of the program; on reaching ownPid
// start-up may go on only if the count so far is exactly 1. With no copy
// found at all it may go on as well.
bool MayStart(const std::vector<ProcessEntry>& processes, int ownPid);

}  // namespace app
