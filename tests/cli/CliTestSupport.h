// Helpers shared by the command-line tests: running the real binary and
// capturing what it reports, plus the temporary folders and file helpers of
// the core tests.
#pragma once

#include "../core/CoreTestSupport.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/wait.h>
#include <vector>

namespace velmira::test {

struct CliRun
{
    int status = -1; // exit code, -1 when the binary did not exit normally
    std::string out;
    std::string err;
};

// `text` as one shell word.
inline std::string shellQuoted(std::string_view text)
{
    std::string result = "'";
    for (char c : text)
        result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

// Runs velmira-cli with `args`. Its output goes through files in a folder of
// its own, so nothing appears in the folders the command works on.
inline CliRun runCli(const std::vector<std::string>& args)
{
    const TempFolder capture;
    const fs::path outPath = capture.path() / "stdout.txt";
    const fs::path errPath = capture.path() / "stderr.txt";
    std::string command = shellQuoted(VELMIRA_CLI);
    for (const std::string& arg : args)
        command += " " + shellQuoted(arg);
    command += " >" + shellQuoted(outPath.string()) + " 2>" + shellQuoted(errPath.string());
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(outPath), readFile(errPath)};
}

// Runs a shell command line; "CLI" in it stands for the quoted binary.
// Standard output and error are captured in `capture` unless the line
// redirects them.
inline CliRun runShell(std::string line, const fs::path& capture)
{
    const std::string cli = shellQuoted(VELMIRA_CLI);
    for (std::size_t at = line.find("CLI"); at != std::string::npos; at = line.find("CLI", at + cli.size()))
        line.replace(at, 3, cli);
    const fs::path out = capture / "stdout.txt";
    const fs::path err = capture / "stderr.txt";
    const std::string command = "{ " + line + " ; } >" + shellQuoted(out.string()) + " 2>" + shellQuoted(err.string());
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(out), readFile(err)};
}

// True when `out` holds `line` as a whole line.
inline bool hasLine(const std::string& out, const std::string& line)
{
    return ("\n" + out).find("\n" + line + "\n") != std::string::npos;
}

} // namespace velmira::test
