// A layout that places its items left to right and wraps them into rows (chips, tiles).
#pragma once

#include <QLayout>
#include <QList>

namespace dorv::platform::ui {

// Arranges items in rows whose number depends on the width available, which is why it reports a
// height for each width instead of one fixed height. It asks for no extra space in either
// direction.
class FlowLayout : public QLayout {
  Q_OBJECT
 public:
  explicit FlowLayout(QWidget* parent = nullptr, int horizontalSpacing = 8, int verticalSpacing = 8);
  ~FlowLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override { return int(items_.size()); }
  // QList::value() returns null for an index out of range, which is how code walking a QLayout
  // recognises the end.
  QLayoutItem* itemAt(int index) const override { return items_.value(index); }
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

  int horizontalSpacing() const { return hSpacing_; }
  int verticalSpacing() const { return vSpacing_; }

 private:
  int arrange(const QRect& rect, bool apply) const;

  QList<QLayoutItem*> items_;
  int hSpacing_;
  int vSpacing_;
};

}  // namespace dorv::platform::ui
