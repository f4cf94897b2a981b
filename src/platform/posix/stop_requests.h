// SIGINT, SIGTERM and SIGHUP for a program that saves files: outside a save they end the program at
// once, as they would without a handler; during one they are held until the save has given up and put
// everything back, and then end the program the same way (the shell sees 130, 143 or 129).
#pragma once

namespace vantrel::platform::posix {

// Installs the handler for the three signals (those the program was started with ignored stay ignored).
void holdStopRequestsDuringSaves();

// The save in flight, as the handler sees it (PosixFileSystem calls these).
void stopRequestsWait();
bool stopRequested();
void stopRequestsGo();

}  // namespace vantrel::platform::posix
