// The add-photos artwork of the route forms and the landscape editor, in one colour.
#pragma once

#include <QColor>
#include <QWidget>

namespace dorv::routes::editor {

// "assets/images/add_photos_icon.svg" tinted with one colour; the artwork is drawn at 25.6 / 17.6
// of `size` (25.6 px for the usual 17.6), centred.
class AddPhotosIcon : public QWidget {
  Q_OBJECT
 public:
  AddPhotosIcon(QColor colour, double size = 17.6, QWidget* parent = nullptr);
  void setColour(QColor colour);
  QColor colour() const { return colour_; }
  // The drawn artwork's side.
  double artSide() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor colour_;
  double size_;
};

}  // namespace dorv::routes::editor
