// Sorting texts by their code units gives what a stable sort by QString::compare gives, in both
// directions, whatever the texts share.
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "runtime/ui/detail/CodeUnitSort.h"

namespace {

std::vector<int> byStableSort(const std::vector<QString>& texts, bool descending) {
    std::vector<int> order(texts.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i) + 1;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int r = texts[static_cast<size_t>(a - 1)].compare(texts[static_cast<size_t>(b - 1)]);
        return descending ? r > 0 : r < 0;
    });
    return order;
}

std::vector<int> byCodeUnits(const std::vector<QString>& texts, bool descending) {
    std::vector<int> order(texts.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i) + 1;
    runtime::detail::sortByCodeUnits(order, std::vector<QStringView>(texts.begin(), texts.end()), descending);
    return order;
}

void expectSameOrders(const std::vector<QString>& texts) {
    for (bool descending : {false, true}) {
        SCOPED_TRACE(descending ? "descending" : "ascending");
        EXPECT_EQ(byCodeUnits(texts, descending), byStableSort(texts, descending));
    }
}

std::vector<QString> qstrings(std::initializer_list<const char*> texts) {
    std::vector<QString> out;
    for (const char* t : texts) out.push_back(QString::fromUtf8(t));
    return out;
}

TEST(CodeUnitSort, OrdersAsTheStableSortDoes) {
    const std::vector<std::vector<QString>> tables = {
        {},
        qstrings({""}),
        qstrings({"b", "a"}),
        // Empty texts, prefixes of each other, case, and equal texts among others.
        qstrings({"", "abc", "ab", "", "a", "abc", "ABC", "abd", "ab", "b", "abc"}),
        // Letters outside ASCII and a pair of surrogates: code units, not code points, decide.
        qstrings({"é", "e", "f", "\xef\xbf\xbd", "\xf0\x9f\x98\x80", "\xee\x80\x80", "z", "é"}),
    };
    for (const auto& texts : tables) expectSameOrders(texts);

    // Many texts sharing long beginnings, as products named "Product <n> <version>" do, many of
    // them equal, past the lengths sorted by insertion alone.
    std::mt19937 random(7);
    for (int count : {17, 300, 5000}) {
        std::vector<QString> texts;
        for (int i = 0; i < count; ++i)
            texts.push_back(QString("Product %1 1.00.%2").arg(random() % (count / 3 + 1)).arg(random() % 3));
        SCOPED_TRACE(count);
        expectSameOrders(texts);
    }
    // A list all of one text, and one of texts differing only in their last unit.
    expectSameOrders(std::vector<QString>(1000, QString(200, QChar('x'))));
    std::vector<QString> lastUnit;
    for (int i = 0; i < 1000; ++i) lastUnit.push_back(QString(300, QChar('y')) + QChar(char16_t('a' + random() % 26)));
    expectSameOrders(lastUnit);
}

}  // namespace
