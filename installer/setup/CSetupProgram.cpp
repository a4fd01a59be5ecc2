#include "installer/setup/CSetupProgram.h"

#include "installer/logic/CInstallEngine.h"
#include "installer/logic/StringTable.h"
#include "installer/setup/BoxText.h"
#include "installer/setup/CComponentsPage.h"
#include "installer/setup/CMainWindow.h"
#include "installer/setup/CNextDiscDialog.h"
#include "installer/setup/CProgressDialog.h"
#include "installer/setup/DialogUnits.h"
#include "installer/setup/SetupPages.h"
#include "installer/setup/SetupResources.h"
#include "platform/Process.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLayout>
#include <QMessageBox>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>

namespace setup {

namespace {

QString qs(std::string_view text) { return QString::fromLocal8Bit(text.data(), qsizetype(text.size())); }

// A box's text with places where a line may break inside a long word: after each "\" and "/"
// of a path, and anywhere in a stretch of more than 30 characters without one, so that a long
// path goes on in the next line instead of running past the box's right edge. The places are
// zero-width blanks; a box's text cannot be selected or copied here.
QString Breakable(const QString& text) {
    constexpr QChar mayBreak(0x200B);
    QString out;
    int stretch = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        out += c;
        const bool last = i + 1 == text.size() || text[i + 1].isSpace();
        if (c.isSpace()) {
            stretch = 0;
        } else if (c == '\\' || c == '/') {
            stretch = 0;
            if (!last) out += mayBreak;
        } else if (++stretch > 30 && !last) {
            out += mayBreak;
        }
    }
    return out;
}

// The width a title bar takes for this title: the title at the bar's bold font between the
// window's icon on one side and its minimise, maximise and close boxes on the other.
int TitleBarWidth(const QWidget& window, const QString& title) {
    QFont bold = window.font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    return fm.horizontalAdvance(title) + 6 * (fm.height() + 2) + 12;
}

// The widest a box can be: what the platform's boxes allow on this screen.
int WidestBox(const QWidget& window) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
    return screenWidth <= 1024 ? screenWidth : std::min(screenWidth - 480, 1000);
}

// Setup's boxes: their title whole in the title bar. A box is made as wide as its title needs; a
// caption wider than any box can be (a long path) is shown whole at the head of the text instead,
// under the usual caption. A box fits the screen, its title bar and its buttons on it, whatever
// its text: a text too tall for it loses the middle of its longest lines, then of its lines.
class Box : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

    void SetCaptionAndText(const QString& caption, const QString& text) {
        titleWidth_ = TitleBarWidth(*this, caption);
        if (titleWidth_ > WidestBox(*this)) {
            titleWidth_ = TitleBarWidth(*this, qs(ErrorCaption));
            setWindowTitle(qs(ErrorCaption));
            text_ = caption + QStringLiteral("\n\n") + text;
        } else {
            setWindowTitle(caption);
            text_ = text;
        }
        setText(Breakable(text_));
    }

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);  // sizes the box for its text, and places it
        bool changed = FitTheScreen();
        if (width() < titleWidth_) {
            setFixedSize(titleWidth_,
                         layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(titleWidth_) : height());
            changed = true;
        }
        if (changed && !event->spontaneous()) {
            adjustPosition(parentWidget());
            setAttribute(Qt::WA_Moved, false);
        }
    }

private:
    // Shortens the text until the box with its frame fits the screen's height; whether it did.
    bool FitTheScreen() {
        const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        if (!screen) return false;
        // Room for the title bar above and as much below, so that the box stands whole when centred.
        const int room = screen->availableGeometry().height() - 2 * (fontMetrics().height() + 24);
        if (height() <= room) return false;
        for (const qsizetype lines : {qsizetype(1000), qsizetype(30), qsizetype(20), qsizetype(12), qsizetype(6)})
            for (const qsizetype most : {qsizetype(240), qsizetype(160), qsizetype(100), qsizetype(60)}) {
                setText(Breakable(ShortenedBoxText(text_, most, lines)));  // the box sizes itself again
                if (height() <= room) return true;
            }
        return true;
    }

    int titleWidth_ = 0;
    QString text_;
};

// OK and Retry answer their access keys (Alt+O, Alt+R) as well as Return; Yes and No have theirs.
void GiveAccessKeys(QMessageBox& box) {
    for (const auto& [which, text] : {std::pair{QMessageBox::Ok, "&OK"}, {QMessageBox::Retry, "&Retry"},
                                      {QMessageBox::Yes, "&Yes"}, {QMessageBox::No, "&No"}})
        if (QAbstractButton* button = box.button(which)) button->setText(QString::fromLatin1(text));
}

// Page codes of the wizard.
enum PageCode { Welcome = 1, License, UserInfo, ProgramGroup, SetupType, Destination, Components };

}  // namespace

CSetupProgram::CSetupProgram(platform::Machine machine, std::vector<std::string> arguments, std::string modulePath)
    : arguments_(std::move(arguments)),
      modulePath_(std::move(modulePath)),
      app_(std::make_unique<CSetupApp>(std::move(machine), *this)) {}

CSetupProgram::~CSetupProgram() = default;

std::string CSetupProgram::Title() const {
    std::string name = modulePath_.substr(modulePath_.find_last_of("\\/") + 1);
    if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

QWidget* CSetupProgram::Owner() const { return mainWindow_.get(); }

QWidget* CSetupProgram::BoxOwner() const {
    // The dialog that asks, so the box stays in front of it whichever window has the focus.
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    return Owner();
}

// ---- Boxes ----

int CSetupProgram::MessageBox(uint32_t stringId, MsgButtons buttons, MsgIcon icon, std::string_view arg1,
                              std::string_view arg2) {
    if (progress_) progress_->ShowPending(true);
    Box box(BoxOwner());
    box.setObjectName(QStringLiteral("box"));
    box.setWindowFlags(DialogFlags);
    box.setTextFormat(Qt::PlainText);
    box.setProperty("stringId", stringId);
    box.SetCaptionAndText(qs(Title()), qs(FormatStringText(stringId, arg1, arg2)));
    box.setWindowIcon(LoadSetupIcon(ProgramIconId));
    switch (buttons) {
        case MsgButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
        case MsgButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
        case MsgButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
        case MsgButtons::RetryCancel: box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel); break;
    }
    switch (icon) {
        case MsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
        case MsgIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
        case MsgIcon::Stop: box.setIcon(QMessageBox::Critical); break;
    }
    GiveAccessKeys(box);
    box.exec();
    switch (box.standardButton(box.clickedButton())) {
        case QMessageBox::Ok: return answer::Ok;
        case QMessageBox::Yes: return answer::Yes;
        case QMessageBox::No: return answer::No;
        case QMessageBox::Retry: return answer::Retry;
        default: return answer::Cancel;
    }
}

void CSetupProgram::SystemErrorBox(std::string_view text, std::string_view caption) {
    if (progress_) progress_->ShowPending(true);
    Box box(BoxOwner());
    box.setObjectName(QStringLiteral("box"));
    box.setWindowFlags(DialogFlags);
    box.setTextFormat(Qt::PlainText);
    box.setProperty("stringId", 0u);
    box.setProperty("caption", qs(caption));
    box.SetCaptionAndText(qs(caption), qs(text));
    box.setIcon(QMessageBox::NoIcon);
    box.setStandardButtons(QMessageBox::Ok);
    GiveAccessKeys(box);
    box.exec();
}

void CSetupProgram::CopyErrorBox(std::string_view destination, std::string_view text) {
    if (progress_) progress_->ShowPending(true);
    Box box(progress_ ? static_cast<QWidget*>(progress_) : Owner());
    box.setObjectName(QStringLiteral("box"));
    box.setWindowFlags(DialogFlags);
    box.setTextFormat(Qt::PlainText);
    box.setProperty("stringId", 0u);
    box.setProperty("caption", QStringLiteral("Error Copying File"));
    box.SetCaptionAndText(QStringLiteral("Error Copying File"),
                          QStringLiteral("Cannot copy %1: %2").arg(qs(destination), qs(text)));
    box.setIcon(QMessageBox::Critical);
    box.setStandardButtons(QMessageBox::Ok);
    GiveAccessKeys(box);
    box.exec();
}

std::optional<std::string> CSetupProgram::AskForDisc(uint16_t disc, std::string_view sourceFolder) {
    // During the run the progress dialog asks for the disc; before it, the background window.
    if (progress_) progress_->ShowPending(true);
    CNextDiscDialog dialog(*app_, disc, sourceFolder, progress_ ? static_cast<QWidget*>(progress_) : Owner());
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Folder();
}

// ---- Progress ----

int CSetupProgram::RunProgressDialog(CInstallEngine& engine) {
    CProgressDialog dialog(*app_, engine, Owner());
    progress_ = &dialog;
    dialog.exec();
    progress_ = nullptr;
    return dialog.Result();
}

void CSetupProgram::ProgressFile(std::string_view destinationPath, uint64_t size) {
    if (progress_) progress_->ShowFile(destinationPath, size);
}

void CSetupProgram::ProgressAdvanced(uint64_t done, uint64_t total) {
    if (progress_) progress_->AdvanceProgress(done, total);
}

bool CSetupProgram::PumpCancelMessages() { return progress_ && progress_->PumpCancelMessages(); }

// ---- Background window ----

bool CSetupProgram::CreateBackgroundWindow() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        app_->ShowSystemError(platform::err::NotEnoughMemory, MemoryProblemCaption);
        return false;
    }
    mainWindow_ = std::make_unique<CMainWindow>(*app_, screen->geometry().width());
    mainWindow_->ShowCovering(screen->availableGeometry());
    mainWindow_->SetBackgroundColour(app_->info().mainWindow.backgroundColour);
    mainWindow_->setWindowTitle(qs(app_->ExpandVariables(app_->info().mainWindow.title)));
    return true;
}

// ---- Wizard ----

int CSetupProgram::ShowPage(int code) {
    QWidget* owner = Owner();
    switch (code) {
        case Welcome: return CWelcomePage(*app_, owner).exec();
        case License: return CLicensePage(*app_, owner).exec();
        case UserInfo: return CUserInfoPage(*app_, owner).exec();
        case ProgramGroup: return CProgramGroupPage(*app_, owner).exec();
        case SetupType: return CSetupTypePage(*app_, owner).exec();
        case Destination: return CDestinationPage(*app_, owner).exec();
        case Components:
            // Shown only for the Custom setup type; otherwise it counts as Next.
            if (app_->chosenSetupType != setuptype::Custom) return page::Next;
            return CComponentsPage(*app_, owner, 0, app_->componentSelection).exec();
        default: return page::Cancel;
    }
}

int CSetupProgram::RunWizard() {
    const auto& wizard = app_->info().wizard;
    std::vector<int> pages;
    if (wizard.welcome) pages.push_back(Welcome);
    if (wizard.license) pages.push_back(License);
    if (wizard.userInformation) pages.push_back(UserInfo);
    if (wizard.programGroup) pages.push_back(ProgramGroup);
    if (app_->availableSetupTypeCount > 1) pages.push_back(SetupType);
    pages.push_back(Destination);
    pages.push_back(Components);

    std::size_t position = 0;
    while (true) {
        const int code = pages[position];
        const int result = ShowPage(code);
        if (code == SetupType && result == page::Next) app_->ApplySetupTypeSelection();
        if (code == Components && (result == page::Next || result == page::Back)) {
            auto& components = app_->info().components;
            for (std::size_t i = 0; i < components.size() && i < app_->componentSelection.size(); ++i)
                components[i].destination = app_->componentSelection[i].folder;
        }
        if (result == page::Next) {
            if (position + 1 == pages.size()) return app_->StartInstallation();
            ++position;
        } else if (result == page::Back) {
            if (position > 0) --position;
        } else {
            return result::Cancelled;
        }
    }
}

// ---- The run ----

void CSetupProgram::TellUnfinishedRuns(const std::vector<UnfinishedRun>& runs) {
    bool foreign = false;
    for (const auto& run : runs) {
        foreign = foreign || run.foreign;
        // A run that had completed, or had made nothing but its work files, had nothing to undo.
        const std::string product = run.displayName.empty() ? std::string("a product") : run.displayName;
        if (run.undone())
            MessageBox(ids::UnfinishedRunUndone, MsgButtons::Ok, MsgIcon::Exclamation, product, {});
        else if (run.unfinishable())
            MessageBox(ids::UnfinishedRunNotUndone, MsgButtons::Ok, MsgIcon::Exclamation, product,
                       platform::journal::unfinishedDetails(run));
    }
    // What no run left is told in one box, whatever its number.
    if (foreign)
        MessageBox(ids::JournalsSetAside, MsgButtons::Ok, MsgIcon::Exclamation,
                   platform::journal::setAsideFolder(app_->machine()), platform::journal::foreignList(runs));
}

int CSetupProgram::InitInstance() {
    app_->InitRun(arguments_, modulePath_);
    // Before anything else: a second Setup says so and ends.
    if (!app_->TakeInstallerLock()) return result::Cancelled;
    // Then runs that died are finished, and the user told.
    TellUnfinishedRuns(app_->RecoverUnfinishedRuns());
    if (app_->CheckDisc() != 0) return result::Cancelled;

    int outcome = result::Cancelled;
    const bool read = app_->ReadSetupInfo() && app_->BuildVariableTable() && app_->LoadUninstallRecord();
    bool programGroupOption = false;
    if (read) {
        app_->TellWhatTheRunDoes();
        CreateBackgroundWindow();
        app_->InitDefaults();
        outcome = RunWizard();
        app_->componentSelection.clear();
        // A product that no uninstall could remove is not installed.
        if (outcome == result::Complete && !app_->WriteUninstallRecord()) {
            app_->RollBackInstallation();
            outcome = result::Error;
        }
        app_->changeLog.Clear();
    }
    if (outcome != result::Complete) {
        MessageBox(ids::InstallationNotCompleted, MsgButtons::Ok, MsgIcon::Exclamation, {}, {});
    } else {
        const auto& info = app_->info();
        // The readme is offered and shown whenever there is one: the product's readme file in its
        // place after the run, copied or kept (in test mode, where it would have gone, or the file
        // named on the command line).
        const bool readmeArgument = app_->testMode && arguments_.size() > 1;
        const std::string& installed = app_->readmePath;
        const bool readmeThere =
            readmeArgument || (!installed.empty() && (app_->testMode || (app_->files().exists(installed) &&
                                                                         !app_->files().isFolder(installed))));
        if (readmeThere && info.readme.mode == 2 && info.header.readmeOffered) CReadmeDialog(*app_, Owner()).exec();
        if (readmeThere && app_->showReadme) {
            // A readme path that does not fit its field is refused, never cut to another name.
            if (app_->testMode && arguments_.size() > 1)
                app_->readmePath = app_->CheckPathFits(arguments_[1]) ? arguments_[1] : std::string();
            if (!app_->readmePath.empty())
                (void)platform::shellOpen(app_->machine(), "", "notepad.exe", app_->readmePath, ".");
        }
        if (info.wizard.finished) CFinishedPage(*app_, Owner()).exec();
    }
    if (read) programGroupOption = app_->info().wizard.programGroup != 0;
    // The window paints from the setup information: it stops before that is released.
    if (mainWindow_) mainWindow_->DetachSetupInfo();
    app_->variables.reset();
    app_->ReleaseSetupInfo();
    if (!app_->testMode && outcome == result::Complete && programGroupOption && !app_->programGroupFolder.empty())
        (void)platform::shellOpen(app_->machine(), "open", app_->programGroupFolder, "", ".");
    if (mainWindow_) {
        mainWindow_->hide();
        mainWindow_.reset();
    }
    if (app_->restart && !app_->testMode) (void)platform::requestRestart(app_->machine());
    return outcome;
}

}  // namespace setup
