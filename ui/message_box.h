// Message boxes with the style flags and results of the original program's message boxes, so
// that every part asks its questions the same way: plain text, the buttons and icon the style
// names, the program's name as the caption when none is given.
#pragma once

#include <QString>

class QWidget;

namespace dv {

// Buttons.
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
// Icons.
inline constexpr unsigned MB_ICONHAND = 0x10;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x30;
inline constexpr unsigned MB_ICONASTERISK = 0x40;
// Modality: every box here blocks the whole program until it is answered, as a task-modal box
// does; the flag is accepted so that callers can say what they mean.
inline constexpr unsigned MB_TASKMODAL = 0x2000;

// Results.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// The program's name, the caption of a box that is given none.
inline constexpr const char* PROGRAM_TITLE = "Diskvigil";

// Shows `text` and waits for the answer; `owner` may be null (a box of its own, centred on the
// screen). Escape answers Cancel, or OK where there is no Cancel button; closing the box likewise.
int MessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned style);

// A box with the program's name as caption, as the framework shows its own messages.
int AfxMessageBox(const QString& text, unsigned style = MB_OK);

}  // namespace dv
