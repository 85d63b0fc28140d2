// The toolkit's own controls in the application's looks: check boxes and radio rings stand out from
// the cards and the page at 3:1 in both themes, ticked or not.
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "tests/support/legibility.h"

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace dorv::core;

namespace {

// The strongest contrast against `ground` among the pixels of the indicator's outer ring.
double ringContrast(const QImage& shot, const QRect& indicator, const QColor& ground) {
  // 1 is the lowest contrast ratio there is, so an empty rectangle or a ring in the ground's own
  // colour returns 1 and fails the 3.0 check.
  double best = 1;
  // Both bounds are inclusive because QRect::right() and bottom() name the last pixel inside the
  // rectangle.
  for (int y = indicator.top(); y <= indicator.bottom(); ++y)
    for (int x = indicator.left(); x <= indicator.right(); ++x) {
      // The ring is three pixels deep: with left at 10, columns 10, 11 and 12 count. The middle is
      // left out, so a tick drawn there cannot make up for a faint border.
      const bool edge = x - indicator.left() < 3 || indicator.right() - x < 3 || y - indicator.top() < 3 ||
                        indicator.bottom() - y < 3;
      // The best pixel decides, not the average, since rounded corners leave ground-coloured
      // pixels in the ring. Widget coordinates index the image directly, which needs a device
      // pixel ratio of 1.
      if (edge) best = std::max(best, dorv::test::contrastRatio(QColor(shot.pixel(x, y)), ground));
    }
  return best;
}

TEST(ToolkitLookTest, CheckBoxesAndRadioRingsStandOutInBothThemes) {
  for (const bool dark : {false, true}) {
    const AppTheme theme = dark ? AppTheme::darkTheme() : AppTheme::lightTheme();
    // Applied before the controls are built, so they are created and drawn under this theme.
    applyToolkitLook(theme);
    // Two themes on two grounds make four renders, each checked for three indicators.
    for (const QColor ground : {theme.colors.card, theme.colors.background}) {
      QWidget host;
      // The host paints its Window colour, so the controls are drawn on the same ground the
      // contrast is measured against.
      host.setAutoFillBackground(true);
      QPalette palette = host.palette();
      palette.setColor(QPalette::Window, ground);
      host.setPalette(palette);
      auto* column = new QVBoxLayout(&host);
      auto* box = new QCheckBox(QStringLiteral("I understand"));
      auto* ticked = new QCheckBox(QStringLiteral("Ticked"));
      ticked->setChecked(true);
      auto* ring = new QRadioButton(QStringLiteral("One"));
      // Adding a control to the layout makes the host its parent; the host on the stack then frees
      // all of them at the end of the pass.
      column->addWidget(box);
      column->addWidget(ticked);
      column->addWidget(ring);
      host.resize(240, 140);
      // Showing the host and processing events settles the layout. Without that, the indicator
      // positions read below could differ from those in the picture.
      host.show();
      QApplication::processEvents();
      const QImage shot = host.grab().toImage();
      // Asks the style where it draws the indicator, then moves that rectangle into host
      // coordinates. An indicator at (0, 3) in a button at (11, 40) is found at (11, 43) in the
      // picture.
      const auto indicatorOf = [&](QAbstractButton* button, QStyle::SubElement element) {
        QStyleOptionButton option;
        option.initFrom(button);
        const QRect local = button->style()->subElementRect(element, &option, button);
        return QRect(button->mapTo(&host, local.topLeft()), local.size());
      };
      const std::string where = std::string(dark ? "dark" : "light") + " on " + ground.name().toStdString();
      EXPECT_GE(ringContrast(shot, indicatorOf(box, QStyle::SE_CheckBoxIndicator), ground), 3.0)
          << "check box, " << where;
      EXPECT_GE(ringContrast(shot, indicatorOf(ticked, QStyle::SE_CheckBoxIndicator), ground), 3.0)
          << "ticked, " << where;
      EXPECT_GE(ringContrast(shot, indicatorOf(ring, QStyle::SE_RadioButtonIndicator), ground), 3.0)
          << "radio, " << where;
    }
  }
  // The look is not tied to a widget and stays after the hosts are gone, so light is put back for
  // the tests that follow.
  applyToolkitLook(AppTheme::lightTheme());
}

TEST(ToolkitLookTest, ScrollBarsAreAThemedHandleWithoutGrooveOrArrows) {
  for (const bool dark : {false, true}) {
    const AppTheme theme = dark ? AppTheme::darkTheme() : AppTheme::lightTheme();
    applyToolkitLook(theme);
    QWidget host;
    host.setAutoFillBackground(true);
    QPalette palette = host.palette();
    palette.setColor(QPalette::Window, theme.colors.background);
    host.setPalette(palette);
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    // The viewport leaves its background unpainted, so it does not cover the host's ground.
    area->viewport()->setAutoFillBackground(false);
    auto* tall = new QWidget;
    // 2000 pixels of content in a 300 pixel window make the bar necessary and its handle short:
    // about 300 / 2000 of the track, or 45 pixels.
    tall->setFixedSize(200, 2000);
    area->setWidget(tall);
    column->addWidget(area);
    host.resize(240, 300);
    host.show();
    QApplication::processEvents();
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_LE(bar->width(), 12) << "thin";
    const QImage shot = host.grab().toImage();
    // Three pixels above the end of the bar, far below a handle of that length while the area is
    // scrolled to the top. An arrow button would sit here.
    const QPoint bottom = bar->mapTo(&host, QPoint(bar->width() / 2, bar->height() - 3));
    const std::string where = dark ? "dark" : "light";
    // Below the handle (scrolled to the top): the page shows through, no grey groove, no arrow.
    EXPECT_LT(dorv::test::contrastRatio(shot.pixelColor(bottom), theme.colors.background), 1.1) << where;
    // Ten pixels down is inside the handle, in the middle of the bar's width.
    const QPoint handle = bar->mapTo(&host, QPoint(bar->width() / 2, 10));
    EXPECT_GE(dorv::test::contrastRatio(shot.pixelColor(handle), theme.colors.background), 1.5) << where;
  }
  applyToolkitLook(AppTheme::lightTheme());
}

}  // namespace
