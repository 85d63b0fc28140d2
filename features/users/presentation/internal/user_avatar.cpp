/*
 * Draws a round avatar: the photo once it is loaded, a letter when there is no photo address, else
 * just the tinted disc. setUser starts a detached load that writes into the widget's image and
 * asks for a repaint. The load can outlast the widget, so it carries a token that the destructor
 * ends.
 */
#include "features/users/presentation/internal/user_avatar.h"

#include <QPainter>
#include <QPainterPath>

#include "core/theme/app_colors.h"
#include "core/widgets/network_images.h"

namespace dorv::users::internal {

QString avatarInitial(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return QStringLiteral("?");
  // Two units are enough for one character outside the basic plane; of two ordinary letters only
  // the first is kept, so "anna" gives "A".
  const QList<uint> codes = t.left(2).toUcs4();
  const char32_t first = codes.front();
  return QString::fromUcs4(&first, 1).toUpper();
}

UserAvatar::UserAvatar(int radius, double backgroundAlpha, int letterSize, QWidget* parent)
    : QWidget(parent), radius_(radius), alpha_(backgroundAlpha), letterSize_(letterSize) {
  setFixedSize(2 * radius, 2 * radius);
}

// Ended before the members are destroyed, so a load that resumes later sees a dead token.
UserAvatar::~UserAvatar() { lifetime_.end(); }

namespace {
platform::async::Task<void> loadInto(UserAvatar* avatar, platform::async::AliveToken alive,
                                     core::ViewImageLoader* loader, core::CachedImageSource source, QImage* target) {
  core::ImageLoader* through = co_await loader->resolve(avatar, alive);
  // The avatar, the loader and the target all belong to the widget, which may have gone during the
  // wait; hence a check after each co_await, before any of them is touched.
  if (!alive) co_return;
  try {
    platform::async::Task<QImage> loading = source.load(*through);
    QImage image = co_await loading;
    if (!alive) co_return;
    *target = std::move(image);
    avatar->update();
  } catch (...) {
    core::ignoreImageError(std::current_exception());
  }
}
}  // namespace

void UserAvatar::setUser(const QString& photoUrl, const QString& letter) {
  letter_ = letter;
  // A repeated call with the same address keeps the loaded image and starts no second load; a new
  // address drops the old photo at once.
  if (photoUrl != url_) {
    url_ = photoUrl;
    image_ = QImage();
    if (!url_.isEmpty())
      platform::async::detach(loadInto(this, lifetime_.token(), &loader_, core::avatarImageProvider(url_), &image_));
  }
  update();
}

void UserAvatar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor background = QColor::fromRgba(core::kBrandBlue);
  background.setAlphaF(alpha_);
  const QRectF circle(0, 0, 2 * radius_, 2 * radius_);
  p.setPen(Qt::NoPen);
  p.setBrush(background);
  p.drawEllipse(circle);
  if (!image_.isNull()) {
    // The photo is fitted to the square around the circle, so the clip cuts off its corners.
    QPainterPath clip;
    clip.addEllipse(circle);
    p.setClipPath(clip);
    core::paintImageFitted(p, circle, image_, core::ImageFit::cover);
    return;
  }
  if (!url_.isEmpty()) return;  // the photo is on its way (or failed): the background shows
  QFont f = font();
  f.setPixelSize(letterSize_);
  f.setWeight(QFont::Bold);
  p.setFont(f);
  p.setPen(core::AppColorsX::col(this).accent);
  p.drawText(circle, Qt::AlignCenter, letter_);
}

}  // namespace dorv::users::internal
