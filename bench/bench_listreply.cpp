// From the list reply's text to the rows shown in the shown dialog: parsing, records, the avatar downloads
// asked for and the refill, through the real manager over the HTTP library's test double, at 10 to 10 000
// entries, against measuring the same texts with QFontMetrics. bench/README.md has the figures.

#include "fillbench.h"

int main(int argc, char** argv) {
    return FillBench::main(FillBench::Path::ListReply, argc, argv);
}
