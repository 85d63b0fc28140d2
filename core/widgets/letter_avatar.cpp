/*
 * Paints a tinted disc with a letter or a photo on it, the photo arriving later from a coroutine.
 * show() stores the name and URL and starts load() when the URL changes; load() fills photo_ and
 * asks for a repaint, and paintEvent() chooses by whether photo_ is null.
 */
#include "core/widgets/letter_avatar.h"

#include <QPainter>
#include <QPainterPath>

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/widgets/network_images.h"

namespace dorv::core {

LetterAvatar::LetterAvatar(double radius, double tint, int letterPixels, QWidget* parent)
    : QWidget(parent), tint_(tint), letterPixels_(letterPixels) {
  setFixedSize(int(2 * radius), int(2 * radius));
}

void LetterAvatar::show(const QString& name, const QString& photoUrl) {
  name_ = name;
  // An unchanged URL keeps the photo already loaded and starts no second load; a new one drops the
  // old photo at once, so the letter shows meanwhile.
  if (photoUrl != url_) {
    url_ = photoUrl;
    photo_ = QImage();
    if (!url_.isEmpty()) platform::async::detach(load(url_, lifetime_.token()));
  }
  update();
}

void LetterAvatar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor bg = QColor::fromRgba(kBrandBlue);
  bg.setAlphaF(tint_);
  p.setPen(Qt::NoPen);
  p.setBrush(bg);
  p.drawEllipse(rect());
  if (!photo_.isNull()) {
    QPainterPath clip;
    clip.addEllipse(QRectF(rect()));
    p.setClipPath(clip);
    paintImageFitted(p, QRectF(rect()), photo_, ImageFit::cover);
    return;
  }
  const QString trimmed = name_.trimmed();
  QFont f = font();
  f.setPixelSize(letterPixels_);
  f.setBold(true);
  p.setFont(f);
  p.setPen(AppColorsX::col(this).accent);
  p.drawText(rect(), Qt::AlignCenter, trimmed.isEmpty() ? QStringLiteral("?") : trimmed.left(1).toUpper());
}

platform::async::Task<void> LetterAvatar::load(QString url, platform::async::AliveToken alive) {
  ImageLoader* loader = co_await loader_.resolve(this, alive);
  if (!alive) co_return;
  QImage image;
  try {
    image = co_await avatarImageProvider(url).load(*loader);
  } catch (...) {
  }
  // show() may have switched to another URL during the wait, so a late result for the earlier one
  // is dropped.
  if (!alive || image.isNull() || url != url_) co_return;
  photo_ = image;
  update();
}

}  // namespace dorv::core
