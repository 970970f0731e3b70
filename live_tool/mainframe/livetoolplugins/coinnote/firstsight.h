#pragma once

#include "coinnoteinfo.h"
#include "listmatch.h"

#include <QList>
#include <QVector>

// Which of a new list's unmeasured records the view shows first, measured before the list goes in; every
// other one gets an estimate for now, the mean of the heights known, and is marked for measuring later. So
// the first screen costs a screenful of measuring whatever the list's length.
namespace FirstSight {

// Records measured beyond each edge of the first screen, for the rows made beyond the viewport.
constexpr int rowsBeyondSight = 3;

// heights: 0 for a record not measured yet; shownEstimates: 1 for each shown record whose height is an
// estimate, which the new records keeping it carry on. Fills estimated with 1 for each record left with an
// estimate (none when measureAll). True when a height carried over changed.
bool settle(const ListMatch& match, const QVector<char>& shownEstimates, bool measureAll,
            QVector<int>& heights, QVector<char>& estimated, const ListMatch::Measure& measure);

} // namespace FirstSight
