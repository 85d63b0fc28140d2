// A row of cards in a fixed number of columns: with one column just the first card; otherwise the
// cards side by side in equally wide cells 12 px apart, missing cells left empty, every cell as
// tall as the tallest card.
#pragma once

#include <QList>
#include <QWidget>

namespace dorv::home {

class CardRow final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kGap = 12;

  // Takes ownership of the cards; with one column only the first is kept.
  CardRow(int columns, QList<QWidget*> cards, QWidget* parent = nullptr);

  int columns() const { return columns_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void resizeEvent(QResizeEvent*) override;
  bool event(QEvent* event) override;

 private:
  double cellWidth(int width) const;
  int columns_;
  QList<QWidget*> cards_;
};

}  // namespace dorv::home
