// A small program for the colour field's process tests: it opens the colour dialog and then the
// font chooser, each on yellow, to be worked by real keys; with a second argument "beyond", the
// colour dialog on 16777216 and on 67108864 and the font chooser on 16777216, colours beyond the
// 24 colour bits. Into the file named by its first argument it writes, line by line, where each
// picker's field stands ("field <dialog> <x> <y> <width> <height>" in the dialog's client area),
// where the mixer's red field is once the mixer shows ("spot red <x> <y>"), every colour a picker
// tells its owner of ("color <number>", then "shown <text>" with what its field shows) and what each
// dialog gave back ("result <dialog> <button> <colour>").
#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <fstream>
#include <string>

#include "authoring/core/pakomo.h"
#include "runtime/ui/QtRuntime.h"
#include "runtime/ui/Window.h"
#include "standard/register_standard.h"
#include "standard/w_choose_custom_color.h"
#include "standard/w_choose_font.h"
#include "standard/w_get_color.h"

namespace {

using runtime::Args;
using runtime::Value;

std::ofstream out;

void write(const std::string& line) { out << line << "\n" << std::flush; }

void field(const std::string& dialog, pakomo::uo_get_color& picker) {
    QWidget* f = picker.dw_color->editField();
    const QPoint at = f->mapTo(f->window(), QPoint(0, 0));
    write("field " + dialog + " " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " " +
          std::to_string(f->width()) + " " + std::to_string(f->height()));
}

// Every colour the picker tells its owner of, after the owner's own script.
void hear(pakomo::uo_get_color& picker) {
    picker.extend("ue_selection_changed", [&picker](Args) {
        write("color " + std::to_string(picker.fu_get_color()));
        write("shown " + picker.dw_color->getText());
        return Value();
    });
}

// The mixer, once it shows: where its red field is.
void watchForMixer() {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        for (runtime::Window* w : runtime::Window::openWindows())
            if (auto* mixer = dynamic_cast<pakomo::w_choose_custom_color*>(w); mixer && mixer->isOpen()) {
                QWidget* red = mixer->uo_1->em_rood->lineEdit();
                const QPoint at = red->mapTo(red->window(), red->rect().center());
                write("spot red " + std::to_string(at.x()) + " " + std::to_string(at.y()));
                timer->deleteLater();
                timer->stop();
                return;
            }
    });
    timer->start(100);
}

void colorDialog(pakomo::pakomo& application, long start) {
    application.g_str_pass.number.clear();
    application.g_str_pass.number[1] = start;
    auto w = runtime::create<pakomo::w_get_color>();
    hear(*w->uo_color);
    w->extend("ue_init", [&d = *w](Args) {
        field("color", *d.uo_color);
        write("ready color");
        return Value();
    });
    watchForMixer();
    w->open();
    write("result color " + std::to_string(application.g_str_pass.button_clicked) + " " +
          std::to_string(application.g_str_pass.number.get(1)));
}

void fontDialog(pakomo::pakomo& application, long start) {
    pakomo::s_pass& p = application.g_str_pass;
    p.string[1] = "DejaVu Sans";
    p.number.clear();
    p.number[1] = 12;
    p.number[2] = start;
    auto w = runtime::create<pakomo::w_choose_font>();
    hear(*w->uo_color);
    w->extend("ue_init", [&d = *w](Args) {
        field("font", *d.uo_color);
        write("ready font");
        return Value();
    });
    w->open();
    write("result font " + std::to_string(p.button_clicked) + " " + std::to_string(p.number.get(2)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    QApplication qt(argc, argv);
    runtime::installQtRuntime();
    pakomo::register_standard();
    pakomo::pakomo application;
    application.g_env = runtime::environment();
    application.gnv_win32api = runtime::createByName("nv_winapi");  // the font chooser's fonts
    out.open(argv[1]);
    // The program's main window stays open behind the dialogs, as the frame does.
    runtime::Ref<runtime::Window> main = runtime::create<runtime::Window>("w_probe_main");
    main->setTitle("Probe main");
    main->open();
    if (argc > 2 && std::string(argv[2]) == "beyond") {
        colorDialog(application, 16777216);
        colorDialog(application, 67108864);
        fontDialog(application, 16777216);
    } else {
        colorDialog(application, 65535);
        fontDialog(application, 65535);
    }
    main->close();
    runtime::processPendingEvents();
    return 0;
}
