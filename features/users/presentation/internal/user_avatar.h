// A round avatar of another user: the photo when there is one (a failed load leaves the
// background), otherwise a letter, on the accent blue at a light opacity.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <memory>

#include "core/widgets/network_images.h"
#include "platform/async/lifetime_guard.h"

namespace dorv::users::internal {

// The letter shown without a photo: the text's first character upper-cased, "?" for a blank text.
QString avatarInitial(const QString& text);

class UserAvatar final : public QWidget {
 public:
  UserAvatar(int radius, double backgroundAlpha, int letterSize, QWidget* parent = nullptr);
  ~UserAvatar() override;
  void setUser(const QString& photoUrl, const QString& letter);
  const QString& letter() const { return letter_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  int radius_;
  double alpha_;
  int letterSize_;
  QString url_, letter_;
  QImage image_;
  core::ViewImageLoader loader_;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::users::internal
