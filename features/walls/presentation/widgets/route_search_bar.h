// The wall page's route search field: it opens above the route list (its height grows over
// 420 ms while the field fades in over 520 ms) and closes to nothing; every edit is the query.
#pragma once

#include <QWidget>

class QAction;
class QGraphicsOpacityEffect;
class QLineEdit;

namespace dorv::platform::ui {
class Animation;
}

namespace dorv::walls {

class RouteSearchController;

class RouteSearchBar final : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSizeMs = 420;
  static constexpr int kFadeMs = 520;

  explicit RouteSearchBar(RouteSearchController* controller, QWidget* parent = nullptr);
  QLineEdit* field() const { return field_; }
  // 0 when closed, 1 when open.
  double openness() const { return openness_; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return QSize(0, heightForWidth(width())); }

 protected:
  void resizeEvent(QResizeEvent*) override;

 private:
  void sync(bool animate);
  void updateTrailing();
  int fullHeight() const;

  RouteSearchController* controller_;
  QWidget* row_;
  QLineEdit* field_;
  QAction* trailing_;
  QGraphicsOpacityEffect* fade_;
  platform::ui::Animation* size_;
  platform::ui::Animation* fadeIn_;
  double openness_ = 0;
  bool shown_ = false;
};

}  // namespace dorv::walls
