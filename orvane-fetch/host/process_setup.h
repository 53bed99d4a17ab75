#pragma once
// Process-wide settings made once at the start of main.

namespace orvane {

// Makes a write to a closed standard output an ordinary failed write (which the tool ignores)
// rather than a signal that ends the process in the middle of a release.
void PrepareProcess();

}  // namespace orvane
