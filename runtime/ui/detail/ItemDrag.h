#pragma once
// Items dragged between the program's own item views: a drag carries the handle of the control it
// started from, and a view that takes drops reports where one moves and lands. Drags from elsewhere (other
// programs, files from a desktop) are not taken.
#include <QAbstractItemView>
#include <QDrag>
#include <QDropEvent>
#include <QEvent>
#include <QMimeData>
#include <QObject>
#include <QRect>
#include <QSize>

#include <functional>


namespace runtime::detail {

class ItemDragData : public QMimeData {
public:
    static constexpr const char* format = "application/x-rux-item-drag";
    explicit ItemDragData(long source) : source_(source) { setData(format, QByteArray()); }
    long source() const { return source_; }

private:
    long source_;
};

// Runs a drag of `view`'s chosen items as a move; returns once it has ended (dropped or not).
inline void runItemDrag(QAbstractItemView* view, long source) {
    auto* drag = new QDrag(view);
    drag->setMimeData(new ItemDragData(source));
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

// On a view's viewport: takes the program's own item drags. `within(source, at)` answers whether a
// drop there is welcome; `drop(source, at)` takes it. Other drags reach the view as before.
class ItemDrops : public QObject {
public:
    using Within = std::function<bool(long, QPoint)>;
    using Drop = std::function<void(long, QPoint)>;
    ItemDrops(QObject* parent, Within within, Drop drop)
        : QObject(parent), within_(std::move(within)), drop_(std::move(drop)) {}

    bool eventFilter(QObject*, QEvent* e) override {
        const QEvent::Type t = e->type();
        if (t != QEvent::DragEnter && t != QEvent::DragMove && t != QEvent::Drop) return false;
        auto* d = static_cast<QDropEvent*>(e);
        const auto* data = dynamic_cast<const ItemDragData*>(d->mimeData());
        if (!data || !data->source()) return false;
        const QPoint at = d->position().toPoint();
        if (t == QEvent::Drop) {
            d->setDropAction(Qt::MoveAction);
            d->accept();
            auto drop = drop_;  // the handler may delete this filter
            drop(data->source(), at);
            return true;
        }
        // Asked again at every move: the answer differs from item to item.
        auto* m = static_cast<QDragMoveEvent*>(e);
        const QRect here(at, QSize(1, 1));
        auto within = within_;
        if (within(data->source(), at)) {
            m->setDropAction(Qt::MoveAction);
            m->accept(here);
        } else {
            m->ignore(here);
        }
        // A drag that enters is taken as a whole, so that moves over the view keep coming.
        if (t == QEvent::DragEnter) m->acceptProposedAction();
        return true;
    }

private:
    Within within_;
    Drop drop_;
};

}  // namespace runtime::detail
