// Cards in a row of columns: equal cells 12 px apart, empty cells left empty, every cell as tall
// as the tallest card; one column is the first card alone.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>

#include "features/home/presentation/card_row.h"

namespace dorv::home {
namespace {

QWidget* card(int height) {
  auto* w = new QLabel(QStringLiteral("card"));
  w->setFixedHeight(height);
  return w;
}

TEST(CardRow, CellsAndHeights) {
  struct Case {
    const char* name;
    int columns;
    QList<int> heights;
    int width;
    QList<QRect> cells;
  };
  const Case cases[] = {
      {"three columns, two cards", 3, {100, 140}, 424, {QRect(0, 0, 133, 140), QRect(145, 0, 133, 140)}},
      {"two columns, equal halves", 2, {80, 60}, 412, {QRect(0, 0, 200, 80), QRect(212, 0, 200, 80)}},
      {"one column: the first card only", 1, {50, 90}, 300, {QRect(0, 0, 300, 50)}},
  };
  for (const Case& c : cases) {
    QList<QWidget*> cards;
    for (int h : c.heights) cards << card(h);
    QPointer<QWidget> second = cards.size() > 1 ? cards[1] : nullptr;
    CardRow row(c.columns, cards);
    const int height = row.heightForWidth(c.width);
    row.resize(c.width, height);
    row.show();  // a hidden widget is told of its size when shown
    const QList<QWidget*> kept = row.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(kept.size(), c.cells.size()) << c.name;
    for (qsizetype i = 0; i < kept.size(); ++i) {
      EXPECT_EQ(kept[i]->geometry().x(), c.cells[i].x()) << c.name << " cell " << i;
      EXPECT_EQ(kept[i]->geometry().width(), c.cells[i].width()) << c.name << " cell " << i;
    }
    EXPECT_EQ(height, std::max_element(c.cells.begin(), c.cells.end(),
                                       [](const QRect& a, const QRect& b) { return a.height() < b.height(); })
                          ->height())
        << c.name;
    if (c.columns == 1) {
      EXPECT_TRUE(second.isNull()) << c.name;
    }
  }
}

}  // namespace
}  // namespace dorv::home
