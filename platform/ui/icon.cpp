/*
 * Draws icons as text: an icon's name is written in the icon font, whose ligatures turn the word
 * into one glyph. iconFontFamily() finds or loads that font once, and Icon::paint() uses it; the
 * pixmaps, IconView and IconButton all draw through that one method. preferUncompressedIconFont()
 * is a separate step that narrows the font list beforehand. The focus ring and activation key
 * helpers at the end serve IconButton and can be used by other controls.
 */
#include "platform/ui/icon.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#if defined(DORV_HAS_FONTCONFIG)
#include <fontconfig/fontconfig.h>
#endif

namespace dorv::platform::ui {

bool preferUncompressedIconFont() {
#if defined(DORV_HAS_FONTCONFIG)
  // The system's configuration with one more rule; its fonts come from fontconfig's caches.
  static constexpr char kRule[] =
      "<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\"><fontconfig><selectfont><rejectfont>"
      "<glob>*/material-design-icons-iconfont/*.woff</glob><glob>*/material-design-icons-iconfont/*.woff2</glob>"
      "</rejectfont></selectfont></fontconfig>";
  // Loads the configuration without building its font list, which leaves time to add the rule.
  FcConfig* config = FcInitLoadConfig();
  if (!config) return false;
  // The order is fixed: the rule must be parsed before the fonts are listed, and the configuration
  // becomes current only if both succeed. A failure at either of those steps stops the chain and
  // leaves the current configuration in place.
  const bool ready = FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kRule), FcFalse) &&
                     FcConfigBuildFonts(config) && FcConfigSetCurrent(config);
  // The current configuration holds its own reference.
  FcConfigDestroy(config);
  return ready;
#else
  return false;
#endif
}

QString iconFontFamily() {
  // Worked out on the first call and kept for the life of the process, even when the result is
  // empty, so later changes to the environment variable or the files have no effect.
  static const QString family = [] {
    const QString fromEnv = qEnvironmentVariable("DORV_ICON_FONT");
    // The system's copy needs no registering: adding the same face again costs a parse of the
    // whole file and a reset of the font caches, while the first screen is being built.
    const QString systemFamily = QStringLiteral("Material Icons");
    // A font named in the environment skips this shortcut, so it takes precedence over the
    // installed copy. If it cannot be loaded, the other candidates still get their turn.
    if (fromEnv.isEmpty() && QFontDatabase::families().contains(systemFamily)) return systemFamily;
    QStringList candidates;
    if (!fromEnv.isEmpty()) candidates << fromEnv;
    candidates
        << QDir(QCoreApplication::applicationDirPath()).filePath("data/app_assets/fonts/MaterialIcons-Regular.ttf")
        << QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
    for (const QString& path : candidates) {
      if (!QFile::exists(path)) continue;
      const int id = QFontDatabase::addApplicationFont(path);
      // Qt reports a font it could not load as -1; the next candidate is then tried.
      if (id < 0) continue;
      const QStringList families = QFontDatabase::applicationFontFamilies(id);
      if (!families.isEmpty()) return families.first();
    }
    return QString();
  }();
  return family;
}

Icon::Icon(QString name, int size, QColor colour, double rotationRadians)
    : name_(std::move(name)), size_(size), colour_(colour), rotation_(rotationRadians) {}

Icon Icon::withColour(QColor colour) const {
  Icon copy = *this;
  copy.colour_ = colour;
  return copy;
}

Icon Icon::withSize(int size) const {
  Icon copy = *this;
  copy.size_ = size;
  return copy;
}

void Icon::paint(QPainter& painter, const QRectF& rect) const {
  if (isNull()) return;
  const QString family = iconFontFamily();
  if (family.isEmpty()) return;
  QFont font(family);
  font.setPixelSize(size_);
  font.setStyleStrategy(QFont::PreferAntialias);
  // The font, pen, hints and transform set below are undone by restore(), so the caller's painter
  // comes back as it was.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(font);
  painter.setPen(colour_);
  // With the origin at the centre, the rotation turns the glyph about its own middle.
  painter.translate(rect.center());
  // QPainter::rotate() takes degrees: a rotation of pi / 2 becomes 90.
  if (rotation_ != 0.0) painter.rotate(rotation_ * 180.0 / M_PI);
  // The ligature shapes to one glyph a size_ square; centring the square centres the glyph.
  painter.drawText(QRectF(-size_ / 2.0, -size_ / 2.0, size_, size_), Qt::AlignCenter, name_);
  painter.restore();
}

QPixmap Icon::pixmap(qreal devicePixelRatio) const {
  // Size 24 at a ratio of 2 allocates 48 by 48 device pixels. With the ratio set before the
  // painter starts, drawing still uses 24 by 24 logical coordinates.
  QPixmap pixmap(QSize(size_, size_) * devicePixelRatio);
  pixmap.setDevicePixelRatio(devicePixelRatio);
  // A new pixmap has undefined contents, so it must be cleared before the glyph is drawn.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  paint(painter, QRectF(0, 0, size_, size_));
  return pixmap;
}

QIcon Icon::toQIcon() const {
  QIcon icon;
  // Two densities let QIcon choose a sharp image on both normal and double-density screens.
  icon.addPixmap(pixmap(1.0));
  icon.addPixmap(pixmap(2.0));
  return icon;
}

IconView::IconView(Icon icon, QWidget* parent) : QWidget(parent), icon_(std::move(icon)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void IconView::setIcon(Icon icon) {
  // Compared before the move, while icon_ still holds the old size; layouts are only bothered when
  // the size differs.
  const bool resized = icon.size() != icon_.size();
  icon_ = std::move(icon);
  if (resized) updateGeometry();
  update();
}

QSize IconView::sizeHint() const { return {icon_.size(), icon_.size()}; }

void IconView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  icon_.paint(painter, rect());
}

IconButton::IconButton(Icon icon, const QString& tooltip, QWidget* parent)
    : QAbstractButton(parent), icon_(std::move(icon)) {
  setToolTip(tooltip);
  setAccessibleName(tooltip);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void IconButton::setIcon(Icon icon) {
  icon_ = std::move(icon);
  updateGeometry();
  update();
}

void IconButton::setBoxSize(int size) {
  box_ = size;
  updateGeometry();
}

QSize IconButton::sizeHint() const {
  // A box_ of 0 means no size was set: an icon of 24 then gives a button 40 wide and high.
  const int s = box_ > 0 ? box_ : icon_.size() + 16;
  return {s, s};
}

void IconButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The hover disc stays 2 pixels inside the edge. The focus ring below, a 2-pixel line centred 1
  // pixel inside, fills just that margin.
  const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
  if (isEnabled() && (underMouse() || isDown())) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(isDown() ? hover_.darker(120) : hover_);
    painter.drawEllipse(r);
  }
  if (!isEnabled()) painter.setOpacity(0.38);
  icon_.paint(painter, rect());
  painter.setOpacity(1.0);
  if (hasFocus() && focusPolicy() != Qt::NoFocus && isEnabled())
    paintFocusRing(painter, QRectF(rect()).adjusted(1, 1, -1, -1), r.width() / 2.0, ring_);
}

void IconButton::keyPressEvent(QKeyEvent* event) {
  // Clicks on the press itself. Returning here keeps Space from the base class, which would click
  // again on release.
  if (isActivationKey(event)) {
    click();
    event->accept();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

// The pen is 2 wide and centred on the outline, so the ring reaches 1 pixel beyond rect; callers
// must inset it to avoid clipping.
void paintFocusRing(QPainter& painter, const QRectF& rect, double radius, const QColor& colour) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(colour, 2));
  painter.drawRoundedRect(rect, radius, radius);
  painter.restore();
}

bool isActivationKey(const QKeyEvent* event) {
  // A key held down would otherwise activate the control over and over.
  if (event->isAutoRepeat()) return false;
  const int key = event->key();
  return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

}  // namespace dorv::platform::ui
