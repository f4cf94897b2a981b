// Prints the manual page vantrel-cli(1): the build makes the installed page from the help's own table.
#include <cstdio>

#include "cli/options.h"

int main() {
    std::fputs(vantrel::cli::manualPage("vantrel-cli").c_str(), stdout);
    return 0;
}
