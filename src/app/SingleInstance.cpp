/*
 * Decides whether this process may start by scanning /proc for running copies of the program.
 * ListProcesses reads each numeric /proc entry's executable link and sorts the entries by pid.
 * IsProgramProcess recognises copies by their path. MayStart counts copies in pid order up to the
 * caller's own pid, so only the lowest-pid copy may go on.
 */
#include "app/SingleInstance.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/Files.h"

namespace app {

std::vector<ProcessEntry> ListProcesses() {
    std::vector<ProcessEntry> processes;
    std::error_code error;
    // The error_code form turns an unreadable /proc into an empty list, and MayStart then allows
    // the start.
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::string name = entry.path().filename().string();
        // Only all-digit names under /proc are processes.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::error_code linkError;
        auto target = std::filesystem::read_symlink(entry.path() / "exe", linkError);
        // Processes whose exe link cannot be read, such as those owned by other users, are
        // skipped.
        if (linkError) {
            continue;
        }
        processes.push_back({std::atoi(name.c_str()), target.string()});
    }
    // MayStart depends on this order, because it counts only the copies that precede the caller.
    std::sort(processes.begin(), processes.end(),
              [](const ProcessEntry& a, const ProcessEntry& b) { return a.pid < b.pid; });
    return processes;
}

bool IsProgramProcess(const std::string& executable) {
    std::string path = platform::ToUpper(executable);
    // A replaced executable reads as "<path> (deleted)".
    const std::string deleted = " (DELETED)";
    // "/OPT/QLXM (DELETED)" becomes "/OPT/QLXM" before matching.
    if (path.size() > deleted.size() &&
        path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0) {
        path.resize(path.size() - deleted.size());
    }
    bool oldName = path.find("NR2") != std::string::npos && path.find("_TANK") == std::string::npos;
    // The path is already uppercased, so a file named "qlxm" also matches "QLXM".
    return oldName || platform::FileNameOfPath(path) == "QLXM";
}

bool MayStart(const std::vector<ProcessEntry>& processes, int ownPid) {
    int count = 0;
    for (const ProcessEntry& process : processes) {
        if (IsProgramProcess(process.executable)) {
            ++count;
        }
        // If pids 100 and 200 are both copies and ownPid is 200, the count is 2 and start-up is
        // refused; a caller not found in the list may always start.
        if (process.pid == ownPid) {
            return count == 1 || count == 0;
        }
    }
    return true;
}

}  // namespace app
