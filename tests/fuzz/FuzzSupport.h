// Helpers shared by the libFuzzer targets.
//
// A target states what must hold for every input; a broken property aborts
// with a message naming it, so libFuzzer keeps the input as a crash artifact.
// Inputs that stand for several documents are cut at a separator line, and
// documents that must live on disk go into one scratch folder per process.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace velmira::fuzz {

[[noreturn]] inline void violated(std::string_view property, std::string_view detail)
{
    std::fprintf(stderr, "property violated: %.*s\n  %.*s\n", static_cast<int>(property.size()), property.data(),
                 static_cast<int>(detail.size()), detail.data());
    std::abort();
}

inline void require(bool holds, std::string_view property, std::string_view detail = {})
{
    if (!holds)
        violated(property, detail);
}

inline std::string_view asText(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// Cuts the input at every separator line "\n====\n" into exactly `count`
// parts; missing parts are nullopt-like (absent), so a target can also try
// documents that do not exist.
struct Part
{
    bool present = false;
    std::string_view bytes;
};

inline std::vector<Part> splitInput(std::string_view input, std::size_t count)
{
    constexpr std::string_view separator = "\n====\n";
    std::vector<Part> parts(count);
    std::size_t index = 0;
    while (index < count) {
        std::size_t cut = input.find(separator);
        std::string_view piece = input.substr(0, cut);
        // A part made of the single byte '-' stands for a missing file.
        parts[index] = Part{piece != "-", piece};
        ++index;
        if (cut == std::string_view::npos)
            break;
        input.remove_prefix(cut + separator.size());
    }
    return parts;
}

// One scratch folder per fuzzing process, removed at exit.
class ScratchFolder
{
public:
    static ScratchFolder& instance()
    {
        static ScratchFolder folder;
        return folder;
    }
    const std::filesystem::path& path() const { return m_path; }

    // Writes the part to `name`, or removes that file when the part is absent.
    std::string place(std::string_view name, const Part& part) const
    {
        std::filesystem::path file = m_path / name;
        std::error_code error;
        std::filesystem::remove(file, error);
        if (part.present) {
            std::ofstream out(file, std::ios::binary);
            out.write(part.bytes.data(), static_cast<std::streamsize>(part.bytes.size()));
        }
        return file.string();
    }

    ~ScratchFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }

private:
    ScratchFolder()
    {
        std::string base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string pattern = base + "/velmira-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            violated("a scratch folder can be made", pattern);
        m_path = pattern;
    }
    std::filesystem::path m_path;
};

} // namespace velmira::fuzz
