#pragma once

#include <QtGlobal>

// The number a translation picks its plural form by (tr()'s n), for counts and amounts that may not fit
// tr()'s int. Only the choice of form: the number shown is formatted on its own wherever it may be larger.
class PluralCount {
public:
    // The value where it fits an int; else a number as far from the small ones with the same last six
    // digits, which is all any language's plural rule looks at.
    static int of(qint64 value);
    // An amount shown whole (with printf's "%.0f", as the rows show it): rounded the same way first. What is
    // not a number counts as 0.
    static int ofShown(double amount);
};
