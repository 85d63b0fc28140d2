#include "tests/support/legibility.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTextDocument>
#include <QWidget>

#include <cmath>
#include <vector>

#include "platform/ui/overlay_layer.h"
#include "platform/ui/text.h"
#include "tests/support/render.h"

namespace dorv::test {

namespace {

double luminance(const QColor& c) {
  auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The text colour over the colour behind it: alpha blended as it is drawn.
QColor over(const QColor& top, const QColor& below) {
  const double a = top.alphaF();
  return QColor::fromRgbF(float(top.redF() * a + below.redF() * (1 - a)),
                          float(top.greenF() * a + below.greenF() * (1 - a)),
                          float(top.blueF() * a + below.blueF() * (1 - a)));
}

QString plainText(const QLabel* label) {
  if (label->textFormat() == Qt::PlainText || !Qt::mightBeRichText(label->text())) return label->text();
  QTextDocument doc;
  doc.setHtml(label->text());
  return doc.toPlainText();
}

bool isLarge(const QFont& font) {
  const bool icon = font.family().contains(QLatin1String("Material"), Qt::CaseInsensitive);
  const double px = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
  return icon || px >= 18;
}

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The most common colour of the area once gradients are merged into steps of four levels, leaving
// out the text's own solid pixels (a text on a gradient covers more pixels of one colour than any
// single step of the gradient does). The steps are counted in a table of all 2^18 of them, kept
// for the next call: a walk reads tens of thousands of text areas.
QColor backgroundColour(const QImage& picture, const QRect& area, const QColor& text) {
  struct Step {
    int count = 0;
    QRgb sample = 0;  // the last pixel of the step seen
  };
  static std::vector<Step> steps(std::size_t(1) << 18);
  static std::vector<quint32> touched;
  const QRect r = area.intersected(picture.rect());
  const QColor ink = text.toRgb();
  const bool direct = picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32 ||
                      picture.format() == QImage::Format_ARGB32_Premultiplied;
  touched.clear();
  for (int y = r.top(); y <= r.bottom(); ++y) {
    const auto* line = direct ? reinterpret_cast<const QRgb*>(picture.constScanLine(y)) : nullptr;
    for (int x = r.left(); x <= r.right(); ++x) {
      const QRgb px = (line ? line[x] : picture.pixel(x, y)) | 0xFF000000u;
      if (std::abs(qRed(px) - ink.red()) + std::abs(qGreen(px) - ink.green()) + std::abs(qBlue(px) - ink.blue()) <= 6)
        continue;
      const quint32 key = quint32(qRed(px) >> 2) << 12 | quint32(qGreen(px) >> 2) << 6 | quint32(qBlue(px) >> 2);
      Step& step = steps[key];
      if (step.count++ == 0) touched.push_back(key);
      step.sample = px;
    }
  }
  QRgb best = ink.rgb();
  int most = -1;
  for (const quint32 key : touched) {
    Step& step = steps[key];
    if (step.count > most) most = step.count, best = step.sample;
    step = Step{};
  }
  return QColor::fromRgb(best);
}

std::vector<ShownText> shownTexts(QWidget* root) {
  std::vector<ShownText> out;
  // While a sheet or dialog is open, what lies under its scrim is not read: only the layer's texts.
  const platform::ui::OverlayLayer* layer = platform::ui::OverlayLayer::topmost(root);
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->isVisible() || w->width() < 2 || w->height() < 2) continue;
    // A dialog in a window of its own is not in this window's picture: it is read on its own.
    if (w->window() != root->window()) continue;
    if (layer && layer != w && !layer->isAncestorOf(w)) continue;
    // Texts scrolled or slid out of their parent's view are not shown; a disabled control is not
    // held to the contrast of text (it says that it cannot be used).
    if (w->visibleRegion().isEmpty() || !w->isEnabled()) continue;
    w->ensurePolished();
    QString text;
    QColor colour = w->palette().color(w->foregroundRole());
    QFont font = w->font();
    if (auto* label = qobject_cast<QLabel*>(w)) {
      text = plainText(label);
    } else if (auto* field = qobject_cast<QLineEdit*>(w)) {
      text = field->text().isEmpty() ? field->placeholderText() : field->text();
      colour = w->palette().color(field->text().isEmpty() ? QPalette::PlaceholderText : QPalette::Text);
    } else if (auto* view = qobject_cast<platform::ui::TextView*>(w)) {
      text = view->displayedText();
      colour = view->shownColour();
      font = view->effectiveFont();
    } else if (auto* button = qobject_cast<QAbstractButton*>(w);
               button && (w->inherits("QPushButton") || w->inherits("QToolButton") || w->inherits("QCheckBox"))) {
      text = button->text();
    }
    text = text.trimmed();
    if (text.isEmpty()) continue;
    out.push_back({w, text, colour, isLarge(font)});
  }
  return out;
}

namespace {

std::string nameOf(const QWidget* widget) {
  return widget->objectName().isEmpty() ? widget->metaObject()->className() : widget->objectName().toStdString();
}

int distance(const QColor& a, const QColor& b) {
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) +
         std::abs(a.alpha() - b.alpha());
}

}  // namespace

std::vector<TextLook> textLooks(QWidget* root) {
  const QImage picture = root->grab().toImage();
  std::vector<TextLook> out;
  for (const ShownText& shown : shownTexts(root)) {
    const QRect area = shown.widget->visibleRegion().boundingRect().translated(shown.widget->mapTo(root, QPoint(0, 0)));
    out.push_back({nameOf(shown.widget), shown.text, shown.colour, backgroundColour(picture, area, shown.colour)});
  }
  return out;
}

void expectSameLooks(const std::vector<TextLook>& actual, const std::vector<TextLook>& expected,
                     const std::string& where) {
  ASSERT_EQ(actual.size(), expected.size()) << where << ": another number of texts is shown";
  for (std::size_t i = 0; i < actual.size(); ++i) {
    const TextLook& a = actual[i];
    const TextLook& e = expected[i];
    ASSERT_EQ(a.text, e.text) << where << ": text " << i << " differs";
    EXPECT_LE(distance(a.colour, e.colour), 6)
        << where << ": " << a.name << " (\"" << a.text.left(40).toStdString() << "\") is drawn in "
        << a.colour.name(QColor::HexArgb).toStdString() << ", built in the theme it is "
        << e.colour.name(QColor::HexArgb).toStdString();
    EXPECT_LE(distance(a.behind, e.behind), 24)
        << where << ": " << a.name << " (\"" << a.text.left(40).toStdString() << "\") stands on "
        << a.behind.name().toStdString() << ", built in the theme on " << e.behind.name().toStdString();
  }
}

namespace {

// Colour pairs the design fixes in both themes, which stay below 4.5:1 for small text but above
// the 3:1 of large text: white on the error red of destructive buttons, and the light theme's
// warning orange on the flash badge's 12 % orange tint over the light page, and the accent on the
// accent tint of the edit form's chosen scale tab (14 % light, 22 % dark).
bool designFixed(const QColor& text, const QColor& behind) {
  struct Pair {
    QRgb text;
    QRgb behind;
  };
  static constexpr Pair pairs[] = {
      {0xFFFFFFFF, 0xFFEF4444}, {0xFFC2410C, 0xFFEDE1E3}, {0xFF1769CC, 0xFFDEEAF8}, {0xFF6AA6F0, 0xFF2B3C59}};
  for (const Pair& p : pairs)
    if (distance(text, QColor::fromRgba(p.text)) <= 6 && distance(behind, QColor::fromRgba(p.behind)) <= 12)
      return true;
  return false;
}

}  // namespace

int expectLegibleTexts(QWidget* root, const std::string& where, const std::function<void(const ShownText&)>& also) {
  const QImage picture = root->grab().toImage();
  int checked = 0;
  bool pictured = false;
  for (const ShownText& shown : shownTexts(root)) {
    ++checked;
    if (also) also(shown);
    const QRect area = shown.widget->visibleRegion().boundingRect().translated(shown.widget->mapTo(root, QPoint(0, 0)));
    const QColor behind = backgroundColour(picture, area, shown.colour);
    const double ratio = contrastRatio(over(shown.colour, behind), behind);
    const double least = shown.large || designFixed(over(shown.colour, behind), behind) ? 3.0 : 4.5;
    if (ratio < least && !pictured) {
      // The picture a person needs to judge the failure, in the test output folder.
      pictured = true;
      renderToPng(root, QStringLiteral("illegible_") +
                            QString::fromStdString(where).replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")),
                                                                  QStringLiteral("_")));
    }
    const std::string name = nameOf(shown.widget);
    EXPECT_GE(ratio, least) << where << ": " << name << " (\"" << shown.text.left(40).toStdString() << "\") in "
                            << shown.colour.name(QColor::HexArgb).toStdString() << " on "
                            << behind.name().toStdString();
  }
  return checked;
}

}  // namespace dorv::test
