// Prints the manual page vantrel(1): the build makes the installed page from the window's own table of arguments.
#include <cstdio>

#include "app/window_command_line.h"

int main() {
    std::fputs(vantrel::app::windowManualPage().c_str(), stdout);
    return 0;
}
