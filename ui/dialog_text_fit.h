// Keeps the texts of a fixed-size dialog whole with whatever font the desktop gives. A layout in
// dialog units keeps its proportions with any font, but not every font sets a given word in the
// same share of its average letter width: with a wide font a label or a check box text can run
// past the end of its control and be cut off.
#pragma once

#include <vector>

class QPlainTextEdit;
class QWidget;

namespace dv {

// How far a dialog's controls and width have been stretched across (1 when never).
double DialogWidthScale(const QWidget& dialog);

// Stretches a dialog, already laid out in dialog units, across until the one-line text of every
// label, check box, radio button and push button among its direct children fits, and, for the
// edits in `keepLines`, until their longest line fits without breaking (their text is broken into
// lines by hand). Every position and width across is multiplied by the largest shortfall, at most
// by 4/3, so the layout keeps its proportions and no two controls come to overlap; a fixed width
// grows with them. Later mappings of dialog units on the dialog (the pictures it draws) are
// stretched alike. Returns the factor applied.
double FitDialogToTexts(QWidget& dialog, const std::vector<const QPlainTextEdit*>& keepLines = {});

// The two halves of FitDialogToTexts, for a window whose pages must all be stretched alike: the
// factor a dialog needs (1 when its texts fit, at most 4/3), and the stretch by a given factor
// (nothing for 1 or less).
double TextShortfall(const QWidget& dialog,
                     const std::vector<const QPlainTextEdit*>& keepLines = {});
void StretchDialogAcross(QWidget& dialog, double scale);

// A position across, in pixels, as stretched by `scale`: stretching each edge on its own keeps
// adjoining controls adjoining.
int StretchAcross(int pixels, double scale);

}  // namespace dv
