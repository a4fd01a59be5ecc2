#include "installer/setup/UnownedAccessKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QShortcutEvent>

namespace setup {

namespace {

class CUnownedAccessKeys : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Shortcut) {
            auto* button = qobject_cast<QAbstractButton*>(object);
            const auto* shortcut = static_cast<QShortcutEvent*>(event);
            // One shared by two controls only takes the keyboard to the next, as Qt does.
            if (!button || !button->isEnabled() || shortcut->isAmbiguous() || shortcut->key() != button->shortcut())
                return false;
            if (button->isCheckable()) button->setFocus(Qt::ShortcutFocusReason);
            button->click();
            return true;
        }
        if (event->type() != QEvent::KeyPress || !object->isWidgetType()) return false;
        const auto* key = static_cast<const QKeyEvent*>(event);
        // AltGr arrives as Ctrl+Alt on Windows keyboards: it types its character.
        const Qt::KeyboardModifiers mods = key->modifiers();
        if (!(mods & Qt::AltModifier) || (mods & (Qt::ControlModifier | Qt::MetaModifier))) return false;
        const QString text = key->text();
        return !text.isEmpty() && text.front().isPrint();
    }
};

}  // namespace

void DropUnownedAccessKeys(QApplication& application) {
    application.installEventFilter(new CUnownedAccessKeys(&application));
}

}  // namespace setup
