#include "features/home/presentation/card_row.h"

#include <QEvent>

#include <algorithm>

namespace dorv::home {

CardRow::CardRow(int columns, QList<QWidget*> cards, QWidget* parent)
    : QWidget(parent), columns_(std::max(1, columns)) {
  setObjectName(QStringLiteral("cardRow"));
  // Cards beyond the columns have no cell; with one column the row is its first card.
  while (cards.size() > columns_) delete cards.takeLast();
  for (QWidget* card : cards) {
    card->setParent(this);
    card->show();
  }
  cards_ = std::move(cards);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

double CardRow::cellWidth(int width) const { return std::max(0.0, (width - kGap * (columns_ - 1)) / double(columns_)); }

int CardRow::heightForWidth(int width) const {
  const int cell = int(cellWidth(width));
  int tallest = 0;
  for (QWidget* card : cards_)
    tallest = std::max(tallest, card->hasHeightForWidth() ? card->heightForWidth(cell) : card->sizeHint().height());
  return tallest;
}

QSize CardRow::sizeHint() const {
  int width = 0;
  for (QWidget* card : cards_) width = std::max(width, card->sizeHint().width());
  const int w = width * columns_ + kGap * (columns_ - 1);
  return QSize(w, heightForWidth(w));
}

QSize CardRow::minimumSizeHint() const { return QSize(0, 0); }

bool CardRow::event(QEvent* event) {
  // A card that changed its size asks the row (it has no layout) to measure it again.
  if (event->type() == QEvent::LayoutRequest) {
    updateGeometry();
    resizeEvent(nullptr);
  }
  return QWidget::event(event);
}

void CardRow::resizeEvent(QResizeEvent*) {
  const double cell = cellWidth(width());
  for (qsizetype i = 0; i < cards_.size(); ++i) {
    const int x = int(i * (cell + kGap));
    cards_[i]->setGeometry(x, 0, int((i + 1) * (cell + kGap) - kGap) - x, height());
  }
}

}  // namespace dorv::home
