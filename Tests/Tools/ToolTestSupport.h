#pragma once
// Runs the vantle executable the way a user does and captures what it says, and makes scratch
// folders and script files for it to read.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace VeskTest
{
struct ToolRun
{
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string readText(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

inline void writeText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

/// A fresh, empty folder under the system's temporary folder. The process id keeps test runs of
/// several checkouts on one machine out of each other's folders.
inline std::filesystem::path scratchFolder(const std::string& name)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("vantle-tool-tests-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

/// A material of one lit pass with a diffuse colour: the smallest script every command accepts.
inline std::string litMaterial(const std::string& name)
{
    return "material " + name +
           "\n"
           "{\n"
           "    technique\n"
           "    {\n"
           "        pass\n"
           "        {\n"
           "            diffuse 1 0.5 0.25 1\n"
           "            lighting on\n"
           "        }\n"
           "    }\n"
           "}\n";
}

inline std::string quote(const std::string& word)
{
    std::string quoted = "'";
    for (char c : word)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

/// Runs vantle with the arguments; standard output and error go to files in `folder`.
/// `environment` holds NAME=VALUE settings for this run only; standard input is `input` (empty).
inline ToolRun runTool(const std::vector<std::string>& arguments,
                       const std::filesystem::path& folder,
                       const std::vector<std::string>& environment = {},
                       const std::filesystem::path& input = "/dev/null")
{
    std::string command;
    if (!environment.empty())
    {
        command = "env";
        for (const std::string& setting : environment)
            command += " " + quote(setting);
        command += " ";
    }
    command += quote(VANTLE_TOOL_PATH);
    for (const std::string& argument : arguments)
        command += " " + quote(argument);
    const std::filesystem::path out = folder / "stdout.txt";
    const std::filesystem::path err = folder / "stderr.txt";
    command +=
        " >" + quote(out.string()) + " 2>" + quote(err.string()) + " <" + quote(input.string());
    ToolRun run;
    const int raw = std::system(command.c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = readText(out);
    run.err = readText(err);
    return run;
}

/// runTool with the text on standard input.
inline ToolRun runToolWithInput(const std::vector<std::string>& arguments,
                                const std::filesystem::path& folder, const std::string& input)
{
    const std::filesystem::path file = folder / "stdin.txt";
    writeText(file, input);
    return runTool(arguments, folder, {}, file);
}

} // namespace VeskTest
