/*
 * Gives every wizard page its shared frame: a fixed-size modal dialog whose Back, Next and Cancel
 * buttons end it with page::Back, page::Next or page::Cancel through done(). Back and a passed
 * Next call StorePageValues first, so the run's state keeps the page's values; a failed check
 * shows a box and leaves the page open. Cancel, Escape and the close box go through reject, which
 * asks ConfirmCancel and otherwise hands the keyboard back with RestoreFocus. The buttons are made
 * before a page's own controls, so the first show moves them to the end of the tab chain.
 */
#include "installer/setup/CWizardPage.h"

#include "installer/logic/StringTable.h"
#include "installer/setup/CFolderPicker.h"
#include "installer/setup/DialogUnits.h"
#include "installer/setup/SetupResources.h"

#include <QPainter>

namespace setup {

bool ConfirmCancel(CSetupApp& app) {
    return app.ui().MessageBox(ids::ConfirmCancel, MsgButtons::YesNo, MsgIcon::Exclamation) == answer::Yes;
}

void RestoreFocus(QWidget* dialog, QWidget* before) {
    QWidget* target = before;
    auto* button = qobject_cast<QPushButton*>(target);
    // A focused button that is not the default, such as Cancel or Browse, is dropped so that Enter
    // does not reopen its dialog; the loop then keeps the last default button found that is
    // visible and enabled.
    if (!target || !target->isVisible() || !target->isEnabled() || (button && !button->isDefault())) {
        target = nullptr;
        for (QPushButton* b : dialog->findChildren<QPushButton*>())
            if (b->isDefault() && b->isVisible() && b->isEnabled()) target = b;
    }
    if (target) target->setFocus(Qt::OtherFocusReason);
}

std::string PickFolder(CSetupApp& app, QWidget* owner, const QString& title, std::string_view start,
                       FolderScope scope) {
    // Read before exec(), because the modal picker takes the keyboard while it runs.
    QWidget* before = owner ? owner->focusWidget() : nullptr;
    CFolderPicker dialog(app.machine(), title, start, owner, scope);
    const bool chosen = dialog.exec() == QDialog::Accepted;
    if (owner) RestoreFocus(owner, before);
    // A picker that was turned down gives "", which callers take as no choice.
    if (!chosen) return {};
    return dialog.Folder();
}

void PaintSeparator(QWidget* widget) {
    QPainter p(widget);
    p.setPen(QColor(64, 64, 64));
    // Dark line with a white line one pixel below it, drawn for the etched look.
    p.drawLine(7, 277, 443, 277);
    p.setPen(Qt::white);
    p.drawLine(7, 278, 443, 278);
}

CWizardPage::CWizardPage(CSetupApp& app, int templateId, const QString& caption, QWidget* owner, bool sidePicture)
    : QDialog(owner), app_(app) {
    // Gives control(id) and the pages one naming scheme: the dialog's object name is its template
    // id.
    setObjectName(QString::number(templateId));
    setWindowTitle(caption);
    setFont(dialogFont());
    setFixedSize(dluSize(303, 194));
    setWindowFlags(DialogFlags);
    PlaceDialog(this);
    if (sidePicture) {
        auto* picture = new QLabel(this);
        picture->setGeometry(dlu(3, 1, 81, 161));
        picture->setPixmap(LoadSetupBitmap(SidePictureId).scaled(picture->size()));
    }
    back_ = addButton(page::Back, dlu(135, 178, 50, 12), QStringLiteral("&<< Previous"));
    next_ = addButton(page::Next, dlu(185, 178, 50, 12), QStringLiteral("Next &>>"));
    cancel_ = addButton(page::Cancel, dlu(246, 178, 50, 12), QStringLiteral("&Cancel"));
    // Enter presses Next.
    next_->setDefault(true);
    connect(back_, &QPushButton::clicked, this, &CWizardPage::GoBack);
    // Runs the page's own override of OnNext, so pages with a check of their own get it.
    connect(next_, &QPushButton::clicked, this, [this] { OnNext(); });
    // Shares reject with Escape and the close box, so all of them ask before cancelling.
    connect(cancel_, &QPushButton::clicked, this, &CWizardPage::reject);
}

QWidget* CWizardPage::control(int id) const { return findChild<QWidget*>(QString::number(id)); }

QLabel* CWizardPage::addStatic(int id, QRect where, const QString& text) {
    auto* label = new QLabel(text, this);
    // With id 0 the object name stays empty, so control() cannot find these labels.
    if (id) label->setObjectName(QString::number(id));
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(where);
    label->setWordWrap(true);
    // The unnamed labels are one line each; they keep their whole text where this font is wider.
    if (!id) {
        label->setWordWrap(false);
        // Widened to at least the text's size hint; the height stays as given.
        label->resize(std::max(where.width(), label->sizeHint().width()), where.height());
    }
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

QPushButton* CWizardPage::addButton(int id, QRect where, const QString& text) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(QString::number(id));
    button->setGeometry(where);
    return button;
}

void CWizardPage::GoBack() {
    // Stored before done(), so values typed on this page survive a trip back.
    StorePageValues();
    done(page::Back);
}

void CWizardPage::ValidateAndNext(bool ok, uint32_t messageId, QWidget* focusControl) {
    if (ok) {
        StorePageValues();
        done(page::Next);
        return;
    }
    app_.ui().MessageBox(messageId, MsgButtons::Ok, MsgIcon::Exclamation);
    if (focusControl) focusControl->setFocus();
}

void CWizardPage::FocusRefused(QLineEdit* field) {
    field->setFocus();
    field->selectAll();
}

void CWizardPage::HideControl(int id) {
    if (auto* w = control(id)) w->hide();
}

void CWizardPage::reject() {
    QWidget* before = focusWidget();
    if (ConfirmCancel(app_)) {
        done(page::Cancel);
        return;
    }
    RestoreFocus(this, before);
}

void PutButtonsLast(QWidget* dialog, std::initializer_list<QPushButton*> buttons) {
    // A widget joins the end of its window's focus chain when it gets its parent, and the chain
    // is a ring, so the buttons are given their parent again instead of being reordered.
    for (QPushButton* b : buttons) {
        const QRect where = b->geometry();
        const bool hidden = b->isHidden(), isDefault = b->isDefault();
        // Parenting again puts the button at the end of the focus chain.
        b->setParent(nullptr);
        b->setParent(dialog);
        // Geometry, hidden state and default status are set again after the new parenting.
        b->setGeometry(where);
        b->setHidden(hidden);
        b->setDefault(isDefault);
    }
}

void CWizardPage::showEvent(QShowEvent* event) {
    // The buttons are made before the page's own controls.
    if (!tabOrdered_) {
        // Set first, so the buttons are moved on the first show only.
        tabOrdered_ = true;
        PutButtonsLast(this, {back_, next_, cancel_});
    }
    QDialog::showEvent(event);
}

void CWizardPage::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    // Drawn after the base painting, so the line lies on top.
    PaintSeparator(this);
}

}  // namespace setup
