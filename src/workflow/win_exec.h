// The launcher: starts a program from a command line without waiting for it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "runtime/link.h"

namespace vantrel {

// program, one blank and arguments, with every character of code 0x20 or below removed
// from both ends of the whole line; nothing is quoted.
std::string commandLine(const std::string& program, const std::string& arguments);

class THIWinExec : public Element {
public:
    // program and arguments: the texts an unwired input falls back to; show: an SW_* mode.
    THIWinExec(std::string name, platform::Platform& platform, std::string program, std::string arguments, int show)
        : Element(std::move(name)),
          platform_(platform),
          programProperty_(std::move(program)),
          argumentsProperty_(std::move(arguments)),
          show_(show) {}

    // Starts the program in the folder the program itself was started in; fires onStarted
    // with none when the start succeeded.
    void doRun(TData& v, std::uint16_t index);

    // Set: the program is the text editor and the arguments a document, which the platform opens in its own
    // text editor (on Windows the same program start).
    bool opensDocument = false;

    Event onStarted;
    DataPoint program;    // unwired: the program property, else the triggering value
    DataPoint arguments;  // unwired: the arguments property, else the triggering value

private:
    platform::Platform& platform_;
    std::string programProperty_;
    std::string argumentsProperty_;
    int show_;
};

}  // namespace vantrel
