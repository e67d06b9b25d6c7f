#include "batch/batch.h"

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    return meandiff::batch::runBatch({argv + 1, argv + argc}, std::cin, std::cout, std::cerr,
                                     isatty(STDERR_FILENO));
}
