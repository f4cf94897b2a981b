// The entry routine: the "/ih" check, then build, start, run and free the schema.
#pragma once

#include "platform/platform.h"

namespace vantrel {

// The caption and the Windows-1251 bytes of the information box.
inline constexpr char kInfoCaption[] = "HiAsm Info";
inline constexpr char kInfoText[] = "\xD1\xE4\xE5\xEB\xE0\xED\xEE \xE2 HiAsm.";

// Runs the whole program on a platform; the process exit code, which is always 0.
int runProgram(platform::Platform& platform, const char* commandLine);

}  // namespace vantrel
