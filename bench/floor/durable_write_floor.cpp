// The least a compile can do: read the five documents whole, then write two
// files durably (temporary file, fsync, rename, fsync of the folder).
// bench/compare_cli.sh times velmira-cli compile against this.
//
// Usage: durable_write_floor OUTPUT_FOLDER DOCUMENT...
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

bool readWhole(const char* path, std::string& bytes)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[65536];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return got == 0;
}

bool writeDurably(const std::string& folder, const std::string& name, const std::string& bytes)
{
    const std::string temporary = folder + "/." + name + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written =
        ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && ::fsync(fd) == 0;
    ::close(fd);
    return written && ::rename(temporary.c_str(), (folder + "/" + name).c_str()) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs("usage: durable_write_floor OUTPUT_FOLDER DOCUMENT...\n", stderr);
        return 2;
    }
    const std::string folder = argv[1];
    std::string documents;
    for (int i = 2; i < argc; ++i) {
        if (!readWhole(argv[i], documents))
            return 1;
    }
    // Two images of the sizes a compile writes: the 2048-byte block and 32 bytes per frame.
    const std::string bank1(2048, static_cast<char>(documents.size() & 0xFF));
    const std::string bank2(32 * 1000, '\0');
    if (!writeDurably(folder, "floor1.bin", bank1) || !writeDurably(folder, "floor2.bin", bank2))
        return 1;
    const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0 || ::fsync(directory) != 0)
        return 1;
    ::close(directory);
    return 0;
}
