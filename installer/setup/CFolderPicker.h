#pragma once
// "Choose folder": file-system folders only, starting from the desktop, with the machine's drives
// below it as Windows paths. A picker for a folder Setup writes offers only the drives Setup may
// change (C:\, not the host's root Z:\); one for a disc folder, which Setup only reads, offers both.
// It opens at the folder the caller's field names, also one that is not there yet.
#include <QDialog>
#include <string>
#include <string_view>

#include "platform/Machine.h"

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace setup {

enum class FolderScope { Writable, Readable };

class CFolderPicker : public QDialog {
    Q_OBJECT
public:
    CFolderPicker(const platform::Machine& machine, const QString& title, std::string_view start,
                  QWidget* owner, FolderScope scope = FolderScope::Writable);

    // The Windows path of the marked folder; "" when none is marked (the desktop itself).
    std::string Folder() const;
    // Opens the tree down to a Windows path and marks it; the levels that are not there yet are
    // shown as new folders below the deepest one that is. False, with nothing marked, when its
    // drive is not offered.
    bool SelectFolder(std::string_view windowsPath);
    QTreeWidget* tree() const { return tree_; }
    // The drives offered, in order ("C:\\", ...).
    QStringList Drives() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Fill(QTreeWidgetItem* item);

    const platform::Machine& machine_;
    QTreeWidget* tree_;
    QTreeWidgetItem* desktop_;
    QPushButton* ok_;
};

}  // namespace setup
