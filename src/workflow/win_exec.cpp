// Building the command line and starting the program.
#include "workflow/win_exec.h"

#include "files/file_policy.h"

namespace vantrel {

std::string commandLine(const std::string& program, const std::string& arguments) {
    const std::string line = program + " " + arguments;
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    std::size_t first = 0, last = line.size();
    while (first < last && blank(line[first])) ++first;
    while (last > first && blank(line[last - 1])) --last;
    return line.substr(first, last - first);
}

void THIWinExec::doRun(TData& v, std::uint16_t) {
    platform::ProgramStart start;
    start.programName = program.readString(v, programProperty_);
    const std::string args = arguments.readString(v, argumentsProperty_);
    start.commandLine = commandLine(start.programName, args);
    start.show = show_;
    // A folder the user browsed to in a dialog must not decide where the index is found.
    start.workingFolder = platform_.processes().startFolder();
    start.programPath = files::findSystemProgram(platform_.fileSystem(), start.programName, platform_.paths().separator);
    const int result = opensDocument ? platform_.processes().openInTextEditor({args, start})
                                     : platform_.processes().startProgram(start);
    if (result > 31) onStarted.fire();
}

}  // namespace vantrel
