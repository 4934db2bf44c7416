/*
 * Path helpers that treat both '/' and '\\' as separators, whole-file reading and writing,
 * case-insensitive lookup of files and whole paths, folder creation, saving and restoring the
 * working folder, and XDG folder resolution. WriteWholeFile fills a temporary beside the target
 * and renames it over the target only after every step succeeds. The lookups try the exact
 * spelling first, then scan the folder comparing names with EqualsNoCase, and return the on-disk
 * spelling.
 */
#include "platform/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace platform {
namespace fs = std::filesystem;

namespace {

size_t LastSeparator(std::string_view path) {
    return path.find_last_of("/\\");
}

}  // namespace

std::string FileNameOfPath(std::string_view path) {
    size_t separator = LastSeparator(path);
    // "a/b/c.x" gives "c.x"; a path without a separator is returned whole, and one ending in a
    // separator gives "".
    return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

std::string FolderOfPath(std::string_view path) {
    size_t separator = LastSeparator(path);
    // Keeps the trailing separator, so "a/b/c.x" gives "a/b/" and JoinPath can append a name
    // directly; no separator gives "".
    return separator == std::string_view::npos ? std::string()
                                               : std::string(path.substr(0, separator + 1));
}

std::string ReplaceExtension(std::string_view path, std::string_view extension) {
    size_t separator = LastSeparator(path);
    size_t nameStart = separator == std::string_view::npos ? 0 : separator + 1;
    size_t dot = path.find_last_of('.');
    std::string result(path);
    // Only a dot inside the file name counts: for "dir.v2/file" the dot lies before nameStart, so
    // nothing is cut and extension "x" gives "dir.v2/file.x".
    if (dot != std::string_view::npos && dot >= nameStart) {
        result.resize(dot);
    }
    // The extension may come with or without its dot; an empty one only strips the old extension,
    // so "a.bmp" with "" gives "a".
    if (!extension.empty() && extension.front() != '.') {
        result += '.';
    }
    result += extension;
    return result;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
    if (folder.empty()) {
        return std::string(name);
    }
    std::string result(folder);
    // A separator is added only when missing: "a" or "a/" joined with "b" both give "a/b".
    if (result.back() != '/' && result.back() != '\\') {
        result += '/';
    }
    result += name;
    return result;
}

uint64_t FileSize(const std::string& path) {
    std::error_code error;
    auto size = fs::file_size(path, error);
    // A missing or unreadable file reports 0, the same as an empty one.
    return error ? 0 : static_cast<uint64_t>(size);
}

bool FileExists(const std::string& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

std::optional<Bytes> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    in.seekg(0, std::ios::end);
    // The size comes from seeking to the end; a negative position means the stream could not
    // report it.
    std::streamoff end = in.tellg();
    if (end < 0) {
        return std::nullopt;
    }
    in.seekg(0, std::ios::beg);
    Bytes bytes(static_cast<size_t>(end));
    // An empty file yields an empty vector without calling read.
    if (!bytes.empty() && !in.read(reinterpret_cast<char*>(bytes.data()), end)) {
        return std::nullopt;
    }
    return bytes;
}

bool WriteWholeFile(const std::string& path, const void* data, size_t size) {
    std::string temporary = path + ".tmp-XXXXXX";
    // mkstemp replaces the XXXXXX in place and creates a new file; keeping it beside the target
    // lets the later rename stay within one filesystem.
    int fd = mkstemp(temporary.data());
    if (fd < 0) {
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t written = 0;
    bool ok = true;
    while (written < size) {
        ssize_t n = ::write(fd, bytes + written, size - written);
        // Short writes loop on the remainder; zero or an error stops the copy and marks it failed.
        if (n <= 0) {
            ok = false;
            break;
        }
        written += static_cast<size_t>(n);
    }
    // The data is flushed to disk before the rename makes the target name point at it.
    ok = ok && ::fsync(fd) == 0;
    // mkstemp creates the file 0600; give it the usual permissions of a user's file.
    mode_t mask = ::umask(0);
    ::umask(mask);
    // umask has no read-only form, so the two calls above read it and put it back; a mask of 022
    // gives mode 0644.
    ok = ok && ::fchmod(fd, 0666 & ~mask) == 0;
    // close runs even after an earlier failure so the descriptor is released, and its result still
    // counts.
    ok = ::close(fd) == 0 && ok;
    if (ok && std::rename(temporary.c_str(), path.c_str()) == 0) {
        return true;
    }
    // On any failure the temporary is deleted and the existing target is left as it was.
    std::remove(temporary.c_str());
    return false;
}

std::optional<std::string> FindFileNoCase(const std::string& folder, std::string_view name) {
    if (name.empty()) {
        return std::nullopt;
    }
    std::string exact = JoinPath(folder, name);
    if (FileExists(exact)) {
        return exact;
    }
    std::error_code error;
    fs::directory_iterator it(folder.empty() ? "." : folder, error);
    if (error) {
        return std::nullopt;
    }
    for (const auto& entry : it) {
        std::string candidate = entry.path().filename().string();
        // When several names differ only in case, the first one the directory listing yields wins;
        // folders are skipped.
        if (EqualsNoCase(candidate, name) && entry.is_regular_file(error)) {
            return JoinPath(folder, candidate);
        }
    }
    return std::nullopt;
}

namespace {

// The entry of folder called name (exact first, then regardless of case) that
// is a folder (wantFolder) or a regular file.
std::optional<std::string> FindEntryNoCase(const std::string& folder, std::string_view name,
                                           bool wantFolder) {
    std::error_code error;
    const auto isWanted = [&](const fs::path& path) {
        return wantFolder ? fs::is_directory(path, error) : fs::is_regular_file(path, error);
    };
    const fs::path exact = fs::path(folder.empty() ? "." : folder) / std::string(name);
    if (isWanted(exact)) {
        // Returns only the entry name, not a joined path, so FindPathNoCase can build the result
        // part by part.
        return std::string(name);
    }
    fs::directory_iterator it(folder.empty() ? "." : folder, error);
    if (error) {
        return std::nullopt;
    }
    for (const auto& entry : it) {
        const std::string candidate = entry.path().filename().string();
        if (EqualsNoCase(candidate, name) && isWanted(entry.path())) {
            return candidate;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> FindPathNoCase(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    // Using <= collects the part after the last separator; empty parts from doubled separators are
    // skipped, so "/a//b" splits into "a" and "b".
    while (start <= path.size()) {
        const size_t end = std::min(path.find_first_of("/\\", start), path.size());
        if (end > start) {
            parts.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    if (parts.empty()) {
        return std::nullopt;
    }
    // A leading separator roots the search at "/", and the result is rebuilt with '/' between
    // parts whatever separators the input used.
    const bool absolute = path.front() == '/' || path.front() == '\\';
    std::string found = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        std::optional<std::string> entry;
        // "." and ".." in the middle pass through unchanged, since scanning for them would not
        // find them by name.
        if (!last && (parts[i] == "." || parts[i] == "..")) {
            entry = std::string(parts[i]);
        } else {
            // Every part but the last must be a folder and the last must be a regular file.
            entry = FindEntryNoCase(found, parts[i], !last);
        }
        if (!entry) {
            return std::nullopt;
        }
        found += *entry;
        if (!last) {
            found += '/';
        }
    }
    return found;
}

bool MakeFolders(const std::string& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    // Success is judged by the folder existing afterwards, so an already present folder returns
    // true.
    return fs::is_directory(folder, error);
}

WorkingFolderGuard::WorkingFolderGuard() {
    std::error_code error;
    std::filesystem::path current = fs::current_path(error);
    if (!error) {
        // m_previous stays empty when the current folder cannot be read; then the other
        // constructor changes nothing and Restore does nothing.
        m_previous = current.string();
    }
}

WorkingFolderGuard::WorkingFolderGuard(const std::string& folder) : WorkingFolderGuard() {
    if (!m_previous.empty() && !folder.empty()) {
        std::error_code error;
        fs::current_path(folder, error);
    }
}

void WorkingFolderGuard::Restore() const {
    if (!m_previous.empty()) {
        std::error_code error;
        fs::current_path(m_previous, error);
    }
}

std::string XdgFolder(const char* variable, const char* underHome) {
    const char* value = std::getenv(variable);
    // Only an absolute value is used; otherwise HOME is the base, so with the variable unset, HOME
    // "/home/u" and underHome ".config" give "/home/u/.config".
    if (value != nullptr && value[0] == '/') {
        return value;
    }
    const char* home = std::getenv("HOME");
    return JoinPath(home != nullptr ? home : ".", underHome);
}

std::string ToLower(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        // The cast to unsigned char keeps bytes above 127 from reaching tolower as negative
        // values, which is undefined.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return result;
}

std::string ToUpper(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return result;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        // Compares byte by byte after lowering each side; different lengths have already failed
        // above.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace platform
