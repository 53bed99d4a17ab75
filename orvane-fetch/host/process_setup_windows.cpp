#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "host/process_setup.h"

namespace orvane {

// Windows has no signal for a write to a closed pipe; the write just fails. The C runtime
// would turn every "\n" of the tool's lines into "\r\n": the bytes go out as written (UTF-8,
// plain line feeds) to a pipe or a file; a console gets UTF-16 text (base/text_stream.h).
void PrepareProcess() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

}  // namespace orvane
