// A program in this machine's own folders is found with its folder joined by "/" (with "\" it never was).
#include <gtest/gtest.h>

#include "files/file_policy.h"
#include "platform/posix/posix_file_system.h"

namespace {

TEST(FindSystemProgramOnPosix, TheSystemFoldersJoinedWithTheirSeparator) {
    vantrel::platform::posix::PosixFileSystem fs;
    const std::string sh = vantrel::files::findSystemProgram(fs, "sh", '/');
    EXPECT_TRUE(sh == "/usr/bin/sh" || sh == "/bin/sh") << sh;
    EXPECT_EQ(vantrel::files::findSystemProgram(fs, "sh"), "") << "Windows' spelling names nothing here";
    EXPECT_EQ(vantrel::files::findSystemProgram(fs, "bin/sh", '/'), "");
}

}  // namespace
