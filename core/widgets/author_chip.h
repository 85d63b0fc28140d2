// The chip of an author or co-author (live name, avatar and supporter badge) and the view of one
// route tag.
#pragma once

#include "core/theme/app_theme.h"
#include "core/utils/name_utils.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/task.h"
#include "platform/state/consumer_widget.h"

#include <functional>

namespace dorv::core {

class AuthorChip : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  AuthorChip(AuthorRef author, bool emphasized = false, std::function<void()> onRemove = {}, QWidget* parent = nullptr);
  ~AuthorChip() override;
  QString shownName() const { return name_; }
  bool hasTier() const { return tint_.rgba() != kBrandBlue || hasTier_; }
  QColor tintColour() const { return tint_; }
  QColor nameColour() const;
  QSize sizeHint() const override;

 protected:
  void refresh(platform::state::WidgetRef& ref) override;
  void paintEvent(QPaintEvent*) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  platform::async::Task<void> loadPhoto(QString url);
  QRectF removeRect() const;
  AuthorRef author_;
  bool emphasized_;
  std::function<void()> onRemove_;
  QString name_;
  QString photoUrl_;
  QImage photo_;
  QColor tint_ = QColor::fromRgba(kBrandBlue);
  bool hasTier_ = false;
  QString tierIcon_;
  platform::async::LifetimeGuard lifetime_;
};

// A route tag: the generator tag as a sparkle icon (font size + 3), any other tag as its label.
class RouteTagLabel : public QWidget {
  Q_OBJECT
 public:
  RouteTagLabel(const QString& tag, TextStyle style, QWidget* parent = nullptr);
  QString shownText() const { return text_; }
  bool isSparkle() const { return sparkle_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  TextStyle style_;
  QString text_;
  bool sparkle_ = false;
};

}  // namespace dorv::core
