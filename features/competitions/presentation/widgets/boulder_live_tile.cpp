/*
 * Shows one boulder of a competition as a card with its badge, name, grade, rules, photos and
 * attempt controls. build() creates the child widgets once and render() refills them from inputs_
 * and the model's current attempt, so build() has to run first. A tap goes through act() or
 * addTop() to BoulderTileModel; what the model returns goes to push(), which has it normalised,
 * renders it and then hands it to onChange_. confirmTop() and push() are coroutines that may
 * resume after the tile is gone, so they test a token of lifetime_ before they touch the tile
 * again.
 */
#include "features/competitions/presentation/widgets/boulder_live_tile.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

#include "core/grade/grade_scale_provider.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/moderation/profanity_setting.h"
#include "core/providers/device_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/widgets/author_chip.h"
#include "core/widgets/badges.h"
#include "core/widgets/dialog_kit.h"
#include "core/widgets/await_completion.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/retire_widget.h"
#include "features/competitions/presentation/widgets/boulder_tile_model.h"
#include "features/competitions/presentation/widgets/comp_status.h"
#include "features/routes/domain/authors.h"
#include "features/routes/presentation/widgets/route_photo_pager.h"
#include "features/competitions/presentation/competitions_style.h"
#include "l10n/app_localizations.h"
#include "platform/async/scheduler.h"
#include "platform/device/haptics.h"
#include "platform/ui/flow_layout.h"

namespace dorv::competitions {

namespace {

using platform::async::Task;

constexpr int kBadge = 28;
constexpr double kBadgeRadius = 8;
// Taken from the card, so that the highlight outline keeps following the card's corners if their
// radius changes.
constexpr double kTileRadius = core::DorvCard::kRadius;
constexpr double kDisabledOpacity = 0.58;
constexpr int kSquare = 44;
// Share of the screen's available width that a pill button may ask for.
constexpr double kPillMaxWidth = 0.42;

// The model's steps take their time from the scheduler's clock, not from a direct call to the
// system clock.
QDateTime deviceNow() { return platform::async::defaultScheduler().now(); }

QLabel* label(int pixels, QFont::Weight weight, QWidget* parent, const char* objectName) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(objectName));
  // Names, authors and descriptions are data: as plain text, a "<b>" in them is shown as typed,
  // where Qt's automatic detection could read it as markup.
  l->setTextFormat(Qt::PlainText);
  QFont f = l->font();
  f.setPixelSize(pixels);
  f.setWeight(weight);
  l->setFont(f);
  return l;
}

void setColour(QLabel* l, const QColor& c) {
  // A new palette makes Qt send a change event and repaint. render() sets the colours of many
  // labels on each run, so an unchanged colour stops here.
  if (l->palette().color(QPalette::WindowText) == c) return;
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, c);
  l->setPalette(pal);
}

// `top` at `opacity` laid over the opaque `base`.
QColor over(const QColor& base, const QColor& top, double opacity) {
  // Each channel is mixed on its own: a base of 1.0 under a top of 0.0 at opacity 0.10 gives 1.0 *
  // 0.90 + 0.0 * 0.10 = 0.90. The alpha of `top` plays no part, and setRgbF() without an alpha
  // leaves the result opaque.
  QColor out;
  out.setRgbF(base.redF() * (1 - opacity) + top.redF() * opacity,
              base.greenF() * (1 - opacity) + top.greenF() * opacity,
              base.blueF() * (1 - opacity) + top.blueF() * opacity);
  return out;
}

// Style sheets are costly to apply: only a changed one is.
void setSheet(QWidget* w, const QString& sheet) {
  if (w->styleSheet() != sheet) w->setStyleSheet(sheet);
}

// The number of the boulder on the state's colour.
class OrderBadge final : public QWidget {
 public:
  explicit OrderBadge(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("compTileBadge"));
    setFixedSize(kBadge, kBadge);
  }
  void set(qint64 number, CompBoulderStatus status) {
    number_ = number;
    status_ = status;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The colours are looked up while painting and not stored, so a repaint is enough to bring the
    // badge to a new theme.
    const core::AppColors c = core::AppColorsX::col(this);
    const bool none = status_ == CompBoulderStatus::none;
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kBadgeRadius, kBadgeRadius);
    p.fillPath(path, none ? core::withOpacity(c.border, 0.6) : CompBoulderStatusLook::fill(status_, this));
    QFont f = font();
    f.setPixelSize(13);
    f.setWeight(QFont::Bold);
    p.setFont(f);
    p.setPen(none ? c.textSecondary : QColor(Qt::white));
    p.drawText(rect(), Qt::AlignCenter, QString::number(number_));
  }

 private:
  qint64 number_ = 1;
  CompBoulderStatus status_ = CompBoulderStatus::none;
};

// A 44 x 44 minus or plus; without an action it looks inactive and does nothing.
class SquareButton final : public QAbstractButton {
 public:
  SquareButton(const QString& icon, const QString& objectName, QWidget* parent) : QAbstractButton(parent), icon_(icon) {
    setObjectName(objectName);
    setFixedSize(kSquare, kSquare);
    setCursor(Qt::PointingHandCursor);
  }
  // Changes only the look and the flag. The button stays enabled for Qt and still emits clicked(),
  // so a handler has to ask isActive() before it acts.
  void setActive(bool active) {
    active_ = active;
    setCursor(active ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
  }
  bool isActive() const { return active_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const core::AppColors c = core::AppColorsX::col(this);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 12, 12);
    p.fillPath(path,
               active_ ? core::withOpacity(QColor::fromRgba(kCompBlue), 0.10) : core::withOpacity(c.border, 0.45));
    p.setFont(core::materialIconFont(22));
    p.setPen(active_ ? c.accent : c.textMuted);
    p.drawText(rect(), Qt::AlignCenter, icon_);
  }

 private:
  QString icon_;
  bool active_ = true;
};

// A rounded button with an icon and a one-line label.
class PillButton final : public QAbstractButton {
 public:
  explicit PillButton(QWidget* parent) : QAbstractButton(parent) {
    setMinimumHeight(kSquare);
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setPixelSize(14);
    f.setWeight(QFont::DemiBold);
    setFont(f);
  }
  // One button serves both roles, setting a top and undoing it; the object name changes with the
  // role, so a lookup by name finds the button only in the matching state.
  void set(const QString& icon, const QString& text, QColor background, QColor foreground, const QString& objectName) {
    icon_ = icon;
    setText(text);
    background_ = background;
    foreground_ = foreground;
    setObjectName(objectName);
    // sizeHint() depends on the text, so the layout has to be told to ask for it again.
    updateGeometry();
    update();
  }
  QSize sizeHint() const override {
    // Icon 20, gap 8, the text, 16 of padding on either side and 6 spare pixels: a text of 100
    // gives 166. The spare pixels keep paintEvent(), which rounds when it centres, from cutting a
    // label that has its full width.
    const int w = 20 + 8 + QFontMetrics(font()).horizontalAdvance(text()) + 32 + 6;
    int limit = w;
    // With 1000 pixels available the limit is 420. On a narrow screen of 200 it would be 84, which
    // the floor of 120 below replaces. Without a screen the limit is the wanted width itself, so
    // nothing is cut.
    if (const QScreen* s = screen()) limit = int(s->availableGeometry().width() * kPillMaxWidth);
    return QSize(std::min(w, std::max(limit, 120)), kSquare);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.fillPath(path, background_);
    const QRect inner = rect().adjusted(16, 0, -16, 0);
    const QFontMetrics fm(font());
    // The 28 is the icon's 20 plus the gap of 8; only the rest of the padded width is left for the
    // text.
    const QString shown = fm.elidedText(text(), Qt::ElideRight, inner.width() - 28);
    const int total = 20 + 8 + fm.horizontalAdvance(shown);
    // Centres icon and text as one group. In a button 200 wide, inner is 168; a text of 80 makes a
    // total of 108, so x is 16 + 30 = 46 and the text starts at 74. The lower bound of 0 keeps the
    // group inside the left padding when the button is too narrow.
    const int x = inner.left() + std::max(0, (inner.width() - total) / 2);
    p.setPen(foreground_);
    p.setFont(core::materialIconFont(20));
    p.drawText(QRect(x, 0, 20, height()), Qt::AlignCenter, icon_);
    p.setFont(font());
    p.drawText(QRect(x + 28, 0, inner.right() - x - 28, height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
  }

 private:
  QString icon_;
  QColor background_, foreground_;
};

// Minus, the label above the value, plus.
class ControlRow final : public QWidget {
 public:
  // `name` is also the prefix for the buttons' object names: "compTileZone" gives
  // "compTileZoneMinus" and "compTileZonePlus".
  ControlRow(const QString& name, QWidget* parent) : QWidget(parent) {
    setObjectName(name);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    minus = new SquareButton(QStringLiteral("remove"), name + QStringLiteral("Minus"), this);
    plus = new SquareButton(QStringLiteral("add"), name + QStringLiteral("Plus"), this);
    auto* middle = new QVBoxLayout;
    middle->setSpacing(2);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(4);
    titleRow->addStretch(1);
    title = label(12, QFont::Normal, this, "compTileRowLabel");
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    titleRow->addWidget(title);
    // The title's row is kept reachable so that a widget can be put beside the title later. Its
    // items are a stretch at 0, the title at 1 and a stretch at 2.
    infoSlot = titleRow;
    titleRow->addStretch(1);
    value = label(20, QFont::Bold, this, "compTileRowValue");
    value->setAlignment(Qt::AlignCenter);
    middle->addLayout(titleRow);
    middle->addWidget(value);
    row->addWidget(minus);
    row->addLayout(middle, 1);
    row->addWidget(plus);
  }
  SquareButton* minus;
  SquareButton* plus;
  QLabel* title;
  QLabel* value;
  QHBoxLayout* infoSlot;
};

// The top's state and its button.
class TopRow final : public QWidget {
 public:
  explicit TopRow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("compTileTopRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    icon = new core::MaterialIcon(QStringLiteral("radio_button_unchecked"), 26, Qt::gray, this);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    small = label(12, QFont::Normal, this, "compTileTopsLabel");
    state = label(14, QFont::DemiBold, this, "compTileTopState");
    state->setWordWrap(true);
    // Room for two lines of wrapped text and 2 spare pixels, so that a long translation can't
    // stretch the row.
    state->setMaximumHeight(QFontMetrics(state->font()).lineSpacing() * 2 + 2);
    texts->addWidget(small);
    texts->addWidget(state);
    button = new PillButton(this);
    row->addWidget(icon);
    row->addLayout(texts, 1);
    row->addWidget(button);
  }
  core::MaterialIcon* icon;
  QLabel* small;
  QLabel* state;
  PillButton* button;
};

// A tag on the brand's 7 % tint.
class TagChip final : public QWidget {
 public:
  explicit TagChip(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("compTileTag")); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(path, core::withOpacity(QColor::fromRgba(kCompBlue), 0.07));
  }
};

// The outline of a tile picked on the map, over the card.
class HighlightOutline final : public QWidget {
 public:
  // The outline lies over the whole card, so without this attribute it would take the clicks meant
  // for the buttons below it.
  explicit HighlightOutline(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor::fromRgba(kCompBlue), 2));
    // The pen is 2 wide and drawn centred on the path. Moving the path in by 1 keeps the outer
    // half of the stroke inside the widget, where it would otherwise be clipped.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kTileRadius, kTileRadius);
  }
};

}  // namespace

// The model is made from inputs_ and not from the parameter, which has been moved from by then.
// Members are initialised in the order of their declaration, so inputs_ has to be declared before
// model_.
BoulderLiveTile::BoulderLiveTile(Inputs inputs, ChangeAction onChange, QWidget* parent)
    : QWidget(parent),
      inputs_(std::move(inputs)),
      onChange_(std::move(onChange)),
      model_(std::make_unique<BoulderTileModel>(inputs_.competitionId, inputs_.uid, inputs_.climberName,
                                                inputs_.boulder.id, inputs_.stored)) {
  setObjectName(QStringLiteral("boulderLiveTile_") + inputs_.boulder.id);
  // Has to come before the two subscriptions, because their callbacks run render(), which
  // dereferences the widgets made here.
  build();
  core::onLanguageChange(this, [this] { render(); });
  core::onThemeChange(this, [this] { render(); });
}

// Ends the lifetime whose tokens confirmTop() and push() hold, so that a coroutine resumed later
// finds out that the tile is gone.
BoulderLiveTile::~BoulderLiveTile() { lifetime_.end(); }

BoulderAttempt BoulderLiveTile::current() const { return model_->current(); }

void BoulderLiveTile::setInputs(Inputs inputs) {
  // Has to be worked out before the assignment below, which overwrites the old photos and points
  // it compares with.
  const bool photosChanged = inputs.boulder.photoUrls != inputs_.boulder.photoUrls ||
                             inputs.boulder.points.size() != inputs_.boulder.points.size();
  inputs_ = std::move(inputs);
  // The model takes in the new stored attempt before render() reads current(), otherwise the tile
  // would be drawn from the attempt before it.
  model_->adopt(inputs_.stored);
  if (photosChanged && photos_)
    photos_->setPhotos(inputs_.boulder.photoUrls, BoulderTileModel::routePoints(inputs_.boulder));
  render();
}

void BoulderLiveTile::build() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 12);
  auto* content = new QWidget;
  column_ = new QVBoxLayout(content);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(10);
  auto* card = new core::DorvCard(content, this);
  card->setObjectName(QStringLiteral("compTileCard"));
  card->setPadding(QMargins(14, 12, 14, 14));
  card_ = card;
  outer->addWidget(card_);

  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  badge_ = new OrderBadge(content);
  name_ = label(17, QFont::Bold, content, "compTileName");
  name_->setMinimumWidth(40);
  // With the horizontal policy Ignored the label's text doesn't count towards the layout's width:
  // a long name can't push the grade and the pill aside, and gets shortened to the width that is
  // left.
  name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  grade_ = label(12, QFont::ExtraBold, content, "compTileGrade");
  grade_->setContentsMargins(8, 3, 8, 3);
  pill_ = label(11, QFont::Bold, content, "compTileTopPill");
  pill_->setContentsMargins(9, 3, 9, 3);
  header->addWidget(badge_);
  header->addWidget(name_, 1);
  header->addWidget(grade_);
  header->addWidget(pill_);
  column_->addLayout(header);

  authorsRow_ = new QWidget(content);
  auto* authorsLayout = new QHBoxLayout(authorsRow_);
  authorsLayout->setContentsMargins(0, 0, 0, 0);
  authorsLayout->setSpacing(4);
  authorsIcon_ = new core::MaterialIcon(QStringLiteral("person"), 14, Qt::gray, authorsRow_);
  authorsLayout->addWidget(authorsIcon_);
  authors_ = label(12, QFont::Normal, authorsRow_, "compTileAuthors");
  authors_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  authorsLayout->addWidget(authors_, 1);
  column_->addWidget(authorsRow_);

  // An empty placeholder that holds the place in the column; rebuildChips() swaps it for a filled
  // box.
  chips_ = new QWidget(content);
  column_->addWidget(chips_);

  description_ = label(13, QFont::Normal, content, "compTileDescription");
  description_->setWordWrap(true);
  column_->addWidget(description_);

  // The pager exists only if the boulder has photos when the tile is built, which is why
  // setInputs() tests photos_ before it uses it.
  if (!inputs_.boulder.photoUrls.isEmpty()) {
    routes::RoutePhotoPager::Options options;
    options.radius = 16;
    options.minHeight = 200;
    options.maxHeight = 520;
    photos_ = new routes::RoutePhotoPager(inputs_.boulder.photoUrls, BoulderTileModel::routePoints(inputs_.boulder),
                                          options, content);
    column_->addWidget(photos_);
  }

  auto* failed = new ControlRow(QStringLiteral("compTileFailed"), content);
  // An inactive button still emits clicked(), so each handler of the two rows tests the flag that
  // render() set last. act() runs the step before it returns, so the inner lambda needs nothing
  // beyond `this`.
  connect(failed->minus, &QAbstractButton::clicked, this, [this, failed] {
    if (failed->minus->isActive()) act([this] { return model_->decFailed(deviceNow()); });
  });
  connect(failed->plus, &QAbstractButton::clicked, this, [this, failed] {
    if (failed->plus->isActive()) act([this] { return model_->incFailed(deviceNow()); });
  });
  failedRow_ = failed;
  column_->addWidget(failed);

  auto* zone = new ControlRow(QStringLiteral("compTileZone"), content);
  auto* info = new core::InfoDot(core::l10nOf(this).compZoneInfo(), QString(), zone);
  info->setObjectName(QStringLiteral("compTileZoneInfo"));
  info->setProperty("shownText", core::l10nOf(this).compZoneInfo());
  // Index 2 lies between the title and the closing stretch, so the dot sits right after the title
  // and both stay centred together.
  zone->infoSlot->insertWidget(2, info);
  connect(zone->minus, &QAbstractButton::clicked, this, [this, zone] {
    if (zone->minus->isActive()) act([this] { return model_->decZone(deviceNow()); });
  });
  connect(zone->plus, &QAbstractButton::clicked, this, [this, zone] {
    if (zone->plus->isActive()) act([this] { return model_->incZone(deviceNow()); });
  });
  zoneRow_ = zone;
  column_->addWidget(zone);

  auto* top = new TopRow(content);
  // The choice between undoing and setting a top is made from the model at the moment of the
  // click, not from the label the button shows.
  connect(top->button, &QAbstractButton::clicked, this, [this] {
    if (model_->current().tops > 0)
      act([this] { return model_->undoTop(deviceNow()); });
    else
      addTop();
  });
  topRow_ = top;
  column_->addWidget(top);

  summary_ = label(13, QFont::Normal, content, "compTileSummary");
  summary_->setWordWrap(true);
  summary_->setContentsMargins(12, 10, 12, 10);
  column_->addWidget(summary_);

  // A child of the tile and in no layout, so that it can cover the card; resizeEvent() gives it
  // its place.
  outline_ = new HighlightOutline(this);
}

void BoulderLiveTile::rebuildChips() {
  const l10n::AppLocalizations& t = core::l10nOf(this);
  const core::AppColors c = core::AppColorsX::col(this);
  const CompetitionBoulder& b = inputs_.boulder;
  // The key joins what the chips depend on: a translated label stands for the language, the accent
  // for the theme, then come the rules and the tags. Tags are joined by one separator and fields
  // by another, so the tags "a" and "b" give another key than the single tag "ab". render() runs
  // after each tap, and an equal key spares it the rebuilding of the chips.
  const QString key =
      QStringList{t.compBoulderNoMatching(),  c.accent.name(),           QString::number(b.noMatching),
                  QString::number(b.allFeet), QString::number(b.campus), QString::number(inputs_.showTags),
                  b.tags.join(QChar(0x1F))}
          .join(QChar(0x1E));
  if (key == chipsKey_) return;
  chipsKey_ = key;
  auto* next = new QWidget;
  auto* flow = new platform::ui::FlowLayout(next, 6, 6);
  flow->setContentsMargins(0, 0, 0, 0);
  if (b.noMatching) flow->addWidget(new core::RuleBadge(QStringLiteral("pan_tool"), t.compBoulderNoMatching(), next));
  if (b.allFeet) flow->addWidget(new core::RuleBadge(QStringLiteral("directions_walk"), t.allFeetLabel(), next));
  if (b.campus) flow->addWidget(new core::RuleBadge(QStringLiteral("do_not_step"), QStringLiteral("Campus"), next));
  if (inputs_.showTags) {
    core::TextStyle style;
    style.size = 10;
    style.weight = 600;
    style.colour = c.accent;
    for (const QString& tag : b.tags) {
      auto* chip = new TagChip(next);
      auto* l = new QHBoxLayout(chip);
      l->setContentsMargins(8, 3, 8, 3);
      l->addWidget(new core::RouteTagLabel(tag, style, chip));

      flow->addWidget(chip);
    }
  }
  next->setVisible(flow->count() > 0);
  // The new box takes over the old one's place in the column before the old one is retired, so the
  // chips keep their position between the authors and the description.
  column_->replaceWidget(chips_, next);
  core::retireWidget(chips_);
  chips_ = next;
}

void BoulderLiveTile::render() {
  const l10n::AppLocalizations& t = core::l10nOf(this);
  const core::AppColors c = core::AppColorsX::col(this);
  const CompetitionBoulder& b = inputs_.boulder;
  const BoulderAttempt r = model_->current();
  const CompBoulderStatus status = compStatusOf(r);
  const bool topped = r.tops > 0;
  // A flash is a top without a failed attempt: 1 top with 0 failed is a flash, 1 top with 2 failed
  // is a plain top.
  const bool flash = topped && r.failedAttempts == 0;
  const qint64 topAt = BoulderTileModel::topAttempt(r);
  // An attempt without a zone is shown as 0, which also makes the zone's minus inactive below.
  const qint64 zoneAt = r.attemptsToZone.value_or(0);
  const QString toppedText =
      (flash ? t.ascentFlash() : t.compTopped()) + QStringLiteral(" · ") + t.compAttemptNo(int(topAt));

  // The frame: the state's tint over the card, the map's pick outlined, disabled at 58 %.
  auto* card = static_cast<core::DorvCard*>(card_);
  // The map's pick tints only a boulder without a state. Once there is a state its own tint wins,
  // at 0.10 with a top and 0.05 without, and the pick is then shown by the outline alone.
  if (status == CompBoulderStatus::none) {
    card->setColour(inputs_.highlighted ? std::optional<QColor>(core::withOpacity(QColor::fromRgba(kCompBlue), 0.08))
                                        : std::nullopt);
  } else {
    card->setColour(over(c.card, CompBoulderStatusLook::fill(status, this), topped ? 0.10 : 0.05));
  }
  outline_->setVisible(inputs_.highlighted);
  if (inputs_.enabled) {
    // Qt deletes the effect when it is replaced, so enabling the tile needs no further cleanup.
    // The test in the next branch keeps a disabled tile from getting a new effect on each render.
    card_->setGraphicsEffect(nullptr);
  } else if (!card_->graphicsEffect()) {
    auto* fade = new QGraphicsOpacityEffect(card_);
    fade->setOpacity(kDisabledOpacity);
    card_->setGraphicsEffect(fade);
  }

  // `order` counts from 0, so the boulder with order 0 shows the number 1.
  static_cast<OrderBadge*>(badge_)->set(b.order + 1, status);
  // The label may not have its final width yet, so at least 40 pixels are assumed, the same as its
  // minimum width; resizeEvent() shortens the name again. The tooltip keeps the full name.
  name_->setText(QFontMetrics(name_->font()).elidedText(b.name, Qt::ElideRight, std::max(40, name_->width())));
  name_->setToolTip(b.name);
  setColour(name_, c.text);
  const QString grade = b.grade.value_or(QString()).trimmed();
  // A missing grade and one made only of blanks both end up empty here and hide the chip, even
  // when grades are to be shown.
  grade_->setVisible(inputs_.showGrades && !grade.isEmpty());
  grade_->setText(core::gradeLabel(this, grade));
  // The chip's tint sits on the plain card colour, not on the state's tint, so that its text reads.
  setSheet(grade_, QStringLiteral("color:%1;background:%2;border-radius:8px;")
                       .arg(c.accent.name(), over(c.card, QColor::fromRgba(kCompBlue), 0.12).name()));
  pill_->setVisible(topped);
  pill_->setText(toppedText);
  setSheet(pill_, QStringLiteral("color:white;background:%1;border-radius:10px;")
                      .arg(CompBoulderStatusLook::fill(status, this).name()));

  const QStringList names = BoulderTileModel::authorNames(b, inputs_.fallbackAuthor);
  authorsRow_->setVisible(inputs_.showAuthors && !names.isEmpty());
  authors_->setText(routes::composeAuthors(
      names, t.authorsAnd(), [&t](int n) { return t.authorsMore(n); }, int(names.size())));
  setColour(authors_, c.textSecondary);
  static_cast<core::MaterialIcon*>(authorsIcon_)->setColor(c.textSecondary);

  rebuildChips();

  const QString description = b.description.value_or(QString()).trimmed();
  description_->setVisible(inputs_.showDescription && !description.isEmpty());
  description_->setText(core::CensorContext::censor(this, description));
  setColour(description_, c.textSecondary);

  auto* failed = static_cast<ControlRow*>(failedRow_);
  failed->title->setText(t.compFailedAttemptsLabel());
  setColour(failed->title, c.textSecondary);
  failed->value->setText(QString::number(r.failedAttempts));
  setColour(failed->value,
            r.failedAttempts >= 1 ? CompBoulderStatusLook::text(CompBoulderStatus::tried, this) : c.text);
  // A top freezes both counting rows: all four buttons are inactive until the top is undone.
  // Without one, minus needs a count of at least 1, so it can't be used to go below 0.
  failed->minus->setActive(r.failedAttempts >= 1 && !topped);
  failed->plus->setActive(!topped);

  auto* zone = static_cast<ControlRow*>(zoneRow_);
  zone->title->setText(t.compZoneAtAttemptLabel());
  setColour(zone->title, c.textSecondary);
  // The property holds the text the dot was made with. When it differs from the current
  // translation, a new dot takes its place in the title's row and gets the same object name, by
  // which the next render() finds it again.
  if (auto* info = zone->findChild<core::InfoDot*>(QStringLiteral("compTileZoneInfo"));
      info && info->property("shownText").toString() != t.compZoneInfo()) {
    auto* fresh = new core::InfoDot(t.compZoneInfo(), QString(), zone);
    fresh->setObjectName(QStringLiteral("compTileZoneInfo"));
    fresh->setProperty("shownText", t.compZoneInfo());
    zone->infoSlot->replaceWidget(info, fresh);
    core::retireWidget(info);
  }
  zone->value->setText(QString::number(zoneAt));
  setColour(zone->value, zoneAt >= 1 ? CompBoulderStatusLook::text(CompBoulderStatus::zone, this) : c.text);
  zone->minus->setActive(zoneAt >= 1 && !topped);
  zone->plus->setActive(!topped);

  auto* top = static_cast<TopRow*>(topRow_);
  top->icon->setText(topped ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked"));
  // The flash has its own colour here; the state text below takes the colour of `status`.
  top->icon->setColor(topped
                          ? CompBoulderStatusLook::text(flash ? CompBoulderStatus::flash : CompBoulderStatus::top, this)
                          : c.textMuted);
  top->small->setText(t.compTops());
  setColour(top->small, c.textSecondary);
  top->state->setText(topped ? toppedText : t.compAwaitingTop());
  setColour(top->state, topped ? CompBoulderStatusLook::text(status, this) : c.text);
  if (topped)
    top->button->set(QStringLiteral("close"), t.compTopUndo(), core::withOpacity(QColor::fromRgba(kCompRed), 0.10),
                     QColor::fromRgba(kCompRed), QStringLiteral("compTileUndoTop"));
  else
    top->button->set(QStringLiteral("check"), t.compLiveTop(), QColor::fromRgba(kCompDeepGreen), Qt::white,
                     QStringLiteral("compTileTop"));

  summary_->setVisible(topped);
  summary_->setText(t.compSummaryTopped(int(r.failedAttempts), int(r.attemptsToZone.value_or(1))));
  // The object name in the selector ties the border and the background to this label, so the name
  // given in build() has to stay the same.
  setSheet(summary_, QStringLiteral("#compTileSummary{color:%1;background:%2;border:1px solid %3;border-radius:12px;}")
                         .arg(c.textSecondary.name(), c.card.name(), c.border.name()));
  update();
}

// The common path of the minus, plus and undo buttons. `step` runs before this method returns, so
// holding it by reference is enough.
void BoulderLiveTile::act(const std::function<std::optional<BoulderAttempt>()>& step) {
  // Disabled: every control returns at its first check.
  if (!inputs_.enabled) return;
  // The count of accepted taps is compared before and after the step, so a tap the model turned
  // down gives no vibration. Whether there is a result to push is a separate question, answered by
  // `next`.
  const int taps = model_->acceptedTaps();
  const std::optional<BoulderAttempt> next = step();
  if (model_->acceptedTaps() > taps) core::hapticsOf(this)->perform(platform::device::HapticCue::selectionClick);
  if (next) platform::async::detach(push(*next));
}

void BoulderLiveTile::addTop() {
  if (!inputs_.enabled) return;
  // The model can refuse to begin a top; then there is neither a vibration nor a dialog. A top
  // begun here is settled by finishTop() in confirmTop().
  if (!model_->beginTop(deviceNow())) return;
  core::hapticsOf(this)->perform(platform::device::HapticCue::selectionClick);
  platform::async::detach(confirmTop());
}

Task<void> BoulderLiveTile::confirmTop() {
  // The token is taken while the tile surely exists and lives in the coroutine's own frame, so it
  // can still be read after the tile has been destroyed.
  const platform::async::AliveToken alive = lifetime_.token();
  QBoxLayout* layout = nullptr;
  QWidget* content = core::dialogColumn(this, &layout);
  content->setObjectName(QStringLiteral("compConfirmTopDialog"));
  layout->addWidget(core::dialogTitle(this, [](const l10n::AppLocalizations& l) { return l.compConfirmTop(); }));
  layout->addWidget(core::dialogBody(this, [](const l10n::AppLocalizations& l) { return l.compConfirmTopMessage(); }));
  // The actions in one row, the primary one last.
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(core::dialogTextButton([](const l10n::AppLocalizations& l) { return l.commonCancelLabel(); },
                                            QVariant(false), QStringLiteral("compConfirmTopCancel")));
  buttons->addWidget(core::dialogFilledButton(core::l10nOf(this).compConfirmTop(), QColor::fromRgba(kCompGreen),
                                              QVariant(true), QStringLiteral("compConfirmTopYes")));
  layout->addLayout(buttons);
  Task<std::optional<QVariant>> answering = core::awaitCompletion(core::showAppDialog(this, content));
  const std::optional<QVariant> answer = co_await answering;
  // The dialog can outlast the tile. From here on members are used, so the coroutine has to end if
  // the tile is gone.
  if (!alive) co_return;
  // Only an explicit true counts: no answer, an invalid one and the cancel button's false all mean
  // that the top isn't confirmed.
  const bool confirmed = answer && answer->isValid() && answer->toBool();
  // finishTop() is called for a refusal too, so that the model learns the outcome of what
  // beginTop() started. `enabled` is read again because setInputs() may have changed it while the
  // dialog was open.
  if (const std::optional<BoulderAttempt> topped = model_->finishTop(confirmed, inputs_.enabled))
    co_await push(*topped);
}

// The attempt is taken by value, which puts a copy in the coroutine's frame. act() passes a local
// that ends while the handing over may still be waiting, so a reference would dangle.
Task<void> BoulderLiveTile::push(BoulderAttempt result) {
  const platform::async::AliveToken alive = lifetime_.token();
  const BoulderAttempt normalized = model_->accept(result);
  // The tile shows the accepted attempt at once and doesn't wait for onChange_ to finish.
  render();
  // Without a callback the change stays in the model and on the tile.
  if (!onChange_) co_return;
  try {
    Task<void> handing = onChange_(normalized);
    co_await handing;
  } catch (...) {
    // Catching everything keeps a failure of onChange_ from leaving the detached task. The note
    // needs the tile as its context, so it is shown only while the tile lives.
    if (alive) core::showDorvNote(this, core::l10nOf(this).errorGeneric(), {.error = true});
  }
}

void BoulderLiveTile::paintEvent(QPaintEvent*) {}

void BoulderLiveTile::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // No layout manages the outline, so it copies the card's place by hand, and raise() keeps it
  // above the card.
  outline_->setGeometry(card_->geometry());
  outline_->raise();
  if (name_)
    name_->setText(
        QFontMetrics(name_->font()).elidedText(inputs_.boulder.name, Qt::ElideRight, std::max(40, name_->width())));
}

}  // namespace dorv::competitions
