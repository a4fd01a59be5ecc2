/*
 * Shows items in a tree widget and raises the script's events for what the user does to them. Each
 * item gets a handle from nextHandle_ that is never reused; items_ maps it to the widget item and
 * values_ to a stored copy of its values. The signal handlers raise events such as "itemexpanding"
 * and "selectionchanging", and an answer of 1 from the script refuses and undoes the change.
 * Programmatic changes set updating_, so the handlers do not report them as the user's. Each
 * handler checks self again after every event, because the script may end the view.
 */
#include "runtime/ui/ListView.h"
#include "runtime/ui/KeyboardPointer.h"
#include "runtime/ui/Pictures.h"
#include "runtime/ui/detail/ItemDrag.h"
#include "runtime/ui/detail/UiHelpers.h"
#include "runtime/ui/Window.h"

#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QTreeWidget>

#include <functional>

namespace runtime {
namespace {

using detail::qs;

// Each item stores its handle in column 0 under this role; handleOf reads it back, and an item
// with no handle, or a null item, gives 0.
constexpr int kHandleRole = Qt::UserRole + 1;

using TreeRightClicks = detail::RightClicks;
using detail::ContextKeys;

// Sorting children orders labels without regard to letter case, as a sorted insert does.
class TreeItem : public QTreeWidgetItem {
public:
    // Used when sortChildren sorts, so "apple" comes before "Banana"; insertAt compares the same
    // way when it inserts sorted.
    bool operator<(const QTreeWidgetItem& other) const override {
        return QString::compare(text(0), other.text(0), Qt::CaseInsensitive) < 0;
    }
};

}  // namespace

// Asks the tree view before a label edit starts, whatever started it.
class LabelEditingTree : public detail::EmptyFocusView<detail::DoubleClickEditsNoLabel<QTreeWidget>> {
public:
    explicit LabelEditingTree(TreeView* view) : view_(view) {}

protected:
    // With no view, labels turned off or NoEditTriggers, the base class decides. Otherwise a
    // trigger the tree has not enabled is rejected, but AllEditTriggers always passes the check.
    // The script's beginlabeledit can still refuse the edit.
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override {
        TreeView* v = view_.get();
        if (!v || !v->editLabels_ || trigger == NoEditTriggers) return QTreeWidget::edit(index, trigger, event);
        if ((editTriggers() & trigger) == 0 && trigger != AllEditTriggers) return false;
        QTreeWidgetItem* it = itemFromIndex(index);
        if (!it || !v->mayEditLabel(it)) return false;
        return QTreeWidget::edit(index, trigger, event);
    }
    // The chosen item is dragged as the program's own, once its script lets it go.
    void startDrag(Qt::DropActions) override {
        // Qt's drop actions are ignored. A handle of 0 means there is no current item, and a
        // "begindrag" answer of 1 cancels the drag. The drag carries the view's handle.
        TreeView* v = view_.get();
        if (!v || !v->dragAuto_) return;
        const long h = v->handleOf(currentItem());
        if (h == 0) return;
        Ref<TreeView> self(v);
        const Value refused = v->trigger("begindrag", {h});
        if (!self || refused.toInt() == 1) return;
        detail::runItemDrag(this, v->handle());
    }

private:
    Ref<TreeView> view_;
};

TreeView::TreeView(std::string className) : Control(std::move(className), "treeview") {
    auto* t = new LabelEditingTree(this);
    t->setItemDelegate(new detail::OneLineLabels(t));
    t->setProperty("runtimeTreeView", static_cast<qlonglong>(handle()));  // a list's drag finds it
    t->setHeaderHidden(true);
    t->setColumnCount(1);
    // A name longer than the tree is wide is shown whole and the tree scrolls sideways, as a
    // system tree does, instead of eliding its middle.
    t->header()->setStretchLastSection(false);
    t->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    t->setTextElideMode(Qt::ElideNone);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidget(t);
    // Each handler holds self rather than this, and is skipped when the view is gone.
    Ref<TreeView> self(this);
    QObject::connect(t, &QTreeWidget::itemExpanded, t, [self](QTreeWidgetItem* item) {
        TreeView* v = self.get();
        if (!v || v->updating_) return;
        long h = v->handleOf(item);
        Value refused = v->trigger("itemexpanding", {h});
        if (!self) return;
        // Refused: the item is folded again under updating_, so the collapse handler does not
        // report a collapse the user never made.
        if (refused.toInt() == 1) {
            v->updating_ = true;
            item->setExpanded(false);
            v->updating_ = false;
            return;
        }
        // Kept in the stored values, so getItem reports that the item has been opened at least
        // once.
        if (auto it = v->values_.find(h); it != v->values_.end()) it->second.expandedOnce = true;
        v->trigger("itemexpanded", {h});
    });
    QObject::connect(t, &QTreeWidget::itemCollapsed, t, [self](QTreeWidgetItem* item) {
        TreeView* v = self.get();
        if (v && !v->updating_) v->trigger("itemcollapsed", {v->handleOf(item)});
    });
    QObject::connect(t, &QTreeWidget::currentItemChanged, t, [self](QTreeWidgetItem* now, QTreeWidgetItem*) {
        TreeView* v = self.get();
        if (!v || v->updating_) return;
        // Compared with current_, not with Qt's previous item. Example: current_ is 5 and the user
        // picks 7; the script answers 1, item 5 is made current again under updating_, and
        // current_ stays 5.
        long oldHandle = v->current_;
        long newHandle = v->handleOf(now);
        if (oldHandle == newHandle) return;
        Value refused = v->trigger("selectionchanging", {oldHandle, newHandle});
        if (!self) return;
        if (refused.toInt() == 1) {
            v->updating_ = true;
            v->tree()->setCurrentItem(v->item(oldHandle));
            v->updating_ = false;
            return;
        }
        v->current_ = newHandle;
        v->trigger("selectionchanged", {oldHandle, newHandle});
    });
    QObject::connect(t, &QTreeWidget::itemChanged, t, [self](QTreeWidgetItem* item, int column) {
        TreeView* v = self.get();
        // Only column 0 counts, and only outside updating_, so the setText calls in apply and
        // labelEdited are not taken as the user's edits.
        if (v && column == 0 && !v->updating_) v->labelEdited(item);
    });
    QObject::connect(t, &QTreeWidget::itemClicked, t, [self](QTreeWidgetItem* item) {
        if (TreeView* v = self.get()) v->trigger("clicked", {v->handleOf(item)});
    });
    QObject::connect(t, &QTreeWidget::itemDoubleClicked, t, [self, t](QTreeWidgetItem* item) {
        TreeView* v = self.get();
        if (!v) return;
        const long opened = Window::openedCount();
        v->trigger("doubleclicked", {v->handleOf(item)});
        // A double click that opened a window was for that window: the item keeps its folding,
        // and the tree does not move under the window. Qt folds after this signal.
        if (!self || Window::openedCount() == opened || !t->expandsOnDoubleClick()) return;
        // Turned off now and turned back on from the event loop, so only this one fold is skipped.
        t->setExpandsOnDoubleClick(false);
        QMetaObject::invokeMethod(t, [t] { t->setExpandsOnDoubleClick(true); }, Qt::QueuedConnection);
    });
    t->viewport()->installEventFilter(new TreeRightClicks(t->viewport(), [self](QPoint p) {
        // A click beside every item reports handle 0.
        if (TreeView* v = self.get()) v->trigger("rightclicked", {v->handleOf(v->tree()->itemAt(p))});
    }));
    // The keyboard's right click: on the current item, the menu beside it.
    t->installEventFilter(new ContextKeys(t, [self] {
        TreeView* v = self.get();
        if (!v) return;
        QTreeWidget* tree = v->tree();
        QTreeWidgetItem* current = tree->currentItem();
        if (current) tree->scrollToItem(current);
        // Without a current item the rect is empty, so the point is the viewport's top-left and
        // the handle reported is 0.
        const QRect r = current ? tree->visualItemRect(current) : QRect(0, 0, 0, 0);
        // The point is the item's bottom edge, indented by one row height from its left edge.
        setKeyboardPointer(tree->viewport()->mapToGlobal(QPoint(r.left() + r.height(), r.bottom())));
        v->trigger("rightclicked", {v->handleOf(current)});
    }));
    // A label being edited takes its own keys.
    t->installEventFilter(new detail::KeyPresses(
        t, [self](int key, int flags) { return self && self->trigger("key", {key, flags}).toInt() == 1; },
        [self] {
            TreeView* v = self.get();
            // Delete is consumed only while deleteItems_ is on, even when no item is current.
            if (!v || !v->deleteItems_) return false;
            const long current = v->handleOf(v->tree()->currentItem());
            if (current > 0) v->deleteItem(current);
            return true;
        }));
    // Drops of the program's own items, reported with the item under the pointer (0: beside them).
    t->viewport()->installEventFilter(new detail::ItemDrops(
        t->viewport(),
        [self](long source, QPoint p) {
            TreeView* v = self.get();
            if (!v || !v->dropTarget_) return false;
            // A "dragwithin" answer of 1 refuses the drop at that point.
            return v->trigger("dragwithin", {source, v->handleOf(v->tree()->itemAt(p))}).toInt() != 1;
        },
        [self](long source, QPoint p) {
            if (TreeView* v = self.get(); v && v->dropTarget_)
                v->trigger("dragdrop", {source, v->handleOf(v->tree()->itemAt(p))});
        }));
    forwardInputEvents(t);
}

// Dragging stays enabled while either setting is on, so each setter checks the other flag as well.
void TreeView::setDragAuto(bool on) {
    dragAuto_ = on;
    tree()->setDragEnabled(on || dropTarget_);
}

void TreeView::setDropTarget(bool on) {
    dropTarget_ = on;
    tree()->setAcceptDrops(on);
    tree()->setDragEnabled(on || dragAuto_);
}

// The widget is always the LabelEditingTree made in the constructor.
QTreeWidget* TreeView::tree() const { return static_cast<QTreeWidget*>(widget()); }

QTreeWidgetItem* TreeView::item(long handle) const {
    auto it = items_.find(handle);
    return it == items_.end() ? nullptr : it->second;
}

long TreeView::handleOf(QTreeWidgetItem* item) const {
    return item ? item->data(0, kHandleRole).toLongLong() : 0;
}

// Returns the picture's 1-based index (the third picture added gives 3). The mask colour in effect
// now is kept with it.
int TreeView::addPicture(std::string_view file) {
    pictures_.emplace_back(file);
    masks_.push_back(maskColor_);
    return static_cast<int>(pictures_.size());
}

// Icons are built lazily, one for each picture, and cached. icons_ grows to catch up with pictures
// added since the last build. An index outside 1..count clears the icon.
void TreeView::apply(QTreeWidgetItem* item, const TreeViewItem& v) {
    item->setText(0, qs(v.label));
    if (v.pictureIndex >= 1 && v.pictureIndex <= static_cast<int>(pictures_.size())) {
        const auto i = static_cast<size_t>(v.pictureIndex - 1);
        if (icons_.size() < pictures_.size()) icons_.resize(pictures_.size());
        if (!icons_[i]) icons_[i] = std::make_shared<const QIcon>(pictureIcon(pictures_[i], masks_[i]));
        item->setIcon(0, *icons_[i]);
    } else
        item->setIcon(0, QIcon());
    // With children set, the expander shows before any child exists.
    item->setChildIndicatorPolicy(v.children ? QTreeWidgetItem::ShowIndicator
                                             : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    QFont f = item->font(0);
    f.setBold(v.bold);
    item->setFont(0, f);
}

// Parent 0 means the top level, and an unknown parent gives -1. A position outside 0..childCount,
// such as -1, appends the item.
long TreeView::insertAt(long parent, int position, const TreeViewItem& values, bool sorted) {
    QTreeWidgetItem* p = parent == 0 ? tree()->invisibleRootItem() : item(parent);
    if (!p) return -1;
    if (sorted) {
        position = 0;
        QString label = qs(values.label);
        // The new item goes after every child whose label compares less or equal. Example: with
        // children "a", "B" and "c", inserting "b" gives position 2.
        while (position < p->childCount() && QString::compare(p->child(position)->text(0), label, Qt::CaseInsensitive) <= 0)
            ++position;
    }
    if (position < 0 || position > p->childCount()) position = p->childCount();
    long h = nextHandle_++;
    auto* it = new TreeItem;
    it->setData(0, kHandleRole, static_cast<qlonglong>(h));
    // Items added after setEditLabels(true) also become editable here.
    if (editLabels_) it->setFlags(it->flags() | Qt::ItemIsEditable);
    // apply and insertChild emit itemChanged, and updating_ keeps that from being taken as a label
    // edit.
    updating_ = true;
    apply(it, values);
    p->insertChild(position, it);
    updating_ = false;
    items_[h] = it;
    TreeViewItem stored = values;
    stored.handle = h;
    values_[h] = stored;
    return h;
}

long TreeView::insertItemFirst(long parent, const TreeViewItem& item) { return insertAt(parent, 0, item, false); }
long TreeView::insertItemLast(long parent, const TreeViewItem& item) { return insertAt(parent, -1, item, false); }
long TreeView::insertItemSort(long parent, const TreeViewItem& item) { return insertAt(parent, 0, item, true); }

long TreeView::insertItem(long parent, long after, const TreeViewItem& values) {
    QTreeWidgetItem* p = parent == 0 ? tree()->invisibleRootItem() : item(parent);
    QTreeWidgetItem* sibling = item(after);
    // Qt gives top-level items a null parent, so for parent 0 the sibling's parent must be
    // nullptr. A sibling under another parent gives -1.
    if (!p || !sibling || sibling->parent() != (parent == 0 ? nullptr : p)) return -1;
    return insertAt(parent, p->indexOfChild(sibling) + 1, values, false);
}

namespace {
// The same picture serves as both the normal and the selected picture.
TreeViewItem labelled(std::string_view label, int picture) {
    TreeViewItem i;
    i.label = std::string(label);
    i.pictureIndex = picture;
    i.selectedPictureIndex = picture;
    return i;
}
}  // namespace

long TreeView::insertItemFirst(long parent, std::string_view label, int picture) {
    return insertItemFirst(parent, labelled(label, picture));
}
long TreeView::insertItemLast(long parent, std::string_view label, int picture) {
    return insertItemLast(parent, labelled(label, picture));
}
long TreeView::insertItem(long parent, long after, std::string_view label, int picture) {
    return insertItem(parent, after, labelled(label, picture));
}
long TreeView::insertItemSort(long parent, std::string_view label, int picture) {
    return insertItemSort(parent, labelled(label, picture));
}

// Label, expanded and selected are read live from the widget; the other values are stored ones.
// The current item counts as selected. Level 1 is the top level, so a child of a top-level item
// has level 2.
int TreeView::getItem(long handle, TreeViewItem& out) const {
    QTreeWidgetItem* it = item(handle);
    if (!it) return -1;
    out = values_.at(handle);
    out.handle = handle;
    out.label = it->text(0).toStdString();
    out.expanded = it->isExpanded();
    out.selected = it->isSelected() || tree()->currentItem() == it;
    int level = 1;
    for (QTreeWidgetItem* p = it->parent(); p; p = p->parent()) ++level;
    out.level = level;
    return 1;
}

// Replaces every stored value with the caller's copy. apply leaves the expanded state unchanged.
int TreeView::setItem(long handle, const TreeViewItem& values) {
    QTreeWidgetItem* it = item(handle);
    if (!it) return -1;
    TreeViewItem stored = values;
    stored.handle = handle;
    values_[handle] = stored;
    updating_ = true;
    apply(it, values);
    updating_ = false;
    return 1;
}

// The previous item loses its colours by resetting both roles to the default. An unknown handle
// leaves no item highlighted and stores 0.
void TreeView::setDropHighlight(long handle) {
    if (handle == dropHighlight_) return;
    updating_ = true;
    if (QTreeWidgetItem* was = item(dropHighlight_)) {
        was->setData(0, Qt::BackgroundRole, QVariant());
        was->setData(0, Qt::ForegroundRole, QVariant());
    }
    QTreeWidgetItem* now = item(handle);
    if (now) {
        const QPalette palette = tree()->palette();
        now->setBackground(0, palette.brush(QPalette::Highlight));
        now->setForeground(0, palette.brush(QPalette::HighlightedText));
    }
    updating_ = false;
    dropHighlight_ = now ? handle : 0;
}

// Only forgets the handle; the widget item is deleted by the caller.
void TreeView::removeItem(QTreeWidgetItem* it) {
    long h = handleOf(it);
    items_.erase(h);
    values_.erase(h);
    if (current_ == h) current_ = 0;
    if (dropHighlight_ == h) dropHighlight_ = 0;
}

int TreeView::deleteItem(long handle) {
    QTreeWidgetItem* it = item(handle);
    if (!it) return -1;
    // Every item deleted is reported, the deepest first, while it still can be read.
    std::vector<long> order;
    // Children before their parent: for A with children B and C, where B holds D, the order is D,
    // B, C, A.
    std::function<void(QTreeWidgetItem*)> collect = [&](QTreeWidgetItem* i) {
        for (int c = 0; c < i->childCount(); ++c) collect(i->child(c));
        order.push_back(handleOf(i));
    };
    collect(it);
    Ref<TreeView> self(this);
    for (long h : order) {
        if (!self) return 1;
        // A handler may delete items or the view itself, so each handle is checked again before
        // its event.
        if (item(h)) trigger("deleteitem", {h});
    }
    if (!self) return 1;
    // The handler may have deleted the item itself; the call still counts as done.
    it = item(handle);
    if (!it) return 1;
    for (long h : order)
        if (QTreeWidgetItem* i = item(h)) removeItem(i);
    updating_ = true;
    // Deleting the item deletes its children too. updating_ keeps the change of current item from
    // raising selectionchanging, so current_ is read back from Qt afterwards.
    delete it;
    updating_ = false;
    current_ = handleOf(tree()->currentItem());
    return 1;
}

// Returns -1 when nothing is found. Root and Child with handle 0 both give the first top-level
// item, and FirstVisible gives the item at the viewport's top-left. Next and Previous step among
// siblings, using the invisible root at the top level. A top-level item has no parent, so Parent
// gives -1.
long TreeView::findItem(Navigation how, long handle) const {
    QTreeWidget* t = tree();
    QTreeWidgetItem* it = item(handle);
    QTreeWidgetItem* found = nullptr;
    switch (how) {
    case Navigation::Root: found = t->topLevelItem(0); break;
    case Navigation::Current: found = t->currentItem(); break;
    case Navigation::FirstVisible: found = t->itemAt(0, 0); break;
    case Navigation::Child:
        if (handle == 0) found = t->topLevelItem(0);
        else if (it && it->childCount() > 0) found = it->child(0);
        break;
    case Navigation::Parent:
        if (it) found = it->parent();
        break;
    case Navigation::Next:
    case Navigation::Previous:
        if (it) {
            QTreeWidgetItem* p = it->parent() ? it->parent() : t->invisibleRootItem();
            int i = p->indexOfChild(it) + (how == Navigation::Next ? 1 : -1);
            if (i >= 0 && i < p->childCount()) found = p->child(i);
        }
        break;
    case Navigation::NextVisible:
        if (it) found = t->itemBelow(it);
        break;
    }
    return found ? handleOf(found) : -1;
}

// Goes through the currentItemChanged handler, so the script can refuse; a refusal leaves another
// item current and returns -1.
int TreeView::selectItem(long handle) {
    QTreeWidgetItem* it = item(handle);
    if (!it) return -1;
    tree()->setCurrentItem(it);
    return tree()->currentItem() == it ? 1 : -1;
}

// Raises itemexpanding and itemexpanded like an expand by the user, and returns 1 even when the
// script refuses.
int TreeView::expandItem(long handle) {
    QTreeWidgetItem* it = item(handle);
    if (!it) return -1;
    it->setExpanded(true);
    return 1;
}

int TreeView::collapseItem(long handle) {
    QTreeWidgetItem* it = item(handle);
    if (!it) return -1;
    it->setExpanded(false);
    return 1;
}

int TreeView::sortChildren(long parent) {
    QTreeWidgetItem* p = parent == 0 ? tree()->invisibleRootItem() : item(parent);
    if (!p) return -1;
    updating_ = true;
    // Uses TreeItem's case-insensitive order.
    p->sortChildren(0, Qt::AscendingOrder);
    updating_ = false;
    return 1;
}

// SelectedClicked starts an edit with a click on the already selected item, and EditKeyPressed
// with the platform's edit key. setFlags emits itemChanged, hence updating_.
void TreeView::setEditLabels(bool on) {
    editLabels_ = on;
    QTreeWidget* t = tree();
    t->setEditTriggers(on ? QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed
                          : QAbstractItemView::NoEditTriggers);
    updating_ = true;
    for (auto& [handle, it] : items_)
        it->setFlags(on ? it->flags() | Qt::ItemIsEditable : it->flags() & ~Qt::ItemIsEditable);
    updating_ = false;
}

// The item is made current first, and a refused selection gives -1. editItem passes through
// LabelEditingTree::edit, so beginlabeledit can still keep the editor closed while 1 is returned.
int TreeView::editLabel(long handle) {
    QTreeWidgetItem* it = item(handle);
    if (!it || !editLabels_) return -1;
    tree()->setCurrentItem(it);
    if (tree()->currentItem() != it) return -1;
    tree()->editItem(it, 0);
    return 1;
}

int TreeView::editLabel(long handle, std::string_view text) {
    if (editLabel(handle) != 1) return -1;
    QTreeWidget* t = tree();
    // Only a line editor is filled; when none opened, the text is dropped and 1 is still returned.
    if (auto* editor = qobject_cast<QLineEdit*>(t->indexWidget(t->indexFromItem(item(handle))))) {
        editor->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        editor->selectAll();
        editor->setFocus(Qt::OtherFocusReason);
    }
    return 1;
}

// An answer of 1 refuses the edit, and so does a view that the script ended.
bool TreeView::mayEditLabel(QTreeWidgetItem* it) {
    Ref<TreeView> self(this);
    Value refused = trigger("beginlabeledit", {handleOf(it)});
    return self && refused.toInt() != 1;
}

void TreeView::labelEdited(QTreeWidgetItem* it) {
    const long h = handleOf(it);
    auto stored = values_.find(h);
    if (stored == values_.end()) return;
    const std::string newLabel = it->text(0).toStdString();
    // An unchanged label raises nothing, including an edit the user ended without changes.
    if (newLabel == stored->second.label) return;
    Ref<TreeView> self(this);
    Value refused = trigger("endlabeledit", {h, newLabel});
    if (!self) return;
    // The script may have deleted the item or changed its values, so both are looked up again.
    it = item(h);
    stored = values_.find(h);
    if (!it || stored == values_.end()) return;
    // setText emits itemChanged, and updating_ keeps it from calling this method again.
    updating_ = true;
    if (refused.toInt() == 1) {
        it->setText(0, qs(stored->second.label));
    } else {
        stored->second.label = newLabel;
        it->setText(0, qs(newLabel));
    }
    updating_ = false;
}

}  // namespace runtime
