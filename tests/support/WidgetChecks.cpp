#include "support/WidgetChecks.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QScrollBar>
#include <QTextLayout>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace testing_support {
namespace {

QString shown(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

QChar accessKey(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return text[i + 1].toLower();
    }
    return {};
}

std::string describe(const QWidget* w, const QString& text) {
    return (w->objectName().isEmpty() ? std::string(w->metaObject()->className()) : w->objectName().toStdString()) +
           ": " + text.toStdString();
}

// The lines of a text as a label of this width wraps it (at blanks and the breaks a text may
// hold, never inside a word), each line's own width.
std::vector<qreal> wrappedLines(const QString& text, const QFont& font, int width) {
    std::vector<qreal> widths;
    for (const QString& paragraph : text.split('\n')) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            widths.push_back(line.naturalTextWidth());
        }
        layout.endLayout();
        if (paragraph.isEmpty()) widths.push_back(0);
    }
    return widths;
}

// Where the label draws its text, in its own coordinates; empty when the text does not fit the
// label itself.
QRect labelText(const QLabel* l) {
    QRect r = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    const QFontMetrics fm(l->font());
    const QString text = shown(l->text());
    QSize need;
    if (l->wordWrap()) {
        const std::vector<qreal> lines = wrappedLines(text, l->font(), r.width());
        qreal widest = 0;
        for (qreal w : lines) widest = std::max(widest, w);
        need = QSize(static_cast<int>(std::ceil(widest)), l->heightForWidth(l->width()) - (l->height() - r.height()));
        if (l->heightForWidth(l->width()) > l->height()) return {};
    } else {
        const QStringList lines = text.split('\n');
        int widest = 0;
        for (const QString& line : lines) widest = std::max(widest, fm.horizontalAdvance(line));
        need = QSize(widest, static_cast<int>(lines.size()) * fm.height());
        if (need.height() > r.height() + 1) return {};
    }
    if (need.width() > r.width()) return {};
    need = need.boundedTo(r.size());
    return QStyle::alignedRect(l->layoutDirection(), l->alignment(), need, r);
}

// Whether a part of a control stands whole inside every control around it up to the window: a
// control that reaches past the one it stands on is cut there. What stands on a scrolling area
// can be scrolled to.
bool shownWhole(const QWidget* w, QRect part) {
    for (const QWidget* p = w; p && !p->isWindow(); p = p->parentWidget()) {
        const QWidget* outer = p->parentWidget();
        if (!outer) break;
        if (qobject_cast<const QAbstractScrollArea*>(outer->parentWidget()) &&
            static_cast<const QAbstractScrollArea*>(outer->parentWidget())->viewport() == outer)
            return true;
        part.translate(p->pos());
        if (!outer->rect().contains(part)) return false;
    }
    return true;
}

bool labelFits(const QLabel* l) {
    if (l->textFormat() == Qt::RichText || l->text().isEmpty() || !l->pixmap().isNull()) return true;
    const QRect text = labelText(l);
    return text.isValid() && shownWhole(l, text);
}

bool buttonFits(const QAbstractButton* b) {
    if (b->text().isEmpty()) return true;
    if (qobject_cast<const QRadioButton*>(b) || qobject_cast<const QCheckBox*>(b)) {
        // The text stands right of the mark, in what the style leaves of the button for it.
        QStyleOptionButton option;
        option.initFrom(b);
        option.text = b->text();
        const QRect contents = b->style()->subElementRect(
            qobject_cast<const QRadioButton*>(b) ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents,
            &option, b);
        const QFontMetrics fm(b->font());
        return fm.horizontalAdvance(shown(b->text())) <= contents.width() && shownWhole(b, b->rect());
    }
    const QFontMetrics fm(b->font());
    return fm.horizontalAdvance(shown(b->text())) + 4 <= b->width() && shownWhole(b, b->rect());
}

bool groupFits(const QGroupBox* g) {
    if (g->title().isEmpty()) return true;
    const QFontMetrics fm(g->font());
    return fm.horizontalAdvance(shown(g->title())) + 8 <= g->width();
}

// Every tab of a bar shows whole beside the others, none behind a scroll arrow.
bool tabsFit(const QTabBar* bar) {
    if (bar->count() == 0) return true;
    int wide = 0;
    for (int i = 0; i < bar->count(); ++i) wide += bar->tabRect(i).width();
    return wide <= bar->width();
}

// The items of a tree wider than their column: drawn shortened, or, in a tree of one column
// without headings, cut where the tree could scroll sideways to them. A list with headings checks
// each cell of its columns shown, unless it shows a cut text whole as its tip.
void elidedItems(const QTreeWidget* tree, std::vector<std::string>& out) {
    const bool list = !tree->isHeaderHidden();
    if (list && tree->property("cutTextsShowAsTips").toBool()) return;
    if (!list && tree->columnCount() != 1) return;
    const QFontMetrics fm(tree->font());
    // An item view draws its text this far in from either side of the cell.
    const int margin = tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1;
    std::function<void(const QTreeWidgetItem*, int)> walk = [&](const QTreeWidgetItem* item, int depth) {
        for (int i = 0; i < item->childCount(); ++i) {
            const QTreeWidgetItem* c = item->child(i);
            if (c->isHidden()) continue;
            for (int column = 0; column < (list ? tree->columnCount() : 1); ++column) {
                if (tree->isColumnHidden(column) || c->text(column).isEmpty()) continue;
                const int icon = c->icon(column).isNull() ? 0 : tree->iconSize().width() + 4;
                const int indent = column == 0 ? (depth + (tree->rootIsDecorated() ? 1 : 0)) * tree->indentation() : 0;
                const int need = indent + icon + fm.horizontalAdvance(c->text(column)) + 2 * margin;
                if (need > tree->columnWidth(column)) out.push_back(describe(tree, c->text(column)));
            }
            if (c->isExpanded()) walk(c, depth + 1);
        }
    };
    walk(tree->invisibleRootItem(), 0);
}

// The controls that stand on `root` itself, not on a page of a tab control below it; the tab
// controls met on the way.
void ownControls(QWidget* root, QWidget* page, std::vector<QWidget*>& controls, std::vector<QTabWidget*>& tabs) {
    for (QObject* o : root->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || !w->isVisibleTo(page)) continue;
        if (auto* t = qobject_cast<QTabWidget*>(w)) {
            tabs.push_back(t);
            continue;
        }
        controls.push_back(w);
        ownControls(w, page, controls, tabs);
    }
}

void checkPage(QWidget* page, std::vector<std::pair<QChar, std::string>> inherited, std::vector<std::string>& out) {
    std::vector<QWidget*> controls;
    std::vector<QTabWidget*> tabs;
    ownControls(page, page, controls, tabs);
    for (QWidget* w : controls) {
        QString text;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text();
        else if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy()) text = l->text();
        else if (auto* g = qobject_cast<QGroupBox*>(w)) text = g->title();
        const QChar key = accessKey(text);
        if (!key.isNull() && w->isEnabled()) inherited.emplace_back(key, describe(w, shown(text)));
        // A control that draws its own labels (a data window's check boxes and texts).
        if (w->isEnabled())
            for (const QString& own : w->property("accessKeyTexts").toStringList())
                if (const QChar k = accessKey(own); !k.isNull()) inherited.emplace_back(k, describe(w, shown(own)));
    }
    for (QTabWidget* t : tabs)
        for (int i = 0; i < t->count(); ++i)
            if (QChar key = accessKey(t->tabText(i)); !key.isNull() && t->isTabEnabled(i))
                inherited.emplace_back(key, "tab: " + shown(t->tabText(i)).toStdString());
    bool leaf = true;
    for (QTabWidget* t : tabs)
        for (int i = 0; i < t->count(); ++i) {
            leaf = false;
            checkPage(t->widget(i), inherited, out);
        }
    if (!leaf) return;
    std::map<QChar, std::vector<std::string>> byKey;
    for (const auto& [key, what] : inherited) byKey[key].push_back(what);
    for (const auto& [key, whats] : byKey) {
        if (whats.size() < 2) continue;
        std::string line = QString(key).toStdString() + ":";
        for (const std::string& w : whats) line += " " + w + ";";
        if (std::find(out.begin(), out.end(), line) == out.end()) out.push_back(line);
    }
}

// A window manager's title bar (openbox's): the title centred between the icon on its left and
// the minimise, maximise and close boxes on its right, which it shows whatever the window asks,
// so the title has the width less three boxes on either side. It draws the title at a bold font;
// each box is about as wide as a line is high.
bool titleFits(const QWidget* window) {
    if (window->windowTitle().isEmpty() || (window->windowFlags() & Qt::FramelessWindowHint)) return true;
    QFont bold = window->font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    return fm.horizontalAdvance(window->windowTitle()) + 6 * (fm.height() + 2) + 12 <= window->width();
}

}  // namespace

std::vector<std::string> clippedTexts(QWidget* root) {
    // As the user sees it once drawn: layouts asked for by a change of text done first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    std::vector<std::string> out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(root) || w->isWindow()) continue;
        if (auto* l = qobject_cast<QLabel*>(w); l && !labelFits(l)) out.push_back(describe(w, shown(l->text())));
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && !buttonFits(b)) out.push_back(describe(w, shown(b->text())));
        if (auto* g = qobject_cast<QGroupBox*>(w); g && !groupFits(g)) out.push_back(describe(w, shown(g->title())));
        if (auto* t = qobject_cast<QTabBar*>(w); t && !tabsFit(t)) {
            QStringList texts;
            for (int i = 0; i < t->count(); ++i) texts << shown(t->tabText(i));
            out.push_back(describe(w, texts.join(", ") + " (behind a scroll arrow)"));
        }
        if (auto* t = qobject_cast<QTreeWidget*>(w)) elidedItems(t, out);
    }
    if (root->isWindow() && !titleFits(root)) out.push_back("title: " + root->windowTitle().toStdString());
    return out;
}

std::vector<std::string> accessKeyClashes(QWidget* root, const std::string& outerKeys) {
    std::vector<std::string> out;
    std::vector<std::pair<QChar, std::string>> outer;
    for (char c : outerKeys) outer.emplace_back(QChar(c).toLower(), "menu bar: " + std::string(1, c));
    checkPage(root, outer, out);
    return out;
}

namespace {

// A widget the Tab key stops at that takes what is typed or chosen (not a button or a tab bar),
// and not the inner part of another such one (a list's edit line, a grid's cell field).
bool isField(QWidget* w, QWidget* root) {
    if (!(w->focusPolicy() & Qt::TabFocus) || qobject_cast<QAbstractButton*>(w) || qobject_cast<QTabBar*>(w) ||
        qobject_cast<QScrollBar*>(w) || qobject_cast<QLabel*>(w) || w->focusProxy())
        return false;
    for (QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
        if ((p->focusPolicy() & Qt::TabFocus) && !qobject_cast<QTabWidget*>(p) && !p->isWindow() &&
            !qobject_cast<QGroupBox*>(p) && (qobject_cast<QAbstractScrollArea*>(p) || qobject_cast<QComboBox*>(p) ||
                                              qobject_cast<QAbstractSpinBox*>(p)))
            return false;
    return true;
}

}  // namespace

std::vector<std::string> missingAccessKeys(QWidget* root) {
    std::vector<std::string> out;
    const QList<QWidget*> all = root->findChildren<QWidget*>();
    auto shownHere = [root](const QWidget* w) { return !w->isWindow() && w->isVisibleTo(root) && w->isEnabled(); };
    for (QWidget* w : all) {
        if (!shownHere(w)) continue;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            if (!qobject_cast<QToolButton*>(b) && (b->focusPolicy() & Qt::TabFocus) && accessKey(b->text()).isNull())
                out.push_back(describe(w, shown(b->text())));
            continue;
        }
        if (!isField(w, root)) continue;
        // A control with labels of its own that have keys.
        bool led = false;
        for (const QString& own : w->property("accessKeyTexts").toStringList()) led = led || !accessKey(own).isNull();
        for (QWidget* other : all) {
            if (led) break;
            if (!shownHere(other)) continue;
            if (auto* l = qobject_cast<QLabel*>(other); l && l->buddy() && !accessKey(l->text()).isNull()) {
                QWidget* b = l->buddy();
                led = b == w || w->isAncestorOf(b) || b->isAncestorOf(w) || b->focusProxy() == w;
            } else if (auto* g = qobject_cast<QGroupBox*>(other); g && !accessKey(g->title()).isNull()) {
                // Within the box: its child, or a control of its holder that stands inside its frame.
                QWidget* holder = g->parentWidget();
                led = g->isAncestorOf(w) ||
                      (holder && holder->isAncestorOf(w) &&
                       g->geometry().contains(QRect(w->mapTo(holder, QPoint(0, 0)), w->size()).center()));
            }
        }
        if (!led) out.push_back(describe(w, "(a field no label's key leads to)"));
    }
    return out;
}

std::string menuBarKeys(QWidget* window) {
    std::string keys;
    for (QMenuBar* bar : window->findChildren<QMenuBar*>())
        for (QAction* a : bar->actions())
            if (a->isVisible() && !accessKey(a->text()).isNull()) keys += accessKey(a->text()).toLatin1();
    return keys;
}

}  // namespace testing_support
