/*
 * Builds a list control on a QTreeWidget that serves as its report view, and on demand a QListView
 * laid over the tree for the icon views, sharing the tree's model and selection. Each item also
 * has entries in four vectors (data_, pictureOf_, labels_, wasSelected_), kept in step with the
 * tree's top-level items by position; the script numbers items and columns from 1. Qt signals and
 * event filters turn clicks, keys, label edits and selection changes into script events, and
 * updating_ silences the signals that the control's own changes raise. A script event may delete
 * the control, so callers hold a Ref and check it before touching members again. A drag begun in
 * the list is followed by DragMode, which hands pointer moves to dragTo to find a TreeView to drop
 * on.
 */
#include "runtime/ui/ListView.h"
#include "runtime/ui/KeyboardPointer.h"
#include "runtime/ui/Pictures.h"
#include "runtime/ui/detail/ListItem.h"
#include "runtime/ui/detail/ListLabels.h"
#include "runtime/ui/detail/UiHelpers.h"

#include "runtime/ui/Units.h"

#include <QApplication>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QStyle>
#include <QMouseEvent>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

namespace runtime {
namespace {

using detail::qs;

using detail::ContextKeys;
using detail::CutTextTips;
using detail::FixedCell;
using detail::ListLabels;
using detail::RankedItem;
using detail::RightClicks;


// A view that tells how it lays out its items: Qt keeps the option that it gives the delegate to
// the view itself.
template <class View>
class MeasuredView : public detail::EmptyFocusView<detail::DoubleClickEditsNoLabel<View>> {
public:
    using detail::EmptyFocusView<detail::DoubleClickEditsNoLabel<View>>::EmptyFocusView;
    // Public, so that the cut-text tips, which are built outside the view, measure items with the
    // same style option the delegate gets.
    QStyleOptionViewItem itemOption() const {
        QStyleOptionViewItem option;
        this->initViewItemOption(&option);
        return option;
    }

protected:
    // A click on one of several chosen items chooses it alone, as in Windows' lists; only a click
    // on the one chosen item edits its label.
    bool edit(const QModelIndex& index, QAbstractItemView::EditTrigger trigger, QEvent* event) override {
        // The chosen indexes include one per column, so rows are compared rather than whole
        // indexes; e.g. rows 2 and 5 chosen, a click on row 2 meets row 5 and returns false, so no
        // editor opens.
        if (trigger == QAbstractItemView::SelectedClicked && this->selectionModel()) {
            const QModelIndexList chosen = this->selectionModel()->selectedIndexes();
            for (const QModelIndex& i : chosen)
                if (i.row() != index.row() || i.parent() != index.parent()) return false;
        }
        // Other triggers, such as the edit key or editLabel's call, reach Qt's handling unchanged.
        return View::edit(index, trigger, event);
    }
};

// The tree of a list: a drag that Qt starts is the list's own (see setDragAuto), no drag and
// drop between applications.
class ListTree : public MeasuredView<QTreeWidget> {
public:
    // Set by ListView's constructor; called in place of Qt's own drag.
    std::function<void()> dragStarted;

    // The report's rows are laid out when they show: under the icons they would be laid out for
    // nothing, all of them, after each fill.
    void doItemsLayout() override {
        // The viewport is hidden while an icon view covers the report, so this work waits for
        // reportShown.
        if (!putOffWhileHidden(layoutDue_)) MeasuredView<QTreeWidget>::doItemsLayout();
    }
    void updateGeometries() override {
        if (!putOffWhileHidden(geometriesDue_)) MeasuredView<QTreeWidget>::updateGeometries();
    }
    // Called by setView once the viewport shows again; runs only the work skipped while hidden,
    // layout before geometries.
    void reportShown() {
        if (layoutDue_) doItemsLayout();
        if (geometriesDue_) updateGeometries();
    }

protected:
    void startDrag(Qt::DropActions) override {
        // The copy keeps the function alive through the call, since the member goes with the tree.
        auto fn = dragStarted;  // the call may delete this tree
        if (fn) fn();
    }

private:
    // Whether the work is put off: the rows are hidden, and `due` remembers it for when they show.
    bool putOffWhileHidden(bool& due) const {
        // The flag is rewritten on each call, so a later call made while shown clears it, that
        // call doing the work itself.
        due = viewport()->isHidden();
        return due;
    }
    bool layoutDue_ = false;
    bool geometriesDue_ = false;
};

// Keeps a child covering its parent when the parent is resized.
class FollowSize : public QObject {
public:
    // The parent owns the filter; makeIconView also installs it on that same parent, so `o` in
    // eventFilter is always that widget.
    FollowSize(QWidget* parent, QWidget* child) : QObject(parent), child_(child) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Resize) child_->setGeometry(static_cast<QWidget*>(o)->rect());
        return false;
    }

private:
    QWidget* child_;
};

}  // namespace

// While a list's items are dragged: the pointer's moves and the release are the drag's, Esc ends it.
class DragMode : public QObject {
public:
    // A Ref, so a deleted list reads as null and the filter lets every event through.
    DragMode(QObject* parent, ListView* list) : QObject(parent), list_(list) {}
    bool eventFilter(QObject*, QEvent* e) override {
        ListView* l = list_.get();
        // Outside a drag the views get every event as usual.
        if (!l || !l->dragging_) return false;
        switch (e->type()) {
        case QEvent::MouseMove:
            // Not a drop yet: dragTo only updates the target's highlight and the cursor; the move
            // is swallowed so the view does not extend its selection.
            l->dragTo(static_cast<QMouseEvent*>(e)->globalPosition().toPoint(), false);
            return true;
        case QEvent::MouseButtonRelease:
            // The release drops on whatever tree is under the pointer.
            l->dragTo(static_cast<QMouseEvent*>(e)->globalPosition().toPoint(), true);
            return true;
        // Further presses are swallowed so they neither select nor start a second drag.
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return true;
        case QEvent::KeyPress:
            // Every key is swallowed while dragging; only Esc does anything.
            if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) l->endDrag();
            return true;
        // Losing focus ends the drag, but the event still goes on so the view updates its own
        // focus state.
        case QEvent::FocusOut:
            l->endDrag();
            return false;
        default:
            return false;
        }
    }

private:
    Ref<ListView> list_;
};

// --- ListView --------------------------------------------------------------------------------

ListView::ListView(std::string className) : Control(std::move(className), "listview") {
    // The tree becomes the control's widget; filters, delegate and the icon view are parented to
    // it.
    auto* t = new ListTree;
    auto* labels = new ListLabels(t);
    t->setItemDelegate(labels);
    t->setRootIsDecorated(false);
    t->setColumnCount(1);
    t->setHeaderLabels({QString()});
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setUniformRowHeights(true);
    setWidget(t);
    // Callbacks capture a Ref instead of `this`, so any that fire after the control is deleted do
    // nothing.
    Ref<ListView> self(this);
    labels->hasPictures = [self] {
        const ListView* l = self.get();
        return l && !l->pictures_.empty();
    };
    // Takes a column counted from 0, matching setPathColumn, which stores column N at N - 1;
    // columns past the vector's end are not path columns.
    labels->isPathColumn = [self](int column) {
        const ListView* l = self.get();
        return l && column >= 0 && column < static_cast<int>(l->pathColumns_.size()) &&
               l->pathColumns_[static_cast<size_t>(column)];
    };
    QObject::connect(t, &QTreeWidget::itemClicked, t, [self](QTreeWidgetItem* item) {
        // indexOf gives the script's 1-based number.
        if (ListView* l = self.get()) l->trigger("clicked", {l->indexOf(item)});
    });
    QObject::connect(t, &QTreeWidget::itemDoubleClicked, t, [self](QTreeWidgetItem* item) {
        if (ListView* l = self.get()) l->trigger("doubleclicked", {l->indexOf(item)});
    });
    // A tree's header takes no clicks unless told to, and columnclick needs them.
    t->header()->setSectionsClickable(true);
    QObject::connect(t->header(), &QHeaderView::sectionClicked, t, [self](int section) {
        // columnclick numbers columns from 1, Qt's sections from 0.
        if (ListView* l = self.get()) l->trigger("columnclick", {section + 1});
    });
    QObject::connect(t, &QTreeWidget::itemChanged, t, [self](QTreeWidgetItem* item, int column) {
        ListView* l = self.get();
        // Only column 0 holds the editable label; updating_ keeps the control's own setText calls
        // from reading as user edits.
        if (l && column == 0 && !l->updating_) l->labelEdited(item);
    });
    QObject::connect(t, &QTreeWidget::itemSelectionChanged, t, [self] {
        ListView* l = self.get();
        if (l && !l->updating_) l->selectionChanged();
    });
    // A right click on empty space reports item -1.
    t->viewport()->installEventFilter(new RightClicks(t->viewport(), [self](QPoint p) {
        ListView* l = self.get();
        if (!l) return;
        QTreeWidgetItem* hit = l->tree()->itemAt(p);
        l->trigger("rightclicked", {hit ? l->indexOf(hit) : -1});
    }));
    t->installEventFilter(new ContextKeys(t, [self] {
        ListView* l = self.get();
        if (!l) return;
        QTreeWidget* tree = l->tree();
        QTreeWidgetItem* current = tree->currentItem();
        // The menu shows at the current item, scrolled into view first: e.g. a row at left 0,
        // height 18, bottom 53 gives viewport point (18, 53); with no current item, the viewport's
        // top left corner.
        if (current) tree->scrollToItem(current);
        const QRect r = current ? tree->visualItemRect(current) : QRect(0, 0, 0, 0);
        setKeyboardPointer(tree->viewport()->mapToGlobal(QPoint(r.left() + r.height(), r.bottom())));
        l->trigger("rightclicked", {current ? l->indexOf(current) : -1});
    }));
    // A label being edited takes its own keys.
    t->installEventFilter(new detail::KeyPresses(
        t, [self](int key, int flags) { return self && self->keyPressed(key, flags); },
        [self] {
            ListView* l = self.get();
            if (!l || !l->deleteItems_) return false;
            l->deleteSelected();
            return true;
        }));
    // Only one drag at a time, and only with setDragAuto on: the single override cursor pushed
    // here is the one endDrag restores.
    t->dragStarted = [self] {
        ListView* l = self.get();
        if (!l || !l->dragAuto_ || l->dragging_) return;
        l->dragging_ = true;
        QApplication::setOverrideCursor(Qt::DragMoveCursor);
    };
    // The filter is a child of `t`, so the raw capture cannot outlive the tree.
    t->viewport()->installEventFilter(new CutTextTips(t, [t] { return t->itemOption(); }));
    t->setProperty("cutTextsShowAsTips", true);
    // Installed on the viewport for the mouse and on the tree for keys and focus changes.
    auto* drag = new DragMode(t, this);
    t->viewport()->installEventFilter(drag);
    t->installEventFilter(drag);
    forwardInputEvents(t);
}

void ListView::setPathColumn(int column, bool on) {
    // Columns are counted from 1 and smaller ones are ignored; e.g. column 3 with a vector of size
    // 1 grows it to 3 and sets entry 2.
    if (column < 1) return;
    if (pathColumns_.size() < static_cast<size_t>(column)) pathColumns_.resize(static_cast<size_t>(column));
    pathColumns_[static_cast<size_t>(column - 1)] = on;
    // Repainted because the delegate asks isPathColumn while drawing.
    tree()->viewport()->update();
}

// The key is the script's only when its handler answers 1.
bool ListView::keyPressed(int key, int flags) { return trigger("key", {key, flags}).toInt() == 1; }

void ListView::setDragAuto(bool on) {
    dragAuto_ = on;
    QTreeWidget* t = tree();
    t->setDragEnabled(on);
    t->setDragDropMode(on ? QAbstractItemView::DragOnly : QAbstractItemView::NoDragDrop);
    // Changing flags can raise itemChanged; updating_ keeps labelEdited from seeing it.
    updating_ = true;
    for (int i = 0; i < totalItems(); ++i) {
        QTreeWidgetItem* item = t->topLevelItem(i);
        item->setFlags(on ? item->flags() | Qt::ItemIsDragEnabled : item->flags() & ~Qt::ItemIsDragEnabled);
    }
    updating_ = false;
    // Turning dragging off mid-drag ends the drag at once.
    if (!on) endDrag();
}

void ListView::endDrag() {
    // Repeated calls return here, so the override cursor is restored once per drag.
    if (!dragging_) return;
    dragging_ = false;
    QApplication::restoreOverrideCursor();
    // dropTree_ holds the handle of the tree showing a drop target, 0 for none.
    if (auto* over = dynamic_cast<TreeView*>(findByHandle(dropTree_))) over->setDropHighlight(0);
    dropTree_ = 0;
}

void ListView::dragTo(QPoint global, bool drop) {
    // The tree view under the pointer, and its item there.
    TreeView* target = nullptr;
    // Walks up from the widget under the pointer to the first one carrying the runtimeTreeView
    // property, whose value is a TreeView's handle.
    for (QWidget* w = QApplication::widgetAt(global); w && !target; w = w->parentWidget()) {
        const QVariant h = w->property("runtimeTreeView");
        if (h.isValid()) target = dynamic_cast<TreeView*>(findByHandle(static_cast<long>(h.toLongLong())));
    }
    long item = 0;
    if (target) {
        QTreeWidget* t = target->tree();
        item = target->handleOf(t->itemAt(t->viewport()->mapFromGlobal(global)));
    }
    // The tree left behind shows no target any more.
    if (dropTree_ != (target ? target->handle() : 0))
        if (auto* left = dynamic_cast<TreeView*>(findByHandle(dropTree_))) left->setDropHighlight(0);
    dropTree_ = target ? target->handle() : 0;
    // Both Refs are checked after the script events below, which may delete either control.
    Ref<ListView> self(this);
    Ref<TreeView> over(target);
    if (drop) {
        // The drag is over, with the cursor restored, before the target's script hears of the
        // drop.
        endDrag();
        if (over) over->trigger("dragdrop", {handle(), item});
        return;
    }
    // Refused where no tree lies under the pointer or the script answers 1 to dragwithin.
    const bool refused = !over || over->trigger("dragwithin", {handle(), item}).toInt() == 1;
    // The script's handler may have deleted the list or ended the drag; then the cursor is left
    // alone.
    if (!self || !dragging_) return;
    if (over) over->setDropHighlight(refused ? 0 : item);
    QApplication::changeOverrideCursor(refused ? Qt::ForbiddenCursor : Qt::DragMoveCursor);
}

// Always the ListTree made in the constructor.
QTreeWidget* ListView::tree() const { return static_cast<QTreeWidget*>(widget()); }

QTreeWidgetItem* ListView::itemAt(int index) const {
    // Items are counted from 1; 0 and numbers past the count give null.
    if (index < 1 || index > tree()->topLevelItemCount()) return nullptr;
    return tree()->topLevelItem(index - 1);
}

// An item not at the top level gives -1 + 1, so 0 as for null.
int ListView::indexOf(QTreeWidgetItem* item) const { return item ? tree()->indexOfTopLevelItem(item) + 1 : 0; }

// columns_ counts added columns while the tree starts with one, so the first call names column 0,
// the label column: a new list gets column 0 and returns 1, then column 1 with the count raised to
// 2, returning 2.
int ListView::addColumn(std::string_view heading, Alignment alignment, int width) {
    QTreeWidget* t = tree();
    QTreeWidgetItem* header = t->headerItem();
    int column = columns_;
    if (column >= t->columnCount()) t->setColumnCount(column + 1);
    ++columns_;
    header->setText(column, qs(heading));
    Qt::Alignment a = alignment == Alignment::Right ? Qt::AlignRight : alignment == Alignment::Center ? Qt::AlignHCenter : Qt::AlignLeft;
    header->setTextAlignment(column, a | Qt::AlignVCenter);
    // Width is given in the runtime's units and converted to pixels.
    t->setColumnWidth(column, units::toPixelsX(width));
    // Items already in the list take the alignment here; later items take it in makeItem.
    aligns_.resize(static_cast<size_t>(column) + 1);
    aligns_[static_cast<size_t>(column)] = a | Qt::AlignVCenter;
    for (int i = 0; i < t->topLevelItemCount(); ++i) t->topLevelItem(i)->setTextAlignment(column, aligns_[static_cast<size_t>(column)]);
    return column + 1;
}

int ListView::totalColumns() const { return columns_; }

int ListView::addSmallPicture(std::string_view file) {
    // The per-list cache is dropped since an index that had no picture (cached as an empty icon)
    // may now name one.
    iconOfPicture_.clear();
    pictures_.push_back({std::string(file), maskColor_});
    return static_cast<int>(pictures_.size());
}

int ListView::addLargePicture(std::string_view file) {
    iconOfPicture_.clear();
    largePictures_.push_back({std::string(file), maskColor_});
    return static_cast<int>(largePictures_.size());
}

// Any negative color becomes -1.
void ListView::setPictureMaskColor(long color) { maskColor_ = color < 0 ? -1 : color; }

void ListView::applyPicture(QTreeWidgetItem* item, int picture) {
    // One icon per picture: a list of thousands of items shares it instead of making its own.
    // It holds the small and the large picture, and each view draws the size it shows.
    static auto& icons = *new std::map<std::string, QIcon>;  // kept to the end of the process
    // This list's icon of each picture index, so that filling it looks up each picture once.
    if (auto known = iconOfPicture_.find(picture); known != iconOfPicture_.end()) {
        static_cast<RankedItem*>(item)->setPicture(known->second);
        return;
    }
    // Pictures are numbered from 1; a number outside the list gives null.
    auto at = [picture](const std::vector<Picture>& list) -> const Picture* {
        return picture >= 1 && picture <= static_cast<int>(list.size()) ? &list[static_cast<size_t>(picture - 1)] : nullptr;
    };
    const Picture* small = at(pictures_);
    const Picture* large = at(largePictures_);
    // An index naming no picture gets an empty icon, cached like the others.
    if (!small && !large) {
        iconOfPicture_.emplace(picture, QIcon());
        static_cast<RankedItem*>(item)->setPicture(QIcon());
        return;
    }
    // The key joins file and mask of each size with separator characters; a missing size adds a
    // separator alone, so a small-only and a large-only picture of the same file differ.
    std::string key;
    for (const Picture* p : {small, large})
        key += p ? p->file + '\x1f' + std::to_string(p->mask) + '\x1e' : std::string("\x1e");
    auto it = icons.find(key);
    if (it == icons.end()) {
        QIcon icon;
        for (const Picture* p : {small, large}) {
            if (!p) continue;
            QIcon one = pictureIcon(p->file, p->mask);
            // Pixmaps of both sizes go into one icon, the small ones first.
            for (const QSize& size : one.availableSizes()) icon.addPixmap(one.pixmap(size));
            // A stock picture replaces what was gathered so far; large pixmaps after it are added
            // to it.
            if (one.availableSizes().isEmpty() && !one.isNull()) icon = one;  // a stock picture draws at any size
        }
        it = icons.emplace(key, icon).first;
    }
    iconOfPicture_.emplace(picture, it->second);
    static_cast<RankedItem*>(item)->setPicture(it->second);
}

// Null in the report view, and before any icon view was made.
QListView* ListView::iconView() const { return view_ == View::Report ? nullptr : icons_; }

// Made on the first change to an icon view and reused by later ones.
void ListView::makeIconView() {
    if (icons_) return;
    QTreeWidget* t = tree();
    // The icon views show the report's own items (one model, one selection) over the report.
    auto* icons = new MeasuredView<QListView>(t);
    icons_ = icons;
    icons_->setItemDelegate(new FixedCell(&iconCell_, icons_));
    icons_->setModel(t->model());
    QItemSelectionModel* own = icons_->selectionModel();
    // Sharing the tree's selection model; setSelectionModel does not delete the one replaced, so
    // it is deleted here.
    icons_->setSelectionModel(t->selectionModel());
    delete own;
    icons_->setSelectionMode(t->selectionMode());
    icons_->setEditTriggers(t->editTriggers());
    icons_->setGeometry(t->rect());
    icons_->hide();
    // The icon view covers the tree at every resize.
    t->installEventFilter(new FollowSize(t, icons_));
    Ref<ListView> self(this);
    // Gives -1 for an invalid index or a list that is gone, else the 1-based number.
    auto itemOf = [self](const QModelIndex& index) -> int {
        ListView* l = self.get();
        return l && index.isValid() ? l->indexOf(l->tree()->itemFromIndex(index)) : -1;
    };
    // The icon view raises the same script events as the report.
    QObject::connect(icons_, &QListView::clicked, icons_, [self, itemOf](const QModelIndex& index) {
        if (ListView* l = self.get()) l->trigger("clicked", {itemOf(index)});
    });
    QObject::connect(icons_, &QListView::doubleClicked, icons_, [self, itemOf](const QModelIndex& index) {
        if (ListView* l = self.get()) l->trigger("doubleclicked", {itemOf(index)});
    });
    icons_->viewport()->installEventFilter(new CutTextTips(icons_, [icons] { return icons->itemOption(); }));
    icons_->viewport()->installEventFilter(new RightClicks(icons_->viewport(), [self, itemOf](QPoint p) {
        ListView* l = self.get();
        if (!l || !l->icons_) return;
        l->trigger("rightclicked", {itemOf(l->icons_->indexAt(p))});
    }));
    icons_->installEventFilter(new ContextKeys(icons_, [self, itemOf] {
        ListView* l = self.get();
        if (!l || !l->icons_) return;
        const QModelIndex current = l->icons_->currentIndex();
        if (current.isValid()) l->icons_->scrollTo(current);
        const QRect r = current.isValid() ? l->icons_->visualRect(current) : QRect(0, 0, 0, 0);
        // In the icon views the keyboard's menu shows at the centre of the current item.
        setKeyboardPointer(l->icons_->viewport()->mapToGlobal(r.center()));
        l->trigger("rightclicked", {itemOf(current)});
    }));
    icons_->installEventFilter(new detail::KeyPresses(
        icons_, [self](int key, int flags) { return self && self->keyPressed(key, flags); },
        [self] {
            ListView* l = self.get();
            if (!l || !l->deleteItems_) return false;
            l->deleteSelected();
            return true;
        }));
    forwardInputEvents(icons_);
}

void ListView::setView(View view) {
    view_ = view;
    QTreeWidget* t = tree();
    if (view == View::Report) {
        if (icons_) {
            // Focus carries over from the icon view to the report.
            bool focused = icons_->hasFocus();
            icons_->hide();
            t->viewport()->show();
            t->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            t->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            // After the viewport shows, so the put-off layout now runs.
            static_cast<ListTree*>(t)->reportShown();
            // In the icon views the tree passes focus to them; the report takes it back.
            t->setFocusProxy(nullptr);
            if (focused) t->setFocus();
        }
        return;
    }
    makeIconView();
    // The largest side of any size any picture offers, 0 when none gives a size.
    auto biggest = [](const std::vector<Picture>& list) {
        int side = 0;
        for (const Picture& p : list) {
            QIcon icon = pictureIcon(p.file, p.mask);
            for (const QSize& s : icon.availableSizes()) side = std::max({side, s.width(), s.height()});
        }
        return side;
    };
    if (view == View::LargeIcon) {
        int side = biggest(largePictures_);
        // 32 pixels where the pictures give no size.
        icons_->setIconSize(QSize(side ? side : 32, side ? side : 32));
        icons_->setViewMode(QListView::IconMode);
        icons_->setFlow(QListView::LeftToRight);
        icons_->setMovement(QListView::Static);
        icons_->setWordWrap(true);
        // A cell for the picture and a label of three lines below it: a full product name of a
        // name, a version and a label.
        const QSize grid(std::max(side + 40, 96), std::max(side, 32) + 3 * icons_->fontMetrics().height() + 12);
        icons_->setGridSize(grid);
        iconCell_ = grid - QSize(4, 4);
        icons_->setTextElideMode(Qt::ElideRight);
    } else {
        // SmallIcon lays items in rows, the list view in columns.
        icons_->setViewMode(QListView::ListMode);
        icons_->setGridSize(QSize());
        iconCell_ = QSize();
        icons_->setIconSize(QSize(16, 16));
        icons_->setFlow(view == View::SmallIcon ? QListView::LeftToRight : QListView::TopToBottom);
        icons_->setSpacing(2);
    }
    icons_->setWrapping(true);
    icons_->setResizeMode(QListView::Adjust);
    icons_->setUniformItemSizes(true);
    // Kept the same as the report's, which setExtendedSelect and setEditLabels change.
    icons_->setSelectionMode(t->selectionMode());
    icons_->setEditTriggers(t->editTriggers());
    bool focused = t->hasFocus();
    icons_->setGeometry(t->rect());
    icons_->show();
    icons_->raise();
    // The report's rows lie under the icons: hidden, they are not drawn for nothing, and the
    // report's scroll bars, which its columns may still ask for, are not drawn over the icons.
    t->viewport()->hide();
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Focus given to the list goes to the icon view.
    t->setFocusProxy(icons_);
    if (focused) icons_->setFocus();
}

int ListView::addItem(std::string_view label, int pictureIndex) {
    ListViewItem item;
    item.label = std::string(label);
    item.pictureIndex = pictureIndex;
    return addItem(item);
}

// Appends the item's entries at the vectors' ends without adding it to the tree; the caller must
// add it as the last top-level item so positions match.
QTreeWidgetItem* ListView::makeItem(ListViewItem values) {
    auto* item = new RankedItem;
    item->setLabel(qs(values.label));
    // The view reads the left alignment where an item has none: thousands of items need not say it.
    for (size_t c = 0; c < aligns_.size(); ++c)
        if (aligns_[c] != (Qt::AlignLeft | Qt::AlignVCenter)) item->setTextAlignment(static_cast<int>(c), aligns_[c]);
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (editLabels_) flags |= Qt::ItemIsEditable;
    if (dragAuto_) flags |= Qt::ItemIsDragEnabled;
    item->setFlags(flags);
    applyPicture(item, values.pictureIndex);
    data_.push_back(std::move(values.data));
    pictureOf_.push_back(values.pictureIndex);
    labels_.push_back(std::move(values.label));
    // Recorded as created, so selectionChanged does not report the item's first state.
    wasSelected_.push_back(values.selected);
    return item;
}

int ListView::addItem(const ListViewItem& values) {
    updating_ = true;
    QTreeWidgetItem* item = makeItem(values);
    tree()->addTopLevelItem(item);
    // Selected only after it is in the tree, since QTreeWidgetItem::setSelected does nothing for
    // an item in no view.
    item->setSelected(values.selected);
    updating_ = false;
    // The new item's number, equal to the count.
    return tree()->topLevelItemCount();
}

int ListView::addItems(std::vector<ListViewItem> items) {
    updating_ = true;
    QList<QTreeWidgetItem*> made;
    made.reserve(static_cast<qsizetype>(items.size()));
    // The item records grow once for all the items.
    const size_t total = data_.size() + items.size();
    data_.reserve(total);
    pictureOf_.reserve(total);
    labels_.reserve(total);
    wasSelected_.reserve(total);
    std::vector<qsizetype> selected;
    for (ListViewItem& values : items) {
        // Positions within `made`, selected after the items are in the tree.
        if (values.selected) selected.push_back(made.size());
        made.append(makeItem(std::move(values)));
    }
    tree()->addTopLevelItems(made);  // at once: one by one costs a model update each
    for (qsizetype i : selected) made[i]->setSelected(true);
    updating_ = false;
    return tree()->topLevelItemCount();
}

// Answers 1, or -1 for an index naming no item; the label comes from the tree's text.
int ListView::getItem(int index, ListViewItem& out) const {
    QTreeWidgetItem* item = itemAt(index);
    if (!item) return -1;
    size_t i = static_cast<size_t>(index - 1);
    out.label = item->text(0).toStdString();
    out.pictureIndex = pictureOf_[i];
    out.data = data_[i];
    out.selected = item->isSelected();
    out.hasFocus = tree()->currentItem() == item;
    return 1;
}

int ListView::setItem(int index, const ListViewItem& values) {
    QTreeWidgetItem* item = itemAt(index);
    if (!item) return -1;
    size_t i = static_cast<size_t>(index - 1);
    updating_ = true;
    item->setText(0, qs(values.label));
    applyPicture(item, values.pictureIndex);
    // NoUpdate moves the current item without touching the selection, which the next line sets.
    if (values.hasFocus) tree()->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    item->setSelected(values.selected);
    data_[i] = values.data;
    pictureOf_[i] = values.pictureIndex;
    labels_[i] = values.label;
    wasSelected_[i] = values.selected;
    updating_ = false;
    return 1;
}

int ListView::getItem(int index, int column, std::string& text) const {
    QTreeWidgetItem* item = itemAt(index);
    // Column 1 is valid even when no column was added.
    if (!item || column < 1 || column > std::max(1, columns_)) return -1;
    text = item->text(column - 1).toStdString();
    return 1;
}

int ListView::setItem(int index, int column, std::string_view text) {
    QTreeWidgetItem* item = itemAt(index);
    if (!item || column < 1 || column > std::max(1, columns_)) return -1;
    updating_ = true;
    item->setText(column - 1, qs(text));
    // Column 1 is the label; labels_ keeps it so labelEdited can tell a real edit.
    if (column == 1) labels_[static_cast<size_t>(index - 1)] = std::string(text);
    updating_ = false;
    return 1;
}

int ListView::deleteItem(int index) {
    if (!itemAt(index)) return -1;
    Ref<ListView> self(this);
    // The script hears of the item first; if it deletes the list, 1 is still answered, and if it
    // removes items the index is looked up again.
    trigger("deleteitem", {index});
    if (!self) return 1;
    QTreeWidgetItem* item = itemAt(index);
    if (!item) return -1;
    updating_ = true;
    // takeTopLevelItem only detaches the item, so it is deleted here.
    delete tree()->takeTopLevelItem(index - 1);
    auto at = static_cast<long>(index - 1);
    data_.erase(data_.begin() + at);
    pictureOf_.erase(pictureOf_.begin() + at);
    labels_.erase(labels_.begin() + at);
    wasSelected_.erase(wasSelected_.begin() + at);
    updating_ = false;
    return 1;
}

int ListView::deleteItems() {
    // With no script to hear of each item, the list is emptied in one change, not item by item.
    if (!hasEvent("deleteitem")) {
        updating_ = true;
        tree()->clear();
        data_.clear();
        pictureOf_.clear();
        labels_.clear();
        wasSelected_.clear();
        updating_ = false;
        return 1;
    }
    Ref<ListView> self(this);
    // From the last item, so removals do not shift the items still to go; stops when a removal
    // fails or the list is deleted.
    while (self && totalItems() > 0)
        if (deleteItem(totalItems()) != 1) break;
    return 1;
}

int ListView::totalItems() const { return tree()->topLevelItemCount(); }

int ListView::totalSelected() const {
    int n = 0;
    for (int i = 0; i < totalItems(); ++i)
        if (tree()->topLevelItem(i)->isSelected()) ++n;
    return n;
}

int ListView::selectedIndex() const {
    // From the selection's ranges: a list of thousands is not walked item by item.
    int first = 0;
    // The smallest top row among top-level ranges, plus 1: ranges starting at rows 3 and 0 give 1;
    // no selection gives 0.
    for (const QItemSelectionRange& range : tree()->selectionModel()->selection())
        if (!range.parent().isValid() && (first == 0 || range.top() + 1 < first)) first = range.top() + 1;
    return first;
}

void ListView::setExtendedSelect(bool on) {
    tree()->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    if (icons_) icons_->setSelectionMode(tree()->selectionMode());
}

void ListView::setEditLabels(bool on) {
    editLabels_ = on;
    // Editing starts on a click on the selected item or the platform's edit key.
    tree()->setEditTriggers(on ? QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                               : QAbstractItemView::NoEditTriggers);
    if (icons_) icons_->setEditTriggers(tree()->editTriggers());
    updating_ = true;
    for (int i = 0; i < totalItems(); ++i) {
        QTreeWidgetItem* item = tree()->topLevelItem(i);
        item->setFlags(on ? item->flags() | Qt::ItemIsEditable : item->flags() & ~Qt::ItemIsEditable);
    }
    updating_ = false;
}

void ListView::setDeleteItems(bool on) { deleteItems_ = on; }

void ListView::deleteSelected() {
    Ref<ListView> self(this);
    // The index is not advanced after a removal, since the next item shifts into its place; stops
    // if the list is deleted.
    for (int index = 1; self && index <= totalItems();) {
        if (itemAt(index)->isSelected())
            deleteItem(index);
        else
            ++index;
    }
}

int ListView::editLabel(int index) {
    QTreeWidgetItem* item = itemAt(index);
    if (!item || !editLabels_) return -1;
    // The item becomes current first; in an icon view that view opens the editor.
    tree()->setCurrentItem(item);
    if (QListView* icons = iconView())
        icons->edit(tree()->indexFromItem(item));
    else
        tree()->editItem(item, 0);
    return 1;
}

int ListView::editLabel(int index, std::string_view text) {
    if (editLabel(index) != 1) return -1;
    const QModelIndex at = tree()->indexFromItem(itemAt(index));
    QAbstractItemView* view = iconView() ? static_cast<QAbstractItemView*>(iconView()) : tree();
    // When the view has a line edit for the item, its text is replaced, unselected, with the
    // cursor at the end.
    if (auto* editor = qobject_cast<QLineEdit*>(view->indexWidget(at))) {
        editor->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        editor->deselect();
        editor->setCursorPosition(static_cast<int>(editor->text().size()));
    }
    return 1;
}

void ListView::labelEdited(QTreeWidgetItem* item) {
    int index = indexOf(item);
    if (index < 1) return;
    size_t i = static_cast<size_t>(index - 1);
    std::string newLabel = item->text(0).toStdString();
    // itemChanged also fires for other changes; only a changed label goes on.
    if (newLabel == labels_[i]) return;
    Ref<ListView> self(this);
    // The script may delete the list or move items meanwhile, so the item's index is found again.
    Value refused = trigger("endlabeledit", {index, newLabel});
    if (!self) return;
    index = indexOf(item);
    if (index < 1) return;
    i = static_cast<size_t>(index - 1);
    // The label is the edited text unless refused, also when the script wrote the item meanwhile.
    updating_ = true;
    if (refused.toInt() == 1) {
        // Refused: the stored label goes back into the item.
        item->setText(0, qs(labels_[i]));
    } else {
        labels_[i] = newLabel;
        item->setText(0, qs(newLabel));
    }
    updating_ = false;
}

void ListView::selectionChanged() {
    Ref<ListView> self(this);
    // Reports each item whose selection differs from wasSelected_, in index order, with whether it
    // is current and its new state; stops once a handler deletes the list.
    for (int index = 1; self && index <= totalItems(); ++index) {
        size_t i = static_cast<size_t>(index - 1);
        bool now = itemAt(index)->isSelected();
        if (now == wasSelected_[i]) continue;
        wasSelected_[i] = now;
        trigger("itemchanged", {index, false, tree()->currentItem() == itemAt(index), true, now, false});
    }
}

}  // namespace runtime
