// A small program for the access keys' process test: it opens the About box, the colour mixer,
// the colour picker, the font chooser with text and the file properties one after another, and
// writes to the file named by its argument, for each, "open|<class>|", the About box's controls as
// "rect|<class>|<control>|<x>|<y>|<width>|<height>" in their stacking order from the bottom, the
// access keys that two of its controls share or that a control lacks ("clash|<class>|<what>",
// "missing|<class>|<what>", then "checked|<class>|"), and at every key the user lets go the
// control that has the focus with what it holds ("state|<class>|<control>|<value>": a check box's
// 1 or 0, a data window's current column and its value), and again when a check box is ticked;
// "closed|<class>|" at each dialog's end.
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QTimer>

#include <fstream>
#include <functional>
#include <string>

#include "authoring/core/layouts/core_layouts.h"
#include "authoring/core/pakomo.h"
#include "authoring/core/u_ds_a.h"
#include "authoring/project/nv_regobjects.h"
#include "authoring/windows/w_mdi_frame.h"
#include "dialogs/TabWalk.h"
#include "runtime/core/EventQueue.h"
#include "runtime/ui/DataWindow.h"
#include "runtime/ui/QtRuntime.h"
#include "runtime/ui/Window.h"
#include "standard/nv_winapi.h"
#include "standard/register_standard.h"
#include "support/WidgetChecks.h"

namespace {

// Runs `act` once the window of `className` is open and every event queued meanwhile has run.
void whenOpen(const std::string& className, std::function<void(runtime::Window&)> act) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, className, act] {
        if (runtime::EventQueue::pendingCount() > 0) return;
        for (runtime::Window* w : runtime::Window::openWindows())
            if (w->className() == className && w->isOpen()) {
                timer->stop();
                timer->deleteLater();
                act(*w);
                return;
            }
    });
    timer->start();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    QApplication qt(argc, argv);
    // One state line after each key's release, once the key's own work is done. A key typed ahead
    // is held by the runtime and handed on later (not spontaneous): this filter goes in before the
    // runtime's, so that it sees a key only once the runtime lets it go.
    class KeyReleases : public QObject {
    public:
        std::function<void()> fn;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() != QEvent::KeyRelease || !fn) return false;
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->isAutoRepeat() || k->timestamp() == last_) return false;
            last_ = k->timestamp();
            // After the key's own work, which the press started.
            QTimer::singleShot(0, qApp, fn);
            return false;
        }

    private:
        unsigned long last_ = 0;
    } keys;
    qt.installEventFilter(&keys);
    runtime::installQtRuntime();
    pakomo::registerCoreLayouts();
    pakomo::register_standard();
    pakomo::register_windows();
    pakomo::pakomo application;
    application.g_env = runtime::environment();
    application.gnv_win32api = runtime::create<pakomo::nv_winapi>();
    application.gnv_regobjects = runtime::create<pakomo::nv_regobjects>();
    std::ofstream out(argv[1]);
    auto line = [&out](const std::string& text) { out << text << "\n" << std::flush; };

    // The program's main window stays open behind the dialogs, as the frame does.
    runtime::Ref<runtime::Window> caller = runtime::create<runtime::Window>("w_access_keys_caller");
    caller->setTitle("Access keys");
    caller->open();

    runtime::Ref<runtime::Window> current;
    std::string className;
    // What has the focus now, and what it holds.
    auto state = [&] {
        runtime::Window* w = current.get();
        QWidget* now = QApplication::focusWidget();
        if (!w || !now || !w->widget()->isAncestorOf(now)) return;
        std::string path = dialogs_test::controlPath(*w, now), value;
        if (auto* box = qobject_cast<QCheckBox*>(now)) value = box->isChecked() ? "1" : "0";
        if (auto* dw = dynamic_cast<runtime::DataWindow*>(dialogs_test::controlAt(*w, path)); dw && dw->getRow() >= 1) {
            path += "." + dw->getColumnName();
            value = dw->store().getItemString(dw->getRow(), dw->getColumnName());
        }
        line("state|" + className + "|" + path + "|" + value);
    };
    keys.fn = state;

    // The file whose properties are shown: no flag set, no shortcut text.
    runtime::Ref<pakomo::u_ds_a> file = runtime::create<pakomo::u_ds_a>();
    file->setDataObject("d_file_properties");
    const long row = file->insertRow(0);
    file->setItem(row, "id", runtime::Value(1));
    file->setItem(row, "path", runtime::Value("C:\\Examples\\Hello\\hello.exe"));
    for (const char* flag : {"readme", "exe", "shared"}) file->setItem(row, flag, runtime::Value(0));
    file->setItem(row, "stringvar_linktext", runtime::Value(""));

    for (const char* name : {"w_about", "w_choose_custom_color", "w_get_color", "w_choose_font_with_text",
                             "w_file_properties"}) {
        className = name;
        pakomo::s_pass& pass = application.g_str_pass;
        pass.string[1] = "MS Sans Serif";  // the font chooser's face and size, the colours' number
        pass.number[1] = 10;
        pass.datastore[1] = file;
        runtime::Ref<runtime::Object> dialog = runtime::createByName(name);
        current = runtime::Ref<runtime::Window>(dynamic_cast<runtime::Window*>(dialog.get()));
        if (!current) return 3;
        whenOpen(name, [&](runtime::Window& w) {
            line("open|" + className + "|");
            QWidget* client = w.clientWidget();
            if (className == "w_about")
                for (QObject* o : client->children())
                    if (auto* c = qobject_cast<QWidget*>(o); c && c->isVisibleTo(client)) {
                        const QRect g = c->geometry();
                        line("rect|" + className + "|" + c->objectName().toStdString() + "|" + std::to_string(g.x()) +
                             "|" + std::to_string(g.y()) + "|" + std::to_string(g.width()) + "|" +
                             std::to_string(g.height()));
                    }
            // A check box's key ticks it a moment after the key, as a click shown.
            for (QCheckBox* box : w.widget()->findChildren<QCheckBox*>())
                QObject::connect(box, &QCheckBox::toggled, box, [&state] { QTimer::singleShot(0, qApp, state); });
            for (const std::string& clash : testing_support::accessKeyClashes(w.widget()))
                line("clash|" + className + "|" + clash);
            for (const std::string& missing : testing_support::missingAccessKeys(w.widget()))
                line("missing|" + className + "|" + missing);
            line("checked|" + className + "|");
        });
        current->open();
        line("closed|" + className + "|");
    }
    caller->close();
    runtime::processPendingEvents();
    return 0;
}
