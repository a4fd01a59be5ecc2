#include "installer/setup/SetupPages.h"

#include "installer/logic/SafeNames.h"
#include "installer/logic/StringTable.h"
#include "installer/setup/CSortedListItem.h"
#include "installer/setup/DialogUnits.h"
#include "installer/setup/SetupResources.h"

#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimer>
#include <QValidator>

#include <algorithm>

namespace setup {

namespace {

QString qs(std::string_view text) { return QString::fromLocal8Bit(text.data(), qsizetype(text.size())); }
std::string ss(const QString& text) { return text.toLocal8Bit().toStdString(); }

// `maxLength` 0: the field takes any length and its page checks it. A field shows the start of
// its text.
QLineEdit* addEdit(QWidget* parent, int id, QRect where, const std::string& text, int maxLength) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::number(id));
    edit->setGeometry(where);
    if (maxLength > 0) edit->setMaxLength(maxLength);
    edit->setText(qs(text));
    edit->setCursorPosition(0);
    return edit;
}

// An edit's limit as Windows keeps it: what the user types or pastes cannot make the text longer
// than `limit` characters, cut to the room left, while a longer text the field was given stays
// whole and may only get shorter.
class TypingLimit : public QValidator {
public:
    TypingLimit(QLineEdit* edit, int limit) : QValidator(edit), limit_(limit), length_(int(edit->text().size())) {
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { length_ = int(text.size()); });
    }

    State validate(QString& input, int& pos) const override {
        const int room = std::max(limit_, length_);
        const int excess = int(input.size()) - room;
        if (excess <= 0) return Acceptable;
        // The text grew by what was typed or pasted, which ends at the cursor.
        if (pos < excess) return Invalid;
        input.remove(pos - excess, excess);
        pos -= excess;
        return Acceptable;
    }

private:
    int limit_;
    int length_;  // of the text before the change
};

// A text of the product's author with an access key: the author's own "&" where the text has
// one ("&&" is an ampersand), else one before its first letter or digit that `taken` (the keys of
// the other controls, in capitals) does not hold.
QString WithAccessKey(const QString& text, const QString& taken) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] != '&') return text;
        ++i;
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            ++i;
            continue;
        }
        if (text[i].isLetterOrNumber() && !taken.contains(text[i].toUpper()))
            return text.left(i) + QLatin1Char('&') + text.mid(i);
    }
    return text;
}

}  // namespace

// ---- Welcome ----

CWelcomePage::CWelcomePage(CSetupApp& app, QWidget* owner)
    : CWizardPage(app, 133, QStringLiteral("Welcome"), owner) {
    const auto& header = app.info().header;
    // The product's name and version stand in the sentence as stored.
    addStatic(1006, dlu(91, 4, 199, 42),
              QStringLiteral("Welcome to the %1 installation program. This program will install %2 %3 on your computer.")
                  .arg(qs(header.productName), qs(header.productName), qs(header.version)));
    addStatic(1005, dlu(91, 48, 199, 50),
              QStringLiteral("The installation program cannot update files that are in use by other Windows-programs.\n"
                             "Please close all currently active programs before proceeding.\n\n"
                             "Click <Next> to proceed the installation."));
    // The protection warning, in the free room below the advice, for a product that asks for it.
    addStatic(1007, dlu(91, 118, 199, 40),
              QStringLiteral("Warning: this program is protected by copyright law. Copying or passing it on, in "
                             "whole or in part, without the publisher's permission is not allowed."));
    if (!app.info().welcome.protectionWarning) HideControl(1007);
    HideControl(page::Back);
}

// ---- Licence agreement ----

CLicensePage::CLicensePage(CSetupApp& app, QWidget* owner)
    : CWizardPage(app, 134, QStringLiteral("License-agreement"), owner, false) {
    addStatic(1009, dlu(2, 8, 293, 18),
              QStringLiteral("Please read the following license-agreement. Then click <Next> to accept the license-agreement."));
    auto* text = new QPlainTextEdit(qs(app.ExpandVariables(app.info().license.text)), this);
    text->setObjectName(QStringLiteral("1008"));
    text->setGeometry(dlu(3, 33, 295, 103));
    text->setReadOnly(true);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    addStatic(1010, dlu(2, 144, 293, 18),
              QStringLiteral("By clicking <Next> you accept the license agreement. The installation of %1 will proceed "
                             "when you click <Next>.")
                  .arg(qs(app.info().header.productName)));
}

// ---- User information ----

CUserInfoPage::CUserInfoPage(CSetupApp& app, QWidget* owner)
    : CWizardPage(app, 135, QStringLiteral("User information"), owner) {
    addStatic(1011, dlu(93, 7, 204, 64), qs(app.ExpandVariables(app.info().user.text)));
    // Each label's access key takes the keyboard to its field ("C" is Cancel's).
    QLabel* nameLabel = addStatic(0, dlu(93, 74, 22, 8), QStringLiteral("&Name:"));
    // An earlier installation's name and company are shown and kept whole, from their start;
    // 64 characters is the limit of what is typed.
    name_ = addEdit(this, 1014, dlu(149, 71, 147, 14), app.userName, 0);
    name_->setValidator(new TypingLimit(name_, 64));
    nameLabel->setBuddy(name_);
    QLabel* companyLabel = addStatic(0, dlu(93, 95, 32, 8), QStringLiteral("C&ompany:"));
    company_ = addEdit(this, 1013, dlu(149, 92, 147, 14), app.company, 0);
    company_->setValidator(new TypingLimit(company_, 64));
    companyLabel->setBuddy(company_);
    name_->setFocus();
}

void CUserInfoPage::OnNext() { ValidateAndNext(!name_->text().isEmpty(), ids::EnterName, name_); }

void CUserInfoPage::StorePageValues() {
    app_.userName = ss(name_->text());
    app_.company = ss(company_->text());
}

// ---- Program group ----

CProgramGroupPage::CProgramGroupPage(CSetupApp& app, QWidget* owner)
    : CWizardPage(app, 136, QStringLiteral("Choose a programgroup"), owner) {
    addStatic(1016, dlu(92, 7, 206, 49), qs(app.ExpandVariables(app.info().programGroup.text)));
    QLabel* label = addStatic(0, dlu(92, 59, 50, 8), QStringLiteral("&Programgroups:"));
    const QRect area = dlu(92, 71, 206, 91);
    group_ = addEdit(this, 1015, QRect(area.left(), area.top(), area.width(), 20), app.programGroupName, 32767);
    groups_ = new QListWidget(this);
    groups_->setObjectName(QStringLiteral("1015.list"));
    groups_->setGeometry(area.left(), area.top() + 21, area.width(), area.height() - 21);
    groups_->setSortingEnabled(true);
    groups_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Every folder directly inside the user's Programs folder; none when it cannot be read.
    const std::string programs = app.machine().programsFolder();
    if (!programs.empty())
        if (auto names = app.files().subfolders(programs))
            for (const auto& name : *names)
                if (name != "." && name != "..") groups_->addItem(new CSortedListItem(qs(name)));
    connect(groups_, &QListWidget::currentTextChanged, group_, &QLineEdit::setText);
    label->setBuddy(group_);
}

void CProgramGroupPage::showEvent(QShowEvent* event) {
    CWizardPage::showEvent(event);
    group_->setFocus();
    group_->setCursorPosition(0);
    group_->deselect();
}

namespace {

// The group a page's text names below the Programs folder, or why it cannot be one.
ResolvedGroup GroupOfText(const CSetupApp& app, const std::string& text) {
    ResolvedGroup group = ResolveProgramGroup(text);
    if (group.problem.empty() && app.machine().programsFolder().size() + 1 + group.name.size() > MaxPathText)
        group.problem = "\"" + text + "\" is too long for a folder of the Programs folder";
    return group;
}

}  // namespace

void CProgramGroupPage::OnNext() {
    if (group_->text().isEmpty()) {
        ValidateAndNext(false, ids::EnterProgramGroup, group_);
        return;
    }
    // A name that cannot be a folder below the Programs folder is refused here, before the start
    // question, not when the group is created.
    const std::string text = ss(group_->text());
    if (const ResolvedGroup group = GroupOfText(app_, text); !group.problem.empty()) {
        app_.ui().MessageBox(ids::ProgramGroupRefused, MsgButtons::Ok, MsgIcon::Exclamation, text, group.problem);
        FocusRefused(group_);
        return;
    }
    ValidateAndNext(true, 0, nullptr);
}

void CProgramGroupPage::StorePageValues() {
    // Its "." and ".." levels resolved, as the folder will be named.
    const std::string text = ss(group_->text());
    const ResolvedGroup group = GroupOfText(app_, text);
    app_.programGroupName = group.problem.empty() ? group.name : text;
}

// ---- Setup type ----

CSetupTypePage::CSetupTypePage(CSetupApp& app, QWidget* owner)
    : CWizardPage(app, 137, QStringLiteral("Setup-type"), owner) {
    addStatic(0, dlu(99, 15, 142, 8), QStringLiteral("Choose the type of Setup, then click <Next>,"));
    struct Line {
        int id, descriptionId;
        QRect button, description;
        const char* name;
        const char* text;
        uint32_t type;
    };
    const Line lines[] = {
        {1020, 1023, dlu(97, 47, 39, 10), dlu(162, 47, 128, 17), "&Minimal",
         "Only the necessary components will be installed.", setuptype::Minimal},
        {1021, 1024, dlu(97, 85, 38, 10), dlu(162, 86, 128, 26), "&Normal",
         "The most common components will be installed.\nRecommended for most users.", setuptype::Normal},
        {1022, 1025, dlu(97, 123, 39, 10), dlu(162, 124, 128, 26), "C&ustom",
         "You may choose the components you want to install.", setuptype::Custom},
    };
    int index = 0;
    for (const auto& line : lines) {
        auto* radio = new QRadioButton(QString::fromLatin1(line.name), this);
        radio->setObjectName(QString::number(line.id));
        radio->setGeometry(line.button);
        buttons_.addButton(radio, index++);
        addStatic(line.descriptionId, line.description, QString::fromLatin1(line.text));
        if (!(app.availableSetupTypes & line.type)) {
            HideControl(line.id);
            HideControl(line.descriptionId);
        }
        if (app.chosenSetupType == line.type) radio->setChecked(true);
    }
}

void CSetupTypePage::StorePageValues() {
    switch (buttons_.checkedId()) {
        case 0: app_.chosenSetupType = setuptype::Minimal; break;
        case 1: app_.chosenSetupType = setuptype::Normal; break;
        case 2: app_.chosenSetupType = setuptype::Custom; break;
        default: break;  // none marked: the type stays
    }
}

// ---- Destination folder ----

CDestinationPage::CDestinationPage(CSetupApp& app, QWidget* owner)
    : CWizardPage(app, 139, QStringLiteral("Destination folder"), owner) {
    addStatic(1036, dlu(89, 10, 201, 27),
              qs(app.ExpandVariables("Choose the folder where you want ^PRODUCTNAME^ to be installed in.")));
    QLabel* label = addStatic(0, dlu(89, 74, 56, 8), QStringLiteral("&Destination folder"));
    // The default destination holds 254 characters. A longer expanded default is shown whole and
    // refused on Next: cut, it would name another folder.
    folder_ = addEdit(this, 1035, dlu(89, 84, 156, 14), app.ExpandVariables(app.info().header.defaultDestination), 0);
    label->setBuddy(folder_);
    auto* browse = addButton(1037, dlu(249, 85, 50, 12), QStringLiteral("&Browse..."));
    connect(browse, &QPushButton::clicked, this, [this] {
        std::string chosen = PickFolder(app_, this, QStringLiteral("Choose folder"), ss(folder_->text()), FolderScope::Writable);
        if (chosen.empty()) return;
        folder_->setText(qs(chosen));
        folder_->setCursorPosition(0);
    });
    folder_->setFocus();
}

void CDestinationPage::OnNext() {
    // A folder Setup may not write is refused here, before the start question.
    const std::string text = ss(folder_->text());
    std::string resolved;
    if (const std::string why = app_.DestinationProblem(text, resolved); !why.empty()) {
        app_.ui().MessageBox(ids::DestinationRefused, MsgButtons::Ok, MsgIcon::Exclamation, text, why);
        FocusRefused(folder_);
        return;
    }
    if (!app_.CheckFolderFits(resolved)) {
        folder_->setFocus();
        return;
    }
    // The files that go into it, or into its subfolders, must have paths Windows can hold.
    if (const auto refusal = app_.DestinationFilesProblem(resolved)) {
        app_.ui().MessageBox(ids::DestinationRefused, MsgButtons::Ok, MsgIcon::Exclamation, text, refusal->problem);
        FocusRefused(folder_);
        return;
    }
    CWizardPage::OnNext();
}

void CDestinationPage::StorePageValues() {
    // Its "." and ".." levels resolved, so that SETUPPATH names the folder as Windows does.
    const std::string text = ss(folder_->text());
    std::string resolved;
    app_.info().header.defaultDestination = app_.DestinationProblem(text, resolved).empty() ? resolved : text;
}

// ---- Finished ----

CFinishedPage::CFinishedPage(CSetupApp& app, QWidget* owner)
    : CWizardPage(app, 140, QStringLiteral("Finished"), owner) {
    const auto& finished = app.info().finished;
    addStatic(1038, dlu(91, 9, 205, 66), qs(app.ExpandVariables(finished.text)));
    auto* first = new QRadioButton(qs(app.ExpandVariables(finished.firstChoice)), this);
    first->setObjectName(QStringLiteral("1039"));
    first->setGeometry(dlu(93, 82, 203, 10));
    auto* second = new QRadioButton(qs(app.ExpandVariables(finished.secondChoice)), this);
    second->setObjectName(QStringLiteral("1040"));
    second->setGeometry(dlu(93, 96, 203, 10));
    choices_.addButton(first, 0);
    choices_.addButton(second, 1);
    addStatic(1041, dlu(93, 129, 203, 31),
              QStringLiteral("Remove any discs from their drives and click <Finish> to complete the installation."));
    if (finished.restartOffered) {
        first->setChecked(true);
    } else {
        HideControl(1039);
        HideControl(1040);
        HideControl(1041);
    }
    HideControl(page::Back);
    HideControl(page::Cancel);
    next_->setText(QStringLiteral("&Finish"));
}

void CFinishedPage::StorePageValues() { app_.restart = choices_.checkedId() == 0; }

// ---- Readme ----

CReadmeDialog::CReadmeDialog(CSetupApp& app, QWidget* owner) : QDialog(owner), app_(app) {
    setObjectName(QStringLiteral("142"));
    setWindowTitle(QStringLiteral("Readme"));
    setFont(dialogFont());
    setFixedSize(dluSize(303, 194));
    setWindowFlags(DialogFlags);
    PlaceDialog(this);
    auto* picture = new QLabel(this);
    picture->setGeometry(dlu(3, 1, 81, 161));
    picture->setPixmap(LoadSetupBitmap(SidePictureId).scaled(picture->size()));
    auto* notice = new QLabel(QStringLiteral("This product contains a Readme file with the latest information."), this);
    notice->setTextFormat(Qt::PlainText);
    notice->setGeometry(dlu(93, 10, 197, 36));
    notice->setWordWrap(true);
    notice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    show_ = new QCheckBox(WithAccessKey(qs(app.ExpandVariables(app.info().readme.checkBoxText)), QStringLiteral("O")), this);
    show_->setObjectName(QStringLiteral("1045"));
    show_->setGeometry(dlu(93, 79, 203, 8));
    show_->setChecked(true);
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setGeometry(dlu(185, 178, 50, 12));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CReadmeDialog::accept);
}

void CReadmeDialog::accept() {
    app_.showReadme = show_->isChecked();
    done(page::Next);
}

void CReadmeDialog::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    PaintSeparator(this);
}

}  // namespace setup
