/*
 * Edits and picks the sectors of a wall and draws the heading of the outdoor section.
 * SectorsEditor keeps its own copy of the list: add() and remove() ask first, and on a yes they
 * change the copy, rebuild the chips and then hand the new list to the owner's callback.
 * SectorDropdown reports a choice without changing the list. Texts are filled in by language
 * callbacks, and both the questions and these callbacks run on widgets that must still exist,
 * which the lifetime token checks after each question.
 */
#include "features/outdoor/presentation/widgets/outdoor_widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

#include "core/widgets/retire_widget.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/widgets/confirm_dialogs.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/form_fields.h"
#include "core/widgets/material_icon.h"
#include "features/outdoor/domain/outdoor_pieces.h"
#include "l10n/app_localizations.h"
#include "platform/router/router.h"
#include "platform/ui/flow_layout.h"

namespace dorv::outdoor {
using walls::WallSector;

std::optional<QList<WallSector>> withAddedSector(const QList<WallSector>& sectors, const QString& name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  // Names are compared without case but with accents, so "Séver" may join "Sever" although both
  // give the slug "sever".
  for (const WallSector& s : sectors)
    if (s.name.toLower() == trimmed.toLower()) return std::nullopt;
  const QString slug = sectorSlug(trimmed);
  const auto taken = [&](const QString& id) {
    return std::any_of(sectors.begin(), sectors.end(), [&](const WallSector& s) { return s.id == id; });
  };
  QString id = slug;
  // The suffix is added to the plain slug each time, not to the last try: with "sever" and
  // "sever-2" taken, the id becomes "sever-3". The list is finite, so a free number is always
  // found.
  for (int n = 2; taken(id); ++n) id = slug + QStringLiteral("-%1").arg(n);
  QList<WallSector> out = sectors;
  out.append(WallSector{id, trimmed, std::nullopt});
  return out;
}

SectorsEditor::SectorsEditor(QList<WallSector> sectors, std::function<void(QList<WallSector>)> onChanged,
                             QWidget* parent)
    : QWidget(parent), sectors_(std::move(sectors)), onChanged_(std::move(onChanged)) {
  setObjectName(QStringLiteral("sectorsEditor"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto* row = new QHBoxLayout;
  field_ = new core::DorvTextField(this);
  field_->setObjectName(QStringLiteral("sectorsEditorField"));
  auto* labelled = new core::DorvFormField(field_, this);
  row->addWidget(labelled, 1);
  auto* addButton = new QPushButton(this);
  addButton->setObjectName(QStringLiteral("sectorsEditorAdd"));
  addButton->setFont(core::materialIconFont(22));
  addButton->setText(QStringLiteral("add"));
  addButton->setFlat(true);
  addButton->setCursor(Qt::PointingHandCursor);
  row->addWidget(addButton, 0, Qt::AlignBottom);
  column->addLayout(row);
  chips_ = new QWidget(this);
  // The layout is owned by chips_ and fetched again through chips_->layout() in rebuildChips(), so
  // it needs no field.
  new platform::ui::FlowLayout(chips_, 8, 6);
  column->addWidget(chips_);
  connect(addButton, &QPushButton::clicked, this, [this] { add(); });
  connect(field_, &QLineEdit::returnPressed, this, [this] { add(); });
  core::onLanguageChange(this, [this, labelled, addButton] {
    const l10n::AppLocalizations& t = core::l10nOf(this);
    labelled->setLabel(t.outdoorSectors());
    field_->setPlaceholderText(t.outdoorSectorAddHint());
    addButton->setToolTip(t.outdoorSectorAdd());
    // The constructor itself makes no chips; they are first made when this callback or
    // setSectors() runs.
    rebuildChips();
  });
}

// Replaces the list without calling onChanged_, so an owner can push a list in without getting it
// back as an edit.
void SectorsEditor::setSectors(QList<WallSector> sectors) {
  sectors_ = std::move(sectors);
  rebuildChips();
}

int SectorsEditor::routesInSector(const QString&) { return 0; }

void SectorsEditor::add() {
  const QString name = field_->text().trimmed();
  if (name.isEmpty()) return;
  const l10n::AppLocalizations& t = core::l10nOf(this);
  // Checked before the question so that the user gets a note about the duplicate;
  // withAddedSector() would refuse it without a word.
  for (const WallSector& s : sectors_)
    if (s.name.toLower() == name.toLower()) {
      core::showDorvNote(this, t.outdoorSectorExists(name), {.error = true});
      return;
    }
  core::ConfirmOptions options{
      t.outdoorSectorAddConfirm(name), t.outdoorSectorAdd(), std::nullopt, nullptr, std::nullopt, false,
      QStringLiteral("list")};
  // The lambda captures nothing and takes all it needs as parameters. Parameters are kept in the
  // coroutine's frame, whereas captures would live in the lambda object, which is gone at the end
  // of this statement while the question is still open.
  platform::async::detach([](SectorsEditor* self, platform::async::AliveToken alive, core::ConfirmOptions options,
                             QString name) -> platform::async::Task<void> {
    platform::async::Task<bool> asking = core::showDorvConfirm(self, std::move(options));
    const bool confirmed = co_await asking;
    // The editor may be destroyed while the question is open, so self must not be touched before
    // the token has been tested.
    if (!confirmed || !alive) co_return;
    // Works on the list as it is now, not as it was before the question, and so checks the name
    // again: setSectors() may have changed the list meanwhile.
    const std::optional<QList<WallSector>> next = withAddedSector(self->sectors_, name);
    if (!next) co_return;
    self->field_->clear();
    self->sectors_ = *next;
    self->rebuildChips();
    // Called last, when the list and the chips already agree, so a callback that calls
    // setSectors() is not overwritten afterwards.
    if (self->onChanged_) self->onChanged_(*next);
  }(this, lifetime_.token(), std::move(options), name));
}

// Takes the id rather than a position, since positions may shift while the question is open. An
// unknown id leaves the name empty, and a yes then removes nothing but still calls onChanged_.
void SectorsEditor::remove(const QString& sectorId) {
  QString name;
  for (const WallSector& s : sectors_)
    if (s.id == sectorId) name = s.name;
  const l10n::AppLocalizations& t = core::l10nOf(this);
  const int routes = routesInSector(sectorId);
  // The extra line about routes is added only for a count above 0; routesInSector() returns 0, so
  // the question comes without it.
  core::ConfirmOptions options{t.outdoorSectorRemoveConfirm(name),
                               t.outdoorSectorRemove(),
                               routes > 0 ? std::optional<QString>(t.outdoorSectorRemoveRoutes(routes)) : std::nullopt,
                               nullptr,
                               std::nullopt,
                               true,
                               QString()};
  // The id is copied into the coroutine as well: the reference given to remove() can point into a
  // chip's click handler, and that chip may be replaced before the answer comes.
  platform::async::detach([](SectorsEditor* self, platform::async::AliveToken alive, core::ConfirmOptions options,
                             QString sectorId) -> platform::async::Task<void> {
    platform::async::Task<bool> asking = core::showDorvConfirm(self, std::move(options));
    const bool confirmed = co_await asking;
    if (!confirmed || !alive) co_return;
    QList<WallSector> next;
    // Filters the current list, so sectors that changed during the question are kept.
    for (const WallSector& s : self->sectors_)
      if (s.id != sectorId) next.append(s);
    self->sectors_ = next;
    self->rebuildChips();
    if (self->onChanged_) self->onChanged_(next);
  }(this, lifetime_.token(), std::move(options), sectorId));
}

void SectorsEditor::rebuildChips() {
  QLayout* flow = chips_->layout();
  // takeAt() passes ownership of the item to the caller, but deleting an item does not delete its
  // widget. The widget is therefore retired first, while the item can still name it.
  while (QLayoutItem* item = flow->takeAt(0)) {
    core::retireWidget(item->widget());
    delete item;
  }
  // The colours are written into each chip's style sheet as it is made, so chips take on other
  // colours only when they are built again.
  const core::AppColors colors = core::AppColorsX::col(this);
  for (const WallSector& s : sectors_) {
    auto* chip = new QPushButton(s.name + QStringLiteral("  ✕"));
    chip->setObjectName(QStringLiteral("sectorChip_") + s.id);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setStyleSheet(QStringLiteral("QPushButton{border:1px solid %1;border-radius:14px;padding:4px 10px;color:%2;}")
                            .arg(colors.border.name(), colors.text.name()));
    // The id is copied into the handler because the loop's reference to the sector does not
    // outlast the list it points into.
    connect(chip, &QPushButton::clicked, this, [this, id = s.id] { remove(id); });
    flow->addWidget(chip);
  }
  chips_->setVisible(!sectors_.isEmpty());
}

SectorDropdown::SectorDropdown(QList<WallSector> sectors, std::optional<QString> selectedId,
                               std::function<void(std::optional<WallSector>)> onChanged, QWidget* parent)
    : QWidget(parent), sectors_(std::move(sectors)), onChanged_(std::move(onChanged)) {
  setObjectName(QStringLiteral("sectorDropdown"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  // With no sectors the widget shrinks to nothing and field_ stays null, which selectedId() allows
  // for; callers of field() must do the same.
  if (sectors_.isEmpty()) {
    setFixedSize(0, 0);
    return;
  }
  field_ = new core::DorvSelectField(this);
  field_->setObjectName(QStringLiteral("sectorDropdownField"));
  for (const WallSector& s : sectors_) field_->addItem(s.name, s.id);
  int selected = -1;
  if (selectedId)
    for (int i = 0; i < sectors_.size(); ++i)
      if (sectors_[i].id == *selectedId) selected = i;
  // Needed even for -1, because a combo box selects its first item by itself when items are added
  // to an empty one. A missing or unknown id thus shows no choice instead of the first sector.
  field_->setCurrentIndex(selected);
  auto* labelled = new core::DorvFormField(field_, this);
  l->addWidget(labelled);
  // activated comes only from a choice by the user, so setting the index in code does not call
  // onChanged_. It also comes when the same entry is picked again.
  connect(field_, &QComboBox::activated, this, [this](int index) {
    const QString id = field_->itemData(index).toString();
    std::optional<WallSector> chosen;
    for (const WallSector& s : sectors_)
      if (s.id == id) {
        chosen = s;
        break;
      }
    if (onChanged_) onChanged_(chosen);
  });
  core::onLanguageChange(this, [this, labelled] { labelled->setLabel(core::l10nOf(this).outdoorSector()); });
}

std::optional<QString> SectorDropdown::selectedId() const {
  if (!field_ || field_->currentIndex() < 0) return std::nullopt;
  return field_->currentData().toString();
}

// The count is fixed at construction; texts and colours are set in one shared function that runs
// on language and theme changes.
OutdoorSectionHeader::OutdoorSectionHeader(int count, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("outdoorSectionHeader"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  const QColor green = QColor::fromRgba(kOutdoorGreen);
  row->addWidget(new core::MaterialIcon(QStringLiteral("landscape"), 22, green));
  auto* title = new QLabel(this);
  title->setTextFormat(Qt::PlainText);
  title->setObjectName(QStringLiteral("outdoorSectionTitle"));
  row->addWidget(title, 1);
  auto* countLabel = new QLabel(QString::number(count), this);
  countLabel->setTextFormat(Qt::PlainText);
  countLabel->setObjectName(QStringLiteral("outdoorSectionCount"));
  row->addWidget(countLabel);
  auto* tag = new QPushButton(this);
  tag->setObjectName(QStringLiteral("outdoorTestTag"));
  tag->setFlat(true);
  row->addWidget(tag);
  auto* import = new QPushButton(this);
  import->setObjectName(QStringLiteral("outdoorImport"));
  import->setCursor(Qt::PointingHandCursor);
  row->addWidget(import);
  // A click shows the tooltip as well, just under the tag, so the note can be read without
  // hovering. The text is read at the click and so follows the language.
  connect(tag, &QPushButton::clicked, tag,
          [tag] { QToolTip::showText(tag->mapToGlobal(QPoint(0, tag->height())), tag->toolTip(), tag); });
  connect(import, &QPushButton::clicked, this, [this] {
    if (platform::router::Router* router = platform::router::Router::of(this))
      router->push(QStringLiteral("/logbook-import"));
  });
  const auto apply = [this, title, countLabel, tag, import] {
    const l10n::AppLocalizations& t = core::l10nOf(this);
    const core::AppColors colors = core::AppColorsX::col(this);
    // HexArgb keeps the alpha in the colour's name; the default format would drop it and give the
    // style sheet the full green.
    const QString soft = outdoorSoftColor(core::AppColorsX::isDark(this)).name(QColor::HexArgb);
    const QString greenName = QColor::fromRgba(kOutdoorGreen).name();
    QFont f = title->font();
    f.setPixelSize(16);
    f.setWeight(QFont::DemiBold);
    title->setFont(f);
    // The font is set before this line because the cut is measured with it. The floor of 40 pixels
    // keeps a usable width when the label has hardly any yet.
    title->setText(
        title->fontMetrics().elidedText(t.outdoorAreasTitle(), Qt::ElideRight, std::max(40, title->width())));
    title->setStyleSheet(QStringLiteral("color:%1;").arg(colors.text.name()));
    countLabel->setStyleSheet(QStringLiteral("color:%1;font-weight:600;").arg(colors.textMuted.name()));
    tag->setText(t.outdoorTestTag().toUpper());
    tag->setToolTip(t.outdoorPreviewNote());
    tag->setStyleSheet(
        QStringLiteral("QPushButton{color:%1;background:%2;border:none;border-radius:8px;padding:2px 7px;"
                       "font-size:10px;font-weight:800;letter-spacing:0.6px;}")
            .arg(greenName, soft));
    import->setText(QStringLiteral("⇥ ") + t.csImportShort());
    import->setStyleSheet(
        QStringLiteral("QPushButton{color:%1;background:%2;border:none;border-radius:8px;padding:3px 8px;"
                       "font-size:12px;font-weight:700;}")
            .arg(greenName, soft));
  };
  core::onLanguageChange(this, apply);
  core::onThemeChange(this, apply);
}

}  // namespace dorv::outdoor
