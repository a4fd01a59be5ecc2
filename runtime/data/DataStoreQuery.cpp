// The row set's filter, sort, find and groups.
#include "runtime/data/DataStore.h"

#include "runtime/data/DataStoreRows.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace runtime {

// ---- Filter, sort, find ------------------------------------------------------------------------

long DataStore::setFilter(std::string_view expression) {
    // A blank or all-space expression clears both the text and the compiled filter, so the next
    // filter() moves every row back to the primary buffer. setFilter only stores the expression;
    // nothing moves until filter() is called.
    if (trimmed(expression).empty()) {
        filterText_.clear();
        filter_ = Expression();
        return 1;
    }
    // The expression is compiled before anything is assigned, so a malformed one leaves the filter
    // text and expression in force untouched.
    Expression e = compile(expression);
    if (!e.valid()) return -1;
    filterText_ = std::string(expression);
    filter_ = std::move(e);
    return 1;
}

long DataStore::filter() {
    applyFilter();
    // Views hear a single Reset, since any number of rows may have moved between the two buffers.
    notify(RowSetObserver::Change::Reset, 0, 0);
    return 1;
}

void DataStore::applyFilter() {
    auto& primary = storage_->primary;
    auto& filtered = storage_->filtered;
    std::vector<Row> all;
    all.reserve(primary.size() + filtered.size());
    auto byOrder = [](const Row& a, const Row& b) { return a.order < b.order; };
    // Both buffers are merged back into one list by order. std::merge needs each buffer already
    // ascending in order, which applySort's renumbering provides. Example: primary orders 0, 2, 5
    // and filtered 1, 3 give 0, 1, 2, 3, 5.
    std::merge(std::make_move_iterator(primary.begin()), std::make_move_iterator(primary.end()),
               std::make_move_iterator(filtered.begin()), std::make_move_iterator(filtered.end()),
               std::back_inserter(all), byOrder);
    primary.clear();
    filtered.clear();
    if (filterText_.empty()) {
        primary = std::move(all);
        return;
    }
    // Every row is tested before any is moved: aggregates in the filter read all the rows through
    // rowsForAggregates, and moving rows out during the test would leave them reading moved-from
    // values.
    std::vector<uint8_t> pass(all.size());
    // The filter buffer is empty at this point, so `all` plus the delete buffer is the whole row
    // set for aggregates.
    BufferRows rowsForAggregates(&all, &storage_->deleted, nullptr);
    for (std::size_t i = 0; i < all.size(); ++i)
        pass[i] = filter_.isTrue(all[i].values, &rowsForAggregates);
    for (std::size_t i = 0; i < all.size(); ++i)
        (pass[i] ? primary : filtered).push_back(std::move(all[i]));
}

long DataStore::setSort(std::string_view criteria) {
    std::vector<std::pair<Expression, bool>> keys;
    // Split at commas outside quotes and parentheses.
    std::vector<std::string_view> items;
    int depth = 0;
    char quote = 0;
    std::size_t start = 0;
    // The loop runs one step past the end with a made-up comma, so the last item is pushed like
    // the others. Inside quotes every character is skipped until the same quote comes back, and
    // only commas at depth 0 or below split.
    for (std::size_t i = 0; i <= criteria.size(); ++i) {
        char c = i < criteria.size() ? criteria[i] : ',';
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '\'' || c == '"') quote = c;
        else if (c == '(') ++depth;
        else if (c == ')') --depth;
        else if (c == ',' && depth <= 0) {
            items.push_back(criteria.substr(start, i - start));
            start = i + 1;
        }
    }
    // An unclosed quote or unbalanced parentheses rejects the whole criteria, keeping the old
    // keys.
    if (quote || depth != 0) return -1;
    for (std::string_view item : items) {
        item = trimmed(item);
        // A lone empty item means the criteria were blank, and it leaves no keys. An empty item
        // among others, as in "a,,b" or "a,", is malformed.
        if (item.empty()) {
            if (items.size() == 1) break;  // "": no criteria
            return -1;
        }
        bool ascending = true;
        // A last letter A or D (any case) after a space is taken as the direction and cut off.
        // "name d" sorts on name, descending.
        if (item.size() > 2 && std::isspace(static_cast<unsigned char>(item[item.size() - 2]))) {
            char dir = static_cast<char>(std::toupper(static_cast<unsigned char>(item.back())));
            if (dir == 'A' || dir == 'D') {
                ascending = dir == 'A';
                item = trimmed(item.substr(0, item.size() - 1));
            }
        }
        Expression e = compile(item);
        if (!e.valid()) return -1;
        keys.emplace_back(std::move(e), ascending);
    }
    // setSort only stores the keys; sort() or a retrieve applies them.
    sortText_ = std::string(criteria);
    sortKeys_ = std::move(keys);
    return 1;
}

namespace {

// One sort key of one row. Order: nulls first, then numbers, then texts (byte by byte).
struct SortCell {
    uint8_t kind = 0;  // 0 null, 1 whole number, 2 real number, 3 text
    int64_t whole = 0;
    double real = 0;
    std::string_view text;  // past what every text of its key begins with (see shortenTexts)
    uint64_t head = 0;      // the text's first eight bytes as one number, big-endian, 0 past its end

    // The text is a view into the Value's own string, so the Value must outlive the cell. A value
    // of any kind other than these four stays kind 0 and sorts with the nulls.
    static SortCell of(const Value& v) {
        SortCell c;
        const auto& s = v.storage();
        if (auto i = std::get_if<int64_t>(&s)) {
            c.kind = 1;
            c.whole = *i;
            c.real = static_cast<double>(*i);
        } else if (auto d = std::get_if<double>(&s)) {
            c.kind = 2;
            c.real = *d;
        } else if (auto b = std::get_if<bool>(&s)) {
            c.kind = 1;
            c.whole = *b ? 1 : 0;
            c.real = static_cast<double>(c.whole);
        } else if (auto t = std::get_if<std::string>(&s)) {
            c.kind = 3;
            c.text = *t;
        }
        return c;
    }
    // Whole and real numbers share rank 1, so they are ordered together rather than as separate
    // kinds.
    static int rank(uint8_t kind) { return kind == 2 ? 1 : kind; }
    static int compare(const SortCell& a, const SortCell& b) {
        int ra = rank(a.kind), rb = rank(b.kind);
        if (ra != rb) return ra < rb ? -1 : 1;
        switch (ra) {
        case 0: return 0;
        case 3: {
            if (a.head != b.head) return a.head < b.head ? -1 : 1;
            int c = a.text.compare(b.text);
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        default:
            // Two whole numbers compare as integers, exact even past double precision. A mixed
            // pair compares as doubles: 3 against 2.5 answers 1.
            if (a.kind == 1 && b.kind == 1) return a.whole < b.whole ? -1 : (a.whole > b.whole ? 1 : 0);
            return a.real < b.real ? -1 : (a.real > b.real ? 1 : 0);
        }
    }
};

// The texts of key `key` compared from where they first differ, their next eight bytes as one
// number: a product's files under one folder share most of their paths, and most comparisons end
// at that number.
void shortenTexts(std::vector<SortCell>& cells, std::size_t key, std::size_t keyCount) {
    // Finds the longest prefix shared by all texts of this key, cutting it short at the first text
    // that differs. "/a/b/x", "/a/b/y" and "/a/c" share "/a/", leaving "b/x", "b/y" and "c".
    // Cutting the same prefix from every text keeps their order against one another.
    std::string_view first;
    std::size_t shared = std::string_view::npos;
    for (std::size_t i = key; i < cells.size(); i += keyCount) {
        const SortCell& c = cells[i];
        if (c.kind != 3) continue;
        if (shared == std::string_view::npos) {
            first = c.text;
            shared = first.size();
            continue;
        }
        if (c.text.size() >= shared && c.text.compare(0, shared, first.substr(0, shared)) == 0) continue;
        const std::size_t n = std::min(shared, c.text.size());
        std::size_t same = 0;
        while (same < n && first[same] == c.text[same]) ++same;
        shared = same;
        if (shared == 0) break;
    }
    // No text in this key: every head stays 0.
    if (shared == std::string_view::npos) return;
    for (std::size_t i = key; i < cells.size(); i += keyCount) {
        SortCell& c = cells[i];
        if (c.kind != 3) continue;
        c.text.remove_prefix(shared);
        for (std::size_t b = 0; b < 8; ++b)
            c.head = c.head << 8 | (b < c.text.size() ? static_cast<unsigned char>(c.text[b]) : 0u);
    }
}

}  // namespace

long DataStore::sort() {
    applySort();
    notify(RowSetObserver::Change::Reset, 0, 0);
    return 1;
}

// With no keys or at most one row, the order is left as it is, but the renumbering below still
// runs.
void DataStore::applySort() {
    auto& primary = storage_->primary;
    if (!sortKeys_.empty() && primary.size() > 1) {
        const std::size_t n = primary.size();
        const std::size_t keyCount = sortKeys_.size();
        // Keys laid out side by side, so that comparing does not chase each row's values; keys
        // that are not plain columns are computed once per row, their texts into one buffer
        // (lower(trim(path)) of every file) and other values apart.
        std::vector<std::vector<Value>> computedKeys(keyCount);
        std::vector<std::string> computedTexts(keyCount);
        std::vector<std::pair<std::size_t, std::size_t>> textAt(n);  // start and length; no text: npos
        std::vector<SortCell> cells(n * keyCount);
        // Computed keys may use aggregates, so they see all three buffers.
        BufferRows all(&storage_->primary, &storage_->filtered, &storage_->deleted);
        for (std::size_t k = 0; k < keyCount; ++k) {
            const Expression& key = sortKeys_[k].first;
            const int plain = key.plainColumn();
            if (plain >= 0) {
                for (std::size_t i = 0; i < n; ++i)
                    cells[i * keyCount + k] =
                        SortCell::of(primary[i].values[static_cast<std::size_t>(plain)]);
            } else {
                std::string& texts = computedTexts[k];
                for (std::size_t i = 0; i < n; ++i) {
                    const std::size_t at = texts.size();
                    // Texts are recorded as offsets, and turned into views only in the next loop.
                    // Appending may reallocate `texts`, which would leave earlier views dangling.
                    // computedKeys is only sized once some row's key is not a text.
                    if (key.appendText(primary[i].values, texts, &all)) {
                        textAt[i] = {at, texts.size() - at};
                        continue;
                    }
                    if (computedKeys[k].empty()) computedKeys[k].resize(n);
                    computedKeys[k][i] = key.evaluate(primary[i].values, &all);
                    textAt[i] = {std::string::npos, 0};
                }
                for (std::size_t i = 0; i < n; ++i) {
                    SortCell& c = cells[i * keyCount + k];
                    if (textAt[i].first == std::string::npos) {
                        c = SortCell::of(computedKeys[k][i]);
                    } else {
                        c.kind = 3;
                        c.text = std::string_view(texts).substr(textAt[i].first, textAt[i].second);
                    }
                }
            }
            // Runs once per key, after all of that key's cells are filled.
            shortenTexts(cells, k, keyCount);
        }
        // Each row's first key's first bytes beside its number, sorted as entries of their own: most
        // comparisons end there without reading a cell, and the sort moves sixteen bytes a row
        // through memory it reads in order.
        struct Entry {
            uint64_t head;
            uint32_t row;
            bool text;
        };
        std::vector<Entry> entries(n);
        for (std::size_t i = 0; i < n; ++i) {
            const SortCell& first = cells[i * keyCount];
            entries[i] = {first.head, static_cast<uint32_t>(i), first.kind == 3};
        }
        const bool firstAscending = sortKeys_[0].second;
        std::stable_sort(entries.begin(), entries.end(), [&](const Entry& x, const Entry& y) {
            // The head shortcut holds only when both first keys are texts: numbers and nulls carry
            // head 0 and must go by rank. With equal heads, or other kinds, all keys are compared
            // in turn, each in its own direction. Rows equal on every key answer false, and
            // stable_sort keeps their old order.
            if (x.text && y.text && x.head != y.head) return firstAscending ? x.head < y.head : x.head > y.head;
            const SortCell* a = &cells[x.row * keyCount];
            const SortCell* b = &cells[y.row * keyCount];
            for (std::size_t k = 0; k < keyCount; ++k) {
                int c = SortCell::compare(a[k], b[k]);
                if (c != 0) return sortKeys_[k].second ? c < 0 : c > 0;
            }
            return false;
        });
        std::vector<Row> sorted;
        sorted.reserve(n);
        // Entries name the old positions, and each row is moved once into the new order.
        for (const Entry& e : entries) sorted.push_back(std::move(primary[e.row]));
        primary = std::move(sorted);
    }
    // The sorted order is the order rows come back in from the filter buffer.
    uint64_t order = 0;
    // Example: three primary rows get 0, 1, 2 and two filtered rows 3, 4, with nextOrder 5. A
    // filtered row that passes later lands after every primary row.
    for (Row& r : primary) r.order = order++;
    for (Row& r : storage_->filtered) r.order = order++;
    storage_->nextOrder = order;
}

long DataStore::find(std::string_view expression, long start, long end) const {
    // The expression is compiled on every call, and a malformed one answers -1 even when there are
    // no rows.
    Expression e = compile(expression);
    if (!e.valid()) return -1;
    const auto& primary = storage_->primary;
    const long count = static_cast<long>(primary.size());
    if (count == 0) return 0;
    auto clamp = [&](long r) { return std::max(1L, std::min(r, count)); };
    if (start > count && end > count) return 0;
    // Each end is clamped into 1..count: with 10 rows, start 0 and end 1000 search 1 to 10. Start
    // 12 and end 3 search backwards from 10.
    long from = clamp(start), to = clamp(end);
    PrimaryRowScope scope(*this, *storage_, 0);
    auto matches = [&](long r) {
        // The scope follows the row being tested, so row-relative parts of the expression read
        // that row.
        scope.moveTo(static_cast<std::size_t>(r - 1));
        return e.isTrue(primary[static_cast<std::size_t>(r - 1)].values, &scope);
    };
    if (from <= to) {
        for (long r = from; r <= to; ++r)
            if (matches(r)) return r;
    } else {
        for (long r = from; r >= to; --r)
            if (matches(r)) return r;
    }
    return 0;
}

Value DataStore::evaluate(const Expression& expression, long row) const {
    const Row& r = rowAt(row, Buffer::Primary);
    // The scope sits on `row`, so expressions relative to the current row resolve there.
    PrimaryRowScope scope(*this, *storage_, static_cast<std::size_t>(row - 1));
    return expression.evaluate(r.values, &scope);
}

Value DataStore::evaluate(const Expression& expression, long row, long page, long pageCount) const {
    static const std::vector<Value> none;
    // A row outside 1..rowCount, such as 0 on a page with no rows, is evaluated with no column
    // values, and only page and aggregate parts give anything.
    std::span<const Value> values = row >= 1 && row <= rowCount() ? std::span<const Value>(rowAt(row, Buffer::Primary).values) : std::span<const Value>(none);
    PrimaryRowScope scope(*this, *storage_, static_cast<std::size_t>(row >= 1 ? row - 1 : 0));
    scope.setPage(page, pageCount);
    return expression.evaluate(values, &scope);
}

bool DataStore::sameGroup(std::size_t a, std::size_t b, int level) const {
    const auto& primary = storage_->primary;
    BufferRows all(&storage_->primary, &storage_->filtered, &storage_->deleted);
    for (int l = 0; l < level; ++l) {
        for (const Expression& key : groupKeys_[static_cast<std::size_t>(l)]) {
            int column = key.plainColumn();
            // Plain columns are read in place; other keys are evaluated with all buffers for
            // aggregates.
            Value x = column >= 0 ? primary[a].values[static_cast<std::size_t>(column)] : key.evaluate(primary[a].values, &all);
            Value y = column >= 0 ? primary[b].values[static_cast<std::size_t>(column)] : key.evaluate(primary[b].values, &all);
            // Values are matched with the sort's comparison: 2 and 2.0 are one group, and texts
            // differ by any byte, case included.
            if (SortCell::compare(SortCell::of(x), SortCell::of(y)) != 0) return false;
        }
    }
    return true;
}

std::pair<long, long> DataStore::groupRows(long row, int level) const {
    // Called only to check that the row exists; the row itself is not used.
    rowAt(row, Buffer::Primary);
    if (level < 1 || level > groupCount())
        throw RuntimeError("group " + std::to_string(level) + " does not exist");
    PrimaryRowScope scope(*this, *storage_, static_cast<std::size_t>(row - 1));
    std::size_t first = 0, last = 0;
    scope.groupRange(level, first, last);
    // first gets 1 added and last does not: first 3 and last 7 from groupRange answer rows 4 to 7.
    return {static_cast<long>(first) + 1, static_cast<long>(last)};
}

}  // namespace runtime
