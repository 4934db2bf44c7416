#pragma once
// A fresh folder for one test, removed afterwards, and environment overrides
// that point the program's config and data folders into it.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace testsupport {

class TempDir {
public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "qlxm-test-XXXXXX").string();
        char* made = mkdtemp(pattern.data());
        m_path = made != nullptr ? made : "";
    }
    ~TempDir() {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name)) {
            m_old = old;
        }
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (m_old) {
            setenv(m_name, m_old->c_str(), 1);
        } else {
            unsetenv(m_name);
        }
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// Config and data folders inside a temporary folder.
class IsolatedHome {
public:
    IsolatedHome()
        : m_config("XDG_CONFIG_HOME", m_dir / "config"),
          m_data("XDG_DATA_HOME", m_dir / "data") {}
    const TempDir& Dir() const { return m_dir; }

private:
    TempDir m_dir;
    ScopedEnv m_config;
    ScopedEnv m_data;
};

}  // namespace testsupport
