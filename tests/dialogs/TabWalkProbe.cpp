// A small program for the Tab walk's process test: it opens the framework's and the colour,
// font and print dialogs one after another and writes, to the file named by its argument, the
// control that takes the focus ("focus|<dialog class>|<control>"), the one that has it when the
// user presses Tab or Shift+Tab ("from|<dialog class>|<control>") and at its release
// ("tab|<dialog class>|<control>"), and each dialog's end ("closed|<dialog class>|").
#include <QApplication>
#include <QKeyEvent>

#include <fstream>
#include <functional>
#include <string>

#include "authoring/core/pakomo.h"
#include "dialogs/TabWalk.h"
#include "runtime/ui/QtRuntime.h"
#include "runtime/ui/Window.h"
#include "standard/nv_winapi.h"
#include "standard/register_standard.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    QApplication qt(argc, argv);
    // A key event travels up from the focused widget: one line for each press and release, as it is
    // handled. A key typed ahead is held by the runtime and handed on later (not spontaneous): this
    // filter goes in before the runtime's, so that it sees a key only once the runtime lets it go.
    class TabKeys : public QObject {
    public:
        std::function<void(bool)> fn;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
            auto* k = static_cast<QKeyEvent*>(e);
            if ((k->key() != Qt::Key_Tab && k->key() != Qt::Key_Backtab) || k->isAutoRepeat() || !fn) return false;
            unsigned long& last = e->type() == QEvent::KeyPress ? pressed_ : released_;
            if (k->timestamp() == last) return false;
            last = k->timestamp();
            fn(e->type() == QEvent::KeyPress);
            return false;
        }

    private:
        unsigned long pressed_ = 0;
        unsigned long released_ = 0;
    } keys;
    qt.installEventFilter(&keys);
    runtime::installQtRuntime();
    pakomo::register_standard();
    pakomo::pakomo application;
    application.g_env = runtime::environment();
    application.gnv_win32api = runtime::create<pakomo::nv_winapi>();
    std::ofstream out(argv[1]);
    runtime::Ref<runtime::DataWindow> rows;
    // The program's main window stays open behind the dialogs, as the frame does.
    runtime::Ref<runtime::Window> caller = dialogs_test::openPreviewCaller(rows);
    caller->setTitle("Tab walk");
    caller->open();
    runtime::Ref<runtime::Window> current;
    std::string className;
    auto write = [&](const char* what) {
        runtime::Window* w = current.get();
        QWidget* now = QApplication::focusWidget();
        if (!w) return;
        out << what << "|" << className << "|" << (now ? dialogs_test::controlPath(*w, now) : "") << "\n" << std::flush;
    };
    keys.fn = [&](bool press) { write(press ? "from" : "tab"); };
    QObject::connect(&qt, &QApplication::focusChanged, [&](QWidget*, QWidget* now) {
        if (runtime::Window* w = current.get(); w && now && w->widget()->isAncestorOf(now)) write("focus");
    });
    for (const dialogs_test::DialogTabs& d : dialogs_test::dialogTabs()) {
        application.g_str_pass.datawindow_base[1] = rows;
        application.g_str_pass.string[1] = "MS Sans Serif";  // the font choosers' face and size
        application.g_str_pass.number[1] = 10;
        className = d.className;
        runtime::Ref<runtime::Object> dialog = runtime::createByName(d.className);
        current = runtime::Ref<runtime::Window>(dynamic_cast<runtime::Window*>(dialog.get()));
        if (!current) return 3;
        current->open();
        out << "closed|" << d.className << "|\n" << std::flush;
    }
    caller->close();
    runtime::processPendingEvents();
    return 0;
}
