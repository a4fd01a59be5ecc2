#include "installer/setup/CFolderPicker.h"

#include <QDialogButtonBox>
#include <QFont>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <vector>

#include "installer/logic/SafeNames.h"
#include "installer/setup/DialogUnits.h"

namespace setup {

namespace {

constexpr int PathRole = Qt::UserRole;
constexpr int FilledRole = Qt::UserRole + 1;

QString qs(std::string_view text) { return QString::fromLocal8Bit(text.data(), qsizetype(text.size())); }

bool lessNoCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

bool equalNoCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// The folders directly inside a host folder, by name; unreadable ones are left out.
std::vector<std::string> subfolders(const std::filesystem::path& host) {
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(host, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_directory(typeError) && !it->is_symlink(typeError))
            names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end(), lessNoCase);
    return names;
}

}  // namespace

CFolderPicker::CFolderPicker(const platform::Machine& machine, const QString& title, std::string_view start,
                             QWidget* owner, FolderScope scope)
    : QDialog(owner), machine_(machine) {
    setObjectName(QStringLiteral("PickFolder"));
    setWindowTitle(title);
    setWindowFlags(DialogFlags);
    setFont(dialogFont());
    setFixedSize(dluSize(200, 180));
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("folders"));
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(true);
    // A folder name longer than the tree is wide is shown whole, the tree scrolling sideways to
    // it, as a system tree does: the column takes the width of the widest name shown.
    tree_->header()->setStretchLastSection(false);
    tree_->setTextElideMode(Qt::ElideNone);
    tree_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tree_);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (!Folder().empty()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(tree_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        Fill(item);
        tree_->resizeColumnToContents(0);
    });
    connect(tree_, &QTreeWidget::itemCollapsed, this, [this] { tree_->resizeColumnToContents(0); });
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item->childCount() == 0 && !Folder().empty()) accept();
    });
    // The desktop is no folder of the machine: it only holds the drives, and OK waits for a folder.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { ok_->setEnabled(!Folder().empty()); });

    desktop_ = new QTreeWidgetItem(tree_, QStringList(QStringLiteral("Desktop")));
    desktop_->setData(0, FilledRole, true);
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const std::string drive = std::string(1, letter) + ":\\";
        auto host = machine_.hostPath(drive);
        if (!host || !std::filesystem::is_directory(*host)) continue;
        // Setup writes only where the machine lets it change things; a folder elsewhere would
        // fail only after the installation has begun.
        if (scope == FolderScope::Writable && !machine_.changeablePath(drive)) continue;
        auto* item = new QTreeWidgetItem(desktop_, QStringList(qs(drive)));
        item->setData(0, PathRole, qs(drive));
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    desktop_->setExpanded(true);
    if (!SelectFolder(start)) {
        tree_->resizeColumnToContents(0);
        tree_->setCurrentItem(desktop_);
    }
    ok_->setEnabled(!Folder().empty());
    PlaceDialog(this);
}

void CFolderPicker::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Measured over the rows the tree shows, which it knows once it has its size.
    tree_->resizeColumnToContents(0);
}

QStringList CFolderPicker::Drives() const {
    QStringList drives;
    for (int i = 0; i < desktop_->childCount(); ++i) drives << desktop_->child(i)->text(0);
    return drives;
}

void CFolderPicker::Fill(QTreeWidgetItem* item) {
    if (item->data(0, FilledRole).toBool()) return;
    item->setData(0, FilledRole, true);
    const std::string path = item->data(0, PathRole).toString().toLocal8Bit().toStdString();
    auto host = machine_.hostPath(path);
    std::vector<std::string> names;
    if (host) names = subfolders(*host);
    const std::string prefix = path.back() == '\\' ? path : path + "\\";
    for (const auto& name : names) {
        auto* child = new QTreeWidgetItem(item, QStringList(qs(name)));
        child->setData(0, PathRole, qs(prefix + name));
        child->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    if (names.empty()) item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

bool CFolderPicker::SelectFolder(std::string_view windowsPath) {
    if (windowsPath.size() < 2 || windowsPath[1] != ':') return false;
    QTreeWidgetItem* item = nullptr;
    for (int i = 0; i < desktop_->childCount(); ++i)
        if (desktop_->child(i)->text(0).front().toUpper() == QChar(windowsPath[0]).toUpper())
            item = desktop_->child(i);
    if (!item) return false;
    std::string_view rest = windowsPath.substr(2);
    while (!rest.empty()) {
        const auto start = rest.find_first_not_of("\\/");
        if (start == std::string_view::npos) break;
        rest.remove_prefix(start);
        const auto end = rest.find_first_of("\\/");
        const std::string_view name = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
        Fill(item);
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < item->childCount() && !next; ++i)
            if (equalNoCase(item->child(i)->text(0).toLocal8Bit().toStdString(), name)) next = item->child(i);
        if (!next) {
            // A folder not made yet (the product's own, as a rule) is still the one the field
            // names: it is shown where it will be, so that OK gives it back as it was.
            if (!IsSafeSingleName(name)) break;
            const std::string parent = item->data(0, PathRole).toString().toLocal8Bit().toStdString();
            // A folder found empty would not open to show it.
            item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
            next = new QTreeWidgetItem(item, QStringList(qs(name)));
            next->setData(0, PathRole,
                          qs((parent.back() == '\\' ? parent : parent + "\\") + std::string(name)));
            next->setData(0, FilledRole, true);
            QFont font = next->font(0);
            font.setItalic(true);
            next->setFont(0, font);
        }
        item->setExpanded(true);
        item = next;
    }
    tree_->resizeColumnToContents(0);
    tree_->setCurrentItem(item);
    tree_->scrollToItem(item);
    return true;
}

std::string CFolderPicker::Folder() const {
    const QTreeWidgetItem* item = tree_->currentItem();
    return item ? item->data(0, PathRole).toString().toLocal8Bit().toStdString() : std::string();
}

}  // namespace setup
