#include "runtime/ui/Tab.h"

#include "runtime/ui/DataWindow.h"
#include "runtime/ui/detail/UiHelpers.h"

#include <QApplication>
#include <QEvent>
#include <QKeySequence>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>

namespace runtime {

using detail::qs;

namespace {

// Qt sizes only the page shown; every page follows the tab's size here, so that a page's controls
// stand in place before it is shown.
class EveryPageSized : public QObject {
public:
    explicit EveryPageSized(QStackedWidget* stack) : QObject(stack), stack_(stack) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Resize || e->type() == QEvent::ChildAdded)
            for (int i = 0; i < stack_->count(); ++i)
                if (QWidget* page = stack_->widget(i); page->geometry() != stack_->rect()) page->setGeometry(stack_->rect());
        return false;
    }

private:
    QStackedWidget* stack_;
};

}  // namespace

Tab::Tab(std::string className) : Control(std::move(className), "tab") {
    auto* t = new QTabWidget;
    // Pages are drawn in their own colour; the tab adds only its frame and the row of tabs.
    t->setDocumentMode(false);
    t->setUsesScrollButtons(true);
    setWidget(t);
    Ref<Tab> self(this);
    QObject::connect(t, &QTabWidget::currentChanged, t, [self](int index) {
        Tab* tab = self.get();
        if (!tab) return;
        const int before = tab->shown_;
        if (tab->reverting_ || before == index + 1) return;
        // The page left keeps no edit half typed: it is taken now, or that page stays shown with
        // the field to mend.
        if (Control* left = tab->page(before))
            if (DataWindow* refused = acceptPendingEdits(*left)) {
                tab->reverting_ = true;
                tab->tabWidget()->setCurrentIndex(before - 1);
                tab->reverting_ = false;
                refused->focusField();
                // Again once the tab bar has finished with the click or key that asked for the
                // other page, which moves the focus as it ends.
                Ref<DataWindow> field(refused);
                deferCall(tab->tabWidget(), [field] {
                    if (DataWindow* d = field.get()) d->focusField();
                });
                return;
            }
        tab->shown_ = index + 1;
        tab->trigger("selectionchanged", {before, tab->shown_});
    });
    if (auto* stack = t->findChild<QStackedWidget*>()) stack->installEventFilter(new EveryPageSized(stack));
    // Ctrl+Tab and Ctrl+Shift+Tab show the next and the previous page from anywhere on the tab, as
    // Ctrl+PgDn and Ctrl+PgUp do: taken as shortcuts, before a frame's sheets could take them for
    // going from sheet to sheet. A text that keeps Tab for itself is left by them instead.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
                                     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)}) {
        auto* s = new QShortcut(keys, t);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        const bool back = keys[0].keyboardModifiers() & Qt::ShiftModifier;
        QObject::connect(s, &QShortcut::activated, t, [t, back] {
            QWidget* focus = QApplication::focusWidget();
            if (auto* text = qobject_cast<QPlainTextEdit*>(focus); text && !text->tabChangesFocus()) {
                detail::focusNextStop(text, back);
                return;
            }
            const int n = t->count();
            if (n > 1) t->setCurrentIndex((t->currentIndex() + (back ? n - 1 : 1)) % n);
        });
    }
    forwardInputEvents(t->tabBar());
}

QTabWidget* Tab::tabWidget() const { return static_cast<QTabWidget*>(widget()); }

void Tab::insertPage(UserObject& page, std::string_view text) {
    QTabWidget* t = tabWidget();
    if (!t || !page.widget()) return;
    // The first page becomes the one shown; that is no change of selection.
    if (t->count() == 0) shown_ = 1;
    t->addTab(page.widget(), qs(text));
}

int Tab::pageCount() const { return tabWidget() ? tabWidget()->count() : 0; }

Control* Tab::page(int index) const {
    QTabWidget* t = tabWidget();
    if (!t || index < 1 || index > t->count()) return nullptr;
    QWidget* w = t->widget(index - 1);
    for (const Ref<Control>& c : controls())
        if (c && c->widget() == w) return c.get();
    return nullptr;
}

int Tab::indexOf(const Control& page) const {
    QTabWidget* t = tabWidget();
    return t && page.widget() ? t->indexOf(page.widget()) + 1 : 0;
}

std::string Tab::tabText(int index) const {
    QTabWidget* t = tabWidget();
    if (!t || index < 1 || index > t->count()) return {};
    return t->tabText(index - 1).toStdString();
}

void Tab::setTabText(int index, std::string_view text) {
    QTabWidget* t = tabWidget();
    if (t && index >= 1 && index <= t->count()) t->setTabText(index - 1, qs(text));
}

int Tab::selectedTab() const { return shown_; }

int Tab::selectTab(int index) {
    QTabWidget* t = tabWidget();
    if (!t || index < 1 || index > t->count()) return -1;
    t->setCurrentIndex(index - 1);
    return 1;
}

}  // namespace runtime
