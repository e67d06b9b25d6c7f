#include "batch/batch.h"
#include "batch/useroutput.h"

#include <csignal>
#include <iostream>
#include <unistd.h>

// A reader that goes away early (| head) ends the program at its next write through SIGPIPE,
// quietly, as it ends cat or sort; where SIGPIPE is ignored the write fails and the run stops with
// exit status 2. A file that reaches the limit of a file's size (ulimit -f) is a write error too,
// exit status 2 like a full disk, with nothing left of -o's temporary file, rather than the end
// SIGXFSZ would give the process: the signal is ignored, so that the write fails with EFBIG.
int main(int argc, char** argv) {
    std::signal(SIGXFSZ, SIG_IGN);
    std::ios::sync_with_stdio(false);
    meandiff::batch::Environment environment;
    environment.language = meandiff::batch::LanguageFromEnvironment();
    environment.charset = meandiff::batch::CharsetFromEnvironment();
    environment.progress = isatty(STDERR_FILENO);
    environment.inputFd = STDIN_FILENO;
    environment.outputFd = STDOUT_FILENO;
    environment.errorFd = STDERR_FILENO;
    return meandiff::batch::runBatch({argv + 1, argv + argc}, std::cin, std::cout, std::cerr, environment);
}
