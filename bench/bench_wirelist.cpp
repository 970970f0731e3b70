// The list answer through the real stack: raw bytes over loopback, our HTTP library, the real manager and the
// shown dialog; first screen, all rows, longest turn, memory after refills. bench/README.md says more.

#include "wirelistbench.h"

int main(int argc, char** argv) {
    return WireListBench::main(argc, argv);
}
