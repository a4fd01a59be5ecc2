/*
 * A file and folder chooser that shows a machine's folders by Windows paths, with
 * platform::Machine turning each path into a host path and back. The constructor builds a folders
 * tree (drives C: and Z: when they exist, each level filled only as it is expanded), a files list
 * filtered by the request's patterns, a name field and a type box. showFolder ties them together:
 * it sets folder_, marks the folder in the tree and lists its files. accept sends the marked
 * names, the typed names or a marked folder on to choose or chooseFolder, which check them, fill
 * answer_ and close. MachineFileDialogs::open runs the dialog modally, and
 * installMachineFileDialogs makes it the runtime's file dialog.
 */
#include "libraries/support/MachineFileDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "runtime/services/MessageBox.h"

namespace pakomo {
namespace {

namespace fs = std::filesystem;

constexpr int PathRole = Qt::UserRole;        // folders tree: the item's Windows path
constexpr int FilledRole = Qt::UserRole + 1;  // folders tree: its subfolders are listed
constexpr int FolderRole = Qt::UserRole + 2;  // files list: the item is a folder

// Text crosses between std::string and Qt as UTF-8 in both directions.
QString qs(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }
std::string str(const QString& text) { return text.toUtf8().toStdString(); }

// Folds case one byte at a time; the unsigned char cast keeps bytes above 127 from reaching
// std::tolower as negative values, which it does not accept.
std::string foldCase(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Folds both sides at every comparison; fillFolder sorts a folder's subfolders with it.
bool lessNoCase(const std::string& a, const std::string& b) { return foldCase(a) < foldCase(b); }

// A pattern of "*" and "?" against a name, without regard to case.
bool matches(std::string_view pattern, std::string_view name) {
    // An empty pattern matches only an empty name. Example: "*.txt" against "A.TXT": the star
    // tries each split, and at i = 1 ".txt" meets ".TXT" one letter at a time, ignoring case.
    if (pattern.empty()) return name.empty();
    if (pattern[0] == '*') {
        // The star tries every rest of the name, from all of it down to the empty one, so it
        // stands for zero or more characters.
        for (size_t i = 0; i <= name.size(); ++i)
            if (matches(pattern.substr(1), name.substr(i))) return true;
        return false;
    }
    // Any other pattern character needs a name character: "?" takes any one, and anything else
    // must equal it, ignoring case.
    if (name.empty()) return false;
    if (pattern[0] != '?' && std::tolower(static_cast<unsigned char>(pattern[0])) !=
                                 std::tolower(static_cast<unsigned char>(name[0])))
        return false;
    return matches(pattern.substr(1), name.substr(1));
}

std::string trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return std::string(s);
}

// The runtime's filter list "Description,pattern;pattern,...": descriptions and their patterns.
std::vector<std::pair<std::string, std::vector<std::string>>> parseFilter(std::string_view filter) {
    // Splits on every comma first, so the parts alternate between a description and its patterns.
    // Example: "Text files,*.txt;*.log,All files,*.*" gives the types Text files (*.txt, *.log)
    // and All files (*).
    std::vector<std::string> parts;
    std::string cur;
    for (char c : filter) {
        if (c == ',') {
            parts.push_back(trimmed(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(trimmed(cur));
    std::vector<std::pair<std::string, std::vector<std::string>>> out;
    // The i + 1 bound drops a last description that has no patterns after it.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::vector<std::string> patterns;
        std::string p;
        // The appended ";" flushes the last pattern; a semicolon or a space ends a pattern, and
        // empty ones are skipped.
        for (char c : parts[i + 1] + ";") {
            if (c == ';' || c == ' ') {
                if (!p.empty())
                    patterns.push_back(p == "*.*" ? "*" : p);  // "*.*" takes names without a dot too
                p.clear();
            } else {
                p += c;
            }
        }
        out.emplace_back(parts[i], std::move(patterns));
    }
    // A filter that yields no pair still gives one type, which lists every file.
    if (out.empty()) out.emplace_back("All files", std::vector<std::string>{"*"});
    return out;
}

// Several names in double quotes, or the whole text as one name.
std::vector<std::string> typedNames(const std::string& text) {
    // Text without a quote is one name, spaces and all. Example: "\"a.txt\" \"b.txt\"" gives a.txt
    // and b.txt; a quote left open takes the rest of the text as its name.
    if (text.find('"') == std::string::npos) return {text};
    std::vector<std::string> names;
    size_t at = 0;
    while ((at = text.find('"', at)) != std::string::npos) {
        const size_t end = text.find('"', at + 1);
        const std::string name = trimmed(text.substr(at + 1, end == std::string::npos ? end : end - at - 1));
        if (!name.empty()) names.push_back(name);
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return names;
}

// A letter followed by a colon, as in "C:" or "d:\x".
bool isDrivePath(std::string_view p) {
    return p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]));
}

}  // namespace

// Example: most 5 and chosen 7 give "At most 5 files can be added at once; 7 files are selected."
// and advice to add the others in another turn.
std::string tooManyFiles(size_t most, size_t chosen) {
    const auto files = [](size_t n) { return std::to_string(n) + (n == 1 ? " file" : " files"); };
    return "At most " + files(most) + " can be added at once; " + files(chosen) +
           (chosen == 1 ? " is" : " are") + " selected.\n\nSelect no more than " + files(most) +
           " and add the others in another turn.";
}

MachineFileDialog::MachineFileDialog(const platform::Machine& machine,
                                     const runtime::FileOpenRequest& request, QWidget* owner)
    : QDialog(owner), machine_(machine), request_(request) {
    setObjectName(QStringLiteral("MachineFileDialog"));
    const std::string fallbackTitle = request.folderOnly ? "Choose folder" : "Open";
    setWindowTitle(qs(request.title.empty() ? fallbackTitle : request.title));
    setSizeGripEnabled(true);
    resize(680, 440);

    lookIn_ = new QLineEdit(this);
    lookIn_->setObjectName(QStringLiteral("lookIn"));
    lookIn_->setReadOnly(true);
    lookIn_->setFocusPolicy(Qt::ClickFocus);  // the folder shown, to be read: no stop of the Tab key
    folders_ = new QTreeWidget(this);
    folders_->setObjectName(QStringLiteral("folders"));
    folders_->setHeaderHidden(true);
    files_ = new QTreeWidget(this);
    files_->setObjectName(QStringLiteral("files"));
    files_->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Modified")});
    files_->setRootIsDecorated(false);
    files_->setSelectionMode(request.multiple ? QAbstractItemView::ExtendedSelection
                                              : QAbstractItemView::SingleSelection);
    // The name column takes the spare width; the size and date columns stay user-resizable and are
    // sized by listFiles, so the last section must not stretch.
    files_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    files_->setUniformRowHeights(true);
    files_->header()->setSectionResizeMode(1, QHeaderView::Interactive);
    files_->header()->setSectionResizeMode(2, QHeaderView::Interactive);
    files_->header()->setStretchLastSection(false);
    fileName_ = new QLineEdit(this);
    fileName_->setObjectName(QStringLiteral("fileName"));
    types_ = new QComboBox(this);
    types_->setObjectName(QStringLiteral("fileTypes"));
    // Each type's patterns are folded here; patterns_ follows the box's items index for index, and
    // listFiles picks from it by currentIndex.
    for (const auto& [description, patterns] : parseFilter(request.filter)) {
        types_->addItem(qs(description));
        std::vector<std::string> folded;
        for (const std::string& p : patterns) folded.push_back(foldCase(p));
        patterns_.push_back(std::move(folded));
    }
    open_ = new QPushButton(request.folderOnly ? QStringLiteral("&OK") : QStringLiteral("&Open"), this);
    open_->setObjectName(QStringLiteral("open"));
    // As the default button, Open takes Enter pressed in the name field, so typing a name and
    // pressing Enter runs accept.
    open_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));

    auto* panes = new QSplitter(this);
    panes->addWidget(folders_);
    // The file list under its label, whose key leads to it.
    auto* filesPane = new QWidget(panes);
    auto* filesColumn = new QVBoxLayout(filesPane);
    filesColumn->setContentsMargins(0, 0, 0, 0);
    filesColumn->setSpacing(2);
    filesLabel_ = new QLabel(QStringLiteral("Fi&les:"), filesPane);
    filesLabel_->setBuddy(files_);
    filesColumn->addWidget(filesLabel_);
    filesColumn->addWidget(files_);
    panes->addWidget(filesPane);
    // The files pane gets twice the stretch of the folders tree.
    panes->setStretchFactor(1, 2);
    auto* grid = new QGridLayout(this);
    auto* lookInLabel = new QLabel(QStringLiteral("Look &in:"), this);
    // The label leads to the tree, since the look-in field takes no focus from the keyboard.
    lookInLabel->setBuddy(folders_);
    grid->addWidget(lookInLabel, 0, 0);
    grid->addWidget(lookIn_, 0, 1, 1, 2);
    grid->addWidget(panes, 1, 0, 1, 3);
    // Choosing a folder, the field holds the folder shown and takes one typed whole.
    auto* nameLabel = new QLabel(request.folderOnly ? QStringLiteral("&Folder:") : QStringLiteral("File &name:"), this);
    nameLabel->setBuddy(fileName_);
    grid->addWidget(nameLabel, 2, 0);
    grid->addWidget(fileName_, 2, 1);
    grid->addWidget(open_, 2, 2);
    auto* typeLabel = new QLabel(QStringLiteral("Files of &type:"), this);
    typeLabel->setBuddy(types_);
    grid->addWidget(typeLabel, 3, 0);
    grid->addWidget(types_, 3, 1);
    grid->addWidget(cancel, 3, 2);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(1, 1);
    // Choosing a folder, only the tree and the name field are left to work with, so the window is
    // made narrower.
    if (request.folderOnly) {
        for (QWidget* w : {static_cast<QWidget*>(files_), static_cast<QWidget*>(types_),
                           static_cast<QWidget*>(typeLabel), static_cast<QWidget*>(filesLabel_)})
            w->hide();
        resize(460, 440);
    }

    // Open goes through this class's accept, which can refuse and keep the dialog open; Cancel
    // closes at once.
    connect(open_, &QPushButton::clicked, this, &MachineFileDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(folders_, &QTreeWidget::itemExpanded, this, &MachineFileDialog::fillFolder);
    connect(folders_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // showing_ is set while markInTree selects the item itself; without that check, marking a
        // folder would show it a second time.
        if (item && !showing_) showFolder(str(item->data(0, PathRole).toString()));
    });
    connect(files_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item->data(0, FolderRole).toBool()) {
            // folder_ ends in a backslash only at a drive root such as "C:\", so a separator is
            // added otherwise.
            const std::string sep = folder_.back() == '\\' ? "" : "\\";
            showFolder(folder_ + sep + str(item->text(0)));
        } else {
            // With the field emptied, accept takes the selected files rather than what the marks
            // wrote.
            fileName_->clear();
            accept();
        }
    });
    connect(files_, &QTreeWidget::itemSelectionChanged, this, &MachineFileDialog::marksToName);
    connect(types_, &QComboBox::currentIndexChanged, this, [this] { listFiles(); });

    // Only drives C: and Z: are offered, each only when the machine maps it to a host folder that
    // exists.
    for (const char* drive : {"C:\\", "Z:\\"}) {
        auto host = machine_.hostPath(drive);
        std::error_code ec;
        if (!host || !fs::is_directory(*host, ec)) continue;
        auto* item = new QTreeWidgetItem(folders_, QStringList(QString::fromLatin1(drive)));
        item->setData(0, PathRole, QString::fromLatin1(drive));
        item->setIcon(0, style()->standardIcon(QStyle::SP_DriveHDIcon));
        // The expand arrow shows before any child is listed; fillFolder drops it for a folder
        // found empty.
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }

    // The folder asked for, else its nearest existing parent, else drive C:. A folder without its
    // drive (".") would be the program's working folder, which is no folder of the user's.
    std::string start = trimmed(request.folder);
    // Example: "D:\x", "\x" and "/x" count as whole; "." or "sub" start at C:\.
    const bool whole = (start.size() >= 2 && start[1] == ':') || start.starts_with('\\') || start.starts_with('/');
    if (!whole) start = "C:\\";
    bool shown = showFolder(start);
    if (!shown) {
        if (auto host = machine_.hostPath(start)) {
            std::error_code ec;
            // The parents are walked on the host side; the walk stops at the root, where a path is
            // its own parent, or at the first parent showFolder accepts.
            for (fs::path p = host->parent_path(); !shown && !p.empty(); p = p.parent_path()) {
                if (fs::is_directory(p, ec)) shown = showFolder(p.string());
                if (p == p.parent_path()) break;
            }
        }
    }
    if (!shown) showFolder("C:\\");
    fileName_->setFocus();
}

// Returns false and changes nothing when the path does not map or is not a folder; folder_ is
// rebuilt from the host path by windowsPath, so a host path handed in is shown in Windows form.
bool MachineFileDialog::showFolder(std::string_view path) {
    auto host = machine_.hostPath(path);
    std::error_code ec;
    if (!host || !fs::is_directory(*host, ec)) return false;
    folder_ = machine_.windowsPath(*host);
    lookIn_->setText(qs(folder_));
    if (request_.folderOnly) {
        fileName_->setText(qs(folder_));
        fileName_->selectAll();  // typing replaces it
    }
    // The tree is marked first; listFiles then clears the marks of the folder left.
    markInTree(folder_);
    listFiles();
    return true;
}

// FilledRole makes the listing happen once per item, whether it comes from an expansion or from
// markInTree.
void MachineFileDialog::fillFolder(QTreeWidgetItem* item) {
    if (item->data(0, FilledRole).toBool()) return;
    item->setData(0, FilledRole, true);
    const std::string path = str(item->data(0, PathRole).toString());
    std::vector<std::string> names;
    std::error_code ec;
    if (auto host = machine_.hostPath(path)) {
        // Linked folders are left out of the tree, so that expanding it never goes round in a circle.
        for (fs::directory_iterator it(*host, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code typeError;
            if (it->is_directory(typeError) && !it->is_symlink(typeError))
                names.push_back(it->path().filename().string());
        }
    }
    // Subfolders appear sorted without regard to case.
    std::sort(names.begin(), names.end(), lessNoCase);
    // Example: "C:\" already ends in a backslash, so its child is "C:\Data"; "C:\Data" gets one
    // added, so its child is "C:\Data\Sub".
    const std::string prefix = path.back() == '\\' ? path : path + "\\";
    for (const std::string& name : names) {
        auto* child = new QTreeWidgetItem(item, QStringList(qs(name)));
        child->setData(0, PathRole, qs(prefix + name));
        child->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
        child->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    if (names.empty()) item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

void MachineFileDialog::markInTree(std::string_view windowsPath) {
    QTreeWidgetItem* item = nullptr;
    for (int i = 0; i < folders_->topLevelItemCount(); ++i)
        if (folders_->topLevelItem(i)->text(0).front().toUpper() == QChar(windowsPath.front()).toUpper())
            item = folders_->topLevelItem(i);
    if (!item) return;
    std::string_view rest = windowsPath.substr(2);
    while (!rest.empty()) {
        // Repeated backslashes between names are skipped.
        const size_t start = rest.find_first_not_of('\\');
        if (start == std::string_view::npos) break;
        rest.remove_prefix(start);
        const size_t end = rest.find('\\');
        const std::string name = foldCase(std::string(rest.substr(0, end)));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
        fillFolder(item);
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < item->childCount() && !next; ++i)
            if (foldCase(str(item->child(i)->text(0))) == name) next = item->child(i);
        if (!next) break;  // a linked folder: the tree shows its deepest parent
        item->setExpanded(true);
        item = next;
    }
    showing_ = true;
    folders_->setCurrentItem(item);
    folders_->scrollToItem(item);
    showing_ = false;
}

// The list and the remembered marks are cleared first, so files marked in another folder or under
// another type are never chosen.
void MachineFileDialog::listFiles() {
    files_->clear();
    marked_.clear();
    markedText_.clear();
    if (request_.folderOnly) return;
    auto host = machine_.hostPath(folder_);
    if (!host) return;
    // An empty box (index -1) counts as the first type; an index past patterns_ gives no patterns,
    // so only folders are listed.
    const size_t type = static_cast<size_t>(std::max(0, types_->currentIndex()));
    const std::vector<std::string> none;
    const std::vector<std::string>& patterns = type < patterns_.size() ? patterns_[type] : none;
    struct Listed {
        std::string name, folded;
        uintmax_t size = 0;
        fs::file_time_type modified;
    };
    std::vector<Listed> folders, files;
    std::error_code ec;
    for (fs::directory_iterator it(*host, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        std::string name = it->path().filename().string();
        // is_directory follows links, so linked folders are listed here though the tree leaves
        // them out. Folders are listed whatever the type; files only when regular and matched by a
        // pattern.
        if (it->is_directory(typeError)) {
            folders.push_back({name, foldCase(name), 0, {}});
        } else if (it->is_regular_file(typeError) &&
                   std::any_of(patterns.begin(), patterns.end(),
                               [&](const std::string& p) { return matches(p, name); })) {
            Listed file{name, foldCase(name), it->file_size(typeError), it->last_write_time(typeError)};
            files.push_back(std::move(file));
        }
    }
    // Each name folded once, not at every comparison: a folder of thousands sorts at once.
    auto byName = [](const Listed& a, const Listed& b) { return a.folded < b.folded; };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
    const QLocale c = QLocale::c();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(folders.size() + files.size()));
    for (const Listed& folder : folders) {
        auto* item = new QTreeWidgetItem(QStringList(qs(folder.name)));
        item->setIcon(0, folderIcon);
        item->setData(0, FolderRole, true);
        items.append(item);
    }
    for (const Listed& file : files) {
        // The file clock is turned into system time, then into milliseconds since the epoch, which
        // QDateTime takes.
        const auto since = std::chrono::file_clock::to_sys(file.modified);
        const QDateTime modified = QDateTime::fromMSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::milliseconds>(since.time_since_epoch()).count());
        // Sizes are written by the C locale, the same text that is measured below for the column's
        // width.
        auto* item = new QTreeWidgetItem({qs(file.name), c.toString(static_cast<qulonglong>(file.size)),
                                          modified.toString("dd-MM-yyyy hh:mm")});
        item->setIcon(0, fileIcon);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        items.append(item);
    }
    // Added in one go and measured from their texts: item by item, with columns sized to their
    // contents, a folder of thousands of files took seconds.
    files_->addTopLevelItems(items);
    const QFontMetrics metrics(files_->font());
    // The size column fits its header and every size shown; the date column fits its header or a
    // sample in the date's format.
    int sizeWidth = metrics.horizontalAdvance(files_->headerItem()->text(1));
    for (const Listed& file : files)
        sizeWidth = std::max(sizeWidth, metrics.horizontalAdvance(c.toString(static_cast<qulonglong>(file.size))));
    const int dateWidth = std::max(metrics.horizontalAdvance(QStringLiteral("00-00-0000 00:00")),
                                   metrics.horizontalAdvance(files_->headerItem()->text(2)));
    // Both margins of the focus frame, plus 16 pixels of room.
    const int pad = 2 * files_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 16;
    files_->header()->resizeSection(1, sizeWidth + pad);
    files_->header()->resizeSection(2, dateWidth + pad);
}

// Only files are written into the field; when only folders are marked, it keeps its text. Example:
// one file gives its bare name, even with spaces; files a and b give "\"a\" \"b\"".
void MachineFileDialog::marksToName() {
    std::vector<std::string> names;
    for (QTreeWidgetItem* item : files_->selectedItems())
        if (!item->data(0, FolderRole).toBool()) names.push_back(str(item->text(0)));
    if (names.empty()) return;
    std::string text = names.size() == 1 ? names[0] : std::string();
    if (names.size() > 1)
        for (const std::string& n : names) text += (text.empty() ? "\"" : " \"") + n + "\"";
    fileName_->setText(qs(text));
    // The field holds only so much of a long list: while it shows what the marks wrote, Open
    // takes the marks themselves.
    marked_ = std::move(names);
    markedText_ = fileName_->text();
}

// The message bears the dialog's title; the dialog stays open with the focus back in the name
// field.
void MachineFileDialog::refuse(const std::string& text) {
    runtime::messageBox(str(windowTitle()), text, runtime::MessageIcon::Exclamation);
    fileName_->setFocus();
}

// Tries in turn: a folder in folder mode, the marks unchanged since they were written, the text
// typed, then the selection.
void MachineFileDialog::accept() {
    if (request_.folderOnly) {
        chooseFolder(trimmed(str(fileName_->text())));
        return;
    }
    if (!marked_.empty() && fileName_->text() == markedText_) {
        choose(marked_);
        return;
    }
    const std::string text = trimmed(str(fileName_->text()));
    if (!text.empty()) {
        // With a single choice, the whole text is one name, quotes and all.
        choose(request_.multiple ? typedNames(text) : std::vector<std::string>{text});
        return;
    }
    // Nothing typed: the marked files, or the one marked folder opened.
    std::vector<std::string> names;
    QTreeWidgetItem* folder = nullptr;
    for (QTreeWidgetItem* item : files_->selectedItems()) {
        if (item->data(0, FolderRole).toBool())
            folder = item;
        else
            names.push_back(str(item->text(0)));
    }
    if (!names.empty()) {
        choose(names);
    } else if (folder) {
        // Files marked alongside a folder win; only a folder marked alone is opened.
        showFolder(folder_ + (folder_.back() == '\\' ? "" : "\\") + str(folder->text(0)));
    }
}

// False keeps the dialog open, after a message or after showing the folder that was typed.
bool MachineFileDialog::choose(const std::vector<std::string>& typed) {
    if (typed.empty()) return false;
    // Zero means no limit; a limit applies only in multiple mode with a positive maxFiles.
    const size_t most = request_.multiple && request_.maxFiles > 0 ? static_cast<size_t>(request_.maxFiles) : 0;
    if (most && typed.size() > most) {
        refuse(tooManyFiles(most, typed.size()));
        return false;
    }
    std::vector<fs::path> chosen;
    for (const std::string& name : typed) {
        // A name is in the folder shown; "\..." is on its drive; "X:..." and host paths stand alone.
        std::string path = name;
        // Example, with folder_ "C:\Data": "\x\a.txt" gives "C:\x\a.txt", "a.txt" gives
        // "C:\Data\a.txt"; "D:\a.txt", "/home/a" and "\\server\a" stay as typed.
        if (name.front() == '\\' && name.rfind("\\\\", 0) != 0)
            path = folder_.substr(0, 2) + name;
        else if (!isDrivePath(name) && name.front() != '/' && name.front() != '\\')
            path = folder_ + (folder_.back() == '\\' ? "" : "\\") + name;
        auto host = machine_.hostPath(path);
        if (!host) {
            refuse(path + "\n" + host.error().text);
            return false;
        }
        std::error_code ec;
        // One name that is a folder opens that folder; among several names, a folder fails as a
        // file not found.
        if (typed.size() == 1 && fs::is_directory(*host, ec)) {
            showFolder(path);
            fileName_->clear();
            return false;
        }
        if (!fs::is_regular_file(*host, ec)) {
            refuse(path + "\nFile not found.\nCheck the file name and try again.");
            return false;
        }
        chosen.push_back(*host);
    }
    // Every file must share the first one's folder, since the answer carries one folder and bare
    // file names.
    const fs::path parent = chosen.front().parent_path();
    for (const fs::path& p : chosen)
        if (p.parent_path() != parent) {
            refuse("The files chosen together must lie in one folder.");
            return false;
        }
    answer_ = {1, machine_.windowsPath(parent), {}};
    for (const fs::path& p : chosen) answer_.files.push_back(p.filename().string());
    QDialog::accept();
    return true;
}

bool MachineFileDialog::chooseFolder(const std::string& typed) {
    // Nothing typed chooses the folder shown.
    if (typed.empty()) {
        answer_ = {1, folder_, {}};
        QDialog::accept();
        return true;
    }
    // A folder stands alone: one relative to the folder shown would be easy to mistake.
    std::string path = typed;
    // Example, with folder_ "C:\Data": "\Builds" gives "C:\Builds"; "Builds" is refused.
    if (typed.front() == '\\' && typed.rfind("\\\\", 0) != 0)
        path = folder_.substr(0, 2) + typed;
    else if (!isDrivePath(typed) && typed.front() != '/') {
        refuse("\"" + typed + "\" is not a whole path.\nType the folder with its drive, for example C:\\Builds.");
        return false;
    }
    auto host = machine_.hostPath(path);
    if (!host) {
        refuse(path + "\n" + host.error().text);
        return false;
    }
    std::error_code ec;
    if (fs::exists(*host, ec) && !fs::is_directory(*host, ec)) {
        refuse(path + "\nis a file, not a folder.");
        return false;
    }
    if (!fs::exists(*host, ec)) {
        // Any answer but 1 leaves the dialog open, with the focus in the field.
        if (runtime::messageBox(str(windowTitle()), path + "\ndoes not exist.\n\nCreate it?",
                                runtime::MessageIcon::Question, runtime::MessageButtons::YesNo, 1) != 1) {
            fileName_->setFocus();
            return false;
        }
        // Missing parents are made too; a folder still not there afterwards is refused.
        fs::create_directories(*host, ec);
        if (ec || !fs::is_directory(*host, ec)) {
            refuse(path + "\ncannot be created.");
            return false;
        }
    }
    answer_ = {1, machine_.windowsPath(*host), {}};
    QDialog::accept();
    return true;
}

// Without a Qt application, or when the machine cannot be opened, the answer's result is -1;
// otherwise it is whatever answer_ holds once the dialog closes.
runtime::FileOpenAnswer MachineFileDialogs::open(const runtime::FileOpenRequest& request) {
    runtime::FileOpenAnswer none;
    none.result = -1;
    if (!QApplication::instance()) return none;
    auto machine = platform::Machine::open();
    if (!machine) {
        runtime::messageBox(request.title, "The machine folder cannot be opened: " + machine.error().text,
                            runtime::MessageIcon::StopSign);
        return none;
    }
    // The active window owns the dialog, so it stays above the window that asked.
    MachineFileDialog dialog(*machine, request, QApplication::activeWindow());
    dialog.exec();
    return dialog.answer();
}

void installMachineFileDialogs() {
    // The static instance outlives every call, so the pointer handed to the runtime stays valid.
    static MachineFileDialogs dialogs;
    runtime::setFileDialogProvider(&dialogs);
}

}  // namespace pakomo
