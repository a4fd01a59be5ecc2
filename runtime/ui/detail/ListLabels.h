#pragma once
// How a list draws its items' texts: the labels' delegate (a report's rows all as high as a
// picture, a column of paths cut as paths, a large icon's label in the whole lines its cell holds),
// the tip that shows a cut text whole, and the large icons' fixed cell.
#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QStringList>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QToolTip>

#include <functional>

#include "runtime/ui/detail/UiHelpers.h"

namespace runtime::detail {

inline QString drawnText(const QStyleOptionViewItem& option, const QWidget* view, bool path);

// The labels of a list, which also tell where they are drawn.
class ListLabels : public OneLineLabels {
public:
    using OneLineLabels::OneLineLabels;
    // Whether the list has pictures: then every row has room for one, whether or not its own item
    // shows one, for the report's rows all take the height of its first.
    std::function<bool()> hasPictures;
    // Whether the texts of a column (from 0) are paths.
    std::function<bool(int)> isPathColumn;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem drawn = option;
        initStyleOption(&drawn, index);
        drawn.text = drawnText(drawn, drawn.widget, isPathColumn && isPathColumn(index.column()));
        const QStyle* style = drawn.widget ? drawn.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &drawn, painter, drawn.widget);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QSize size = OneLineLabels::sizeHint(option, index);
        if (!hasPictures || !hasPictures()) return size;
        QStyleOptionViewItem pictured = option;
        initStyleOption(&pictured, index);
        if (pictured.features & QStyleOptionViewItem::HasDecoration) return size;
        pictured.features |= QStyleOptionViewItem::HasDecoration;
        const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        const int high = style->sizeFromContents(QStyle::CT_ItemViewItem, &pictured, QSize(), option.widget).height();
        return QSize(size.width(), std::max(size.height(), high));
    }
    // An item laid out in `option` as this delegate draws it: its text, its picture at the size
    // drawn, their places.
    QStyleOptionViewItem laidOut(QStyleOptionViewItem option, const QModelIndex& index) const {
        initStyleOption(&option, index);
        return option;
    }
};

// Where the style draws the item's text: its cell less the picture and the margins.
inline QRect textRoom(const QStyleOptionViewItem& option, const QWidget* view) {
    const QStyle* style = view ? view->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    return style->subElementRect(QStyle::SE_ItemViewItemText, &option, view).adjusted(margin, 0, -margin, 0);
}

// Whether the item's text shows whole where the style draws it: no line wider than its room, and
// wrapped, no line below the room's bottom.
inline bool showsWhole(const QStyleOptionViewItem& option, const QWidget* view) {
    const QRect room = textRoom(option, view);
    QTextLayout layout(option.text, option.font);
    QTextOption wrap;
    wrap.setWrapMode(option.features & QStyleOptionViewItem::WrapText ? QTextOption::WordWrap
                                                                      : QTextOption::ManualWrap);
    layout.setTextOption(wrap);
    layout.beginLayout();
    bool whole = true;
    qreal height = 0;
    for (QTextLine line = layout.createLine(); whole && line.isValid(); line = layout.createLine()) {
        line.setLineWidth(room.width());
        whole = line.naturalTextWidth() <= room.width() &&
                (height == 0 || height + line.height() <= room.height());
        height += line.height();
    }
    layout.endLayout();
    return whole;
}

// The text as the item draws it in its room: whole where it fits. A wrapped text shows the lines
// the room holds, whole, the last ending in "..." where the text goes on (the style would draw the
// top of the next line below it); a path loses its folder's middle first, keeping its drive and
// its file's name, as Windows' path ellipsis does. Any other text the style cuts as the view says.
inline QString drawnText(const QStyleOptionViewItem& option, const QWidget* view, bool path) {
    const bool wrapped = option.features & QStyleOptionViewItem::WrapText;
    if (option.text.isEmpty() || (!wrapped && !path) || showsWhole(option, view)) return option.text;
    const QRect room = textRoom(option, view);
    const QFontMetrics metrics(option.font);
    if (!wrapped) return elidedPath(option.text, metrics, room.width());
    QTextLayout layout(option.text, option.font);
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(wrap);
    layout.beginLayout();
    QStringList lines;
    int lastStart = 0;
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(room.width());
        if (height > 0 && height + line.height() > room.height()) break;
        height += line.height();
        lines.append(option.text.mid(line.textStart(), line.textLength()));
        lastStart = line.textStart();
    }
    layout.endLayout();
    // The last line shown takes the rest of the text, cut at its end.
    lines.removeLast();
    for (QString& line : lines) line = metrics.elidedText(line.trimmed(), Qt::ElideRight, room.width());
    const QString rest = withoutLineBreaks(option.text.mid(lastStart)).trimmed();
    lines.append(metrics.elidedText(rest, Qt::ElideRight, room.width()));
    return lines.join(QChar::LineSeparator);
}

// A text that its cell cuts (at its end or in its middle, as the view elides; a large icon's label
// below its picture, in the lines the cell has room for) shows whole as the item's tip, as the
// pointer rests on it. The room is what the view really draws: the cell less the picture at the
// size it is drawn.
class CutTextTips : public QObject {
public:
    CutTextTips(QAbstractItemView* view, std::function<QStyleOptionViewItem()> viewOption)
        : QObject(view), view_(view), viewOption_(std::move(viewOption)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::ToolTip) return false;
        auto* help = static_cast<QHelpEvent*>(e);
        const QModelIndex index = view_->indexAt(help->pos());
        const QString text = index.data(Qt::DisplayRole).toString();
        if (!index.isValid() || text.isEmpty() || fits(index)) {
            QToolTip::hideText();
            return true;
        }
        QToolTip::showText(help->globalPos(), text, view_->viewport(), view_->visualRect(index));
        return true;
    }

private:
    bool fits(const QModelIndex& index) const {
        QStyleOptionViewItem option = viewOption_();
        option.rect = view_->visualRect(index);
        // The list's own labels lay the item out; another delegate is measured as the plain one.
        if (const auto* labels = dynamic_cast<const ListLabels*>(view_->itemDelegateForIndex(index)))
            return showsWhole(labels->laidOut(option, index), view_);
        return showsWhole(ListLabels().laidOut(option, index), view_);
    }
    QAbstractItemView* view_;
    std::function<QStyleOptionViewItem()> viewOption_;
};

// Every icon the same size, the grid's cell: the view then lays out thousands of items without
// measuring each label.
class FixedCell : public ListLabels {
public:
    FixedCell(const QSize* cell, QObject* parent) : ListLabels(parent), cell_(cell) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return cell_->isValid() ? *cell_ : QStyledItemDelegate::sizeHint(option, index);
    }

protected:
    // The label centred under its picture, whatever the report column's alignment.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!cell_->isValid()) return;
        option->displayAlignment = Qt::AlignHCenter | Qt::AlignTop;
        option->decorationAlignment = Qt::AlignHCenter;
        option->decorationPosition = QStyleOptionViewItem::Top;
    }

private:
    const QSize* cell_;
};

}  // namespace runtime::detail
