#pragma once
// Sorting many texts by their UTF-16 code units, the C locale's order.
#include <QStringView>

#include <vector>

namespace runtime::detail {

// Orders `order` (the items' numbers, 1 for texts[0]) by their texts as QString::compare orders
// them (case-sensitive), and equal texts by their numbers: what a stable sort of the numbers in
// ascending order gives. Descending, the texts go the other way and equal ones still keep their
// numbers' order. The texts are split a few code units at a time, those units read once for all
// the texts sharing what comes before them, instead of from their starts at every comparison.
void sortByCodeUnits(std::vector<int>& order, const std::vector<QStringView>& texts, bool descending);

}  // namespace runtime::detail
