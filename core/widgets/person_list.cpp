/*
 * Builds the small shared widgets of the people lists. The builders return widgets without a
 * parent, so the caller takes them over, usually by adding them to a layout. Colours are read
 * inside theme callbacks tied to the widget they paint, so a change of theme reaches widgets that
 * already exist.
 */
#include "core/widgets/person_list.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/router/locations.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/widgets/climber_loader.h"
#include "core/widgets/letter_avatar.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/text_styles.h"
#include "platform/router/router.h"

namespace dorv::core {

LetterAvatar* personAvatar(const QString& name, const QString& photoUrl, double tint) {
  // The first argument is a radius: 2 * 22 gives the 44 px circle.
  auto* avatar = new LetterAvatar(22, tint, 18);
  avatar->setObjectName(QStringLiteral("personAvatar"));
  avatar->show(name, photoUrl);
  return avatar;
}

QWidget* indentedDivider(int indent) {
  auto* line = new QWidget;
  line->setFixedHeight(1);
  onThemeChange(line, [line] {
    line->setStyleSheet(QStringLiteral("background: %1;").arg(AppColorsX::col(line).border.name()));
  });
  // The indent is a margin of this outer box, because the line itself is painted over its full
  // width.
  auto* box = new QWidget;
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(indent, 0, 0, 0);
  row->addWidget(line);
  return box;
}

QWidget* centredLoader() {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  // Equal stretches above and below share the spare height, which keeps the figure in the middle.
  column->addStretch(1);
  column->addWidget(new ClimberLoader(56), 0, Qt::AlignCenter);
  column->addStretch(1);
  return box;
}

QWidget* centredEmptyView(const QString& icon, const QString& objectName, LocalText message) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->addStretch(1);
  auto* glyph = new MaterialIcon(icon, 48, AppColorsX::col(box).textMuted);
  onThemeChange(glyph, [glyph] { glyph->setColor(AppColorsX::col(glyph).textMuted); });
  column->addWidget(glyph, 0, Qt::AlignCenter);
  QLabel* text = themedLabel(14, QFont::Normal, &AppColors::textSecondary);
  text->setObjectName(objectName);
  text->setAlignment(Qt::AlignCenter);
  text->setWordWrap(true);
  bindText(text, std::move(message));
  column->addWidget(text);
  column->addStretch(1);
  return box;
}

void openUserPage(QWidget* from, const QString& uid) {
  // Without a router around `from` the call does nothing.
  if (platform::router::Router* router = platform::router::Router::of(from)) router->push(userLocation(uid));
}

}  // namespace dorv::core
