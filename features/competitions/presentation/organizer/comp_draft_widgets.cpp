/*
 * Shows and changes the public state of a competition on organizer pages. The two widgets keep
 * almost no state of their own: refresh() reads the competition, its boulders and its plain
 * password through providers, then sets the texts, colours and enabled states again.
 * compMissingProvider combines those three sources into the list of what a draft lacks, and the
 * visibility bar uses it to decide whether its switch may be used. A click goes through set(),
 * which shows the wanted value at once, patches the document and then falls back on the document's
 * value. The password row reads the same password provider and keeps a local flag for shown or
 * dotted.
 */
#include "features/competitions/presentation/organizer/comp_draft_widgets.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/providers/device_providers.h"
#include "core/router/locations.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/error_views.h"
#include "core/widgets/form_buttons.h"
#include "core/widgets/interaction.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/text_styles.h"
#include "features/competitions/domain/competition_repository.h"
#include "features/competitions/domain/organizer_rules.h"
#include "features/competitions/presentation/providers/competition_providers.h"
#include "features/competitions/presentation/competitions_style.h"
#include "l10n/app_localizations.h"
#include "platform/device/clipboard.h"
#include "platform/docdb/value.h"
#include "platform/router/router.h"
#include "platform/ui/controls.h"

namespace dorv::competitions {

using platform::state::AsyncValue;
using platform::state::Provider;
using platform::state::Ref;
using platform::state::StreamProvider;

namespace {

// Two tones are passed because one tone does not read equally well on both backgrounds: bright is
// used on a dark theme, onLight on a light one. The theme is looked up through w, so callers ask
// again after a theme change.
QColor draftTone(const QWidget* w, QRgb bright, QRgb onLight) {
  return core::AppColorsX::isDark(w) ? QColor::fromRgba(bright) : QColor::fromRgba(onLight);
}

// Starts from the label's current font, so the family is kept while size and weight are replaced.
// The colour goes in as HexArgb, which carries its alpha into the style sheet.
void draftStyle(QLabel* label, int pixels, QFont::Weight weight, const QColor& colour) {
  QFont f = label->font();
  f.setPixelSize(pixels);
  f.setWeight(weight);
  label->setFont(f);
  label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name(QColor::HexArgb)));
}

// Plain text format keeps stored or translated text from being read as rich text: a value such as
// "<b>x</b>" is shown with its tags.
QLabel* draftLabel(const QString& name) {
  auto* label = new QLabel;
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

// The switch has no default, so a compiler that checks enum switches can point out a status added
// later; a value outside the four cases yields an empty string.
QString compStatusLabel(const l10n::AppLocalizations& l10n, CompetitionStatus status) {
  switch (status) {
    case CompetitionStatus::scheduled:
      return l10n.compScheduled();
    case CompetitionStatus::running:
      return l10n.compRunning();
    case CompetitionStatus::finished:
      return l10n.compFinished();
    case CompetitionStatus::migrated:
      return l10n.compMigrated();
  }
  return {};
}

// Keeps the order of the given list and joins the phrases with a comma. The two counts matter for
// the boulders entry alone: with cover and boulders missing, 5 complete and 12 planned, the second
// phrase is built from 5 and 12. An empty list still gives the surrounding sentence, so callers
// test for emptiness first.
QString compMissingText(const l10n::AppLocalizations& l10n, const QList<CompMissing>& missing, int completeBoulders,
                        const CompetitionEntity& comp) {
  QStringList items;
  for (CompMissing item : missing) {
    switch (item) {
      case CompMissing::name:
        items << l10n.compMissingName();
        break;
      case CompMissing::location:
        items << l10n.compMissingLocation();
        break;
      case CompMissing::cover:
        items << l10n.compMissingCover();
        break;
      case CompMissing::password:
        items << l10n.compMissingPassword();
        break;
      case CompMissing::boulders:
        items << l10n.compMissingBoulders(completeBoulders, compPlannedBoulderCount(comp));
        break;
    }
  }
  return l10n.compDraftFill(items.join(QStringLiteral(", ")));
}

// Keyed by competition id. compMissingProvider, CompPasswordRow and the invite card of the host
// tools all watch it, so a changed password reaches each of them without a reload.
const StreamProvider<std::optional<QString>>::family<QString> compPlainPasswordProvider =
    StreamProvider<std::optional<QString>>::family<QString>::autoDispose([](Ref& ref, const QString& compId) {
      return ref.watch(competitionRepositoryProvider)->watchPlainPassword(compId);
    });

// The result has three states that callers must keep apart: nullopt for not known yet, an empty
// list for nothing missing, and a filled list for a draft that cannot be published.
const Provider<std::optional<QList<CompMissing>>>::family<QString> compMissingProvider =
    Provider<std::optional<QList<CompMissing>>>::family<QString>::autoDispose(
        [](Ref& ref, const QString& compId) -> std::optional<QList<CompMissing>> {
          const auto compValue = ref.watch(competitionByIdProvider(compId));
          const auto bouldersValue = ref.watch(competitionBouldersProvider(compId));
          const std::optional<CompetitionEntity>* comp = compValue.valueOrNull();
          const QList<CompetitionBoulder>* boulders = bouldersValue.valueOrNull();
          // Two levels are tested: a null pointer means no value has arrived, an empty optional
          // behind it means the competition was not found. Both count as unknown here.
          if (!comp || !comp->has_value() || !boulders) return std::nullopt;
          // Returns before the password is watched, so a competition that is no draft does not
          // wait for its password and does not depend on it.
          if (!(*comp)->draft) return QList<CompMissing>{};
          const auto passwordValue = ref.watch(compPlainPasswordProvider(compId));
          const std::optional<QString>* password = passwordValue.valueOrNull();
          // A null pointer means the password has not arrived; an arrived but empty optional goes
          // on to compHasPassword below.
          if (!password) return std::nullopt;
          return compMissing(**comp, compCompleteBoulderCount(*boulders), compHasPassword(*password));
        });

// ----- CompVisibilityBar

CompVisibilityBar::CompVisibilityBar(CompetitionEntity competition, QWidget* parent)
    : ConsumerWidget(parent), comp_(std::move(competition)) {
  setObjectName(QStringLiteral("compVisibilityBar"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(14, 12, 10, 12);
  column->setSpacing(6);
  auto* row = new QHBoxLayout;
  row->setSpacing(12);
  // Created without a colour, because colour and glyph depend on the theme and the state and are
  // set in refresh().
  icon_ = new core::MaterialIcon(QStringLiteral("visibility"), 22, QColor());
  icon_->setObjectName(QStringLiteral("compVisibilityIcon"));
  row->addWidget(icon_);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  title_ = draftLabel(QStringLiteral("compVisibilityTitle"));
  subtitle_ = draftLabel(QStringLiteral("compVisibilitySubtitle"));
  subtitle_->setWordWrap(true);
  texts->addWidget(title_);
  texts->addWidget(subtitle_);
  row->addLayout(texts, 1);
  switch_ = new platform::ui::Switch;
  switch_->setObjectName(QStringLiteral("compVisibilitySwitch"));
  switch_->setCheckable(true);
  // Listens to clicked, which Qt emits when the user activates the button but not on setChecked().
  // With toggled, the setChecked() in refresh() would start a write of its own.
  connect(switch_, &QAbstractButton::clicked, this, [this](bool on) { platform::async::detach(set(on)); });
  row->addWidget(switch_, 0, Qt::AlignVCenter);
  column->addLayout(row);

  missingRow_ = new QWidget;
  auto* missingLayout = new QHBoxLayout(missingRow_);
  // The left margin of 34 is the icon's 22 plus the row spacing of 12, so the missing text starts
  // under the title. Change it along with those two.
  missingLayout->setContentsMargins(34, 0, 0, 0);
  missingLayout->setSpacing(8);
  missing_ = draftLabel(QStringLiteral("compVisibilityMissing"));
  missing_->setWordWrap(true);
  missingLayout->addWidget(missing_, 1);
  continue_ = new core::DorvTextButton(QString());
  continue_->setObjectName(QStringLiteral("compVisibilityContinue"));
  // Uses the id at the time of the click; without a router around the bar the click does nothing.
  connect(continue_, &QPushButton::clicked, this, [this] {
    if (platform::router::Router* router = platform::router::Router::of(this))
      router->push(core::createCompLocation(comp_.id));
  });
  missingLayout->addWidget(continue_, 0, Qt::AlignVCenter);
  column->addWidget(missingRow_);
  // Stays hidden until refresh() knows that the draft lacks something, so nothing flashes up while
  // the data loads.
  missingRow_->hide();

  core::onLanguageChange(this, [this] { scheduleRefresh(); });
  // The switch colours are applied here and not in refresh(); update() repaints the tinted
  // background, which paintEvent() draws from the current theme.
  core::onThemeChange(this, [this] {
    core::AppTheme::at(this).applySwitchColours(switch_);
    scheduleRefresh();
    update();
  });
}

// The document stores the opposite sense, hence the negation. While a write to visible is pending
// this returns true even though comp_ still says hidden, which keeps the switch from jumping back
// during the wait.
bool CompVisibilityBar::shownVisible() const { return pendingVisible_.value_or(!comp_.isHiddenFromWalls); }

// Feeds the background tint. Title and icon take their green from draftTone() instead, as text
// needs the darker tone on a light theme.
QColor CompVisibilityBar::stateColour() const {
  return shownVisible() ? QColor::fromRgba(kCompGreen) : core::AppColorsX::col(this).textMuted;
}

void CompVisibilityBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  // The colour is worked out at paint time from the pending or stored value, so whoever changes
  // either must call update(), as refresh() does at its end.
  p.setBrush(core::withOpacity(stateColour(), 0.08));
  p.drawRoundedRect(QRectF(rect()), 16, 16);
}

// Runs again when a watched provider changes, after a language or theme change, and directly from
// set() through refreshNow(). The order matters: comp_ is brought up to date first, since
// shownVisible() and the draft tests below read it.
void CompVisibilityBar::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  // The document as it is now; the value given at construction until it arrives.
  const auto live = ref.watch(competitionByIdProvider(comp_.id));
  // When the document is loading or not found, comp_ keeps its last value, so the bar goes on
  // showing something sensible.
  if (const std::optional<CompetitionEntity>* found = live.valueOrNull(); found && *found) comp_ = **found;
  const std::optional<QList<CompMissing>> missing = ref.watch(compMissingProvider(comp_.id));
  const auto boulders = ref.watch(competitionBouldersProvider(comp_.id));
  const l10n::AppLocalizations& l = core::l10nOf(this);
  const core::AppColors c = core::AppColorsX::col(this);
  const bool visible = shownVisible();
  icon_->setText(visible ? QStringLiteral("visibility") : QStringLiteral("visibility_off"));
  icon_->setColor(visible ? draftTone(this, kCompGreen, kCompDeepGreen) : c.textMuted);
  title_->setText(visible ? l.compVisibleAll() : l.compHiddenShort());
  draftStyle(title_, 15, QFont::Bold, visible ? draftTone(this, kCompGreen, kCompDeepGreen) : c.text);
  subtitle_->setText(comp_.draft ? l.compDraftBadge() : l.compVisibilityHint());
  draftStyle(subtitle_, 12, QFont::Normal, c.textSecondary);
  // A draft whose gaps are not known yet counts as blocked too. So a draft with nullopt locks the
  // switch without a message, one lacking a cover locks it and shows the row, and one with an
  // empty list can be published. Competitions that are no draft are not held back here.
  const bool draftBlocked = comp_.draft && (!missing || !missing->isEmpty());
  // A click has already flipped the button by itself; this sets it to the value the bar stands
  // for, including after a failed write.
  switch_->setChecked(visible);
  switch_->setEnabled(!pendingVisible_ && !draftBlocked);
  const bool showMissing = comp_.draft && missing && !missing->isEmpty();
  if (showMissing) {
    // The boulder list is needed for the "complete of planned" count; 0 stands in if it has no
    // value.
    const QList<CompetitionBoulder>* list = boulders.valueOrNull();
    missing_->setText(compMissingText(l, *missing, list ? compCompleteBoulderCount(*list) : 0, comp_));
    draftStyle(missing_, 13, QFont::DemiBold, draftTone(this, kCompAmber, kCompAmberOnLight));
    continue_->setText(l.compContinue());
  }
  missingRow_->setVisible(showMissing);
  update();
}

// Writes the visibility and reports the outcome in a note. pendingVisible_ marks the whole span of
// the write: it makes shownVisible() return the wanted value, disables the switch and turns a
// second call away.
platform::async::Task<void> CompVisibilityBar::set(bool visible) {
  platform::state::ProviderContainer* container = widgetRef().container();
  if (!container || pendingVisible_) co_return;
  // Taken before the wait, because after it the bar may be destroyed and its members can no longer
  // be asked.
  const platform::async::AliveToken alive = lifetime_.token();
  pendingVisible_ = visible;
  widgetRef().refreshNow();
  Map update{{QStringLiteral("isHiddenFromWalls"), !visible}};
  // Publishing removes the draft field in the same patch that makes the competition visible, so no
  // reader sees one change without the other. Hiding leaves the field alone.
  if (visible && comp_.draft) update.insert(QStringLiteral("draft"), platform::docdb::Value::deleteField());
  // The local shared pointer keeps the repository alive across the wait, even if its provider is
  // dropped meanwhile.
  const std::shared_ptr<CompetitionRepository> repository = container->read(competitionRepositoryProvider);
  std::exception_ptr failure;
  try {
    co_await repository->patch(comp_.id, update);
  } catch (...) {
    // The exception is just kept here, so that the check for a living widget comes before anything
    // that uses this, on both outcomes.
    failure = std::current_exception();
  }
  if (!alive) co_return;
  if (failure) {
    core::showDorvNote(this, core::userErrorText(this, failure), {.error = true});
  } else {
    const l10n::AppLocalizations& l = core::l10nOf(this);
    core::showDorvNote(this, visible ? l.compNowVisibleInWalls() : l.compNowHiddenFromWalls());
  }
  // Ends the optimistic display. After a failure shownVisible() returns the document's unchanged
  // value again, so the switch goes back and can be used once more.
  pendingVisible_.reset();
  widgetRef().refreshNow();
}

// ----- CompPasswordRow

CompPasswordRow::CompPasswordRow(QString compId, QWidget* parent) : ConsumerWidget(parent), compId_(std::move(compId)) {
  setObjectName(QStringLiteral("compPasswordRow"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 4, 0, 4);
  row->setSpacing(8);
  label_ = draftLabel(QStringLiteral("compPasswordRowLabel"));
  label_->setFixedWidth(120);
  label_->setWordWrap(true);
  row->addWidget(label_);
  value_ = draftLabel(QStringLiteral("compPasswordValue"));
  value_->setWordWrap(true);
  // Wraps the value without a handler; refresh() attaches the copy action just while the password
  // is shown.
  valueTap_ = new core::KeyTapDetector(value_);
  valueTap_->setObjectName(QStringLiteral("compPasswordValueTap"));
  row->addWidget(valueTap_, 1);
  eyeIcon_ = new core::MaterialIcon(QStringLiteral("visibility"), 20, QColor());
  // Flips the local flag and refreshes at once, since no provider changes that would do it. The
  // flag stays when the password changes, so a new password appears in the same shown or dotted
  // form.
  auto* eye = new core::KeyTapDetector(eyeIcon_, [this] {
    shown_ = !shown_;
    widgetRef().refreshNow();
  });
  eye->setObjectName(QStringLiteral("compPasswordEye"));
  eye->setRingRadius(16);
  eye->setFixedSize(36, 36);
  eye_ = eye;
  row->addWidget(eye_, 0, Qt::AlignVCenter);
  eye_->hide();
  core::onLanguageChange(this, [this] { scheduleRefresh(); });
  core::onThemeChange(this, [this] { scheduleRefresh(); });
}

// Settles on one of three displays: an ellipsis while loading, the "unknown" text when there is no
// password or the read failed, and otherwise the password with its eye button.
void CompPasswordRow::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const AsyncValue<std::optional<QString>> value = ref.watch(compPlainPasswordProvider(compId_));
  const l10n::AppLocalizations& l = core::l10nOf(this);
  const core::AppColors c = core::AppColorsX::col(this);
  label_->setText(l.compPasswordLabel());
  draftStyle(label_, 12, QFont::DemiBold, c.textMuted);
  const std::optional<QString>* stored = value.valueOrNull();
  // An error is not loading, so a failed read ends in the "unknown" text and not in an endless
  // ellipsis.
  const bool loading = !stored && !value.hasError();
  password_ = stored ? *stored : std::nullopt;
  auto* tap = static_cast<core::KeyTapDetector*>(valueTap_);
  if (loading || !password_) {
    value_->setText(loading ? QStringLiteral("…") : l.compPasswordUnknown());
    draftStyle(value_, 12, QFont::Bold, c.textMuted);
    // Drops the copy action of an earlier refresh, so that no tap handler remains once the
    // password is gone.
    tap->setOnTap({});
    eye_->hide();
    return;
  }
  value_->setText(shown_ ? *password_ : compPasswordDots(*password_));
  // A fixed-width font with extra spacing makes similar characters easier to tell apart when the
  // password is read aloud or typed.
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(14);
  mono.setWeight(QFont::Bold);
  mono.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
  value_->setFont(mono);
  value_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(c.text.name(QColor::HexArgb)));
  if (shown_) {
    // The handler reads password_ when tapped, not a copy from this refresh, and therefore tests
    // it again. Being attached just while shown, it never copies a password that is displayed as
    // dots.
    tap->setOnTap([this] {
      if (!password_) return;
      core::clipboardOf(widgetRef().container())->writeText(*password_);
      core::showDorvNote(this, core::l10nOf(this).compPasswordCopied());
    });
  } else {
    tap->setOnTap({});
  }
  // The icon and the tooltip name what a tap will do, not the present state: the crossed eye
  // appears while the password is shown.
  eyeIcon_->setText(shown_ ? QStringLiteral("visibility_off") : QStringLiteral("visibility"));
  eyeIcon_->setColor(c.textSecondary);
  eye_->setToolTip(shown_ ? l.compPasswordHide() : l.compPasswordShow());
  eye_->show();
}

}  // namespace dorv::competitions
