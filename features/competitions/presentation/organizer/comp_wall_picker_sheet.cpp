/*
 * Offers walls in a modal sheet and gives the caller the one that was tapped. The sheet keeps its
 * walls in a shared list, and typing or a language change filters that list again and builds new
 * rows. A tap closes the overlay with the wall's id, which the waiting coroutine looks up in the
 * same shared list to return the full wall, or none when there is no answer. Rows are thrown away
 * at each rebuild, so nothing may hold on to a row or to the wall reference it was built from.
 */
#include "features/competitions/presentation/organizer/comp_wall_picker_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/moderation/profanity_setting.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/widgets/await_completion.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/form_fields.h"
#include "core/widgets/interaction.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/network_images.h"
#include "core/widgets/text_styles.h"
#include "features/walls/presentation/providers/wall_providers.h"
#include "l10n/app_localizations.h"
#include "platform/ui/modal_sheet.h"
#include "platform/ui/overlay_layer.h"
#include "platform/ui/scroll_view.h"

namespace dorv::competitions {

namespace {

// Side of the square thumbnail. The letter avatar and the loaded picture both use it, so the names
// of all rows start at the same distance from the left.
constexpr int kPickerThumb = 44;
constexpr int kPickerThumbRadius = 8;

// A wall without a usable picture: its first letter in capitals on light blue ("?" without a name).
class PickerWallAvatar final : public QWidget {
 public:
  explicit PickerWallAvatar(const QString& name) {
    setFixedSize(kPickerThumb, kPickerThumb);
    const QString trimmed = name.trimmed();
    // Taken from the trimmed name, so " north hall" gives "N" and a name of spaces gives "?".
    letter_ = trimmed.isEmpty() ? QStringLiteral("?") : trimmed.left(1).toUpper();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xDB, 0xEA, 0xFE));
    p.drawRoundedRect(QRectF(rect()), kPickerThumbRadius, kPickerThumbRadius);
    QFont f = font();
    f.setPixelSize(18);
    f.setWeight(QFont::Bold);
    p.setFont(f);
    p.setPen(QColor(0x0F, 0x3D, 0x7A));
    p.drawText(rect(), Qt::AlignCenter, letter_);
  }

 private:
  QString letter_;
};

// A url of nothing but spaces counts as missing. The two callbacks hold a copy of the name because
// `wall` belongs to a list that ends with rebuild(), and each call makes a fresh avatar.
QWidget* pickerThumb(const walls::WallEntity& wall) {
  const QString url = wall.imageUrl.value_or(QString()).trimmed();
  const QString name = wall.name;
  if (url.isEmpty()) return new PickerWallAvatar(name);
  auto* image = new core::DorvCachedImage(
      url, [name] { return new PickerWallAvatar(name); }, [name] { return new PickerWallAvatar(name); });
  image->setFixedSize(kPickerThumb, kPickerThumb);
  return image;
}

QWidget* pickerRow(QWidget* sheet, const walls::WallEntity& wall) {
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(12, 8, 8, 8);
  row->setSpacing(12);
  row->addWidget(pickerThumb(wall));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  QLabel* name = core::themedLabel(15, QFont::DemiBold, &core::AppColors::text);
  name->setObjectName(QStringLiteral("wallPickerName"));
  // Only the label is censored. The search in wallsMatching() compares the name as it is stored.
  name->setText(core::CensorContext::censor(sheet, wall.name));
  texts->addWidget(name);
  // Without a location the second label is left out, not added empty, so the name stands centred
  // in the row.
  if (wall.location && !wall.location->trimmed().isEmpty()) {
    QLabel* location = core::themedLabel(12, QFont::Normal, &core::AppColors::textSecondary);
    location->setText(*wall.location);
    texts->addWidget(location);
  }
  row->addLayout(texts, 1);
  auto* chevron = new core::MaterialIcon(QStringLiteral("chevron_right"), 22, QColor());
  core::onThemeChange(chevron, [chevron] { chevron->setColor(core::AppColorsX::col(chevron).textMuted); });
  row->addWidget(chevron);
  // Copied for the same reason as the name in pickerThumb(): the click comes long after `wall` has
  // ended.
  const QString id = wall.id;
  // The answer is the id alone, which fits a QVariant as plain text; showPicker() turns it back
  // into a wall.
  auto* tap = new core::KeyTapDetector(content, [sheet, id] { platform::ui::closeOverlay(sheet, QVariant(id)); });
  tap->setObjectName(QStringLiteral("wallPickerRow_") + id);
  tap->setCursor(Qt::PointingHandCursor);
  tap->setRingRadius(12);
  return tap;
}

platform::async::Task<std::optional<walls::WallEntity>> showPicker(QWidget* context, CompWallPickerSheet* sheet,
                                                                   double heightFraction) {
  const int windowHeight = context->window() ? context->window()->height() : 800;
  // The handle area is taken off so that handle and sheet together make up the fraction: a window
  // 800 high at 0.75 leaves 600 less the handle. The floor of 240 keeps the search field and some
  // rows usable in a low window.
  sheet->setFixedHeight(std::max(240, int(windowHeight * heightFraction) - platform::ui::ModalSheet::kHandleArea));
  platform::ui::SheetOptions options;
  options.maxHeightFraction = heightFraction;
  options.backgroundOf = [](const QWidget* w) { return core::AppColorsX::col(w).card; };
  // Held before the wait: the sheet is gone once it has answered.
  const std::shared_ptr<const QList<walls::WallEntity>> offered = sheet->offered();
  const platform::ui::CompletionPtr shown = platform::ui::showModalSheet(context, sheet, options);
  platform::async::Task<std::optional<QVariant>> closing = core::awaitCompletion(shown);
  const std::optional<QVariant> answer = co_await closing;
  if (!answer) co_return std::nullopt;
  const QString id = answer->toString();
  // Searches the list as it stands when the answer arrives, since refresh() writes into this same
  // object. A wall that has dropped out of the list by then gives no result.
  for (const walls::WallEntity& wall : *offered)
    if (wall.id == id) co_return std::optional<walls::WallEntity>(wall);
  co_return std::nullopt;
}

}  // namespace

QList<walls::WallEntity> wallsMatching(const QList<walls::WallEntity>& walls, const QString& query) {
  // The query is not trimmed and may match anywhere in the name: "no" keeps both "North" and
  // "Casino". The order of the input is kept.
  const QString q = query.toLower();
  QList<walls::WallEntity> shown;
  for (const walls::WallEntity& wall : walls)
    if (q.isEmpty() || wall.name.toLower().contains(q)) shown.append(wall);
  return shown;
}

CompWallPickerSheet::CompWallPickerSheet(std::optional<QList<walls::WallEntity>> fixedWalls, bool titled,
                                         QWidget* parent)
    : ConsumerWidget(parent), fixed_(std::move(fixedWalls)), titled_(titled) {
  setObjectName(titled_ ? QStringLiteral("migrateWallPickerSheet") : QStringLiteral("wallPickerSheet"));
  // Fixed walls are put into the shared list once, here. Without them the list starts empty and
  // refresh() fills it.
  if (fixed_) *walls_ = *fixed_;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 0, 16, 12);
  column->setSpacing(12);
  if (titled_) {
    QLabel* title = core::themedLabel(18, QFont::Bold, &core::AppColors::text);
    title->setObjectName(QStringLiteral("wallPickerTitle"));
    core::bindText(title, [](const l10n::AppLocalizations& l) { return l.compPickTargetWall(); });
    column->addWidget(title);
  }
  search_ = new core::DorvTextField;
  search_->setObjectName(QStringLiteral("wallPickerSearch"));
  column->addWidget(search_);
  auto* scroll = new platform::ui::ScrollView;
  scroll->setObjectName(QStringLiteral("wallPickerList"));
  list_ = new QWidget;
  rows_ = new QVBoxLayout(list_);
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(4);
  scroll->setWidget(list_);
  column->addWidget(scroll, 1);
  connect(search_, &QLineEdit::textChanged, this, [this] { rebuild(); });
  // The hint of the search field and the text for an empty list are both translated, and the
  // latter exists only as a row, so the rows are built again too.
  core::onLanguageChange(this, [this] {
    const l10n::AppLocalizations& l = core::l10nOf(this);
    // The titled sheet passes an empty function, the other one an action that clears the field.
    // Clearing emits textChanged, which rebuilds the list without a further call.
    core::dorvSearchDecoration(
        search_, l.compSearchWall(), titled_ ? std::function<void()>() : [this] { search_->clear(); });
    rebuild();
  });
  search_->setFocus();
}

QString CompWallPickerSheet::query() const { return search_->text(); }

// With fixed walls the provider is not even watched, so later changes to the user's walls cannot
// replace them.
void CompWallPickerSheet::refresh(platform::state::WidgetRef& ref) {
  if (fixed_ || !ref.container()) return;
  const auto mine = ref.watch(walls::myWallsProvider);
  // No value yet and an error both end as an empty list. The list is overwritten in place, never
  // swapped for a new object, because showPicker() holds the same pointer.
  const QList<walls::WallEntity>* list = mine.valueOrNull();
  *walls_ = list && !mine.hasError() ? *list : QList<walls::WallEntity>{};
  rebuild();
}

void CompWallPickerSheet::rebuild() {
  // takeAt() hands over the layout item, so it is deleted here. Spacings and the stretch come out
  // as items without a widget.
  while (QLayoutItem* item = rows_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // The deletion waits for the event loop, so a row that is still handling an event is not
      // destroyed under it. Until then it must be hidden, or it would be painted beside the new
      // rows.
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  // Refilled in the same loop that adds the rows, which keeps ids and rows in the same order.
  shownIds_.clear();
  const QList<walls::WallEntity> shown = wallsMatching(*walls_, search_->text());
  if (shown.isEmpty()) {
    QLabel* none = core::themedLabel(14, QFont::Normal, &core::AppColors::textSecondary);
    none->setObjectName(QStringLiteral("wallPickerEmpty"));
    none->setAlignment(Qt::AlignCenter);
    const l10n::AppLocalizations& l = core::l10nOf(this);
    none->setText(titled_ ? l.compNoWalls() : l.compNoWallsFound());
    rows_->addSpacing(40);
    rows_->addWidget(none);
  }
  for (const walls::WallEntity& wall : shown) {
    shownIds_ << wall.id;
    rows_->addWidget(pickerRow(this, wall));
  }
  // Takes up the height left over, so that a few rows stay at the top and are not spread out.
  rows_->addStretch(1);
}

platform::async::Task<std::optional<walls::WallEntity>> showWallPickerSheet(QWidget* context,
                                                                            QList<walls::WallEntity> walls) {
  return showPicker(context, new WallPickerSheet(std::move(walls)), 0.75);
}

platform::async::Task<std::optional<walls::WallEntity>> showMigrateWallPickerSheet(QWidget* context) {
  // Starts without walls; they come from `myWallsProvider` through refresh().
  return showPicker(context, new MigrateWallPickerSheet, 0.70);
}

}  // namespace dorv::competitions
