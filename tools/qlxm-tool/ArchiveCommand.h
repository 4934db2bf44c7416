#pragma once
// `qlxm-tool archive list|extract|build`: packed archives of built
// screensavers and tank data files.

#include <string>
#include <vector>

namespace tool {

int ArchiveCommand(const std::vector<std::string>& args);

}  // namespace tool
