/*
 * Evaluates a compiled expression, a vector of nodes linked by index from root_, against one row
 * of values and, optionally, a set of rows used for aggregates and paging. eval produces values,
 * with null standing for unknown, while truth gives three-valued logic in which nullopt is
 * unknown. evalRef lets both read columns and literals without copying. foldText and appendText
 * build upper, lower and trim text straight into a caller's buffer for sort keys. sameForEveryRow
 * looks through the tree for anything that could make the result differ from row to row.
 */
#include "runtime/data/Expression.h"

#include <ctime>

#include "runtime/services/Text.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace runtime {

// all may be null, in which case aggregates see only the current row and page numbers read as 0.
struct Expression::Context {
    std::span<const Value> row;
    const ExpressionRows* all;
};

namespace {

// Returned by reference for a column index past the row, so evalRef never hands back a temporary.
const Value kNull;

std::string todayText() {
    // Gives the local date as yyyy-mm-dd, using the POSIX localtime_r.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &local);
    return buf;
}

// A "yyyy-mm-dd" text through a mask of yyyy, yy, mm and dd; other texts stay as they are.
std::string formatDate(const std::string& text, const std::string& mask) {
    // Only the first ten characters are checked. The output is built from the mask alone, so
    // anything after the date is dropped. "yyyy" is tried before "yy", so a mask of "yyy" gives
    // two year digits followed by a literal "y". A mask of "dd/mm/yy" gives day, month and the
    // last two year digits, separated by slashes.
    auto digits = [&](std::size_t at, std::size_t n) {
        for (std::size_t i = at; i < at + n; ++i)
            if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
        return true;
    };
    if (text.size() < 10 || !digits(0, 4) || text[4] != '-' || !digits(5, 2) || text[7] != '-' || !digits(8, 2))
        return text;
    std::string out;
    for (std::size_t i = 0; i < mask.size();) {
        std::string_view rest = std::string_view(mask).substr(i);
        if (rest.substr(0, 4) == "yyyy") out += text.substr(0, 4), i += 4;
        else if (rest.substr(0, 2) == "yy") out += text.substr(2, 2), i += 2;
        else if (rest.substr(0, 2) == "mm") out += text.substr(5, 2), i += 2;
        else if (rest.substr(0, 2) == "dd") out += text.substr(8, 2), i += 2;
        else out += mask[i++];
    }
    return out;
}

// Numeric view of a value; nullopt for null and texts.
bool isNumeric(const Value& v) { return v.isNumber() || v.isBool(); }
// Whole numbers, doubles and bools convert, and anything else gives 0.0. Callers check isNumeric
// first.
double asDouble(const Value& v) {
    const auto& s = v.storage();
    if (auto p = std::get_if<int64_t>(&s)) return static_cast<double>(*p);
    if (auto p = std::get_if<double>(&s)) return *p;
    if (auto p = std::get_if<bool>(&s)) return *p ? 1.0 : 0.0;
    return 0.0;
}
// Doubles are refused, so callers can tell when exact whole-number arithmetic applies.
bool asInt(const Value& v, int64_t& out) {
    const auto& s = v.storage();
    if (auto p = std::get_if<int64_t>(&s)) {
        out = *p;
        return true;
    }
    if (auto p = std::get_if<bool>(&s)) {
        out = *p ? 1 : 0;
        return true;
    }
    return false;
}

// -1, 0, 1; nullopt when the values cannot be compared (null, or a text with a number).
std::optional<int> compareValues(const Value& a, const Value& b) {
    // Texts compare byte by byte. Two whole numbers compare as int64_t, so values above 2^53 keep
    // their exact order. Other numbers compare as doubles, and NaN cannot be compared. A text and
    // a number also cannot be compared.
    if (a.isNull() || b.isNull()) return std::nullopt;
    if (a.isText() && b.isText()) {
        int c = std::get<std::string>(a.storage()).compare(std::get<std::string>(b.storage()));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    if (isNumeric(a) && isNumeric(b)) {
        int64_t x, y;
        if (asInt(a, x) && asInt(b, y)) return x < y ? -1 : (x > y ? 1 : 0);
        double dx = asDouble(a), dy = asDouble(b);
        if (std::isnan(dx) || std::isnan(dy)) return std::nullopt;
        return dx < dy ? -1 : (dx > dy ? 1 : 0);
    }
    return std::nullopt;
}

// A null operand gives null. Add of two texts joins them, while a text mixed with a number gives
// null. Add, Sub and Mul of whole numbers stay whole unless they overflow, so INT64_MAX + 1 gives
// a double. Div always uses doubles: 7 / 2 gives 3.5, and dividing by 0 gives null.
Value arithmetic(Expression::Op op, const Value& a, const Value& b) {
    using Op = Expression::Op;
    if (a.isNull() || b.isNull()) return {};
    if (op == Op::Add && a.isText() && b.isText())
        return Value(std::get<std::string>(a.storage()) + std::get<std::string>(b.storage()));
    if (!isNumeric(a) || !isNumeric(b)) return {};
    int64_t x, y, r;
    if (asInt(a, x) && asInt(b, y)) {
        switch (op) {
        case Op::Add:
            if (!__builtin_add_overflow(x, y, &r)) return Value(static_cast<long long>(r));
            break;
        case Op::Sub:
            if (!__builtin_sub_overflow(x, y, &r)) return Value(static_cast<long long>(r));
            break;
        case Op::Mul:
            if (!__builtin_mul_overflow(x, y, &r)) return Value(static_cast<long long>(r));
            break;
        default:
            break;
        }
    }
    double dx = asDouble(a), dy = asDouble(b);
    switch (op) {
    case Op::Add: return Value(dx + dy);
    case Op::Sub: return Value(dx - dy);
    case Op::Mul: return Value(dx * dy);
    case Op::Div:
        if (dy == 0.0) return {};
        return Value(dx / dy);
    default: return {};
    }
}

}  // namespace

// The returned reference points into the row, the node or scratch. It stays valid only while
// scratch and the row live.
const Value& Expression::evalRef(int node, const Context& ctx, Value& scratch) const {
    const Node& n = nodes_[node];
    if (n.op == Op::Column)
        return static_cast<std::size_t>(n.column) < ctx.row.size() ? ctx.row[n.column] : kNull;
    if (n.op == Op::Literal) return n.literal;
    scratch = eval(node, ctx);
    return scratch;
}

bool Expression::foldText(int node, const Context& ctx, std::string& out) const {
    // The text is read in place and written once, also for a case of a trim: sort keys like
    // lower(trim(path)) are built for every row.
    const Node& n = nodes_[node];
    // This covers trim(x), upper(x) and lower(x), and also upper or lower around trim(x). In the
    // last case the trim node is skipped and its operand is read directly. For lower(trim(path))
    // with "  AbC ", the result appended is "abc". Only spaces are trimmed.
    const bool trimmed = n.op == Op::Trim || nodes_[n.a].op == Op::Trim;
    const int source = n.op != Op::Trim && trimmed ? nodes_[n.a].a : n.a;
    Value scratch;
    const Value& v = evalRef(source, ctx, scratch);
    // A non-text value appends nothing and returns false.
    if (!v.isText()) return false;
    std::string_view s = std::get<std::string>(v.storage());
    if (trimmed) {
        std::size_t b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
        s = b == std::string_view::npos ? std::string_view() : s.substr(b, e - b + 1);
    }
    const std::size_t at = out.size();
    out.append(s);
    // Letters A to Z alone: a byte of a UTF-8 sequence is no letter, whatever the C locale says
    // (a Latin-1 one would change it), and the library's call per byte cost more than the rest
    // of a sort key.
    if (n.op == Op::Trim) return true;
    // Subtracting first in unsigned char wraps every byte outside the 26 letters to 26 or more.
    // For upper, 'q' - 'a' is 16, so 'q' is shifted by -32 to 'Q'. A byte of 0xC3 gives 98 and is
    // left unchanged.
    const unsigned char first = n.op == Op::Upper ? 'a' : 'A';
    const int shift = n.op == Op::Upper ? 'A' - 'a' : 'a' - 'A';
    for (char *p = out.data() + at, *end = out.data() + out.size(); p != end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        *p = static_cast<char>(static_cast<unsigned char>(c - first) < 26 ? c + shift : c);
    }
    return true;
}

bool Expression::appendText(std::span<const Value> row, std::string& out, const ExpressionRows* all) const {
    // An expression with no root appends nothing.
    if (root_ < 0) return false;
    const Context ctx{row, all};
    const Op op = nodes_[root_].op;
    // Only a root of upper, lower or trim takes the in-place path. Any other text result is
    // appended whole.
    if (op == Op::Upper || op == Op::Lower || op == Op::Trim) return foldText(root_, ctx, out);
    Value scratch;
    const Value& v = evalRef(root_, ctx, scratch);
    if (!v.isText()) return false;
    out.append(std::get<std::string>(v.storage()));
    return true;
}

// And is false when either side is false, even if the other is unknown, and Or is true when either
// side is true. Once the left side does not settle the result, the right side is always evaluated.
// Any other node is true when it is a non-zero number or bool. Texts and nulls are unknown.
std::optional<bool> Expression::truth(int node, const Context& ctx) const {
    const Node& n = nodes_[node];
    switch (n.op) {
    case Op::Eq: case Op::Ne: case Op::Lt: case Op::Gt: case Op::Le: case Op::Ge: {
        Value sa, sb;
        std::optional<int> c = compareValues(evalRef(n.a, ctx, sa), evalRef(n.b, ctx, sb));
        if (!c) return std::nullopt;
        switch (n.op) {
        case Op::Eq: return *c == 0;
        case Op::Ne: return *c != 0;
        case Op::Lt: return *c < 0;
        case Op::Gt: return *c > 0;
        case Op::Le: return *c <= 0;
        default: return *c >= 0;
        }
    }
    case Op::And: {
        std::optional<bool> l = truth(n.a, ctx);
        if (l && !*l) return false;
        std::optional<bool> r = truth(n.b, ctx);
        if (r && !*r) return false;
        if (!l || !r) return std::nullopt;
        return true;
    }
    case Op::Or: {
        std::optional<bool> l = truth(n.a, ctx);
        if (l && *l) return true;
        std::optional<bool> r = truth(n.b, ctx);
        if (r && *r) return true;
        if (!l || !r) return std::nullopt;
        return false;
    }
    case Op::Not: {
        std::optional<bool> v = truth(n.a, ctx);
        if (!v) return std::nullopt;
        return !*v;
    }
    default: {
        Value scratch;
        const Value& v = evalRef(node, ctx, scratch);
        if (v.isNull()) return std::nullopt;
        if (v.isText()) return std::nullopt;
        return asDouble(v) != 0.0;
    }
    }
}

Value Expression::eval(int node, const Context& ctx) const {
    const Node& n = nodes_[node];
    switch (n.op) {
    case Op::Literal: return n.literal;
    case Op::Column:
        return static_cast<std::size_t>(n.column) < ctx.row.size() ? ctx.row[n.column] : Value();
    case Op::Computed: return n.computed->evaluate(ctx.row, ctx.all);
    case Op::Eq: case Op::Ne: case Op::Lt: case Op::Gt: case Op::Le: case Op::Ge:
    case Op::And: case Op::Or: case Op::Not: {
        std::optional<bool> t = truth(node, ctx);
        if (!t) return {};
        return Value(*t);
    }
    case Op::Neg: {
        Value v = eval(n.a, ctx);
        // Negating INT64_MIN would overflow, so that value falls through to a double negation.
        if (auto p = std::get_if<int64_t>(&v.storage()); p && *p != INT64_MIN)
            return Value(static_cast<long long>(-*p));
        if (!isNumeric(v)) return {};
        return Value(-asDouble(v));
    }
    case Op::Add: case Op::Sub: case Op::Mul: case Op::Div: {
        Value sa, sb;
        return arithmetic(n.op, evalRef(n.a, ctx, sa), evalRef(n.b, ctx, sb));
    }
    case Op::If: {
        // An unknown condition takes the else branch, the same as false.
        std::optional<bool> c = truth(n.a, ctx);
        return eval(c && *c ? n.b : n.c, ctx);
    }
    case Op::Upper: case Op::Lower: case Op::Trim: {
        std::string out;
        if (!foldText(node, ctx, out)) return {};
        return Value(std::move(out));
    }
    case Op::Page: return Value(ctx.all ? ctx.all->page() : 0L);
    case Op::PageCount: return Value(ctx.all ? ctx.all->pageCount() : 0L);
    case Op::Today: return Value(todayText());
    // A text value goes through formatDate only when a text mask is given. A number with no mask
    // becomes plain text, and a number with a non-text mask becomes null. Whole numbers and
    // doubles go to separate formatNumber overloads.
    case Op::Format: {
        Value v = eval(n.a, ctx);
        if (v.isNull()) return {};
        if (v.isText()) {
            if (n.b < 0) return v;
            Value mask = eval(n.b, ctx);
            return mask.isText() ? Value(formatDate(std::get<std::string>(v.storage()), std::get<std::string>(mask.storage()))) : v;
        }
        if (n.b < 0) return Value(expressionValueText(v));
        Value mask = eval(n.b, ctx);
        if (!mask.isText()) return {};
        const std::string& m = std::get<std::string>(mask.storage());
        int64_t whole;
        if (asInt(v, whole)) return Value(formatNumber(whole, m));
        return Value(formatNumber(asDouble(v), m));
    }
    case Op::Max: case Op::Min: case Op::Sum: case Op::Count: {
        // Without rows, only the current row is considered. Column 0 covers every row. Any other
        // column asks groupRange for bounds, and the range is empty when groupRange fails.
        std::size_t first = 0, last = 0;
        if (!ctx.all) {
            last = 0;
        } else if (n.column == 0) {
            last = ctx.all->count();
        } else if (!ctx.all->groupRange(n.column, first, last)) {
            first = last = 0;
        }
        Value best;
        int64_t count = 0;
        int64_t wholeSum = 0;
        double realSum = 0;
        bool real = false;
        std::vector<Value> seen;
        auto consider = [&](std::span<const Value> row) {
            Value v = eval(n.a, Context{row, ctx.all});
            if (v.isNull()) return;
            switch (n.op) {
            case Op::Count:
                // Distinct values are found by a linear search over the values seen so far. Values
                // that cannot be compared, such as a text and a number, are counted as different.
                if (n.distinct) {
                    for (const Value& s : seen)
                        if (compareValues(s, v) == 0) return;
                    seen.push_back(v);
                }
                ++count;
                break;
            case Op::Sum: {
                if (!isNumeric(v)) return;
                int64_t w, r;
                // The sum stays whole until a double arrives or an addition overflows. From then
                // on it continues as a double starting from the whole total: 1 + 2 + 0.5 gives 3,
                // then 3.5.
                if (!real && asInt(v, w) && !__builtin_add_overflow(wholeSum, w, &r)) {
                    wholeSum = r;
                } else {
                    if (!real) realSum = static_cast<double>(wholeSum);
                    real = true;
                    realSum += asDouble(v);
                }
                ++count;
                break;
            }
            default: {
                // The first non-null value is the starting best. A later value replaces it only
                // when the two can be compared, so a text never displaces a number.
                if (best.isNull()) {
                    best = std::move(v);
                    return;
                }
                std::optional<int> c = compareValues(v, best);
                if (c && (n.op == Op::Max ? *c > 0 : *c < 0)) best = std::move(v);
            }
            }
        };
        if (!ctx.all) {
            consider(ctx.row);
        } else {
            for (std::size_t i = first; i < last; ++i) consider(ctx.all->row(i));
        }
        if (n.op == Op::Count) return Value(static_cast<long long>(count));
        if (n.op == Op::Sum) {
            // Nulls and texts are skipped. A sum over no numbers is null, while a count of no
            // values is 0.
            if (count == 0) return {};
            if (!real) return Value(static_cast<long long>(wholeSum));
            return Value(realSum);
        }
        return best;
    }
    }
    return {};
}

Value Expression::evaluate(std::span<const Value> row, const ExpressionRows* all) const {
    if (root_ < 0) return {};
    return eval(root_, Context{row, all});
}

bool Expression::isTrue(std::span<const Value> row, const ExpressionRows* all) const {
    // An unknown result counts as false.
    if (root_ < 0) return false;
    std::optional<bool> t = truth(root_, Context{row, all});
    return t && *t;
}

std::string quoteForExpression(std::string_view text) {
    // Quote characters and tildes are doubled inside single quotes, so "it's~" becomes
    // "'it''s~~'".
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += "''";
        else if (c == '~') out += "~~";
        else out += c;
    }
    out += '\'';
    return out;
}

std::string expressionValueText(const Value& v) {
    const auto& s = v.storage();
    if (auto p = std::get_if<std::string>(&s)) return *p;
    if (auto p = std::get_if<int64_t>(&s)) return std::to_string(*p);
    if (auto p = std::get_if<bool>(&s)) return *p ? "true" : "false";
    if (auto p = std::get_if<double>(&s)) {
        double d = *p;
        // Whole doubles below 1e15 in size print without a fraction, so 3.0 gives "3". Other
        // doubles use the shortest to_chars form. A null gives an empty text.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
            return std::to_string(static_cast<long long>(d));
        char buf[64];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
        return ec == std::errc() ? std::string(buf, end) : std::string();
    }
    return {};
}

bool Expression::sameForEveryRow() const {
    if (!valid() || root_ < 0) return false;
    // The tree is walked with an explicit stack. A negative index marks a missing child.
    std::vector<std::pair<int, bool>> pending{{root_, false}};  // node, inside an aggregate of all rows
    while (!pending.empty()) {
        auto [index, inAll] = pending.back();
        pending.pop_back();
        if (index < 0) continue;
        const Node& n = nodes_[static_cast<std::size_t>(index)];
        switch (n.op) {
        case Op::Column:
            // A column is allowed only inside an aggregate over all rows. A computed column
            // outside one must itself be the same for every row. Page numbers, today's date and
            // group aggregates can all differ. So sum(x) + 1 qualifies, but x + 1 does not.
            if (!inAll) return false;
            continue;
        case Op::Computed:
            if (!inAll && !(n.computed && n.computed->sameForEveryRow())) return false;
            continue;
        case Op::Page: case Op::PageCount: case Op::Today: return false;
        case Op::Max: case Op::Min: case Op::Sum: case Op::Count:
            if (n.column != 0) return false;
            pending.emplace_back(n.a, true);
            continue;
        default:
            for (int child : {n.a, n.b, n.c}) pending.emplace_back(child, inAll);
        }
    }
    return true;
}

}  // namespace runtime
