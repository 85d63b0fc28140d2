// A round avatar of a person named in a document: their photo once it loads, else the name's first
// letter (upper-cased, "?" for an empty name) in the accent colour on a pale brand blue.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include "platform/async/lifetime_guard.h"
#include "core/widgets/network_images.h"
#include "platform/async/task.h"

namespace dorv::core {

class LetterAvatar final : public QWidget {
  Q_OBJECT
 public:
  // `tint` is the brand blue's opacity behind the letter; `letterPixels` the letter's size.
  LetterAvatar(double radius, double tint, int letterPixels, QWidget* parent = nullptr);
  // A failing photo leaves the letter.
  void show(const QString& name, const QString& photoUrl);
  QSize sizeHint() const override { return size(); }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  platform::async::Task<void> load(QString url, platform::async::AliveToken alive);
  double tint_;
  int letterPixels_;
  QString name_;
  QString url_;
  QImage photo_;
  ViewImageLoader loader_;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::core
