/*
 * Turns one key combination into a command across the whole application. The constructor installs
 * an event filter on the application object, if one exists, and every key press passing through it
 * is compared with the stored combination.
 */
#include "desktop/key_accelerator.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace dv {

KeyAccelerator::KeyAccelerator(QKeyCombination keys, std::function<void()> command)
    : keys_(keys), command_(std::move(command)) {
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

KeyAccelerator::~KeyAccelerator() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

// Auto-repeats never fire the command. A match is consumed so that no widget sees the key;
// anything else passes on.
bool KeyAccelerator::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
  auto* press = static_cast<QKeyEvent*>(event);
  // The keypad flag says where the key is, not what was pressed.
  const Qt::KeyboardModifiers modifiers = press->modifiers() & ~Qt::KeypadModifier;
  if (press->isAutoRepeat() || press->key() != keys_.key() ||
      modifiers != keys_.keyboardModifiers())
    return QObject::eventFilter(watched, event);
  command_();
  return true;
}

}  // namespace dv
