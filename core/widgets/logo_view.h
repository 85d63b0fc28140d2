// An image asset drawn at a fixed size with rounded corners; an empty box of that size when the
// asset cannot be read.
#pragma once

#include <QPixmap>
#include <QWidget>

namespace dorv::core {

class LogoView final : public QWidget {
 public:
  LogoView(const QString& assetPath, int width, int height, qreal radius, QWidget* parent = nullptr);
  bool hasImage() const { return !pixmap_.isNull(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap pixmap_;
  qreal radius_;
};

}  // namespace dorv::core
