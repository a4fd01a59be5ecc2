#pragma once
// The item of a runtime list, shared by the list's source files.
#include <QIcon>
#include <QString>
#include <QTreeWidgetItem>
#include <QVariant>

#include <utility>

namespace runtime::detail {

// An item that sorts by the place the list gives it, so that the model puts the items in the
// list's order without taking them out and in again.
// It also holds its picture and its label itself: the view asks for the picture only to draw the
// item, so that thousands of items share their picture without a value made for each, and a label
// kept as it is costs a list of thousands of products none of the item's own bookkeeping.
class RankedItem : public QTreeWidgetItem {
public:
    int rank = 0;
    bool operator<(const QTreeWidgetItem& other) const override {
        return rank < static_cast<const RankedItem&>(other).rank;
    }
    QVariant data(int column, int role) const override {
        if (column == 0 && role == Qt::DecorationRole) return picture_.isNull() ? QVariant() : QVariant(picture_);
        if (column == 0 && labelled_ && (role == Qt::DisplayRole || role == Qt::EditRole)) return label_;
        return QTreeWidgetItem::data(column, role);
    }
    void setData(int column, int role, const QVariant& value) override {
        if (column != 0 || (role != Qt::DisplayRole && role != Qt::EditRole))
            return QTreeWidgetItem::setData(column, role, value);
        QString label = value.toString();
        if (labelled_ && label == label_) return;
        label_ = std::move(label);
        labelled_ = true;
        if (treeWidget()) emitDataChanged();
    }
    void setPicture(const QIcon& icon) {
        picture_ = icon;
        if (treeWidget()) emitDataChanged();
    }
    // The label of a new item, not yet in a tree: no variant made and read back for it.
    void setLabel(QString label) {
        label_ = std::move(label);
        labelled_ = true;
    }
    // The label the item keeps as it is shown, if it keeps one: read without a copy.
    const QString* keptLabel() const { return labelled_ ? &label_ : nullptr; }
    // The text of the first column as the view shows it.
    QString label() const { return labelled_ ? label_ : QTreeWidgetItem::data(0, Qt::DisplayRole).toString(); }
    // What one item of a list of one column shows, handed to another place by a sort.
    struct Content {
        QIcon picture;
        QString label;
        bool labelled = false;
    };
    Content takeContent() { return {std::move(picture_), std::move(label_), labelled_}; }
    void putContent(Content content) {
        picture_ = std::move(content.picture);
        label_ = std::move(content.label);
        labelled_ = content.labelled;
    }

private:
    QIcon picture_;
    QString label_;
    bool labelled_ = false;
};

}  // namespace runtime::detail
