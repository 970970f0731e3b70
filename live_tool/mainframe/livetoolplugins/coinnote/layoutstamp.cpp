/*
 * Compares the stamp recorded at the last layout with the current one.
 */
#include "layoutstamp.h"

bool LayoutStamp::holds(const Key& now) const {
    return valid && now.heights == last.heights && now.rows == last.rows;
}

void LayoutStamp::laidOut(const Key& now) {
    last = now;
    valid = true;
}
