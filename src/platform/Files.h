#pragma once
// Whole-file access and the path helpers every part uses. Stored paths come
// from Windows-era files, so file names are split on both '/' and '\' and a
// file may be found under a name that differs only in case.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

using Bytes = std::vector<uint8_t>;

// The file name with extension: the text after the last '/' or '\'.
std::string FileNameOfPath(std::string_view path);
// The folder part of a path including its final separator ("" when none).
std::string FolderOfPath(std::string_view path);
// The path with the extension of its file name replaced (extension given with
// or without its dot; a name without an extension gets one appended).
std::string ReplaceExtension(std::string_view path, std::string_view extension);
// folder + "/" + name, without doubling a separator already present.
std::string JoinPath(std::string_view folder, std::string_view name);

// Size of a file in bytes, 0 when it cannot be opened.
uint64_t FileSize(const std::string& path);
bool FileExists(const std::string& path);

// The whole file, or nothing when it cannot be read.
std::optional<Bytes> ReadWholeFile(const std::string& path);

// Replaces the file safely: the bytes go to a temporary file beside the target,
// which is flushed and then renamed over it. A failure leaves the old file as
// it was and returns false.
bool WriteWholeFile(const std::string& path, const void* data, size_t size);
inline bool WriteWholeFile(const std::string& path, const Bytes& bytes) {
    return WriteWholeFile(path, bytes.data(), bytes.size());
}

// Looks for name in folder: the exact name first, then a name that matches
// without regard to case. Returns the full path of the file found.
std::optional<std::string> FindFileNoCase(const std::string& folder, std::string_view name);

// Finds a file named by a path as Windows would: '/' and '\\' both separate
// folders, a run of separators counts as one, and each folder and the file
// name match without regard to case when the exact name is missing. A
// relative path starts at the working folder. Returns the path as found on
// disk (with '/' between its parts), or nothing.
std::optional<std::string> FindPathNoCase(std::string_view path);

// Creates a folder and its parents; true when it exists afterwards.
bool MakeFolders(const std::string& folder);

// Remembers the working folder and goes back to it in Restore or when it
// ends; given a folder, changes to it meanwhile (loading files whose relative
// names resolve beside them).
class WorkingFolderGuard {
public:
    WorkingFolderGuard();
    explicit WorkingFolderGuard(const std::string& folder);
    ~WorkingFolderGuard() { Restore(); }
    WorkingFolderGuard(const WorkingFolderGuard&) = delete;
    WorkingFolderGuard& operator=(const WorkingFolderGuard&) = delete;
    void Restore() const;

private:
    std::string m_previous;  // "" when the working folder could not be read
};

// An XDG base folder: the variable when it holds an absolute path, else
// $HOME/underHome (".config", ".local/share").
std::string XdgFolder(const char* variable, const char* underHome);

std::string ToLower(std::string_view text);
std::string ToUpper(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace platform
