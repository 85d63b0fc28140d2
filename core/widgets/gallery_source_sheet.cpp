/*
 * Asks the user to confirm the gallery as photo source, as a coroutine. It builds the sheet's
 * content, shows it as a modal sheet and suspends until that closes; a click on the entry closes
 * the overlay with the value true, which the last line turns into the result.
 */
#include "core/widgets/gallery_source_sheet.h"

#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/widgets/await_completion.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/text_styles.h"
#include "l10n/app_localizations.h"
#include "platform/ui/modal_sheet.h"
#include "platform/ui/overlay_layer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace dorv::core {

// The sheet description is taken by value, so the coroutine holds its own strings and hint.
platform::async::Task<bool> chooseGallerySource(QWidget* context, GallerySourceSheet sheet) {
  auto* content = new QWidget;
  content->setObjectName(sheet.objectName);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(8, 0, 8, 16);
  if (sheet.hint) {
    QLabel* hint = themedLabel(14, QFont::Normal, &AppColors::textSecondary);
    hint->setObjectName(sheet.hintObjectName);
    hint->setWordWrap(true);
    hint->setContentsMargins(16, 4, 16, 8);
    bindText(hint, std::move(sheet.hint));
    column->addWidget(hint);
  }
  auto* entry = new QPushButton(content);
  entry->setObjectName(QStringLiteral("chooseFromGallery"));
  entry->setFlat(true);
  entry->setCursor(Qt::PointingHandCursor);
  // QPushButton works out its size hint from its own text and icon, not from a layout placed
  // inside it, so the height is set here.
  entry->setMinimumHeight(56);
  auto* row = new QHBoxLayout(entry);
  row->setContentsMargins(16, 0, 16, 0);
  row->setSpacing(16);
  // Starts with an invalid colour; the theme callback supplies the accent.
  auto* icon = new MaterialIcon(QStringLiteral("photo_library"), 24, QColor());
  onThemeChange(icon, [icon] { icon->setColor(AppColorsX::col(icon).accent); });
  row->addWidget(icon);
  QLabel* label = themedLabel(16, QFont::Normal, &AppColors::text);
  label->setObjectName(QStringLiteral("chooseFromGalleryText"));
  bindText(label, [](const l10n::AppLocalizations& l) { return l.chooseFromGallery(); });
  row->addWidget(label, 1);
  QObject::connect(entry, &QPushButton::clicked, entry, [entry] { platform::ui::closeOverlay(entry, QVariant(true)); });
  column->addWidget(entry);
  platform::ui::SheetOptions options;
  options.maxWidth = 640;
  options.backgroundOf = [](const QWidget* panel) { return AppColorsX::col(panel).card; };
  platform::async::Task<std::optional<QVariant>> answering =
      awaitCompletion(platform::ui::showModalSheet(context, content, options));
  const std::optional<QVariant> answer = co_await answering;
  // No answer gives false, and so does a QVariant that doesn't convert to true.
  co_return answer && answer->toBool();
}

}  // namespace dorv::core
