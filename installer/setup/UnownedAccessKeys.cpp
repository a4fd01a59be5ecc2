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
            auto* choice = qobject_cast<QAbstractButton*>(object);
            if (!choice || !choice->isCheckable() || !choice->isEnabled() ||
                static_cast<QShortcutEvent*>(event)->isAmbiguous())
                return false;
            choice->setFocus(Qt::ShortcutFocusReason);
            choice->click();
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
