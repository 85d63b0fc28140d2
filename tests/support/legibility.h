// Whether the texts a window shows can be read: every visible text widget (labels, text fields and
// their placeholders, push, tool and check buttons, the UI kit's text views) against the colour
// behind it in the window's picture, at 4.5:1, or 3:1 for text of 18 px and above and for icon
// glyphs. Disabled controls and texts scrolled or slid out of view are left out.
//
//   EXPECT_EQ(test::illegibleTexts(window, "the gallery, dark"), 0);
#pragma once

#include <QColor>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QImage;
class QRect;
class QWidget;

namespace dorv::test {

struct ShownText {
  QWidget* widget;
  QString text;
  QColor colour;
  bool large;  // 18 px and above, or an icon glyph
};

// The texts the window shows now, in the colours they are drawn in.
std::vector<ShownText> shownTexts(QWidget* root);

// The contrast ratio of two colours (1 to 21).
double contrastRatio(const QColor& a, const QColor& b);

// The colour behind a text in an area of the window's picture.
QColor backgroundColour(const QImage& picture, const QRect& area, const QColor& text);

// How each shown text looks: its colour and the colour behind it, in the order of the widget tree.
// Two windows built alike compare text by text (a page switched to a theme against one built in it).
struct TextLook {
  std::string name;  // objectName, or the class
  QString text;
  QColor colour;
  QColor behind;
};
std::vector<TextLook> textLooks(QWidget* root);

// Expects the texts of `actual` to look as those of `expected`, text by text: the same colour,
// and nearly the same colour behind (gradients and blends may differ by a step).
void expectSameLooks(const std::vector<TextLook>& actual, const std::vector<TextLook>& expected,
                     const std::string& where);

// Checks every shown text with a test expectation naming `where`, the widget's objectName (or
// class), its text and both colours; a window with a failure is also written as a PNG to the test
// output folder. Returns how many texts it checked; `also` sees each of them.
int expectLegibleTexts(QWidget* root, const std::string& where, const std::function<void(const ShownText&)>& also = {});

}  // namespace dorv::test
