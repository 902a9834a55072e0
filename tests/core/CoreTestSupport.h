// Helpers shared by the tests: a temporary folder removed with everything in
// it, and whole-file reads and writes in binary mode.
#pragma once

#include "core/base/AtomicFile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace velmira::test {

namespace fs = std::filesystem;

// Whole file as bytes; empty when it cannot be read.
inline std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the file with exactly `bytes`.
inline void writeFile(const fs::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A fresh folder under /tmp, removed with its content on destruction. Its own
// permissions are restored first, so a test may make it read-only.
class TempFolder
{
public:
    TempFolder()
    {
        char pattern[] = "/tmp/velmira-test-XXXXXX";
        m_path = ::mkdtemp(pattern);
    }
    ~TempFolder()
    {
        std::error_code error;
        fs::permissions(m_path, fs::perms::owner_all, error);
        fs::remove_all(m_path, error);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& path() const { return m_path; }

    // A file directly in the folder, by name.
    void write(const std::string& name, std::string_view bytes) const { writeFile(m_path / name, bytes); }
    std::string read(const std::string& name) const { return readFile(m_path / name); }

private:
    fs::path m_path;
};

} // namespace velmira::test
