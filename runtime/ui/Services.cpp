#include "runtime/ui/Services.h"
#include "runtime/ui/detail/UiHelpers.h"

#include "platform/Machine.h"

#include "runtime/services/MessageBox.h"
#include "runtime/services/System.h"
#include "runtime/ui/VisualObject.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QCursor>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace runtime {
namespace {

using detail::qs;

std::string lower(std::string_view s) { return detail::lowerAscii(s); }

std::string trim(std::string_view s) { return detail::trimmed(s, " \t\r"); }

// The help viewer: one window, reused.
class HelpWindow : public QWidget {
public:
    HelpWindow() {
        setWindowTitle(QStringLiteral("Help"));
        setObjectName("helpviewer");
        auto* layout = new QVBoxLayout(this);
        search_ = new QLineEdit;
        search_->setObjectName("keyword");
        browser_ = new QTextBrowser;
        browser_->setOpenLinks(false);
        layout->addWidget(search_);
        layout->addWidget(browser_);
        resize(640, 480);
        QObject::connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
            showTopic(url.path().toInt());
        });
        // Escape closes the viewer, wherever its focus is.
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        escape->setContext(Qt::WindowShortcut);
        QObject::connect(escape, &QShortcut::activated, this, &QWidget::close);
        QObject::connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) {
            showKeyword(text.toStdString());
        });
    }
    void setFile(HelpFile file) { file_ = std::move(file); }
    bool showTopic(int number) {
        const HelpTopic* t = file_.find(number);
        if (!t) return false;
        search_->hide();
        // The caption names the topic, so the task bar and the window list tell which one is open.
        setWindowTitle(QStringLiteral("Help - ") + qs(t->title));
        browser_->setHtml("<h2>" + qs(t->title).toHtmlEscaped() + "</h2>" + qs(t->body));
        return true;
    }
    void showContents() {
        search_->hide();
        setWindowTitle(QStringLiteral("Help - Contents"));
        QString html = QStringLiteral("<h2>Contents</h2><ul>");
        for (const HelpTopic& t : file_.topics)
            html += QStringLiteral("<li><a href=\"topic:%1\">%2</a></li>").arg(t.number).arg(qs(t.title).toHtmlEscaped());
        browser_->setHtml(html + "</ul>");
    }
    void showKeyword(const std::string& keyword) {
        search_->show();
        setWindowTitle(QStringLiteral("Help - Index"));
        if (search_->text() != qs(keyword)) search_->setText(qs(keyword));
        QString html = QStringLiteral("<h2>Index</h2><ul>");
        for (const HelpTopic* t : file_.search(keyword))
            html += QStringLiteral("<li><a href=\"topic:%1\">%2</a></li>").arg(t->number).arg(qs(t->title).toHtmlEscaped());
        browser_->setHtml(html + "</ul>");
    }
    QTextBrowser* browser() const { return browser_; }
    QLineEdit* search() const { return search_; }

protected:
    // Wherever the window manager put it, the whole window stays on the screen.
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    HelpFile file_;
    QLineEdit* search_;
    QTextBrowser* browser_;
};

// The whole viewer within the screen it shows on, frame included, as near its place as it fits.
void fitOnScreen(QWidget& w) {
    QScreen* screen = w.screen() ? w.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect room = screen->availableGeometry();
    QRect frame = w.frameGeometry();
    // Before the window manager has framed it, room is kept for a title bar and borders.
    const QSize border = w.isVisible() && frame.size() != w.size() ? frame.size() - w.size() : QSize(8, 32);
    if (frame.size() == w.size()) frame.setSize(w.size() + border);
    const QSize size(std::min(w.width(), room.width() - border.width()), std::min(w.height(), room.height() - border.height()));
    if (size != w.size()) w.resize(size);
    frame.setSize(w.size() + border);
    QPoint at = frame.topLeft();
    at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - frame.width())));
    at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - frame.height())));
    if (at != frame.topLeft()) w.move(at);
}

void HelpWindow::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    if (isVisible()) fitOnScreen(*this);
}

void HelpWindow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (isVisible()) fitOnScreen(*this);
}

// Before it first shows, the window gets its place: over the window the user works in, whole on
// the screen, so that the window manager does not put it where its lower part is off the screen.
void placeOnScreen(QWidget& w) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QWidget* anchor = QApplication::activeWindow();
    if (anchor && anchor != &w && anchor->screen()) screen = anchor->screen();
    if (!screen) return;
    const QRect room = screen->availableGeometry();
    const QSize border(8, 32);  // the window manager's frame, before it has framed the window
    const QSize frame = w.size() + border;
    const QPoint centre = anchor && anchor != &w ? anchor->frameGeometry().center() : room.center();
    QPoint at = centre - QPoint(frame.width() / 2, frame.height() / 2);
    at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - frame.width())));
    at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - frame.height())));
    w.move(at);
}

QPointer<HelpWindow>& helpWindow() {
    static QPointer<HelpWindow> w;
    return w;
}

// A Windows path ("Z:\\...", "C:\\...", "\\...") is the machine's; a host path is taken as it is.
std::filesystem::path helpFilePath(const std::string& file) {
    const bool windows = (file.size() >= 2 && file[1] == ':') || file.starts_with('\\');
    if (!windows) return file;
    platform::Result<platform::Machine> machine = platform::Machine::open();
    if (!machine) return file;
    platform::Result<std::filesystem::path> host = machine.value().hostPath(file);
    return host ? host.value() : std::filesystem::path(file);
}

class ViewerHelp : public HelpProvider {
    // Asked for help that cannot be read, the user hears so, and where the file was looked for:
    // help that does nothing at all looks like a key that was lost.
    static void tellMissing(const std::string& file, const std::filesystem::path& path) {
        std::error_code ec;
        const bool there = std::filesystem::is_regular_file(path, ec);
        std::string text = "The help file \"" + file + "\" " + (there ? "cannot be read." : "cannot be found.");
        if (path.string() != file) text += " It was looked for at " + path.string() + ".";
        text += there ? "\n\nCheck that the file can be read, then ask for help again."
                      : "\n\nPut the help file there, or set the program's help folder to the folder that holds "
                        "it, then ask for help again.";
        messageBox("Help", text, MessageIcon::StopSign);
    }

public:
    int show(const HelpRequest& r) override {
        const std::filesystem::path path = helpFilePath(r.file);
        std::optional<HelpFile> file = readHelpFile(path);
        if (!file) {
            tellMissing(r.file, path);
            return -1;
        }
        if (r.command == HelpCommand::Topic && !file->find(r.topic)) return -1;
        if (!QApplication::instance()) return -1;
        QPointer<HelpWindow>& w = helpWindow();
        if (!w) w = new HelpWindow;
        // A modal dialog blocks every window outside it: the viewer then belongs to the dialog, so
        // its help can be read and scrolled while the dialog waits.
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != w && w->parentWidget() != modal) {
            w->setParent(modal, Qt::Window);
            w->resize(640, 480);
        } else if (!modal && w->parentWidget()) {
            w->setParent(nullptr, Qt::Window);
        }
        w->setFile(std::move(*file));
        switch (r.command) {
        case HelpCommand::Topic: w->showTopic(r.topic); break;
        case HelpCommand::Contents: w->showContents(); break;
        case HelpCommand::Keyword: w->showKeyword(r.keyword); break;
        }
        if (!w->isVisible()) placeOnScreen(*w);
        fitOnScreen(*w);
        w->show();
        fitOnScreen(*w);
        w->raise();
        w->activateWindow();
        InputOrder::instance().awaitActivation(w);
        // The keyword search starts in its field, so that what is typed looks it up.
        if (r.command == HelpCommand::Keyword) w->search()->setFocus(Qt::OtherFocusReason);
        else w->browser()->setFocus(Qt::OtherFocusReason);
        return 1;
    }
};

HelpProvider* g_help = nullptr;

HelpProvider& helpProvider() {
    static ViewerHelp viewer;
    return g_help ? *g_help : viewer;
}

class QtFileDialog : public FileDialogProvider {
public:
    FileOpenAnswer open(const FileOpenRequest& r) override {
        FileOpenAnswer a;
        if (!QApplication::instance()) {
            a.result = -1;
            return a;
        }
        QFileDialog dialog(QApplication::activeWindow(), qs(r.title), qs(r.folder));
        if (r.folderOnly) {
            dialog.setFileMode(QFileDialog::Directory);
            dialog.setOption(QFileDialog::ShowDirsOnly);
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return a;
            a.result = 1;
            a.folder = QFileInfo(dialog.selectedFiles().front()).absoluteFilePath().toStdString();
            return a;
        }
        dialog.setFileMode(r.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        QStringList filters;
        for (const std::string& f : qtNameFilters(r.filter)) filters << qs(f);
        if (!filters.isEmpty()) dialog.setNameFilters(filters);
        if (!r.extension.empty()) dialog.setDefaultSuffix(qs(r.extension));
        if (dialog.exec() != QDialog::Accepted) return a;
        QStringList chosen = dialog.selectedFiles();
        if (chosen.isEmpty()) return a;
        a.result = 1;
        a.folder = QFileInfo(chosen.front()).absolutePath().toStdString();
        for (const QString& c : chosen) a.files.push_back(QFileInfo(c).fileName().toStdString());
        return a;
    }
};

FileDialogProvider* g_files = nullptr;

FileDialogProvider& fileProvider() {
    static QtFileDialog qt;
    return g_files ? *g_files : qt;
}

QPointer<QWidget> g_captureWidget;
Ref<VisualObject> g_captured;


class QtClipboard : public ClipboardProvider {
public:
    std::string text() override { return QGuiApplication::clipboard()->text().toStdString(); }
    void setText(std::string_view text) override { QGuiApplication::clipboard()->setText(qs(text)); }
};

class QtKeyState : public KeyStateProvider {
public:
    bool isDown(ModifierKey key) override {
        Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
        return key == ModifierKey::Shift ? mods.testFlag(Qt::ShiftModifier) : mods.testFlag(Qt::ControlModifier);
    }
};

class QtEnvironment : public EnvironmentProvider {
public:
    Environment environment() override {
        Environment e;
        if (QScreen* s = QGuiApplication::primaryScreen()) {
            e.screenWidth = s->geometry().width();
            e.screenHeight = s->geometry().height();
        }
        return e;
    }
};

// A box's text with places where a line may break inside a long word: after each "\" and "/" of
// a path, and anywhere in a stretch of more than 30 characters without one, so that a path
// wider than the box goes on in the next line instead of running past its right edge. The
// places are zero-width blanks; a box's text cannot be selected or copied here.
QString breakable(const QString& text) {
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

// As the platform's boxes: Escape and the close box answer Cancel where there is one, and OK in a
// box of OK alone; a box that has neither (Yes/No, Abort/Retry/Ignore) offers the window manager
// no close, ignores one made all the same and ignores Escape, so that they never answer Yes or the
// default button. No box is minimised or maximised.
class RuntimeMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    QAbstractButton* escapeAnswer = nullptr;

protected:
    void changeEvent(QEvent* e) override {
        QMessageBox::changeEvent(e);
        if (e->type() == QEvent::WindowStateChange) detail::keepToBoxes(this, false, false);
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (!escapeAnswer && e->matches(QKeySequence::Cancel)) {
            e->accept();
            return;
        }
        QMessageBox::keyPressEvent(e);
    }
    void closeEvent(QCloseEvent* e) override {
        if (!escapeAnswer) {
            e->ignore();
            return;
        }
        QMessageBox::closeEvent(e);
    }
};

class QtMessageBoxes : public MessageBoxProvider {
public:
    int show(const MessageBoxRequest& r) override {
        RuntimeMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(qs(r.title));
        box.setText(breakable(qs(r.text)));
        switch (r.icon) {
        case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
        case MessageIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
        case MessageIcon::StopSign: box.setIcon(QMessageBox::Critical); break;
        case MessageIcon::Question: box.setIcon(QMessageBox::Question); break;
        case MessageIcon::None: box.setIcon(QMessageBox::NoIcon); break;
        }
        std::vector<QAbstractButton*> buttons;
        std::vector<std::string> labels = buttonLabels(r.buttons);
        for (size_t i = 0; i < labels.size(); ++i) {
            QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
            if (labels[i] == "Cancel" || labels[i] == "No" || labels[i] == "Abort") role = QMessageBox::RejectRole;
            // Each label of a set starts with a letter of its own: its access key.
            buttons.push_back(box.addButton(qs("&" + labels[i]), role));
        }
        int def = std::clamp(r.defaultButton, 1, static_cast<int>(buttons.size()));
        box.setDefaultButton(static_cast<QPushButton*>(buttons[def - 1]));
        auto cancel = std::find(labels.begin(), labels.end(), "Cancel");
        if (cancel != labels.end()) box.escapeAnswer = buttons[static_cast<size_t>(cancel - labels.begin())];
        else if (buttons.size() == 1) box.escapeAnswer = buttons.front();
        if (box.escapeAnswer) box.setEscapeButton(box.escapeAnswer);
        detail::setTitleBarBoxes(&box, box.escapeAnswer != nullptr, false, false);
        box.exec();
        QAbstractButton* pressed = box.clickedButton();
        // A box ended by no button (the program quitting under it) answers as Escape would, and a
        // Yes/No question No: never Yes unasked.
        if (!pressed) pressed = box.escapeAnswer;
        if (!pressed)
            if (auto no = std::find(labels.begin(), labels.end(), "No"); no != labels.end())
                pressed = buttons[static_cast<size_t>(no - labels.begin())];
        auto it = std::find(buttons.begin(), buttons.end(), pressed);
        return it == buttons.end() ? def : static_cast<int>(it - buttons.begin()) + 1;
    }
};

struct Installed {
    QtClipboard clipboard;
    QtKeyState keys;
    QtEnvironment environment;
    QtMessageBoxes boxes;
    bool on = false;
};

Installed& installed() {
    static Installed i;
    return i;
}

}  // namespace

void installQtServices() {
    Installed& i = installed();
    if (i.on) return;
    i.on = true;
    setClipboardProvider(&i.clipboard);
    setKeyStateProvider(&i.keys);
    setEnvironmentProvider(&i.environment);
    setMessageBoxProvider(&i.boxes);
}

void uninstallQtServices() {
    Installed& i = installed();
    if (!i.on) return;
    i.on = false;
    setClipboardProvider(nullptr);
    setKeyStateProvider(nullptr);
    setEnvironmentProvider(nullptr);
    setMessageBoxProvider(nullptr);
}


// --- Help ------------------------------------------------------------------------------------

const HelpTopic* HelpFile::find(int number) const {
    for (const HelpTopic& t : topics)
        if (t.number == number) return &t;
    return nullptr;
}

std::vector<const HelpTopic*> HelpFile::search(std::string_view keyword) const {
    std::string k = lower(trim(keyword));
    std::vector<const HelpTopic*> out;
    for (const HelpTopic& t : topics) {
        bool match = k.empty();
        for (const std::string& kw : t.keywords)
            if (lower(kw).rfind(k, 0) == 0) match = true;
        if (match) out.push_back(&t);
    }
    return out;
}

HelpFile parseHelpFile(std::string_view text) {
    HelpFile file;
    std::istringstream in{std::string(text)};
    std::string line;
    HelpTopic* current = nullptr;
    bool firstLine = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("== ", 0) == 0) {
            std::string rest = trim(line.substr(3));
            size_t blank = rest.find(' ');
            std::string number = rest.substr(0, blank);
            if (number.empty() || !std::all_of(number.begin(), number.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
                continue;
            HelpTopic t;
            t.number = std::stoi(number);
            t.title = blank == std::string::npos ? std::string() : trim(rest.substr(blank + 1));
            file.topics.push_back(std::move(t));
            current = &file.topics.back();
            firstLine = true;
            continue;
        }
        if (!current) continue;
        if (firstLine && lower(line).rfind("keywords:", 0) == 0) {
            std::string list = line.substr(9);
            std::stringstream ks(list);
            std::string k;
            while (std::getline(ks, k, ';'))
                if (std::string t = trim(k); !t.empty()) current->keywords.push_back(t);
            firstLine = false;
            continue;
        }
        firstLine = false;
        current->body += line;
        current->body += '\n';
    }
    return file;
}

std::optional<HelpFile> readHelpFile(const std::filesystem::path& path) {
    std::string p = path.string();
    std::replace(p.begin(), p.end(), '\\', '/');
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    return parseHelpFile(ss.str());
}

HelpProvider* setHelpProvider(HelpProvider* provider) {
    HelpProvider* old = g_help;
    g_help = provider;
    return old;
}

int showHelp(std::string_view file, HelpCommand command, int topic, std::string_view keyword) {
    HelpRequest r{std::string(file), command, topic, std::string(keyword)};
    return helpProvider().show(r);
}

QWidget* helpViewerWindow() { return helpWindow(); }

// --- File dialog -----------------------------------------------------------------------------

std::vector<std::string> qtNameFilters(std::string_view filter) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : filter) {
        if (c == ',') {
            parts.push_back(trim(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty() || !parts.empty()) parts.push_back(trim(cur));
    std::vector<std::string> out;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string patterns = parts[i + 1];
        std::replace(patterns.begin(), patterns.end(), ';', ' ');
        // "*.*" must also show files without an extension.
        size_t at;
        while ((at = patterns.find("*.*")) != std::string::npos) patterns.replace(at, 3, "*");
        out.push_back(parts[i] + " (" + patterns + ")");
    }
    return out;
}

FileDialogProvider* setFileDialogProvider(FileDialogProvider* provider) {
    FileDialogProvider* old = g_files;
    g_files = provider;
    return old;
}

FileOpenAnswer getFileOpenName(const FileOpenRequest& request) { return fileProvider().open(request); }

// --- Mouse -----------------------------------------------------------------------------------

void setCapture(VisualObject& object) {
    releaseCapture();
    if (QWidget* w = object.widget()) {
        w->grabMouse();
        g_captureWidget = w;
        g_captured = Ref<VisualObject>(&object);
    }
}

void releaseCapture() {
    if (g_captureWidget) g_captureWidget->releaseMouse();
    g_captureWidget = nullptr;
    g_captured.reset();
}

VisualObject* captured() { return g_captureWidget ? g_captured.get() : nullptr; }

int pointerScreenX() { return QCursor::pos().x(); }
int pointerScreenY() { return QCursor::pos().y(); }

}  // namespace runtime
