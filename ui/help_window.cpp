#include "ui/help_window.h"

#include <QDialog>
#include <QPointer>
#include <QScrollBar>
#include <QUrl>

namespace dv {
namespace {

QPointer<CHelpWindow> current;

}  // namespace

CHelpWindow::CHelpWindow() {
  // Closing the window ends it; the next request makes a fresh one.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlag(Qt::Window);
  setWindowTitle(QStringLiteral("Diskvigil Help"));
  // Links within the document move within it; links to the web open in the user's browser.
  setOpenExternalLinks(true);
  resize(600, 520);
}

CHelpWindow* CHelpWindow::Current() {
  return current;
}

CHelpWindow* CHelpWindow::ShowTopic(const QString& keyword, QWidget* owner) {
  if (!current) current = new CHelpWindow;
  CHelpWindow* window = current;
  if (owner) window->LendTo(owner->window());
  window->topic_ = keyword;
  window->show();
  window->raise();
  window->activateWindow();
  window->setSource(QUrl(QString::fromLatin1(HELP_DOCUMENT)));
  // An anchor that is not in the document leaves the view where it is: start from the top.
  window->verticalScrollBar()->setValue(0);
  if (!keyword.isEmpty()) window->scrollToAnchor(keyword);
  return window;
}

void CHelpWindow::LendTo(QWidget* owner) {
  if (owner == this || parentWidget() == owner) return;
  // A window that belongs to the modal dialog is not blocked by it.
  const QRect place = geometry();
  const bool placed = isVisible() || testAttribute(Qt::WA_Moved);
  setParent(owner, Qt::Window);
  if (placed) setGeometry(place);
  if (auto* dialog = qobject_cast<QDialog*>(owner))
    connect(dialog, &QDialog::finished, this, &CHelpWindow::StandAlone, Qt::UniqueConnection);
}

// The dialog has ended and will be destroyed with its children; the help window stays.
void CHelpWindow::StandAlone() {
  if (!parentWidget()) return;
  disconnect(parentWidget(), nullptr, this, nullptr);
  const bool visible = isVisible();
  const QRect place = geometry();
  setParent(nullptr, Qt::Window);
  setGeometry(place);
  if (visible) show();
}

}  // namespace dv
