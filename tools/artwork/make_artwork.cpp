// make_artwork: draws every picture the program shows (status banners, title banner, badge,
// logos, drive buttons, tray pictures, the hand cursor and the program icon) from one table,
// writes them under res/ together with their entries in res/diskvigil.qrc, and draws a contact
// sheet to look them over. tools/make-artwork builds and runs it; docs/artwork.md explains it.
//
//   make_artwork --out RESDIR [--sheet FILE]   draw every picture into RESDIR
//   make_artwork --check RESDIR                compare the pictures in RESDIR with the table

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// Pictures drawn centred on a dialog treat this colour as see-through.
constexpr QRgb kMagenta = 0xFFFF00FF;
// Antialiased edges of see-through pictures are blended onto the usual window colour of a light
// desktop theme, so that no pink fringe shows where the magenta is keyed out.
const QColor kWindowGrey(0xEF, 0xEF, 0xEF);

// Chooses how Render turns a drawing into the saved image, and which rules Problem checks that
// image against. Magenta, Opaque and SixteenColours pictures are flattened onto the window grey.
// Alpha ones keep their transparency.
enum class Background {
  Magenta,         // everything not drawn is RGB(255, 0, 255); drawn whole by the transparent blit
  Opaque,          // every pixel drawn, no magenta anywhere
  SixteenColours,  // opaque, and only the sixteen standard colours of a 16-colour bitmap
  Alpha,           // real transparency (cursor, program icon)
};

using Draw = std::function<void(QPainter&, const QRect&)>;

// One entry of the table: where the picture goes, how big it is shown, how it is flattened, and
// the function that draws it. Pictures builds the list, and Render, Problem, WriteQrc and
// ContactSheet all read it, so a change here reaches both modes.
struct Picture {
  QString file;  // relative to res/
  int number;    // the picture's resource number; 0 for the program icon
  // The size the program shows, in drawing units. A scale-2 entry keeps the small size here, and
  // only PixelSize doubles it.
  QSize size;
  // Decides how Render flattens the drawing and which of Problem's rules apply to the saved file.
  Background background;
  QString role;  // one line: what the user sees it as
  // Called once by Render with a painter whose units are those of `size` and the rect (0, 0,
  // size). Anything it leaves untouched stays transparent until Render flattens it.
  Draw draw;
  // 2: the same picture drawn at twice the size (NUMBER@2x.png), for high-density screens; `size`
  // stays the size it is shown at, and the drawing works in those units.
  int scale = 1;
};

// The picture's size in pixels.
QSize PixelSize(const Picture& pic) {
  // Multiplies the shown size by the scale: a 467 × 57 banner at scale 2 is 934 × 114 pixels.
  // Render, Problem and the contact sheet all work from this size.
  return pic.size * pic.scale;
}

// ---- fonts -------------------------------------------------------------------------------------

// DejaVu from Debian (fonts-dejavu-core, fonts-dejavu-extra), loaded by file so that the result
// does not depend on which fonts the machine's fontconfig prefers.
const char* const kFontDir = "/usr/share/fonts/truetype/dejavu/";
// LoadFonts registers these in order, and every one must load, because the first failure ends
// generation.
const char* const kFontFiles[] = {
    "DejaVuSans.ttf",          "DejaVuSans-Bold.ttf",          "DejaVuSans-BoldOblique.ttf",
    "DejaVuSansCondensed.ttf", "DejaVuSansCondensed-Bold.ttf", "DejaVuSerif.ttf",
    "DejaVuSerif-Bold.ttf",    "DejaVuSerif-BoldItalic.ttf",   "DejaVuSerifCondensed-Bold.ttf",
    "DejaVuSansMono-Bold.ttf",
};

const QString kSans = QStringLiteral("DejaVu Sans");
const QString kCondensed = QStringLiteral("DejaVu Sans Condensed");
const QString kSerif = QStringLiteral("DejaVu Serif");
const QString kSerifCondensed = QStringLiteral("DejaVu Serif Condensed");
const QString kMono = QStringLiteral("DejaVu Sans Mono");

// Prints and returns false at the first file the font database rejects with a negative id. Files
// added before it stay registered. Generate stops with status 1 on false.
bool LoadFonts() {
  for (const char* name : kFontFiles) {
    const QString path = QString::fromLatin1(kFontDir) + QString::fromLatin1(name);
    if (QFontDatabase::addApplicationFont(path) < 0) {
      std::fprintf(stderr,
                   "make_artwork: cannot load %s (install fonts-dejavu-core and "
                   "fonts-dejavu-extra)\n",
                   qPrintable(path));
      return false;
    }
  }
  return true;
}

// Builds every font the pictures use. The pixel size is clamped to at least 1, the font is
// antialiased with vertical hinting only, and there is no fallback to other families for missing
// glyphs. Spacing is extra pixels after every character, and 0 leaves Qt's default.
QFont MakeFont(const QString& family, int pixels, bool bold = false, bool italic = false,
               qreal spacing = 0) {
  QFont f(family);
  f.setPixelSize(std::max(pixels, 1));
  f.setBold(bold);
  f.setItalic(italic);
  f.setHintingPreference(QFont::PreferVerticalHinting);
  f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoFontMerging));
  if (spacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
  return f;
}

// Width of a text as drawn, without the letter spacing added after its last character.
qreal TextWidth(const QFont& f, const QString& text) {
  // horizontalAdvance counts the letter spacing after every character, the last one included.
  // Subtracting one spacing gives the visible width that centring needs. Example: a 7-letter name
  // with spacing 2 reports 14 pixels more than without spacing, and this returns 12 more.
  return QFontMetricsF(f).horizontalAdvance(text) - f.letterSpacing();
}

// The largest pixel size, at most `largest`, at which every text fits into `width`.
QFont FitFont(QFont f, const QStringList& texts, qreal width, int largest) {
  // Steps down one pixel at a time from `largest` to 7 and returns the first size at which all the
  // texts fit. If none fits, it settles on 6, where the texts may still be wider than `width`.
  for (int px = largest; px > 6; --px) {
    f.setPixelSize(px);
    if (std::all_of(texts.begin(), texts.end(),
                    [&](const QString& t) { return TextWidth(f, t) <= width; })) {
      return f;
    }
  }
  f.setPixelSize(6);
  return f;
}

// ---- pixel maps --------------------------------------------------------------------------------

// Small pictures are drawn pixel by pixel from rows of letters, one colour per letter.
struct Ink {
  char letter;
  QRgb colour;
};

// Each row is read up to its terminating NUL, so rows may differ in length. A letter with no ink,
// such as '.', is left undrawn and stays transparent. Each matching ink paints a 1 × 1 rectangle
// at the origin plus the cell's column and row, in the painter's units.
void DrawPixelMap(QPainter& p, QPoint origin, const std::vector<const char*>& rows,
                  const std::vector<Ink>& inks) {
  for (int y = 0; y < int(rows.size()); ++y) {
    for (int x = 0; rows[y][x] != '\0'; ++x) {
      for (const Ink& ink : inks) {
        if (ink.letter == rows[y][x]) {
          p.fillRect(origin.x() + x, origin.y() + y, 1, 1, QColor::fromRgba(ink.colour));
        }
      }
    }
  }
}

// The sixteen colours of a 16-colour bitmap; the tray pictures use only these.
const QList<QRgb> kSixteenColours = {
    0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080, 0xFF008080, 0xFFC0C0C0,
    0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF,
};

// Tray tile: columns 0, 14 and 15 are black and see-through in the icon's mask; the tile is
// columns 1 to 13. W white, S silver, G grey, Y yellow, O olive, K black, L lamp.
const std::vector<const char*> kTrayTile = {
    "KWWWWWWWWWWWWGKK", "KWSSSSSSSSSSSGKK", "KWSSSOOOOOSSSGKK", "KWSSOYYYYYOSSGKK",
    "KWSOYYYYYYYOSGKK", "KWSOYYYYYYYOSGKK", "KWSOYYYKYYYOSGKK", "KWSOYYYYYYYOSGKK",
    "KWSOYYYYYYYOSGKK", "KWSSOYYYYYOSSGKK", "KWSSSOOOOOSSSGKK", "KWSSSSSSSSSSSGKK",
    "KWSLLSSSSSSSSGKK", "KWSLLSSSSSSSSGKK", "KWSSSSSSSSSSSGKK", "KGGGGGGGGGGGGGKK",
};

// The rect is ignored, and the tile is always drawn from (0, 0), 16 by 16 units. K, Y, O and L are
// shared by both states, and the rest of the palette is added per state. Every colour is one of
// kSixteenColours, so the indexed conversion in Render loses nothing.
void DrawTrayTile(QPainter& p, const QRect&, bool alarm) {
  std::vector<Ink> inks = {
      {'K', 0xFF000000}, {'Y', 0xFFFFFF00}, {'O', 0xFF808000}, {'L', 0xFF00FF00}};
  if (!alarm) {
    inks.insert(inks.end(), {{'W', 0xFFFFFFFF}, {'S', 0xFFC0C0C0}, {'G', 0xFF808080}});
    DrawPixelMap(p, {0, 0}, kTrayTile, inks);
    return;
  }
  // The alarm tile: the same tile, its grey parts drawn as a red and grey check pattern.
  std::vector<std::string> rows(kTrayTile.begin(), kTrayTile.end());
  for (int y = 0; y < int(rows.size()); ++y) {
    for (int x = 0; x < int(rows[y].size()); ++x) {
      char& c = rows[y][x];
      // The checks follow the parity of column plus row. At (2, 0) the sum is even, so white
      // becomes R and is drawn red. At (1, 0) it is odd and becomes S, drawn silver. Black,
      // yellow, olive and the lamp keep their letters.
      if (c == 'W' || c == 'S' || c == 'G') c = (x + y) % 2 == 0 ? 'R' : 'S';
    }
  }
  std::vector<const char*> view;
  for (const std::string& r : rows) view.push_back(r.c_str());
  inks.insert(inks.end(), {{'R', 0xFFFF0000}, {'S', 0xFFC0C0C0}});
  DrawPixelMap(p, {0, 0}, view, inks);
}

// The tray tile at twice the size, for high-density screens: the same tile drawn smoothly
// instead of pixel by pixel. Its columns 0 and 1 and 28 to 31 are black and see-through, as
// columns 0, 14 and 15 are in the small one.
void DrawTrayTileLarge(QPainter& p, const QRect& r, bool alarm) {
  // Render gives this painter a device pixel ratio of 2, so one unit here is two pixels and half a
  // unit is one pixel. The black fill covers all 32 × 32 pixels before the tile is painted over
  // pixels 2 to 27 across.
  p.save();
  p.fillRect(r, Qt::black);
  const QRectF tile(1, 0, 13, 16);  // in the small tile's units, drawn at twice the size
  const QColor white(0xFF, 0xFF, 0xFF), silver(0xC0, 0xC0, 0xC0), grey(0x80, 0x80, 0x80);
  // Fills are drawn without antialiasing so that half-unit rectangles land exactly on whole pixels
  // and keep hard edges.
  p.setRenderHint(QPainter::Antialiasing, false);
  // In the alarm branch, x runs over half units 2 to 27, which are units 1 to 13.5, the same span
  // as `tile`. Each check is one pixel, alternating red and silver by the parity of x plus y.
  if (!alarm) {
    p.fillRect(tile, silver);
  } else {
    // Red and grey checks, half a small pixel each.
    for (int y = 0; y < 32; ++y)
      for (int x = 2; x < 28; ++x)
        p.fillRect(QRectF(x / 2.0, y / 2.0, 0.5, 0.5), (x + y) % 2 == 0 ? QColor(Qt::red) : silver);
  }
  // The one-pixel bevel, white at top and left and grey at right and bottom, is drawn only in the
  // normal state. This matches the small tile, whose W and G letters become checks in the alarm
  // tile.
  if (!alarm) {
    p.fillRect(QRectF(1, 0, 13, 0.5), white);
    p.fillRect(QRectF(1, 0, 0.5, 16), white);
    p.fillRect(QRectF(13.5, 0, 0.5, 16), grey);
    p.fillRect(QRectF(1, 15.5, 13, 0.5), grey);
  }
  // The disk and lamp are antialiased. The disk's centre (7.5, 6.5) is the middle of small-tile
  // pixel (7, 6), where the small tile has its black dot. The lamp square covers units 3.1 to 4.9
  // across and 12.1 to 13.9 down, the cells marked L.
  p.setRenderHint(QPainter::Antialiasing);
  const QPointF centre(7.5, 6.5);
  p.setPen(QPen(QColor(0x80, 0x80, 0x00), 0.5));
  p.setBrush(QColor(0xFF, 0xFF, 0x00));
  p.drawEllipse(centre, 4.25, 4.25);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::black);
  p.drawEllipse(centre, 0.6, 0.6);
  p.setPen(QPen(QColor(0x00, 0x60, 0x00), 0.25));
  p.setBrush(QColor(0x00, 0xFF, 0x00));
  p.drawRoundedRect(QRectF(3.1, 12.1, 1.8, 1.8), 0.3, 0.3);
  p.restore();
}

// Pointing hand for the web address link; its hot spot is the tip of the finger.
const std::vector<const char*> kHand = {
    ".....##..........", "....#oo#.........", "....#oo#.........", "....#oo#.........",
    "....#oo#.........", "....#oo###.......", "....#oo#oo###....", "....#oo#oo#oo###.",
    ".##.#oo#oo#oo#oo#", "#oo##oo#oo#oo#oo#", "#ooo#oo#oo#oo#oo#", ".#oooooooooooooo#",
    ".#oooooooooooooo#", "..#ooooooooooooo#", "..#ooooooooooooo#", "...#ooooooooooo#.",
    "....#oooooooooo#.", "....#oooooooooo#.", "....############.",
};
// Drawn from here, the 17 × 19 hand ends at pixel 25 in each direction, inside the 32 × 32 cursor
// image.
const QPoint kHandOrigin(8, 6);
// Row 0 of kHand has its first black pixel in column 5, so the hot spot is (13, 6) in the image.
// Render writes this pair as the PNG's HotSpot text for picture 236.
const QPoint kHandHotSpot = kHandOrigin + QPoint(5, 0);

// The rect is ignored, and the hand is always drawn at kHandOrigin with a black outline and white
// fill. Every '.' cell is left transparent.
void DrawHand(QPainter& p, const QRect&) {
  DrawPixelMap(p, kHandOrigin, kHand, {{'#', 0xFF000000}, {'o', 0xFFFFFFFF}});
}

// ---- signs, emblem, icon -----------------------------------------------------------------------

enum class Sign { Information, WhiteCrossOnRed, BlackCrossOnYellow };

// Two diagonals through c, each reaching `arm` units from the centre along both axes, so the cross
// spans 2 × arm in width and height. The round caps extend each end by half the pen width.
void DrawCross(QPainter& p, QPointF c, qreal arm, const QColor& colour, qreal width) {
  p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(c + QPointF(-arm, -arm), c + QPointF(arm, arm));
  p.drawLine(c + QPointF(-arm, arm), c + QPointF(arm, -arm));
}

// Draws a round sign of radius r centred on c, saving and restoring the painter so that pen and
// brush changes stay inside. With the banner's radius of 20, the information dot sits 9.6 above
// the centre with radius 2.8, and the stem is 4.8 wide and 14.8 tall.
void DrawSign(QPainter& p, QPointF c, qreal r, Sign sign) {
  p.save();
  switch (sign) {
    case Sign::Information: {
      // The gradient's centre is shifted up and left by 0.3r and 0.4r, so the lighter blue sits
      // towards the upper left.
      QRadialGradient fill(c - QPointF(r * 0.3, r * 0.4), r * 1.5);
      fill.setColorAt(0, QColor(0x4F, 0x93, 0xE8));
      fill.setColorAt(1, QColor(0x14, 0x55, 0xB5));
      p.setPen(QPen(QColor(0x0C, 0x3F, 0x8A), 1));
      p.setBrush(fill);
      p.drawEllipse(c, r, r);
      p.setPen(Qt::NoPen);
      p.setBrush(Qt::white);
      p.drawEllipse(c + QPointF(0, -r * 0.48), r * 0.14, r * 0.14);
      p.drawRoundedRect(QRectF(c.x() - r * 0.12, c.y() - r * 0.22, r * 0.24, r * 0.74), 1, 1);
      break;
    }
    case Sign::WhiteCrossOnRed:
      p.setPen(QPen(Qt::white, 2));
      p.setBrush(QColor(0xE5, 0x2A, 0x1C));
      p.drawEllipse(c, r, r);
      // Cross arms are 0.42r long with a stroke of 0.24r, which is 8.4 and 4.8 at r = 20. The
      // ellipse with its 2-pixel rim is drawn first, so the cross lies on top of it.
      DrawCross(p, c, r * 0.42, Qt::white, r * 0.24);
      break;
    case Sign::BlackCrossOnYellow:
      p.setPen(QPen(Qt::black, 2));
      p.setBrush(QColor(0xFF, 0xE1, 0x2E));
      p.drawEllipse(c, r, r);
      DrawCross(p, c, r * 0.42, Qt::black, r * 0.24);
      break;
  }
  p.restore();
}

// A head arm: tapering from its pivot to the head that rests over the platter.
void DrawArm(QPainter& p, QPointF pivot, QPointF head, qreal width) {
  // `across` is the unit vector perpendicular to the arm, and pivot and head must differ because
  // the length divides it. The outline is a quadrilateral `width` wide at the pivot and half as
  // wide at the head, so the arm tapers.
  const QPointF along = head - pivot;
  const qreal length = std::hypot(along.x(), along.y());
  const QPointF across(-along.y() / length, along.x() / length);
  QPainterPath arm;
  arm.moveTo(pivot + across * width / 2);
  arm.lineTo(head + across * width / 4);
  arm.lineTo(head - across * width / 4);
  arm.lineTo(pivot - across * width / 2);
  arm.closeSubpath();
  p.save();
  const QColor edge(0x2A, 0x2E, 0x35);
  p.setPen(QPen(edge, std::max(0.8, width / 6), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(QColor(0xDD, 0xE1, 0xE7));
  p.drawPath(arm);
  p.setBrush(edge);
  // The head dot, then a wider pivot disc, then that disc's dark centre are drawn in this order,
  // so each one covers the end of the shape drawn before it.
  p.drawEllipse(head, width * 0.32, width * 0.32);
  p.setBrush(QColor(0xB9, 0xBE, 0xC6));
  p.drawEllipse(pivot, width * 0.8, width * 0.8);
  p.setBrush(edge);
  p.drawEllipse(pivot, width * 0.25, width * 0.25);
  p.restore();
}

// The program's emblem: a gold platter with its hub and head arm and a green lamp, drawn into a
// square. Small sizes leave out the detail that would only blur.
void DrawDiskEmblem(QPainter& p, const QRectF& box) {
  // Only the width is read, so the box is taken to be square. From 28 units up, the platter gets
  // two inner rings, the head arm and a radius of 0.40 of the size instead of 0.44. The 53-high
  // title banner's 41-unit emblem is detailed, the 32-pixel icon's emblem of about 21 is plain,
  // and the 48-pixel icon's emblem of about 31.7 is detailed.
  const qreal s = box.width();
  const bool detailed = s >= 28;
  p.save();
  p.translate(box.topLeft());
  const QPointF c(s * 0.54, s * 0.46);
  const qreal r = s * (detailed ? 0.40 : 0.44);
  QRadialGradient gold(c - QPointF(r * 0.35, r * 0.35), r * 1.4);
  gold.setColorAt(0, QColor(0xFF, 0xEE, 0xA0));
  gold.setColorAt(0.45, QColor(0xF6, 0xC4, 0x2C));
  gold.setColorAt(1, QColor(0xC2, 0x84, 0x00));
  // Line widths grow with the size but never drop below one pixel.
  p.setPen(QPen(QColor(0x6B, 0x48, 0x00), std::max(1.0, s / 40)));
  p.setBrush(gold);
  p.drawEllipse(c, r, r);
  if (detailed) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x9A, 0x68, 0x00, 110), std::max(1.0, s / 80)));
    p.drawEllipse(c, r * 0.72, r * 0.72);
    p.drawEllipse(c, r * 0.50, r * 0.50);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x3C, 0x3C, 0x40));
  p.drawEllipse(c, r * 0.2, r * 0.2);
  p.setBrush(QColor(0xC8, 0xC8, 0xCC));
  p.drawEllipse(c, r * 0.08, r * 0.08);
  if (detailed) DrawArm(p, QPointF(s * 0.88, s * 0.88), QPointF(s * 0.47, s * 0.67), s * 0.1);
  // Lamp at the lower left.
  const QPointF lamp(s * 0.14, s * 0.86);
  // The lamp keeps a radius of at least 2.2 so that it stays visible at small sizes. For the
  // 16-pixel icon's emblem of about 12.4 units, 0.11 of the size would be only about 1.4.
  const qreal lr = std::max(s * 0.11, 2.2);
  QRadialGradient green(lamp - QPointF(lr * 0.3, lr * 0.3), lr * 1.2);
  green.setColorAt(0, QColor(0xB8, 0xFF, 0xC0));
  green.setColorAt(0.5, QColor(0x2E, 0xD8, 0x4A));
  green.setColorAt(1, QColor(0x0E, 0x8A, 0x2A));
  p.setPen(QPen(QColor(0x06, 0x4A, 0x14), std::max(1.0, s / 48)));
  p.setBrush(green);
  p.drawEllipse(lamp, lr, lr);
  p.restore();
}

// The inset keeps the rounded tile's pen inside the image: half a pixel up to 24 pixels, and 5 %
// of the size above that. The emblem is padded by 8 % or 12 % of the size. For 16 pixels, the tile
// is 15 units and the emblem box about 12.4.
void DrawProgramIcon(QPainter& p, const QRect& r) {
  const qreal s = r.width();
  const qreal inset = s <= 24 ? 0.5 : s * 0.05;
  const QRectF tile = QRectF(r).adjusted(inset, inset, -inset, -inset);
  QLinearGradient blue(tile.topLeft(), tile.bottomLeft());
  blue.setColorAt(0, QColor(0x35, 0x6F, 0xCC));
  blue.setColorAt(1, QColor(0x12, 0x31, 0x72));
  p.setPen(QPen(QColor(0x0A, 0x1E, 0x4A), std::max(1.0, s / 64)));
  p.setBrush(blue);
  p.drawRoundedRect(tile, s * 0.18, s * 0.18);
  const qreal pad = s <= 24 ? s * 0.08 : s * 0.12;
  DrawDiskEmblem(p, tile.adjusted(pad, pad, -pad, -pad));
}

// ---- banners -----------------------------------------------------------------------------------

struct BannerLine {
  QString bold;   // drawn first, in bold
  QString plain;  // follows it
};

// The colours of a banner's panel: the gradient's top and bottom, and the 1-pixel outline.
struct Panel {
  QColor top, bottom, edge;
};

// A sign on the left and up to three lines of text beside it, on a coloured panel or on nothing.
void DrawBanner(QPainter& p, const QRect& r, Sign sign, std::optional<Panel> panel,
                const QColor& ink, const std::vector<BannerLine>& lines) {
  // Insetting by half a pixel puts the 1-pixel outline on whole pixels instead of smearing it
  // across two.
  const QRectF box = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
  if (panel) {
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0, panel->top);
    fill.setColorAt(1, panel->bottom);
    p.setPen(QPen(panel->edge, 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, 7, 7);
  }
  // The sign's radius is half the height less 6, capped at 20. For both banner heights, 57 and 59,
  // that gives 20, so the sign's centre is 32 units from the left edge and the text starts at 64.
  const qreal radius = std::min<qreal>(r.height() / 2.0 - 6, 20);
  const QPointF centre(r.left() + 12 + radius, r.top() + r.height() / 2.0);
  DrawSign(p, centre, radius, sign);

  const qreal left = centre.x() + radius + 12;
  // With a 467-wide banner, r.right() is 466, so the text gets 466 − 8 − 64 = 394 units.
  const qreal width = r.right() - 8 - left;
  // Fewer lines start at a larger size: 15 for one line, 14 for two and 13 for three. The loop
  // then lowers bold and plain together until every line's bold and plain parts fit side by side.
  // If no size fits, it stops at 7.
  const int largest = lines.size() == 1 ? 15 : lines.size() == 2 ? 14 : 13;
  QFont plain = MakeFont(kCondensed, largest);
  QFont bold = MakeFont(kCondensed, largest, true);
  for (int px = largest; px > 6; --px) {
    plain.setPixelSize(px);
    bold.setPixelSize(px);
    const bool fits = std::all_of(lines.begin(), lines.end(), [&](const BannerLine& l) {
      return TextWidth(bold, l.bold) + TextWidth(plain, l.plain) <= width;
    });
    if (fits) break;
  }
  const QFontMetricsF fm(plain);
  // Lines are spaced by the font's line spacing plus 2, but never more than the height less 6
  // divided among them, and the block is then centred vertically. Example: three lines in 59 units
  // get at most 53 / 3 ≈ 17.7 each.
  const qreal pitch = std::min(fm.lineSpacing() + 2, (r.height() - 6.0) / lines.size());
  const qreal blockTop = r.top() + (r.height() - pitch * lines.size()) / 2.0;
  p.setPen(ink);
  for (size_t i = 0; i < lines.size(); ++i) {
    // Each line's font height is centred within its pitch, and the baseline is placed one ascent
    // below that. The plain part starts where the bold part's advance ends, so any space between
    // the two must be in the text itself.
    const qreal baseline = blockTop + i * pitch + (pitch - fm.height()) / 2.0 + fm.ascent();
    qreal x = left;
    if (!lines[i].bold.isEmpty()) {
      p.setFont(bold);
      p.drawText(QPointF(x, baseline), lines[i].bold);
      x += QFontMetricsF(bold).horizontalAdvance(lines[i].bold);
    }
    p.setFont(plain);
    p.drawText(QPointF(x, baseline), lines[i].plain);
  }
}

const Panel kRedPanel{QColor(0xD8, 0x3A, 0x2C), QColor(0xA3, 0x1E, 0x14), QColor(0x6E, 0x10, 0x0A)};
const Panel kYellowPanel{QColor(0xFF, 0xE8, 0x6A), QColor(0xF2, 0xC4, 0x00),
                         QColor(0x9C, 0x7A, 0x00)};
const QColor kBannerText(0x1A, 0x1A, 0x1A);
const QColor kWarningYellow(0xFF, 0xE6, 0x40);

void DrawTitleBanner(QPainter& p, const QRect& r) {
  const QRectF box = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
  QLinearGradient fill(box.topLeft(), box.bottomLeft());
  fill.setColorAt(0, QColor(0x1E, 0x46, 0x94));
  fill.setColorAt(1, QColor(0x0C, 0x22, 0x55));
  p.setPen(QPen(QColor(0x06, 0x14, 0x38), 1));
  p.setBrush(fill);
  p.drawRoundedRect(box, 8, 8);
  // The emblem is a square 12 units smaller than the height, placed 6 from the top, so it is
  // centred vertically: 41 units in the 53-high banner. The title starts 12 units to the right of
  // the emblem.
  const qreal e = r.height() - 12;
  DrawDiskEmblem(p, QRectF(r.left() + 10, r.top() + 6, e, e));

  const QFont title = MakeFont(kSans, 31, true);
  const QFontMetricsF tm(title);
  // Adding the cap height to the height and halving the sum centres the capitals vertically. The
  // subtitle shares this baseline and is right-aligned 14 units from the right edge, with its
  // width measured without trailing letter spacing.
  const qreal baseline = r.top() + (r.height() + tm.capHeight()) / 2.0;
  p.setFont(title);
  p.setPen(Qt::white);
  p.drawText(QPointF(r.left() + e + 22, baseline), QStringLiteral("Diskvigil"));
  const QString subtitle = QStringLiteral("S.M.A.R.T. Drive Monitor");
  const QFont small = MakeFont(kSans, 12, false, false, 0.5);
  p.setFont(small);
  p.setPen(QColor(0xC4, 0xD6, 0xF6));
  p.drawText(QPointF(r.right() - 14 - TextWidth(small, subtitle), baseline), subtitle);
}

void DrawCompliantBadge(QPainter& p, const QRect& r) {
  const QColor green(0x1D, 0x6B, 0x38);
  // The 2-pixel pen is centred on the box edge, so the 1-unit inset keeps it inside the image.
  const QRectF box = QRectF(r).adjusted(1, 1, -1, -1);
  p.setPen(QPen(green, 2));
  p.setBrush(QColor(0xFB, 0xFB, 0xF4));
  p.drawRoundedRect(box, 7, 7);
  // The lower 40 % is a green band. It is made by intersecting the rounded outline with a
  // rectangle from bandTop down, which keeps the band's bottom corners rounded like the frame. For
  // the 54-high badge, bandTop is 32.4 units down, and the +1 makes the rectangle reach past the
  // box's bottom.
  const qreal bandTop = r.top() + r.height() * 0.60;
  QPainterPath band;
  band.addRoundedRect(box, 7, 7);
  QPainterPath lower;
  lower.addRect(QRectF(box.left(), bandTop, box.width(), box.bottom() - bandTop + 1));
  p.setPen(Qt::NoPen);
  p.setBrush(green);
  p.drawPath(band.intersected(lower));

  const QString smart = QString::fromUtf8("S\u00B7M\u00B7A\u00B7R\u00B7T");
  // Both texts are fitted to the box width less 10 and centred horizontally. The upper text is
  // centred by its cap height in the space above the band, and the lower one in the band itself.
  const QFont big = FitFont(MakeFont(kSans, 19, true), {smart}, box.width() - 10, 19);
  const QFontMetricsF bm(big);
  p.setFont(big);
  p.setPen(green);
  p.drawText(QPointF(r.left() + (r.width() - TextWidth(big, smart)) / 2.0,
                     r.top() + (bandTop - r.top() + bm.capHeight()) / 2.0),
             smart);
  const QString compliant = QStringLiteral("SYSTEM COMPLIANT");
  const QFont small =
      FitFont(MakeFont(kCondensed, 11, true, false, 0.3), {compliant}, box.width() - 10, 11);
  p.setFont(small);
  p.setPen(Qt::white);
  p.drawText(QPointF(r.left() + (r.width() - TextWidth(small, compliant)) / 2.0,
                     bandTop + (box.bottom() - bandTop + QFontMetricsF(small).capHeight()) / 2.0),
             compliant);
}

// The maker's own logo: an orange mark and the name in white on slate, drawn whole.
void DrawMakerLogo(QPainter& p, const QRect& r) {
  // The whole rect is filled, so no magenta is left, as an Opaque entry requires. The square mark
  // keeps a 5-unit margin, which makes it 20 × 20 in the 30-high logo.
  p.fillRect(r, QColor(0x22, 0x32, 0x4A));
  const QRectF mark(r.left() + 5, r.top() + 5, r.height() - 10, r.height() - 10);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xF2, 0x9B, 0x1D));
  p.drawRoundedRect(mark, 3, 3);
  const QFont h = MakeFont(kSans, 15, true);
  p.setFont(h);
  // The letter on the mark is drawn in the background colour, centred on the mark by its width and
  // cap height.
  p.setPen(QColor(0x22, 0x32, 0x4A));
  const QFontMetricsF hm(h);
  p.drawText(QPointF(mark.center().x() - TextWidth(h, "H") / 2.0,
                     mark.center().y() + hm.capHeight() / 2.0),
             QStringLiteral("H"));
  const QString name = QStringLiteral("HALVERN");
  // The name starts 6 units right of the mark and is shrunk until it ends within 5 units of the
  // right edge.
  const qreal left = mark.right() + 6;
  const QFont word =
      FitFont(MakeFont(kSans, 14, true, false, 1.2), {name}, r.right() - 5 - left, 14);
  p.setFont(word);
  p.setPen(Qt::white);
  p.drawText(QPointF(left, r.top() + (r.height() + QFontMetricsF(word).capHeight()) / 2.0), name);
}

// ---- wordmarks ---------------------------------------------------------------------------------

// A plain wordmark of an invented company inside a thin frame: the name, an optional rule in an
// accent colour and an optional small line under it.
struct Wordmark {
  QString name;
  QString tagline;  // may be empty
  QString family;
  bool bold = true;
  bool italic = false;
  qreal spacing = 0;  // extra pixels between the name's letters
  QColor ink;
  QColor accent;  // colour of the tagline, and of a rule above it when `rule` is set
  bool rule = false;
};

// Used both inside each wordmark and alone for picture 187. The half-pixel inset keeps the 1-pixel
// grey line on the outermost pixels.
void DrawFrame(QPainter& p, const QRect& r) {
  p.setPen(QPen(QColor(0x70, 0x70, 0x70), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5));
}

void DrawWordmark(QPainter& p, const QRect& r, const Wordmark& w) {
  DrawFrame(p, r);
  // Side margins are 8 % of the width, with a minimum of 12. A 235-wide mark leaves 235 − 2 × 18.8
  // = 197.4 units for each text.
  const qreal usable = r.width() - 2 * std::max(12.0, r.width() * 0.08);
  const bool tagged = !w.tagline.isEmpty();
  // The name may take up to 56 % of the height on its own, or 46 % with a tagline. For an 87-high
  // mark that is 48 or 40 pixels, and FitFont lowers it if the name is too wide.
  const int nameLimit = int(r.height() * (tagged ? 0.46 : 0.56));
  const QFont name = FitFont(MakeFont(w.family, nameLimit, w.bold, w.italic, w.spacing), {w.name},
                             usable, nameLimit);
  const QFontMetricsF nm(name);
  // The name is placed by its tight ink box rather than by the font's ascent and descent, so the
  // visible letters are what gets centred.
  const QRectF ink = nm.tightBoundingRect(w.name);

  QFont tag;
  qreal tagHeight = 0;
  if (tagged) {
    // The tagline is bold Sans at 16 % of the height, with a minimum of 10, and letter spacing of
    // 15 % of that size. For an 87-high mark the size is 13. Only the tagline's cap height counts
    // towards the block.
    const int tagLimit = std::max(10, int(r.height() * 0.16));
    tag = FitFont(MakeFont(kSans, tagLimit, true, false, tagLimit * 0.15), {w.tagline}, usable,
                  tagLimit);
    tagHeight = QFontMetricsF(tag).capHeight();
  }
  // The gap between name and tagline is 10 % of the height, with a minimum of 5, plus 3 when a
  // rule sits in it: 11.7 for an 87-high mark with a rule. Without a tagline the gap is 0, so a
  // rule then lies at the bottom of the name's ink.
  const qreal gap = tagged ? std::max(5.0, r.height() * 0.1) + (w.rule ? 3 : 0) : 0;
  const qreal block = ink.height() + gap + tagHeight;
  const qreal top = r.top() + (r.height() - block) / 2.0;
  const qreal nameWidth = TextWidth(name, w.name);
  const qreal nameLeft = r.left() + (r.width() - nameWidth) / 2.0;
  p.setFont(name);
  p.setPen(w.ink);
  // tightBoundingRect's top is negative, measured up from the baseline, so subtracting it puts the
  // top of the letters at `top`.
  p.drawText(QPointF(nameLeft, top - ink.top()), w.name);

  // The rule runs midway through the gap. It is 2 units thick with flat ends, set in by 1 unit
  // from each end of the name's visible width.
  const qreal ruleY = top + ink.height() + gap / 2.0;
  if (w.rule) {
    p.setPen(QPen(w.accent, 2, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(nameLeft + 1, ruleY), QPointF(nameLeft + nameWidth - 1, ruleY));
  } else if (!tagged) {
    return;
  }
  if (tagged) {
    p.setFont(tag);
    p.setPen(w.accent);
    // The tagline's baseline is one cap height below the end of the gap, so its capitals fill
    // exactly the space the block allowed.
    p.drawText(QPointF(r.left() + (r.width() - TextWidth(tag, w.tagline)) / 2.0,
                       top + ink.height() + gap + tagHeight),
               w.tagline);
  }
}

// ---- drive buttons -----------------------------------------------------------------------------

enum class Lamp { Green, Red };

// The face of a drive button: a hard disk seen from above, its lamp on the front edge. Drawn in
// a 36 x 44 button with a raised edge, or a sunken one with the face moved down and right.
void DrawDriveButton(QPainter& p, const QRect& r, Lamp lamp, bool pressed, bool greyed) {
  // The face has the same value as kWindowGrey, so the button matches the window behind the
  // flattened pictures.
  const QColor face(0xEF, 0xEF, 0xEF);
  p.fillRect(r, face);

  // Drawn apart at the target's pixel density, so that a large picture is as sharp as a small one.
  const qreal density = p.device()->devicePixelRatioF();
  // The drive is drawn into its own transparent image so that greying acts only on its pixels and
  // leaves the button face and edge untouched. The image has r.size() × density pixels and the
  // same ratio, so its drawing units match the button's.
  QImage drive(r.size() * density, QImage::Format_ARGB32_Premultiplied);
  drive.setDevicePixelRatio(density);
  drive.fill(Qt::transparent);
  {
    QPainter d(&drive);
    d.setRenderHint(QPainter::Antialiasing);
    // Placing the body at 6.5 and 3.5 puts its 1-pixel outline on whole pixels at scale 1.
    const QRectF body(6.5, 3.5, 23, 35);
    QLinearGradient metal(body.topLeft(), body.bottomRight());
    metal.setColorAt(0, QColor(0xE4, 0xE7, 0xEB));
    metal.setColorAt(1, QColor(0xA5, 0xAB, 0xB3));
    d.setPen(QPen(QColor(0x3E, 0x44, 0x4C), 1));
    d.setBrush(metal);
    d.drawRoundedRect(body, 2, 2);
    // Front edge with the lamp.
    const QRectF front(7, 31, 22, 7);
    d.setPen(Qt::NoPen);
    d.setBrush(QColor(0x4A, 0x50, 0x59));
    d.drawRect(front);
    const QColor on = lamp == Lamp::Green ? QColor(0x3C, 0xF0, 0x50) : QColor(0xFF, 0x30, 0x20);
    const QColor rim = lamp == Lamp::Green ? QColor(0x0B, 0x70, 0x1E) : QColor(0x8A, 0x0A, 0x00);
    // The glow is centred on the lamp's rounded rect, which spans 9 to 16 across and 32.5 to 36.5
    // down. Its colour and darker rim are chosen by `lamp`.
    QRadialGradient glow(QPointF(12.5, 34.5), 5);
    glow.setColorAt(0, QColor(0xFF, 0xFF, 0xE8));
    glow.setColorAt(0.35, on);
    glow.setColorAt(1, rim);
    d.setPen(QPen(rim.darker(160), 0.8));
    d.setBrush(glow);
    d.drawRoundedRect(QRectF(9, 32.5, 7, 4), 1.2, 1.2);
    // Platter, hub and head arm.
    const QPointF c(18, 16.5);
    QRadialGradient mirror(c - QPointF(3, 4), 13);
    mirror.setColorAt(0, QColor(0xFA, 0xFB, 0xFC));
    mirror.setColorAt(0.6, QColor(0xC6, 0xCC, 0xD4));
    mirror.setColorAt(1, QColor(0x8A, 0x93, 0x9E));
    d.setPen(QPen(QColor(0x55, 0x5D, 0x68), 1));
    d.setBrush(mirror);
    d.drawEllipse(c, 9.5, 9.5);
    d.setBrush(QColor(0x55, 0x5D, 0x68));
    d.setPen(Qt::NoPen);
    d.drawEllipse(c, 2.6, 2.6);
    d.setBrush(QColor(0xD8, 0xDC, 0xE0));
    d.drawEllipse(c, 1, 1);
    // The pivot is at the lower right and the head over the platter. At width 3.6, DrawArm's
    // outline pen is 0.8, its lower limit.
    DrawArm(d, QPointF(25, 27.5), QPointF(14.5, 20.5), 3.6);
  }
  if (greyed) {
    // Greyed: the same drive in faint greys, its lamp dark.
    for (int y = 0; y < drive.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(drive.scanLine(y));
      for (int x = 0; x < drive.width(); ++x) {
        const QRgb px = line[x];
        const int a = qAlpha(px);
        if (a == 0) continue;
        // Each drawn pixel's grey is mixed 45 % with 55 % of the face value 0xEF (239): a grey of
        // 100 gives (4500 + 13145) / 100 = 176. The alpha is kept, and the colour is premultiplied
        // again because the image stores premultiplied values. The lamp is greyed like everything
        // else.
        const int g = qGray(qUnpremultiply(px));
        const int v = (g * 45 + face.red() * 55) / 100;
        line[x] = qPremultiply(qRgba(v, v, v, a));
      }
    }
  }
  // A pressed button shows the drive one unit lower and one unit to the right.
  const int shift = pressed ? 1 : 0;
  p.drawImage(r.topLeft() + QPoint(shift, shift), drive);

  // Button edge, two pixels wide.
  const QColor light = Qt::white, mid(0xA8, 0xA8, 0xA8), dark(0x50, 0x50, 0x50);
  // A raised edge is light at top and left and dark at bottom and right, and a pressed edge swaps
  // them. The inner ring uses mid grey or the face colour.
  const QColor outerTopLeft = pressed ? dark : light, innerTopLeft = pressed ? mid : face;
  const QColor outerBottomRight = pressed ? light : dark, innerBottomRight = pressed ? face : mid;
  const int x0 = r.left(), y0 = r.top(), x1 = r.right(), y1 = r.bottom();
  // The edge is filled in units without antialiasing, two units wide: two pixels at scale 1 and
  // four at scale 2. The bottom and right lines are drawn after the top and left ones, so the
  // top-right and bottom-left corners take the bottom-right colours.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.fillRect(QRect(QPoint(x0, y0), QPoint(x1, y0)), outerTopLeft);
  p.fillRect(QRect(QPoint(x0, y0), QPoint(x0, y1)), outerTopLeft);
  p.fillRect(QRect(QPoint(x0 + 1, y0 + 1), QPoint(x1 - 1, y0 + 1)), innerTopLeft);
  p.fillRect(QRect(QPoint(x0 + 1, y0 + 1), QPoint(x0 + 1, y1 - 1)), innerTopLeft);
  p.fillRect(QRect(QPoint(x0, y1), QPoint(x1, y1)), outerBottomRight);
  p.fillRect(QRect(QPoint(x1, y0), QPoint(x1, y1)), outerBottomRight);
  p.fillRect(QRect(QPoint(x0 + 1, y1 - 1), QPoint(x1 - 1, y1 - 1)), innerBottomRight);
  p.fillRect(QRect(QPoint(x1 - 1, y0 + 1), QPoint(x1 - 1, y1 - 1)), innerBottomRight);
}

// ---- the table ---------------------------------------------------------------------------------

// A bitmap, named after its number.
Picture Bitmap(int number, int width, int height, Background background, const char* role,
               Draw draw) {
  // Aggregate initialisation in field order. `scale` keeps its default of 1, so every entry made
  // here is a small picture until Pictures copies it.
  return {QStringLiteral("bitmaps/%1.png").arg(number),
          number,
          QSize(width, height),
          background,
          QString::fromUtf8(role),
          std::move(draw)};
}

// Each of these helpers captures its arguments by value in a Draw, so the lambda keeps its own
// copy after the table is built and when entries are copied for the @2x size.
Draw Tray(bool alarm) {
  return [=](QPainter& p, const QRect& r) { DrawTrayTile(p, r, alarm); };
}

Draw LargeTray(bool alarm) {
  return [=](QPainter& p, const QRect& r) { DrawTrayTileLarge(p, r, alarm); };
}

Draw Banner(Sign sign, std::optional<Panel> panel, QColor ink, std::vector<BannerLine> lines) {
  return [=](QPainter& p, const QRect& r) { DrawBanner(p, r, sign, panel, ink, lines); };
}

Draw Button(Lamp lamp, bool pressed, bool greyed) {
  return [=](QPainter& p, const QRect& r) { DrawDriveButton(p, r, lamp, pressed, greyed); };
}

Draw Mark(Wordmark w) {
  return [=](QPainter& p, const QRect& r) { DrawWordmark(p, r, w); };
}

// Builds the whole table on each call. Generate and Check both call it, so both modes work from
// the same entries in the same order: small bitmaps, their @2x copies, the cursor, then the icons.
std::vector<Picture> Pictures() {
  using enum Background;
  std::vector<Picture> t = {
      // Notification area.
      Bitmap(151, 16, 16, SixteenColours, "Tray icon, normal: grey tile, yellow disk, green lamp",
             Tray(false)),
      Bitmap(142, 16, 16, SixteenColours,
             "Tray icon, alarm: the tile in red and grey checks; alternates with 151", Tray(true)),

      // Status page and the failure warning.
      Bitmap(173, 467, 57, Magenta, "Status page: no corrective action necessary",
             Banner(Sign::Information, std::nullopt, kBannerText,
                    {{"", "No corrective action is necessary at this time."}})),
      Bitmap(172, 467, 57, Magenta, "Status page: drive without S.M.A.R.T.",
             Banner(Sign::Information, std::nullopt, kBannerText,
                    {{"Non-S.M.A.R.T. Device.", ""},
                     {"", "You will not be forewarned of degradation in this device."}})),
      Bitmap(178, 467, 59, Magenta,
             "Red WARNING banner: status page and the failure warning dialog",
             Banner(Sign::WhiteCrossOnRed, kRedPanel, kWarningYellow,
                    {{"WARNING:", "  Immediately back-up your data and replace your hard disk."},
                     {"", "Your hard drive's S.M.A.R.T. Disk Monitoring System has detected that"},
                     {"", "it is operating outside of normal specifications."}})),
      Bitmap(
          213, 467, 59, Magenta, "Yellow NOTE banner: status page, drive with a failure history",
          Banner(Sign::BlackCrossOnYellow, kYellowPanel, Qt::black,
                 {{"NOTE:", " The currently selected drive has a history of S.M.A.R.T. failures."},
                  {"", "You may want to consider backing up and replacing this drive in the"},
                  {"", "future.  The drive is currently operating within normal thresholds."}})),

      // Title banner and the About page's own pictures.
      Bitmap(202, 400, 53, Magenta, "Title banner: start-up splash and About page",
             DrawTitleBanner),
      Bitmap(206, 102, 54, Magenta,
             "About page: S\u00B7M\u00B7A\u00B7R\u00B7T SYSTEM COMPLIANT badge",
             DrawCompliantBadge),
      Bitmap(199, 110, 30, Opaque, "Maker's logo (Halvern): About page and Credits", DrawMakerLogo),

      // Drive buttons of the drive information window.
      Bitmap(1084, 36, 44, Opaque, "Drive button: green lamp", Button(Lamp::Green, false, false)),
      Bitmap(1085, 36, 44, Opaque, "Drive button: green lamp, pressed",
             Button(Lamp::Green, true, false)),
      Bitmap(1086, 36, 44, Opaque,
             "Drive button: red lamp; a failed drive alternates 1084 and 1086",
             Button(Lamp::Red, false, false)),
      Bitmap(1087, 36, 44, Opaque, "Drive button: red lamp, pressed",
             Button(Lamp::Red, true, false)),
      Bitmap(1088, 36, 44, Opaque, "Drive button: drive without S.M.A.R.T., greyed",
             Button(Lamp::Green, false, true)),

      // Manufacturer logos of the Drive Parameters page, by the model number's first characters.
      Bitmap(169, 235, 87, Magenta, "Maker logo for models \"WD...\": Wendaro Data",
             Mark({"WENDARO", "DATA", kSans, true, false, 2, QColor(0x1D, 0x4E, 0x89),
                   QColor(0xE0, 0x7B, 0x00), true})),
      Bitmap(166, 235, 87, Magenta, "Maker logo for models \"Co...\": Corvanne",
             Mark({"Corvanne", "disk storage", kSerif, true, true, 0, QColor(0x7A, 0x1F, 0x1F),
                   QColor(0x5A, 0x5A, 0x5A), false})),
      Bitmap(168, 235, 87, Magenta, "Maker logo for models \"ST...\": Stelwick",
             Mark({"STELWICK", "PRECISION DRIVES", kCondensed, true, false, 4,
                   QColor(0x0F, 0x6B, 0x5C), QColor(0x0F, 0x6B, 0x5C), true})),
      Bitmap(167, 235, 87, Magenta, "Maker logo for models \"QU...\": Quillane",
             Mark({"QUILLANE", "STORAGE SYSTEMS", kSerif, false, false, 3, QColor(0x4B, 0x2C, 0x83),
                   QColor(0x4B, 0x2C, 0x83), false})),
      Bitmap(170, 235, 87, Magenta, "Maker logo for models \"1M...\" to \"5M...\": Morvath",
             Mark({"morvath", "", kSans, true, true, 0, QColor(0xB2, 0x41, 0x1B),
                   QColor(0xB2, 0x41, 0x1B), true})),
      Bitmap(190, 235, 87, Magenta, "Maker logo for models \"Ma...\": Marliss",
             Mark({"Marliss", "MASS STORAGE", kSerifCondensed, true, false, 0,
                   QColor(0x2F, 0x5F, 0x2F), QColor(0x55, 0x55, 0x55), false})),
      Bitmap(228, 235, 87, Magenta, "Maker logo for models \"IB...\": Ibelline",
             Mark({"IBELLINE", "DRIVE TECHNOLOGY", kMono, true, false, 1, QColor(0x1F, 0x3F, 0x9F),
                   QColor(0x1F, 0x3F, 0x9F), true})),
      Bitmap(229, 235, 87, Magenta, "Maker logo for models \"SA...\": Sarnovo",
             Mark({"SARNOVO", "ELECTRONICS", kSans, true, false, 1, QColor(0x33, 0x33, 0x33),
                   QColor(0x1E, 0x88, 0xC7), true})),
      Bitmap(187, 235, 87, Magenta,
             "Drive Parameters page: the frame alone, for a maker not recognised", DrawFrame),

      // Distributor logos of the About page, by the distributor file's letter.
      Bitmap(232, 205, 68, Magenta, "Distributor \"B\": Bramblewick PC",
             Mark({"Bramblewick", "PC", kSans, true, false, 0, QColor(0x2E, 0x6B, 0x2E),
                   QColor(0x6B, 0x4A, 0x2E), true})),
      Bitmap(197, 153, 51, Magenta, "Distributor \"C\": Caddenby",
             Mark({"CADDENBY", "", kCondensed, true, false, 2, QColor(0x8A, 0x1C, 0x4A),
                   QColor(0x8A, 0x1C, 0x4A), false})),
      Bitmap(211, 240, 75, Magenta, "Distributor \"D\": Draymoor Systems",
             Mark({"Draymoor", "SYSTEMS", kSerif, true, false, 0, QColor(0x1B, 0x3A, 0x6B),
                   QColor(0x8C, 0x6D, 0x1F), true})),
      Bitmap(208, 271, 67, Magenta, "Distributor \"G\": Glenvarrow Computing",
             Mark({"GLENVARROW", "COMPUTING", kSans, true, false, 2, QColor(0x00, 0x5F, 0x73),
                   QColor(0x40, 0x40, 0x40), false})),
      Bitmap(224, 161, 67, Magenta, "Distributor \"I\": Ilverton",
             Mark({"ilverton", "computers", kSans, true, true, 0, QColor(0x5A, 0x2D, 0x8C),
                   QColor(0x5A, 0x2D, 0x8C), false})),
      Bitmap(198, 270, 65, Magenta, "Distributor \"M\": Marrowgate Micro",
             Mark({"Marrowgate", "MICRO", kSerifCondensed, true, false, 0, QColor(0x7A, 0x2E, 0x0E),
                   QColor(0x7A, 0x2E, 0x0E), true})),
      Bitmap(223, 184, 70, Magenta, "Distributor \"R\": Rushcombe",
             Mark({"RUSHCOMBE", "SYSTEMS & SERVICE", kCondensed, true, false, 1,
                   QColor(0xB0, 0x1E, 0x1E), QColor(0x33, 0x33, 0x33), false})),
      Bitmap(200, 225, 60, Magenta, "Distributor \"S\": Selvane",
             Mark({"Selvane", "", kSerif, true, true, 0, QColor(0x0E, 0x5A, 0x8A),
                   QColor(0x0E, 0x5A, 0x8A), true})),
      Bitmap(201, 270, 50, Magenta, "Distributor \"W\": Wexbridge Computer Supply",
             Mark({"WEXBRIDGE", "COMPUTER SUPPLY", kMono, true, false, 1, QColor(0x2B, 0x2B, 0x2B),
                   QColor(0xC2, 0x5B, 0x00), false})),
      Bitmap(215, 161, 70, Magenta, "Distributor \"Z\": Zanderby",
             Mark({"Zanderby", "", kSans, true, false, 0, QColor(0x00, 0x6E, 0x4F),
                   QColor(0x00, 0x6E, 0x4F), true})),
  };
  // Every bitmap also at twice the size (NUMBER@2x.png), for high-density screens. The tray
  // tiles, pixel maps at their small size, are drawn smoothly there, in full colour.
  const std::size_t bitmaps = t.size();
  // `bitmaps` is taken before the loop because push_back grows t. So only the bitmaps listed above
  // get a large copy, and the cursor and icons pushed later do not. Each copy keeps its number and
  // shown size and gets @2x in its file name, a role such as "173 (twice the size)", and scale 2.
  for (std::size_t i = 0; i < bitmaps; ++i) {
    Picture large = t[i];
    large.file = QStringLiteral("bitmaps/%1@2x.png").arg(large.number);
    large.role = QStringLiteral("%1 (twice the size)").arg(large.number);
    large.scale = 2;
    // Reducing a smooth drawing to sixteen colours would spoil it, so the large tray tiles become
    // Opaque and are drawn by DrawTrayTileLarge. The alarm tile is the one numbered 142.
    if (large.background == SixteenColours) {
      large.background = Opaque;
      large.draw = LargeTray(large.number == 142);
    }
    t.push_back(large);
  }
  // Hand cursor of the web address link.
  t.push_back({QStringLiteral("cursors/236.png"), 236, QSize(32, 32), Alpha,
               QStringLiteral("Hand cursor over a web address (hot spot at the finger tip)"),
               DrawHand});
  // The program icon, at the sizes a desktop entry looks for.
  for (int s : {16, 22, 24, 32, 48, 64, 128, 256}) {
    // Icon entries have number 0, which Title shows as "icon", and a shown size equal to their
    // pixel size.
    t.push_back({QStringLiteral("icons/hicolor/%1x%1/apps/diskvigil.png").arg(s), 0, QSize(s, s),
                 Alpha, QStringLiteral("Program icon"), DrawProgramIcon});
  }
  return t;
}

// ---- rendering ---------------------------------------------------------------------------------

QImage Render(const Picture& pic) {
  // Drawing happens in premultiplied ARGB starting fully transparent, so Render can later tell
  // drawn pixels from untouched ones by their alpha.
  QImage drawn(PixelSize(pic), QImage::Format_ARGB32_Premultiplied);
  // The drawing works in the units of the size shown; the image holds `scale` pixels per unit.
  drawn.setDevicePixelRatio(pic.scale);
  drawn.fill(Qt::transparent);
  {
    QPainter p(&drawn);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Antialiasing is on by default, and drawing functions that need hard edges switch it off
    // themselves.
    pic.draw(p, QRect(QPoint(0, 0), pic.size));
  }
  // Resetting the ratio makes the image plain pixels again, so the flattening below, the saved PNG
  // and Problem's size check all work in pixels.
  drawn.setDevicePixelRatio(1);
  // Alpha pictures keep their transparency and are converted to non-premultiplied ARGB for saving.
  // Only picture 236 gets the hot spot text, "13,6".
  if (pic.background == Background::Alpha) {
    QImage out = drawn.convertToFormat(QImage::Format_ARGB32);
    if (pic.number == 236) {
      out.setText(QStringLiteral("HotSpot"),
                  QStringLiteral("%1,%2").arg(kHandHotSpot.x()).arg(kHandHotSpot.y()));
    }
    return out;
  }
  // Flatten: what was drawn goes onto the window colour; what was not becomes magenta.
  QImage out(drawn.size(), QImage::Format_RGB32);
  // Compositing over the window grey blends antialiased edges onto it. A pixel the drawing never
  // touched shows plain grey unless the magenta pass below replaces it.
  out.fill(kWindowGrey);
  {
    QPainter p(&out);
    p.drawImage(0, 0, drawn);
  }
  // Only pixels with alpha exactly 0 become magenta. Partly covered edge pixels keep their grey
  // blend, so the keyed picture has no fringe.
  if (pic.background == Background::Magenta) {
    for (int y = 0; y < out.height(); ++y) {
      const auto* src = reinterpret_cast<const QRgb*>(drawn.constScanLine(y));
      auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
      for (int x = 0; x < out.width(); ++x) {
        if (qAlpha(src[x]) == 0) dst[x] = kMagenta;
      }
    }
  }
  if (pic.background == Background::SixteenColours) {
    // The tray drawing uses only palette colours, so threshold dithering maps each pixel to its
    // own entry in the 16-colour table, and the PNG is saved indexed.
    return out.convertToFormat(QImage::Format_Indexed8, kSixteenColours, Qt::ThresholdDither);
  }
  return out;
}

// Magenta keyed out onto a background, as a dialog shows the picture.
QImage AsShown(const QImage& img, const QColor& under) {
  // Every pixel exactly equal to kMagenta becomes fully transparent before the image is painted
  // over `under`. Near-magenta pixels stay as they are.
  QImage out(img.size(), QImage::Format_ARGB32);
  out.fill(under);
  QImage top = img.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < top.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(top.scanLine(y));
    for (int x = 0; x < top.width(); ++x) {
      if (line[x] == kMagenta) line[x] = 0;
    }
  }
  QPainter p(&out);
  p.drawImage(0, 0, top);
  return out;
}

QString SizeText(QSize s) {
  return QStringLiteral("%1 \u00D7 %2").arg(s.width()).arg(s.height());
}

// Gives the background's name for Title, or an empty string for a value outside the enum.
QString BackgroundText(Background b) {
  switch (b) {
    case Background::Magenta:
      return QStringLiteral("magenta");
    case Background::Opaque:
      return QStringLiteral("opaque");
    case Background::SixteenColours:
      return QStringLiteral("16 colours");
    case Background::Alpha:
      return QStringLiteral("alpha");
  }
  return {};
}

// Example: "173   467 × 57   magenta". A scale-2 entry shows its doubled pixel size.
QString Title(const Picture& pic) {
  return QStringLiteral("%1   %2   %3")
      .arg(pic.number != 0 ? QString::number(pic.number) : QStringLiteral("icon"),
           SizeText(PixelSize(pic)), BackgroundText(pic.background));
}

// Every picture with its number, size and role; magenta pictures also as a dialog shows them, and
// small ones enlarged.
QImage ContactSheet(const std::vector<Picture>& pictures, const std::vector<QImage>& images) {
  const int sheetWidth = 1560, pad = 16, gap = 10, zoom = 4;
  const QFont label = MakeFont(kSans, 13, true);
  const QFont note = MakeFont(kSans, 11);
  const int labelHeight = 36;

  struct Cell {
    int index;
    QRect rect;
  };
  std::vector<Cell> cells;
  // A cell holds the picture, then a keyed copy for Magenta entries, then a 4× enlargement when
  // neither side exceeds 48. It is at least as wide as its title and role, has 36 units for those
  // two lines, and has a 10-unit gap on each side. A 16 × 16 tray tile needs 16 + 10 + 64 = 90
  // across and 64 down for its pictures.
  auto cellSize = [&](size_t i) {
    const QSize s = PixelSize(pictures[i]);
    int w = s.width(), h = s.height();
    if (pictures[i].background == Background::Magenta) w += gap + s.width();
    if (std::max(s.width(), s.height()) <= 48) {
      w += gap + s.width() * zoom;
      h = std::max(h, s.height() * zoom);
    }
    const int text =
        int(std::max(TextWidth(note, pictures[i].role), TextWidth(label, Title(pictures[i])))) + 4;
    return QSize(std::max(w, text) + 2 * gap, h + labelHeight + 2 * gap);
  };
  int x = pad, y = pad + 40, rowHeight = 0;
  for (size_t i = 0; i < pictures.size(); ++i) {
    const QSize s = cellSize(i);
    // Cells flow left to right and wrap when the next one would pass the right margin. The x > pad
    // test still places a cell that is wider than the sheet at the start of a row.
    if (x + s.width() > sheetWidth - pad && x > pad) {
      x = pad;
      y += rowHeight + gap;
      rowHeight = 0;
    }
    cells.push_back({int(i), QRect(QPoint(x, y), s)});
    x += s.width() + gap;
    rowHeight = std::max(rowHeight, s.height());
  }
  // The sheet's height is known only after the layout, from the last row's top and height.
  QImage sheet(sheetWidth, y + rowHeight + pad, QImage::Format_RGB32);
  sheet.fill(Qt::white);
  QPainter p(&sheet);
  p.setFont(MakeFont(kSans, 20, true));
  p.setPen(Qt::black);
  p.drawText(QPointF(pad, pad + 22),
             QStringLiteral("Diskvigil artwork: %1 pictures").arg(pictures.size()));
  for (const Cell& c : cells) {
    const Picture& pic = pictures[c.index];
    const QImage& img = images[c.index];
    p.setPen(QColor(0xC8, 0xC8, 0xC8));
    p.setBrush(QColor(0xF7, 0xF7, 0xF7));
    p.drawRect(c.rect.adjusted(0, 0, -1, -1));
    p.setPen(Qt::black);
    p.setFont(label);
    p.drawText(QPointF(c.rect.left() + gap, c.rect.top() + gap + 12), Title(pic));
    p.setFont(note);
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.drawText(QPointF(c.rect.left() + gap, c.rect.top() + gap + 28), pic.role);
    int px = c.rect.left() + gap;
    const int py = c.rect.top() + gap + labelHeight;
    // The picture is drawn at its pixel size, unscaled, and the keyed copy, if any, follows 10
    // units to the right.
    p.drawImage(px, py, img);
    px += img.width() + gap;
    if (pic.background == Background::Magenta) {
      p.drawImage(px, py, AsShown(img, kWindowGrey));
      px += img.width() + gap;
    }
    // The enlargement uses nearest-neighbour scaling, so each pixel becomes a 4 × 4 block. The
    // blue-grey fill behind it shows through transparent pixels.
    if (std::max(img.width(), img.height()) <= 48) {
      const QImage big =
          img.scaled(img.size() * zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation);
      p.fillRect(QRect(QPoint(px, py), big.size()), QColor(0xD0, 0xD8, 0xE0));
      p.drawImage(px, py, big);
    }
  }
  return sheet;
}

// ---- the resource file -------------------------------------------------------------------------

const QString kQrcBegin = QStringLiteral("  <!-- Pictures: written by tools/make-artwork -->");
const QString kQrcEnd = QStringLiteral("  <!-- End of pictures -->");

// Rewrites the pictures' block of the resource file and keeps whatever else it lists.
bool WriteQrc(const QString& path, const std::vector<Picture>& pictures) {
  QStringList files;
  for (const Picture& pic : pictures) files << pic.file;
  // Sorting makes the block depend only on which files the table holds, not on their order in it.
  files.sort();
  QString block = kQrcBegin + "\n  <qresource prefix=\"/\">\n";
  for (const QString& f : files) block += "    <file>" + f + "</file>\n";
  block += "  </qresource>\n" + kQrcEnd;

  QString text;
  QFile in(path);
  if (in.open(QIODevice::ReadOnly)) text = QString::fromUtf8(in.readAll());
  // Only the first begin marker and the first end marker are looked for. Everything from the begin
  // marker to the end of the end marker is replaced, and the rest of the file stays as it was.
  const qsizetype begin = text.indexOf(kQrcBegin);
  const qsizetype end = text.indexOf(kQrcEnd);
  if (begin >= 0 && end > begin) {
    text.replace(begin, end + kQrcEnd.size() - begin, block);
  } else {
    // If the file cannot be read, lacks a marker, or has them out of order, it is rewritten with
    // nothing but the block, so any other entries are lost.
    text = "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n" + block + "\n</RCC>\n";
  }
  QFile out(path);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  // Fails only if the file cannot be opened for writing or the write reports an error.
  return out.write(text.toUtf8()) >= 0;
}

// ---- the two modes -----------------------------------------------------------------------------

int Generate(const QString& resDir, const QString& sheetPath) {
  // Fonts must be registered before any picture is drawn, because MakeFont asks for them by family
  // name.
  if (!LoadFonts()) return 1;
  const std::vector<Picture> pictures = Pictures();
  std::vector<QImage> images;
  for (const Picture& pic : pictures) {
    images.push_back(Render(pic));
    // Each picture's directory is created as needed. The first picture that cannot be saved ends
    // the run with status 1, leaving pictures already written in place and the resource file
    // unchanged.
    const QString path = QDir(resDir).filePath(pic.file);
    QDir().mkpath(QFileInfo(path).path());
    if (!images.back().save(path, "PNG")) {
      std::fprintf(stderr, "make_artwork: cannot write %s\n", qPrintable(path));
      return 1;
    }
  }
  // The resource file is written only after every picture has been saved.
  const QString qrc = QDir(resDir).filePath(QStringLiteral("diskvigil.qrc"));
  if (!WriteQrc(qrc, pictures)) {
    std::fprintf(stderr, "make_artwork: cannot write %s\n", qPrintable(qrc));
    return 1;
  }
  std::printf("wrote %zu pictures and %s\n", pictures.size(), qPrintable(qrc));
  if (!sheetPath.isEmpty()) {
    QDir().mkpath(QFileInfo(sheetPath).path());
    // The contact sheet reuses the images just rendered, so it shows exactly what was written.
    if (!ContactSheet(pictures, images).save(sheetPath, "PNG")) {
      std::fprintf(stderr, "make_artwork: cannot write %s\n", qPrintable(sheetPath));
      return 1;
    }
    std::printf("contact sheet: %s\n", qPrintable(sheetPath));
  }
  return 0;
}

// What is wrong with one committed picture, or an empty text.
QString Problem(const Picture& pic, const QImage& img) {
  // A missing or unreadable file gives a null image, which is reported first. The size is compared
  // in pixels, so an @2x file must be twice the table's shown size.
  if (img.isNull()) return QStringLiteral("missing or not a PNG picture");
  if (img.size() != PixelSize(pic)) {
    return QStringLiteral("is %1, should be %2")
        .arg(SizeText(img.size()), SizeText(PixelSize(pic)));
  }
  // Converting to ARGB32 gives every pixel of an RGB32 or indexed file alpha 255, so only real
  // alpha counts as see-through. Each pixel is counted in every category it falls into.
  const QImage argb = img.convertToFormat(QImage::Format_ARGB32);
  int magenta = 0, clear = 0, opaque = 0, offPalette = 0;
  for (int y = 0; y < argb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x) {
      if (line[x] == kMagenta) ++magenta;
      if (qAlpha(line[x]) == 0) ++clear;
      if (qAlpha(line[x]) == 255) ++opaque;
      if (!kSixteenColours.contains(line[x])) ++offPalette;
    }
  }
  const int all = argb.width() * argb.height();
  switch (pic.background) {
    case Background::Magenta:
      if (opaque != all) return QStringLiteral("has see-through pixels; it should key on magenta");
      if (magenta == 0) return QStringLiteral("has no magenta background");
      if (magenta == all) return QStringLiteral("is nothing but magenta");
      break;
    // The palette check comes first and then falls through to the Opaque rules. Magenta is one of
    // the sixteen colours, so a magenta pixel passes the palette test and is caught by the magenta
    // count.
    case Background::SixteenColours:
      if (offPalette != 0) {
        return QStringLiteral("has %1 pixels outside the sixteen colours").arg(offPalette);
      }
      [[fallthrough]];
    case Background::Opaque:
      if (opaque != all) return QStringLiteral("has see-through pixels; it is drawn whole");
      if (magenta != 0)
        return QStringLiteral("has %1 magenta pixels; it is drawn whole").arg(magenta);
      break;
    case Background::Alpha:
      // An Alpha picture must have at least one transparent pixel and at least one pixel that is
      // not transparent.
      if (clear == 0) return QStringLiteral("has no transparent pixels");
      if (clear == all) return QStringLiteral("is empty");
      break;
  }
  return {};
}

// Works only from the table and the files, without drawing anything or loading fonts. Every
// problem is printed and counted, and the exit status is 1 if there was any.
int Check(const QString& resDir) {
  const std::vector<Picture> pictures = Pictures();
  int problems = 0;
  auto report = [&](const QString& what) {
    std::fprintf(stderr, "%s\n", qPrintable(what));
    ++problems;
  };
  QSet<QString> listed;
  QFile qrc(QDir(resDir).filePath(QStringLiteral("diskvigil.qrc")));
  if (qrc.open(QIODevice::ReadOnly)) {
    // Entries are collected as the exact text between file tags, so they must match each picture's
    // relative path character for character.
    static const QRegularExpression entry(QStringLiteral("<file>([^<]+)</file>"));
    auto it = entry.globalMatch(QString::fromUtf8(qrc.readAll()));
    while (it.hasNext()) listed.insert(it.next().captured(1));
  } else {
    report(QStringLiteral("%1: cannot be read").arg(qrc.fileName()));
  }
  QSet<QString> known;
  for (const Picture& pic : pictures) {
    // Paths are cleaned on both sides so that the stray-file scan below compares them in the same
    // form. Only the bitmaps and cursors directories are scanned, not the icon directories.
    known.insert(QDir::cleanPath(QDir(resDir).filePath(pic.file)));
    const QString problem = Problem(pic, QImage(QDir(resDir).filePath(pic.file)));
    if (!problem.isEmpty())
      report(QStringLiteral("%1 (%2): %3").arg(pic.file).arg(pic.number).arg(problem));
    if (!listed.contains(pic.file))
      report(QStringLiteral("%1: not listed in diskvigil.qrc").arg(pic.file));
  }
  // A picture left behind by an older table would be compiled in for nothing.
  for (const QString& dir : {QStringLiteral("bitmaps"), QStringLiteral("cursors")}) {
    const QDir d(QDir(resDir).filePath(dir));
    for (const QString& f : d.entryList({QStringLiteral("*.png")}, QDir::Files)) {
      if (!known.contains(QDir::cleanPath(d.filePath(f)))) {
        report(QStringLiteral("%1/%2: not drawn by make_artwork any more").arg(dir, f));
      }
    }
  }
  if (problems == 0) std::printf("%zu pictures match the table\n", pictures.size());
  return problems == 0 ? 0 : 1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: make_artwork --out RESDIR [--sheet FILE]\n"
               "       make_artwork --check RESDIR\n");
  // Exit status 2 tells a usage error apart from the 1 that Generate and Check return on failure.
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  QString out, sheet, check;
  // Every option takes a value, so a last argument without one gives the usage message. An option
  // given twice keeps its last value.
  for (int i = 1; i < argc; ++i) {
    const QString arg = QString::fromLocal8Bit(argv[i]);
    if (i + 1 >= argc) return Usage();
    const QString value = QString::fromLocal8Bit(argv[++i]);
    if (arg == "--out") {
      out = value;
    } else if (arg == "--sheet") {
      sheet = value;
    } else if (arg == "--check") {
      check = value;
    } else {
      return Usage();
    }
  }
  // --check runs alone; combined with --out or --sheet it is a usage error. Without --check an
  // --out directory is required, so --sheet alone is also a usage error.
  if (!check.isEmpty() && out.isEmpty() && sheet.isEmpty()) return Check(check);
  if (out.isEmpty() || !check.isEmpty()) return Usage();
  // Drawing never needs a display, and the same platform everywhere keeps the result the same.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The font database and text drawing need a QGuiApplication, and Check returns before one is
  // created.
  QGuiApplication app(argc, argv);
  return Generate(out, sheet);
}
