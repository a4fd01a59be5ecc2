/*
 * Drives the Setup program's real Qt windows from a script. An event filter on the application
 * notices each new top-level window on its first Show, and a queued call hands it to Handle, which
 * matches it against the front step of the script and pops that step. Boxes and the picker are
 * answered at once. A page's actions run one per event-loop turn through RunActions, each waiting
 * until the page is the active modal window again. Every handled window is saved as a numbered
 * screenshot and checked for clipped texts. On a mismatch the run is marked failed, the script is
 * cleared and every later window is unwound.
 */
#include "SetupAnswerer.h"

#include "SetupProducts.h"
#include "support/TestEnvironment.h"
#include "support/WidgetChecks.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include "installer/setup/CFolderPicker.h"

#include <QTreeWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <iostream>

namespace setup_test {

namespace {

// Controls carry their id as object name, so the id's decimal text finds them. A missing one is a
// non-fatal failure and gives null, so callers still check the result.
QWidget* controlOf(QWidget* window, int id) {
    auto* w = window->findChild<QWidget*>(QString::number(id));
    if (!w) ADD_FAILURE() << "no control " << id << " on " << window->objectName().toStdString();
    return w;
}

// Searches the list named "999", and the first line whose text begins with `name` wins, so a
// prefix shared by two lines picks the earlier one. Null when there is no such list or line.
QListWidgetItem* lineOf(QWidget* window, const std::string& name) {
    auto* list = window->findChild<QListWidget*>(QStringLiteral("999"));
    if (!list) return nullptr;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().startsWith(QString::fromStdString(name))) return list->item(i);
    return nullptr;
}

// A box's text as read, without the zero-width blanks where its lines may break.
std::string oneLine(QString text) {
    // Newlines become the two characters backslash and n, so a box of several lines stays on one
    // transcript line: "A\nB" is written as A\nB.
    return text.remove(QChar(0x200B)).replace(QLatin1Char('\n'), QStringLiteral("\\n")).toStdString();
}

}  // namespace

// Installed on the application object, so the Show event of every widget in the process passes
// through eventFilter.
SetupAnswerer::SetupAnswerer(std::string name) : name_(std::move(name)) { application().installEventFilter(this); }

SetupAnswerer::~SetupAnswerer() {
    // The filter is removed before the transcript is printed, so no window shown from here on is
    // handled.
    qApp->removeEventFilter(this);
    std::cout << "---- transcript of " << name_ << " ----\n" << transcriptText() << "----\n";
    // Steps left over mean their windows never showed. The message names the first one; any kind
    // but a box is printed as "page".
    if (!script_.empty()) {
        ADD_FAILURE() << script_.size() << " scripted windows never came (next: "
                      << (script_.front().kind == Kind::Box ? "box " : "page ") << script_.front().id << ")";
    }
}

std::string SetupAnswerer::transcriptText() const {
    std::string out;
    for (const auto& line : transcript_) out += line + "\n";
    return out;
}

// Each builder appends a step to the back of the queue and returns the answerer, so calls chain.
// Windows must then come in exactly this order.
SetupAnswerer& SetupAnswerer::page(int templateId, std::vector<Action> actions) {
    script_.push_back({Kind::Page, templateId, std::move(actions), QMessageBox::NoButton, {}, {}, {}});
    return *this;
}

SetupAnswerer& SetupAnswerer::box(uint32_t stringId, QMessageBox::StandardButton button) {
    // The string id is stored as an int; Handle casts it back to uint32_t to compare.
    script_.push_back({Kind::Box, int(stringId), {}, button, {}, {}, {}});
    return *this;
}

SetupAnswerer& SetupAnswerer::systemBox(std::string captionPart) {
    // A system box has no string id; its answer is always Ok, and `text` holds the caption part to
    // look for.
    script_.push_back({Kind::SystemBox, 0, {}, QMessageBox::Ok, std::move(captionPart), {}, {}});
    return *this;
}

SetupAnswerer& SetupAnswerer::picker(std::string folder, std::string start, std::string drives) {
    // `text` is the folder to select, `start` the folder it must open at, `drives` the expected
    // drive list.
    script_.push_back(
        {Kind::Picker, 0, {}, QMessageBox::NoButton, std::move(folder), std::move(start), std::move(drives)});
    return *this;
}

SetupAnswerer& SetupAnswerer::progress(bool pressCancel, std::string* status, Action first) {
    std::vector<Action> actions;
    // The action order is fixed: `first`, then the Cancel press, then the wait for the end.
    if (first) actions.push_back(std::move(first));
    // The click is queued, so it reaches Cancel only through the run's own pass over Cancel's input.
    if (pressCancel)
        actions.push_back([](QWidget* w) {
            // Cancel has the object name "2".
            auto* cancel = w->findChild<QPushButton*>(QStringLiteral("2"));
            ASSERT_TRUE(cancel);
            const QPointF at = cancel->rect().center();
            const QPointF global = cancel->mapToGlobal(at);
            // Press and release are posted in this order, so the release follows the press through
            // the queue.
            QCoreApplication::postEvent(cancel, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                                Qt::LeftButton, Qt::NoModifier));
            QCoreApplication::postEvent(cancel, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                                Qt::NoButton, Qt::NoModifier));
        });
    // Waits, polling from the dialog's own event handling, until the run has ended.
    actions.push_back([this, status](QWidget* w) {
        // The timer is a child of the dialog and dies with it; the QPointer still guards each
        // tick.
        auto* timer = new QTimer(w);
        QPointer<QWidget> dialog(w);
        // Shared, so every copy of the slot sees the same flag from tick to tick.
        auto runningShot = std::make_shared<bool>(false);
        QObject::connect(timer, &QTimer::timeout, w, [this, dialog, timer, status, runningShot] {
            if (!dialog) return;
            // Once, while a file is being worked on: the file line and the bar under way.
            auto* file = dialog->findChild<QLabel*>(QStringLiteral("1043"));
            // Only the first tick that finds the file line filled and visible takes the running
            // screenshot.
            if (!*runningShot && file && !file->text().isEmpty() && file->isVisible()) {
                *runningShot = true;
                Screenshot(dialog, "141-running");
            }
            auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("1046"));
            // The run counts as ended once button 1046 shows and the dialog is the active modal
            // widget again, which means no box stands over it.
            if (!ok || !ok->isVisible() || QApplication::activeModalWidget() != dialog) return;
            // Stopped before OK is clicked, so no later tick works on a dialog that is closing.
            timer->stop();
            auto* label = dialog->findChild<QLabel*>(QStringLiteral("1042"));
            std::string text = label ? label->text().toStdString() : "";
            transcript_.push_back("  progress ended: " + text);
            if (status) *status = text;
            Screenshot(dialog, "141-end");
            // Pressed last, after the status line is read and the screenshot is taken, because OK
            // closes the dialog.
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        timer->start(5);
    });
    // The progress dialog is scripted as page 141, so Handle matches it by object name like any
    // page.
    script_.push_back({Kind::Page, 141, std::move(actions), QMessageBox::NoButton, {}, {}, {}});
    return *this;
}

bool SetupAnswerer::eventFilter(QObject* watched, QEvent* event) {
    // Returns false on every path, so no event is ever consumed; only Show events of widgets go
    // further.
    if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    // The property marks a window as handled, so a window that is hidden and shown again is not
    // matched a second time.
    if (!w->isWindow() || w->property("answerer.seen").toBool()) return false;
    // Tool tips, menus and the like are not windows of the program.
    if (w->windowType() == Qt::ToolTip || w->windowType() == Qt::Popup) return false;
    w->setProperty("answerer.seen", true);
    ++windowsSeen_;
    QPointer<QWidget> window(w);
    // Deferred by a zero timer, so Handle runs after the show has finished. The QPointer skips a
    // window destroyed in between.
    QTimer::singleShot(0, this, [this, window] {
        if (window) Handle(window);
    });
    return false;
}

std::string SetupAnswerer::Describe(QWidget* w) const {
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
        // A string id of 0 marks a system box. A result reads, for example, "box 1234 [title]
        // text".
        uint32_t id = box->property("stringId").toUInt();
        return (id ? "box " + std::to_string(id) : "system box") + " [" + box->windowTitle().toStdString() +
               "] " + oneLine(box->text());
    }
    if (qobject_cast<setup::CFolderPicker*>(w)) return "picker [" + w->windowTitle().toStdString() + "]";
    if (w->objectName() == QLatin1String("CMainWindow")) return "background window [" + w->windowTitle().toStdString() + "]";
    return "page " + w->objectName().toStdString() + " [" + w->windowTitle().toStdString() + "]";
}

void SetupAnswerer::Screenshot(QWidget* window, const std::string& label) {
    char number[16];
    // Two digits, so the files sort in order: the third shot is written as name-03-label.png.
    std::snprintf(number, sizeof number, "%02d", ++shots_);
    auto path = testing_support::artefactFolder("setup") / (name_ + "-" + number + "-" + label + ".png");
    window->grab().save(QString::fromStdString(path.string()));
    // Any text cut short by its control fails non-fatally, naming the window and the file.
    EXPECT_EQ(testing_support::clippedTexts(window), std::vector<std::string>{})
        << "texts cut on " << Describe(window) << " (" << path.filename().string() << ")";
}

void SetupAnswerer::Unexpected(QWidget* w, const std::string& what) {
    // failed_ sends every later window here too. Clearing the script keeps the destructor from
    // reporting the remaining steps a second time.
    transcript_.push_back("UNEXPECTED " + what);
    ADD_FAILURE() << "unexpected " << what << "\ntranscript so far:\n" << transcriptText();
    failed_ = true;
    script_.clear();
    // Unwind: boxes are left with their safest answer, dialogs with Cancel.
    if (auto* box = qobject_cast<QMessageBox*>(w)) {
        // Tries No, then Cancel, then Ok, and clicks the first button the box has.
        for (auto b : {QMessageBox::No, QMessageBox::Cancel, QMessageBox::Ok})
            if (auto* button = box->button(b)) return button->click();
    }
    // Other dialogs close with result 2; a window that is no dialog is left as it is.
    if (auto* dialog = qobject_cast<QDialog*>(w)) dialog->done(2);
}

void SetupAnswerer::Handle(QWidget* w) {
    const std::string what = Describe(w);
    // The background window is not part of the script. It is only recorded and photographed, so it
    // never fails a run.
    if (w->objectName() == QLatin1String("CMainWindow")) {
        transcript_.push_back(what);
        // Painted once the first page stands over it.
        QPointer<QWidget> window(w);
        QTimer::singleShot(0, this, [this, window] {
            if (window) Screenshot(window, "background");
        });
        return;
    }
    // After a failure, every window is unwound, whatever the script said.
    if (failed_) return Unexpected(w, what);
    if (script_.empty()) return Unexpected(w, what);
    // A copy, so the step stays valid after pop_front; its actions are moved out later.
    Step step = script_.front();
    auto* box = qobject_cast<QMessageBox*>(w);
    bool matches = false;
    switch (step.kind) {
        case Kind::Box: matches = box && box->property("stringId").toUInt() == uint32_t(step.id); break;
        case Kind::SystemBox:
            // The caption the box was given, which a long one shows in its text.
            matches = box && box->property("stringId").toUInt() == 0 &&
                      box->property("caption").toString().toStdString().find(step.text) != std::string::npos;
            break;
        case Kind::Picker: matches = qobject_cast<setup::CFolderPicker*>(w) != nullptr; break;
        // A page matches when it is no box and its object name equals the template id.
        case Kind::Page: matches = !box && w->objectName() == QString::number(step.id); break;
    }
    if (!matches) return Unexpected(w, what);
    script_.pop_front();
    transcript_.push_back(what);
    // Kept so RunActions can tell whether a window answered later still stands over a page.
    answered_.emplace_back(w);
    switch (step.kind) {
        case Kind::Box:
        case Kind::SystemBox: {
            // System boxes have id 0, so their shot is labelled "box-0".
            Screenshot(w, "box-" + std::to_string(step.id));
            if (auto* button = box->button(step.button)) {
                QTest::mouseClick(button, Qt::LeftButton);
            } else {
                // The box is then unwound by Unexpected with its safest button.
                ADD_FAILURE() << "box " << step.id << " has not the scripted button";
                Unexpected(w, what);
            }
            return;
        }
        case Kind::Picker: {
            auto* dialog = qobject_cast<setup::CFolderPicker*>(w);
            Screenshot(w, "picker");
            std::string drives;
            for (const QString& drive : dialog->Drives()) drives += drive.toStdString() + " ";
            EXPECT_EQ(drives, step.drives) << "the drives offered";
            // On failure, ASSERT_EQ returns from Handle and leaves the picker unanswered.
            ASSERT_EQ(dialog->tree()->topLevelItemCount(), 1);
            EXPECT_EQ(dialog->tree()->topLevelItem(0)->text(0).toStdString(), "Desktop") << "the tree's root";
            if (!step.start.empty()) {
                EXPECT_EQ(dialog->Folder(), step.start) << "where the picker opens";
                // A line has a line above it only when it is shown under an open parent.
                EXPECT_TRUE(dialog->tree()->itemAbove(dialog->tree()->currentItem()))
                    << "the folder it opens at is shown, not inside a closed level";
            }
            // An empty folder confirms what the picker opened at.
            if (!step.text.empty()) {
                EXPECT_TRUE(dialog->SelectFolder(step.text)) << step.text;
            }
            // Its OK button, as the user presses it.
            auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            EXPECT_TRUE(ok->isEnabled()) << "OK with a folder marked";
            ok->click();
            return;
        }
        case Kind::Page:
            Screenshot(w, std::to_string(step.id));
            // The actions move into a shared vector, so every deferred call of RunActions works on
            // the same list.
            RunActions(w, std::make_shared<std::vector<Action>>(std::move(step.actions)), 0);
            return;
    }
}

void SetupAnswerer::RunActions(QPointer<QWidget> window, std::shared_ptr<std::vector<Action>> actions, std::size_t next) {
    // Stops when the window is gone or every action has run.
    if (!window || next >= actions->size()) return;
    // Each action waits until its page is the active modal window again and every box or dialog
    // answered over it is gone, so that the code that opened them has finished.
    bool above = false;
    // Windows answered after this one that still exist count as above it. A window not in the list
    // makes find return end, so nothing counts.
    for (auto it = std::find(answered_.begin(), answered_.end(), window); it != answered_.end(); ++it)
        if (it != answered_.end() && *it && *it != window) above = true;
    const bool progress = window->objectName() == QLatin1String("141");
    // The progress page skips this wait, so its actions run at once, one per turn.
    if (!progress && (above || QApplication::activeModalWidget() != window)) {
        // Tries again after 1 ms; the lambda keeps the shared actions alive.
        QTimer::singleShot(1, this, [=, this] { RunActions(window, actions, next); });
        return;
    }
    (*actions)[next](window);
    // The next action runs on a later turn, so events posted by this one are handled first.
    QTimer::singleShot(0, this, [=, this] { RunActions(window, actions, next + 1); });
}

// ---- Actions ----

SetupAnswerer::Action SetupAnswerer::click(int id) {
    return [id](QWidget* w) {
        auto* button = qobject_cast<QAbstractButton*>(controlOf(w, id));
        ASSERT_TRUE(button) << "control " << id << " is no button";
        // A hidden or disabled button is reported but still clicked.
        EXPECT_TRUE(button->isVisible() && button->isEnabled()) << "button " << id << " cannot be pressed";
        button->click();
    };
}

SetupAnswerer::Action SetupAnswerer::type(int id, std::string text) {
    return [id, text](QWidget* w) {
        auto* edit = qobject_cast<QLineEdit*>(controlOf(w, id));
        ASSERT_TRUE(edit) << "control " << id << " is no edit field";
        edit->setFocus();
        // Select all and Delete empty the field first, so the result is exactly `text`; keys go
        // through QTest so the field reacts as it would to typing.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QString::fromStdString(text));
    };
}

SetupAnswerer::Action SetupAnswerer::check(int id) {
    return [id](QWidget* w) {
        auto* button = qobject_cast<QAbstractButton*>(controlOf(w, id));
        ASSERT_TRUE(button);
        EXPECT_TRUE(button->isVisible()) << "control " << id << " is hidden";
        // A check box toggles, so clicking one already ticked unticks it; only a radio button is
        // expected to be checked afterwards.
        button->click();
        if (qobject_cast<QRadioButton*>(button)) {
            EXPECT_TRUE(button->isChecked());
        }
    };
}

SetupAnswerer::Action SetupAnswerer::expectText(int id, std::string text) {
    return [id, text](QWidget* w) {
        QWidget* c = controlOf(w, id);
        QString actual;
        // Only labels, line edits, buttons and plain text edits are read; any other control or a
        // missing one compares as "".
        if (auto* l = qobject_cast<QLabel*>(c)) actual = l->text();
        else if (auto* e = qobject_cast<QLineEdit*>(c)) actual = e->text();
        else if (auto* b = qobject_cast<QAbstractButton*>(c)) actual = b->text();
        else if (auto* t = qobject_cast<QPlainTextEdit*>(c)) actual = t->toPlainText();
        EXPECT_EQ(actual.toStdString(), text) << "control " << id << " of " << w->objectName().toStdString();
    };
}

SetupAnswerer::Action SetupAnswerer::expectHidden(int id) {
    return [id](QWidget* w) {
        QWidget* c = controlOf(w, id);
        // A missing control fails this check, as it does expectShown.
        EXPECT_TRUE(c && !c->isVisible()) << "control " << id << " is shown";
    };
}

SetupAnswerer::Action SetupAnswerer::expectShown(int id) {
    return [id](QWidget* w) {
        QWidget* c = controlOf(w, id);
        EXPECT_TRUE(c && c->isVisible()) << "control " << id << " is hidden";
    };
}

SetupAnswerer::Action SetupAnswerer::expectChecked(int id, bool checked) {
    return [id, checked](QWidget* w) {
        auto* button = qobject_cast<QAbstractButton*>(controlOf(w, id));
        ASSERT_TRUE(button);
        // ASSERT_TRUE only leaves this action; the page's later actions still run.
        EXPECT_EQ(button->isChecked(), checked) << "control " << id << " of " << w->objectName().toStdString();
    };
}

SetupAnswerer::Action SetupAnswerer::key(Qt::Key key) {
    // Sent to the window itself, not to the control that has focus.
    return [key](QWidget* w) { QTest::keyClick(w, key); };
}

SetupAnswerer::Action SetupAnswerer::selectLine(std::string name) {
    return [name](QWidget* w) {
        auto* item = lineOf(w, name);
        ASSERT_TRUE(item) << "no line " << name;
        auto* list = item->listWidget();
        list->setFocus();
        // Makes the line current without changing its check state.
        list->setCurrentItem(item);
    };
}

SetupAnswerer::Action SetupAnswerer::toggleLine(std::string name) {
    return [name](QWidget* w) {
        auto* item = lineOf(w, name);
        ASSERT_TRUE(item) << "no line " << name;
        auto* list = item->listWidget();
        list->setFocus();
        list->setCurrentItem(item);
        // Space toggles the current line's check state.
        QTest::keyClick(list, Qt::Key_Space);
    };
}

SetupAnswerer::Action SetupAnswerer::clickCheckBox(std::string name) {
    return [name](QWidget* w) {
        auto* item = lineOf(w, name);
        ASSERT_TRUE(item) << "no line " << name;
        auto* list = item->listWidget();
        const QRect line = list->visualItemRect(item);
        // Clicks 7 pixels in from the line's left edge at its vertical centre, where the check box
        // is drawn.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(line.left() + 7, line.center().y()));
    };
}

SetupAnswerer::Action SetupAnswerer::expectLine(std::string name, Qt::CheckState state, bool enabled) {
    return [=](QWidget* w) {
        auto* item = lineOf(w, name);
        ASSERT_TRUE(item) << "no line " << name;
        EXPECT_EQ(item->checkState(), state) << "line " << item->text().toStdString();
        // Compares both the check state and whether the line is enabled.
        EXPECT_EQ(bool(item->flags() & Qt::ItemIsEnabled), enabled) << "line " << item->text().toStdString();
    };
}

SetupAnswerer::Action SetupAnswerer::expectNoLine(std::string name) {
    // Also passes when the page has no list at all.
    return [=](QWidget* w) { EXPECT_EQ(lineOf(w, name), nullptr) << "line " << name << " is listed"; };
}

SetupAnswerer::Action SetupAnswerer::custom(std::function<void(QDialog*)> f) {
    // A window that is no dialog reaches f as null.
    return [f](QWidget* w) { f(qobject_cast<QDialog*>(w)); };
}

}  // namespace setup_test
