// CCreditsDlg: the hidden "Credits" dialog. The names of the people who made the program scroll
// up through a fixed rectangle one pixel every 20 ms, beside the maker's picture; whenever more
// than a thin strip has to be redrawn (the first showing, the dialog uncovered) the list starts
// again from its first line.
#pragma once

#include <QDialog>
#include <QPushButton>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QTimer>

namespace dv {

inline constexpr unsigned TIMER_CREDITS_SCROLL = 52;
inline constexpr int CREDITS_SCROLL_MS = 20;
// The lines that scroll by: entries 0 to 44 of the list. The last two are never reached.
inline constexpr int CREDITS_SHOWN_LINES = 45;
// A repaint at most this many pixels high is the strip a scroll step leaves.
inline constexpr int CREDITS_STRIP_LIMIT = 4;

// The 47 entries of the list: headings, names with four blanks before them, and blank lines.
QStringList CreditLines();

class CCreditsDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CCreditsDlg(QWidget* parent = nullptr);

  // TIMER_CREDITS_SCROLL moves the rectangle's pixels up by one row and paints the row it frees
  // at once; other identifiers are not the dialog's.
  void OnTimer(unsigned identifier);

  QTimer scrollTimer;
  int lineOffset = 0;  // pixel rows of the current line that have entered the rectangle
  int lineIndex = 0;   // the current line
  QStringList creditLines;
  QRect scrollRect;  // in client pixels
  QSize lineExtent;  // of line 0 in the system font; its height is every line's pitch
  QPushButton* doneButton = nullptr;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void OnInitDialog();
};

}  // namespace dv
