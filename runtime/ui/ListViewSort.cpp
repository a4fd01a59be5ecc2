// Sorting a list: by its texts in the locale's order, or through the script's sort event.
#include "runtime/ui/ListView.h"
#include "runtime/ui/detail/CodeUnitSort.h"
#include "runtime/ui/detail/ListItem.h"

#include <QCollator>
#include <QItemSelectionModel>
#include <QListView>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <vector>

namespace runtime {
namespace {

using detail::RankedItem;

// A stable merge sort that needs nothing of the comparison: an inconsistent one (answering
// "less" both ways for equal items) gives some order, never a crash or an endless loop.
void mergeSort(std::vector<int>& v, const std::function<int(int, int)>& cmp) {
    if (v.size() < 2) return;
    std::vector<int> left(v.begin(), v.begin() + static_cast<long>(v.size() / 2));
    std::vector<int> right(v.begin() + static_cast<long>(v.size() / 2), v.end());
    mergeSort(left, cmp);
    mergeSort(right, cmp);
    size_t i = 0, j = 0, k = 0;
    while (i < left.size() && j < right.size()) v[k++] = cmp(left[i], right[j]) > 0 ? right[j++] : left[i++];
    while (i < left.size()) v[k++] = left[i++];
    while (j < right.size()) v[k++] = right[j++];
}

}  // namespace

int ListView::sort(SortType type, int column) {
    int n = totalItems();
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i + 1;
    Ref<ListView> self(this);
    std::function<int(int, int)> cmp;
    std::vector<QStringView> texts;
    std::vector<QString> made;  // the texts an item does not keep as they are shown
    QCollator collator;
    QTreeWidgetItem* root = tree()->invisibleRootItem();
    if (type == SortType::UserDefined) {
        cmp = [this, self, column](int a, int b) -> int {
            if (!self) return 0;
            return static_cast<int>(trigger("sort", {a, b, column}).toInt());
        };
    } else {
        // The locale's order, as localeAwareCompare gives it. Comparing the texts themselves costs
        // less than making a sort key of each first, in the C locale and in the others alike.
        int c = std::max(0, column - 1);
        texts.reserve(static_cast<size_t>(n));
        made.reserve(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            QTreeWidgetItem* item = root->child(i);
            const QString* kept = c == 0 ? static_cast<RankedItem*>(item)->keptLabel() : nullptr;
            if (!kept) kept = &made.emplace_back(c == 0 ? static_cast<RankedItem*>(item)->label() : item->text(c));
            texts.push_back(*kept);
        }
    }
    // The collator orders consistently, so the library's stable sort gives the merge sort's order;
    // a script's comparison may not, and keeps the merge sort.
    if (type == SortType::UserDefined) {
        mergeSort(order, cmp);
    } else {
        const bool descending = type == SortType::Descending;
        // The C locale's order is the texts' own code units'.
        if (collator.locale().language() == QLocale::C && collator.caseSensitivity() == Qt::CaseSensitive) {
            detail::sortByCodeUnits(order, texts, descending);
        } else {
            std::stable_sort(order.begin(), order.end(), [&texts, &collator, descending](int a, int b) {
                const int r = collator.compare(texts[static_cast<size_t>(a - 1)], texts[static_cast<size_t>(b - 1)]);
                return descending ? r > 0 : r < 0;
            });
        }
    }
    if (!self || totalItems() != n) return -1;
    // A list already in this order stays as it is: no layout change for the views to redo.
    bool moved = false;
    for (int at = 0; at < n && !moved; ++at) moved = order[static_cast<size_t>(at)] != at + 1;
    if (!moved) return 1;
    updating_ = true;
    QTreeWidget* t = tree();
    if (columns_ <= 1 && !editLabels_ && !dragging_) {
        // One column: the items keep their places and their labels and pictures move, so the
        // views have nothing to lay out anew; the selection and the current item go with them.
        std::vector<int> placeOf(static_cast<size_t>(n));
        for (int at = 0; at < n; ++at) placeOf[static_cast<size_t>(order[static_cast<size_t>(at)] - 1)] = at;
        std::vector<RankedItem*> items(static_cast<size_t>(n));
        std::vector<RankedItem::Content> contents(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            items[static_cast<size_t>(i)] = static_cast<RankedItem*>(root->child(i));
            contents[static_cast<size_t>(i)] = items[static_cast<size_t>(i)]->takeContent();
        }
        for (int at = 0; at < n; ++at)
            items[static_cast<size_t>(at)]->putContent(std::move(contents[static_cast<size_t>(order[static_cast<size_t>(at)] - 1)]));
        QItemSelectionModel* selection = t->selectionModel();
        const QModelIndex current = t->currentIndex();
        QItemSelection followed;
        for (const QModelIndex& was : selection->selectedRows()) {
            const QModelIndex to = t->model()->index(placeOf[static_cast<size_t>(was.row())], 0);
            followed.select(to, to);
        }
        if (!selection->selection().isEmpty() || !followed.isEmpty())
            selection->select(followed, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        if (current.isValid()) {
            // Where the view shows the list stays as it is, as when the items move.
            const bool scrolls = t->hasAutoScroll();
            t->setAutoScroll(false);
            if (icons_) icons_->setAutoScroll(false);
            selection->setCurrentIndex(t->model()->index(placeOf[static_cast<size_t>(current.row())], 0),
                                       QItemSelectionModel::NoUpdate);
            t->setAutoScroll(scrolls);
            if (icons_) icons_->setAutoScroll(scrolls);
        }
        t->viewport()->update();
        if (icons_) icons_->viewport()->update();
    } else {
        // Each item is told its place and the model sorts by it, in one layout change that keeps
        // the selection and the current item.
        for (int at = 0; at < n; ++at)
            static_cast<RankedItem*>(root->child(order[static_cast<size_t>(at)] - 1))->rank = at;
        t->model()->sort(0, Qt::AscendingOrder);
    }
    std::vector<Value> data;
    std::vector<int> pictures;
    std::vector<std::string> labels;
    std::vector<bool> was;
    data.reserve(static_cast<size_t>(n));
    pictures.reserve(static_cast<size_t>(n));
    labels.reserve(static_cast<size_t>(n));
    was.reserve(static_cast<size_t>(n));
    for (int from : order) {
        size_t f = static_cast<size_t>(from - 1);
        data.push_back(std::move(data_[f]));
        pictures.push_back(pictureOf_[f]);
        labels.push_back(std::move(labels_[f]));
        was.push_back(wasSelected_[f]);
    }
    data_ = std::move(data);
    pictureOf_ = std::move(pictures);
    labels_ = std::move(labels);
    wasSelected_ = std::move(was);
    updating_ = false;
    return 1;
}

}  // namespace runtime
