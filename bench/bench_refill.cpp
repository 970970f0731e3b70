// The dialog's refill on its own: setMessageList with ready records to the rows shown in the shown dialog,
// at 10 to 10 000 entries, against measuring the same texts with QFontMetrics.

#include "fillbench.h"

int main(int argc, char** argv) {
    return FillBench::main(FillBench::Path::Refill, argc, argv);
}
