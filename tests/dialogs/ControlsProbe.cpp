// A small program for the dialogs' process test: it opens the colour mixer, the print dialog
// with preview and the font dialog one after another, to be worked by real mouse input. Into the
// file named by its argument it writes, line by line, where the test is to click ("spot <name>
// <x> <y>", in the dialog's client area; "screen <name> <x> <y>" on the screen for the entries of
// a list once it has dropped down), what each dialog heard and what it gave back.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include <fstream>
#include <string>

#include "authoring/core/pakomo.h"
#include "runtime/data/DataLayout.h"
#include "runtime/ui/DataWindow.h"
#include "runtime/ui/QtRuntime.h"
#include "runtime/ui/Window.h"
#include "standard/register_standard.h"
#include "standard/w_choose_custom_color.h"
#include "standard/w_choose_font.h"
#include "standard/w_print_dw.h"

namespace {

using runtime::Args;
using runtime::Value;

std::ofstream out;

void write(const std::string& line) { out << line << "\n" << std::flush; }

// A point of a widget in its window's client area.
void spot(const std::string& name, QWidget* w, QPoint at) {
    const QPoint p = w->mapTo(w->window(), at);
    write("spot " + name + " " + std::to_string(p.x()) + " " + std::to_string(p.y()));
}
void spot(const std::string& name, QWidget* w) { spot(name, w, w->rect().center()); }

// Once the list of a drop-down list shows, the screen position of each of its entries.
class ListShown : public QObject {
public:
    explicit ListShown(QComboBox* combo) : QObject(combo), combo_(combo) {}
    bool eventFilter(QObject*, QEvent* e) override {
        // Once the list has laid out its entries.
        if (e->type() == QEvent::Show) QTimer::singleShot(0, this, [this] { write_entries(); });
        return false;
    }

private:
    void write_entries() {
        QAbstractItemView* view = combo_->view();
        for (int i = 0; i < combo_->count(); ++i) {
            const QRect r = view->visualRect(combo_->model()->index(i, 0));
            if (r.isEmpty() || !view->viewport()->rect().contains(r.center())) continue;
            const QPoint p = view->viewport()->mapToGlobal(r.center());
            write("screen " + combo_->itemText(i).toStdString() + " " + std::to_string(p.x()) + " " +
                  std::to_string(p.y()));
        }
        write("screen shown");
    }
    QComboBox* combo_;
};

QToolButton* arrow(runtime::EditMask& field, const char* name) {
    return field.lineEdit()->findChild<QToolButton*>(QString::fromLatin1(name));
}

// The mixer on red, green and blue 100 with page 64: the part events it raises are written.
void mixer(pakomo::pakomo& application) {
    application.g_str_pass.number[1] = 100 + 256 * 100 + 65536 * 100;
    auto w = runtime::create<pakomo::w_choose_custom_color>();
    pakomo::uo_choose_custom_color& m = *w->uo_1;
    for (const char* e : {"ue_red_changed", "ue_green_changed", "ue_blue_changed"})
        m.extend(e, [e](Args a) {
            write(std::string("part ") + e + " " + a[0].toText());
            return Value();
        });
    w->extend("ue_init", [&m](Args) {
        pakomo::uo_slider& red = *m.uo_slider_red;
        // The bar right of the thumb, where the thumb stands for 100 (that of 164 lies left of it).
        spot("red_bar", red.st_bar->widget(), QPoint(red.st_bar->widget()->width() * 3 / 4, 3));
        spot("green_thumb", m.uo_slider_green->p_slider->widget());
        spot("blue_up", arrow(*m.em_blauw, "spinup"));
        spot("blue_down", arrow(*m.em_blauw, "spindown"));
        write("ready mixer");
        return Value();
    });
    w->open();
    write("mixed " + std::to_string(application.g_str_pass.button_clicked) + " " +
          std::to_string(application.g_str_pass.number.get(1)));
}

// The print dialog with preview on a caller's data window: the copies its window hears and, on
// Cancel, the preview's copies and zoom are written.
void print(pakomo::pakomo& application) {
    runtime::DataLayout l;
    l.name = "d_probe_lines";
    runtime::ColumnLayout c;
    c.name = "line";
    c.type = "char(40)";
    l.columns.push_back(c);
    runtime::registerLayout(l);
    auto caller = runtime::create<runtime::Window>("w_probe_caller");
    auto dw = caller->addControl<runtime::DataWindow>("dw_1");
    dw->setDataObject("d_probe_lines");
    for (int i = 1; i <= 20; ++i) dw->store().setItem(dw->store().insertRow(0), "line", Value("Line " + std::to_string(i)));
    application.g_str_pass.datawindow_base[1] = dw;
    auto w = runtime::create<pakomo::w_print_dw>();
    w->extend("ue_copies_changed", [](Args a) {
        write("copies " + a[0].toText());
        return Value();
    });
    w->extend("ue_init", [&d = *w](Args) {
        pakomo::uo_print_copies& copies = *d.uo_1->uo_oplage;
        spot("copies_up", arrow(*copies.em_copies, "spinup"));
        spot("copies_down", arrow(*copies.em_copies, "spindown"));
        spot("copies_field", copies.em_copies->lineEdit(), QPoint(4, copies.em_copies->lineEdit()->height() / 2));
        write("ready print");
        return Value();
    });
    w->extend("ue_cancel", [&d = *w](Args) {
        runtime::DataWindow& preview = *d.uo_dw->dw_1;
        QWidget* focus = QApplication::focusWidget();
        write("preview copies " + preview.describe("datawindow.print.copies") + " zoom " +
              preview.describe("datawindow.print.preview.zoom") + " field " + d.uo_1->uo_oplage->em_copies->text() +
              " focus " + (focus == d.uo_dw->ddlb_1->comboBox() ? "zoom" : "elsewhere"));
        return Value();
    });
    w->open();
    runtime::destroy(caller);
}

// The font dialog on 12 points: what OK gives back is written.
void font(pakomo::pakomo& application) {
    pakomo::s_pass& p = application.g_str_pass;
    p.datawindow_base.clear();
    p.string[1] = "DejaVu Sans";
    p.number.clear();
    p.number[1] = 12;
    p.number[2] = 0;
    auto w = runtime::create<pakomo::w_choose_font>();
    w->extend("ue_selection_changed", [&d = *w](Args) {
        write("pass " + std::to_string(d.ii_pointsize));
        return Value();
    });
    w->extend("ue_init", [&d = *w](Args) {
        QComboBox* sizes = d.ddlb_size->comboBox();
        sizes->view()->window()->installEventFilter(new ListShown(sizes));
        // The arrow at the list's right end.
        spot("size_arrow", sizes, QPoint(sizes->width() - 6, sizes->height() / 2));
        write("ready font");
        return Value();
    });
    w->open();
    write("font " + std::to_string(p.button_clicked) + " " + std::to_string(p.number.get(1)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    QApplication qt(argc, argv);
    runtime::installQtRuntime();
    pakomo::register_standard();
    pakomo::pakomo application;
    application.g_env = runtime::environment();
    application.gnv_win32api = runtime::createByName("nv_winapi");  // the font dialog's fonts
    out.open(argv[1]);
    // The program's main window stays open behind the dialogs, as the frame does.
    runtime::Ref<runtime::Window> main = runtime::create<runtime::Window>("w_probe_main");
    main->setTitle("Probe main");
    main->open();
    mixer(application);
    print(application);
    font(application);
    main->close();
    runtime::processPendingEvents();
    return 0;
}
