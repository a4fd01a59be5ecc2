#include "libraries/uninstaller/UninstallBoxes.h"

#include "installer/setup/BoxText.h"
#include "libraries/uninstaller/UninstallRecord.h"
#include "libraries/uninstaller/UninstallRun.h"
#include "libraries/uninstaller/UnfinishedRuns.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <cstdio>

namespace uninstaller {

namespace {

QString qs(const std::string& text) { return QString::fromLocal8Bit(text.c_str()); }

// A close box alone on the title bar, as Setup's boxes have: nothing to minimise or maximise.
constexpr Qt::WindowFlags BoxFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                     Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

// Every button of a box with its access key, the detail button's too (whose label the box
// changes each time it is pressed).
void giveAccessKeys(QMessageBox& box) {
    const std::pair<QMessageBox::StandardButton, const char*> keys[] = {
        {QMessageBox::Ok, "&OK"}, {QMessageBox::Yes, "&Yes"}, {QMessageBox::No, "&No"}};
    for (const auto& [which, text] : keys)
        if (QAbstractButton* button = box.button(which)) button->setText(QString::fromLatin1(text));
    for (QPushButton* button : box.findChildren<QPushButton*>()) {
        if (box.standardButton(button) != QMessageBox::NoButton) continue;  // not the detail button
        const auto label = [button] {
            const bool shown = button->text().contains(QStringLiteral("Hide"));
            button->setText(shown ? QStringLiteral("&Hide Details...") : QStringLiteral("&Show Details..."));
        };
        label();
        // After the box has changed the label.
        QObject::connect(button, &QPushButton::clicked, button, [button, label] { QTimer::singleShot(0, button, label); });
    }
}

// A box that stands whole on the screen, its title bar and OK on it, whatever its text says: a
// text too tall for the screen loses the middle of its longest lines, then of its lines.
class FittedBox : public QMessageBox {
public:
    FittedBox(Icon icon, const QString& text, StandardButtons buttons)
        : QMessageBox(icon, QString::fromLatin1(BoxTitle), text, buttons), text_(text) {}

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);  // sizes the box for its text, and places it
        const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        if (!screen) return;
        // Room for the title bar above and as much below, so that the box stands whole when centred.
        const int room = screen->availableGeometry().height() - 2 * (fontMetrics().height() + 24);
        if (height() <= room) return;
        for (const qsizetype lines : {qsizetype(1000), qsizetype(30), qsizetype(20), qsizetype(12), qsizetype(6)})
            for (const qsizetype most : {qsizetype(240), qsizetype(160), qsizetype(100), qsizetype(60)}) {
                setText(setup::ShortenedBoxText(text_, most, lines));  // the box sizes itself again
                if (height() <= room) break;
            }
        if (!event->spontaneous()) {
            adjustPosition(parentWidget());
            setAttribute(Qt::WA_Moved, false);
        }
    }

private:
    QString text_;
};

void report(QMessageBox::Icon icon, const QString& text) {
    if (icon != QMessageBox::Information) std::fprintf(stderr, "RUXUninst: %s\n", text.toLocal8Bit().constData());
    FittedBox box(icon, text, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("outcome"));
    box.setWindowFlags(BoxFlags);
    box.setTextFormat(Qt::PlainText);
    giveAccessKeys(box);
    box.exec();
}

}  // namespace

void reportNotStarted(const std::string& why) { report(QMessageBox::Warning, qs(why)); }

QString questionText(const Plan& plan) {
    return QStringLiteral("Do you want to remove %1 and all of its components?").arg(qs(plan.product));
}

QString removalSummary(const Plan& plan, std::size_t shown) {
    QStringList keptFor;
    for (const auto& name : plan.keptFor) keptFor << qs(name);
    if (plan.paths.empty() && plan.registryEntries == 0) {
        // Only its registration and record go.
        if (keptFor.empty()) return QStringLiteral("Nothing of it is left to remove but its registration.");
        return QStringLiteral("Its files, folders and registry entries stay: %1 uses them as well.")
            .arg(keptFor.join(QStringLiteral(", ")));
    }
    QString text = QStringLiteral("These will be removed:");
    for (std::size_t i = 0; i < plan.paths.size() && i < shown; ++i) text += QStringLiteral("\n") + qs(plan.paths[i]);
    if (plan.paths.size() > shown) text += QStringLiteral("\nand %1 more files and folders").arg(plan.paths.size() - shown);
    if (plan.registryEntries > 0) text += QStringLiteral("\nand %1 registry entries").arg(plan.registryEntries);
    if (!keptFor.empty())
        text += QStringLiteral("\n\nWhat %1 uses as well stays for it.").arg(keptFor.join(QStringLiteral(", ")));
    return text;
}

QString outcomeText(const std::string& product, const Outcome& outcome) { return qs(outcomeReport(product, outcome)); }

int runUninstaller(const platform::Machine& machine, const Arguments& arguments) {
    if (arguments.silent) return runSilently(machine, arguments);
    // Before anything else: a Setup run that died is rolled back, its record restored with it.
    if (const std::string finished = finishSetupRuns(machine); !finished.empty()) {
        FittedBox box(QMessageBox::Warning, qs(finished), QMessageBox::Ok);
        box.setObjectName(QStringLiteral("unfinished"));
        box.setWindowFlags(BoxFlags);
        box.setTextFormat(Qt::PlainText);
        giveAccessKeys(box);
        box.exec();
    }
    if (arguments.recordPath.empty()) {
        report(QMessageBox::Critical, QStringLiteral("No uninstall record is given."));
        return 1;
    }
    std::string why;
    // Read once: the question shows what the removal then works through.
    const auto record = loadUninstallRecord(machine, arguments.recordPath, why);
    if (!record) {
        report(QMessageBox::Critical, qs(why));
        return 1;
    }
    const SharedEntries shared = findSharedEntries(platform::Registry(machine), arguments.recordPath, *record);
    const Plan plan = planOf(*record, &shared);
    QMessageBox question(QMessageBox::Question, QString::fromLatin1(BoxTitle), questionText(plan),
                         QMessageBox::Yes | QMessageBox::No);
    question.setObjectName(QStringLiteral("question"));
    question.setWindowFlags(BoxFlags);
    question.setTextFormat(Qt::PlainText);
    question.setInformativeText(removalSummary(plan));
    question.setDetailedText(removalSummary(plan, plan.paths.size()));
    question.setDefaultButton(QMessageBox::No);
    giveAccessKeys(question);
    if (question.exec() != QMessageBox::Yes) return 1;
    const Outcome outcome = uninstall(machine, arguments.recordPath, *record);
    const QString text = outcomeText(record->displayName, outcome);
    switch (outcome.kind) {
        case Outcome::Done: report(QMessageBox::Information, text); return 0;
        case Outcome::BadRecord: report(QMessageBox::Critical, text); return 1;
        case Outcome::Incomplete: report(QMessageBox::Warning, text); return 2;
    }
    return 2;
}

}  // namespace uninstaller
