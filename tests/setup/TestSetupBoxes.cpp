// Setup's boxes as a user meets them: OK and Retry answer access keys of their own, and a box
// stays whole on the screen whatever it names, its longest lines shortened in their middle.
#include "SetupProducts.h"

#include "installer/logic/StringTable.h"
#include "installer/setup/CSetupProgram.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <functional>

using namespace setup_test;
using setup::MsgButtons;
using setup::MsgIcon;

namespace {

struct SeenBox {
    QString text;
    QStringList buttons;
    QRect geometry;
    QRect screen;
};

// Opens a box and answers it with its first button once it shows, noting what it showed.
SeenBox answered(const std::function<void()>& open) {
    SeenBox seen;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible()) continue;
            timer.stop();
            seen.text = box->text();
            for (QAbstractButton* b : box->buttons()) seen.buttons << b->text();
            seen.geometry = box->geometry();
            seen.screen = box->screen()->availableGeometry();
            box->buttons().front()->click();
            return;
        }
    });
    timer.start();
    open();
    return seen;
}

}  // namespace

TEST(SetupBoxes, OkAndRetryHaveAccessKeysAndAnyTextStaysOnTheScreen) {
    application();
    setup::CSetupProgram program(openMachine(), {}, "C:\\Setup.exe");
    const SeenBox ok = answered([&] {
        program.MessageBox(setup::ids::InstallationNotCompleted, MsgButtons::Ok, MsgIcon::Exclamation, {}, {});
    });
    EXPECT_EQ(ok.buttons, QStringList{QStringLiteral("&OK")});
    const SeenBox retry = answered([&] {
        program.MessageBox(setup::ids::FailedCreateFolder, MsgButtons::RetryCancel, MsgIcon::Exclamation, "C:\\Tool", {});
    });
    EXPECT_TRUE(retry.buttons.contains(QStringLiteral("&Retry"))) << retry.buttons.join(' ').toStdString();

    // Forty lines of long paths, and one path of 2,000 characters: each box stands whole on the
    // screen, with room for its title bar above it.
    std::string lines;
    for (int i = 0; i < 40; ++i) lines += "line " + std::to_string(i) + " names C:\\" + std::string(300, 'd') + "\\f.bin\n";
    const std::string path = "C:\\" + std::string(2000, 'p') + "\\end.txt";
    for (const auto& [what, open] :
         {std::pair<std::string, std::function<void()>>{"many lines", [&] { program.SystemErrorBox(lines, "C:\\Tool"); }},
          {"a long path", [&] {
               program.MessageBox(setup::ids::WriteError, MsgButtons::Ok, MsgIcon::Stop, path, {});
           }}}) {
        SCOPED_TRACE(what);
        const SeenBox box = answered(open);
        ASSERT_FALSE(box.text.isEmpty());
        EXPECT_LE(box.geometry.height(), box.screen.height() - 40) << box.geometry.height();
        EXPECT_GE(box.geometry.top() - box.screen.top(), 20) << "room for the title bar";
        EXPECT_LE(box.geometry.bottom(), box.screen.bottom());
        if (what == "many lines")
            EXPECT_TRUE(box.text.contains(QStringLiteral("..."))) << "shortened in the middle";
        else
            EXPECT_TRUE(box.text.endsWith(QStringLiteral("end.txt."))) << "its end shows";
    }
}
