/*
 * Shows the boulders of a competition as reorderable rows and passes every change on to the
 * competition repository. A refresh takes the watched list, compares a key of what the rows
 * display, and switches the page stack between loading, error, empty and list. Rows are built on
 * demand from the editor's copy of that list. Dropping or deleting a row does not touch the copy:
 * it changes when the provider delivers a new list. Adding and editing both go through openSheet,
 * and callbacks that could come too late check a lifetime token first.
 */
#include "features/competitions/presentation/organizer/comp_boulders_editor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "core/grade/grade_scale_provider.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/moderation/profanity_setting.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/widgets/climber_loader.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/error_views.h"
#include "core/widgets/form_buttons.h"
#include "core/widgets/form_page.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/text_styles.h"
#include "features/competitions/domain/competition_repository.h"
#include "features/competitions/presentation/organizer/boulder_edit_sheet.h"
#include "features/competitions/presentation/providers/competition_providers.h"
#include "features/competitions/presentation/competitions_style.h"
#include "l10n/app_localizations.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/icon.h"
#include "platform/ui/reorderable_list.h"

namespace dorv::competitions {

using platform::async::Task;

namespace {

constexpr int kListLoaderSize = 56;
constexpr int kListEmptySpace = 24;
constexpr int kListRowGap = 10;
constexpr int kListBadgeSide = 28;
constexpr int kListBadgeRadius = 8;
constexpr int kListActionIcon = 18;
constexpr int kListConsoleSide = 16;
constexpr int kListConsoleTop = 8;
constexpr int kListConsoleBottom = 120;
constexpr int kListFabInset = 16;
constexpr int kListEmbeddedAddGap = 8;

// The result holds for the theme of the moment, so the caller has to ask again after a theme
// change.
QColor boulderUnfinishedTone(const QWidget* w) {
  return QColor::fromRgba(core::AppColorsX::isDark(w) ? kCompAmber : kCompAmberOnLight);
}

// The row's position on a rounded square of the brand blue at 10 %.
class BoulderPositionBadge final : public QWidget {
 public:
  // The position is fixed for the badge's life, so a row that moves needs a new badge. Colours are
  // read while painting, which is why a repaint is enough after a theme change.
  explicit BoulderPositionBadge(int position) : position_(position) {
    setObjectName(QStringLiteral("compBoulderBadge"));
    setFixedSize(kListBadgeSide, kListBadgeSide);
    core::onThemeChange(this, [this] { update(); });
  }
  int position() const { return position_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(core::withOpacity(QColor::fromRgba(kCompBlue), 0.10));
    p.drawRoundedRect(QRectF(rect()), kListBadgeRadius, kListBadgeRadius);
    QFont f = font();
    f.setPixelSize(13);
    f.setWeight(QFont::Bold);
    p.setFont(f);
    p.setPen(core::AppColorsX::col(this).accent);
    p.drawText(rect(), Qt::AlignCenter, QString::number(position_));
  }

 private:
  int position_;
};

// The grade in a small pill of the brand blue at 12 %.
class BoulderGradePill final : public QLabel {
 public:
  BoulderGradePill() {
    setObjectName(QStringLiteral("compBoulderGrade"));
    setTextFormat(Qt::PlainText);
    QFont f = font();
    f.setPixelSize(11);
    f.setWeight(QFont::Bold);
    setFont(f);
    setContentsMargins(7, 2, 7, 2);
    core::followTextColour(this, &core::AppColors::accent);
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(core::withOpacity(QColor::fromRgba(kCompBlue), 0.12));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
    // The painter must be finished before QLabel paints its text, because two painters may not be
    // active on one widget at the same time.
    p.end();
    QLabel::paintEvent(event);
  }
};

// One line cut with an ellipsis at its width.
class BoulderRowName final : public QLabel {
 public:
  BoulderRowName() {
    setTextFormat(Qt::PlainText);
    // With an ignored width the shortened text does not influence the layout; otherwise each cut
    // could make the label narrower and lead to the next cut.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }
  void setFullText(const QString& text) {
    // The full text is kept so that a wider row can show more of the name again; the label itself
    // holds just the cut version.
    full_ = text;
    cut();
  }
  const QString& fullText() const { return full_; }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QLabel::resizeEvent(event);
    cut();
  }

 private:
  void cut() { setText(fontMetrics().elidedText(full_, Qt::ElideRight, std::max(1, width()))); }
  QString full_;
};

platform::ui::IconButton* boulderRowAction(const QString& icon, QColor colour, const QString& tip,
                                           const QString& name) {
  auto* button = new platform::ui::IconButton(platform::ui::Icon(icon, kListActionIcon, colour), tip);
  button->setObjectName(name);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

}  // namespace

// Taking the row out first shifts every later position down by one, hence `to - 1` when moving
// down. With a, b, c, d, moving 3 to 1 gives a, d, b, c, while moving 1 to 2 inserts at 1 and
// changes nothing. A target beyond the end is clamped to the end, and a `from` out of range
// returns the list as it came.
QStringList boulderIdsAfterDrop(QStringList ids, int from, int to) {
  if (from < 0 || from >= ids.size()) return ids;
  const QString moved = ids.takeAt(from);
  const int at = std::clamp(from < to ? to - 1 : to, 0, int(ids.size()));
  ids.insert(at, moved);
  return ids;
}

CompBouldersEditor::CompBouldersEditor(const CompetitionEntity& competition, bool embedded, QWidget* parent)
    : ConsumerWidget(parent), comp_(competition), embedded_(embedded) {
  setObjectName(embedded_ ? QStringLiteral("compBouldersEditorEmbedded") : QStringLiteral("compBouldersEditor"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  pages_ = new core::PageStack;
  // Embedded, the stack gets no stretch because its height is set to that of its content; in the
  // console it takes all the space of the tab.
  column->addWidget(pages_, embedded_ ? 0 : 1);
  auto* loader = new QWidget;
  auto* loaderColumn = new QVBoxLayout(loader);
  loaderColumn->addWidget(new core::ClimberLoader(kListLoaderSize), 0, Qt::AlignCenter);
  pages_->showBody(QStringLiteral("loading"), loader);

  // The token is captured by value in the handlers, so each can tell that the editor has ended
  // before it uses `this`.
  const platform::async::AliveToken alive = lifetime_.token();
  const auto runAdd = [this, alive] {
    if (alive) platform::async::detach(add());
  };
  if (embedded_) {
    auto* button = new core::DorvOutlinedButton(QString());
    button->setIconName(QStringLiteral("add"));
    button->setObjectName(QStringLiteral("compAddBoulder"));
    core::bindText(button, [](const l10n::AppLocalizations& l) { return l.compAddBoulder(); });
    connect(button, &QPushButton::clicked, this, runAdd);
    column->addSpacing(kListEmbeddedAddGap);
    column->addWidget(button);
    addButton_ = button;
  } else {
    // The floating button is a child of the editor but in no layout, so its place has to be set by
    // placeFab after each resize.
    auto* fab = new core::DorvButton(core::DorvButton::Kind::floatingAction, QString(), this);
    fab->setIconName(QStringLiteral("add"));
    fab->setObjectName(QStringLiteral("compAddBoulder"));
    fab->setCursor(Qt::PointingHandCursor);
    core::bindText(fab, [](const l10n::AppLocalizations& l) { return l.compAddBoulder(); });
    connect(fab, &QPushButton::clicked, this, runAdd);
    addButton_ = fab;
    placeFab();
  }
  // Row texts are set when a row is built, so a change of language has to force a new build.
  core::onLanguageChange(this, [this] {
    shownKey_.clear();
    scheduleRefresh();
  });
}

// Ending the lifetime here, before the base class destroys the child widgets, makes handlers that
// hold a token do nothing from now on.
CompBouldersEditor::~CompBouldersEditor() { lifetime_.end(); }

QString CompBouldersEditor::state() const { return pages_->state(); }

void CompBouldersEditor::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  placeFab();
}

// Puts the button at its preferred size in the bottom right corner. In a tab of 400 by 600, a
// button of 140 by 48 lands at x = 400 - 16 - 140 = 244 and y = 600 - 16 - 48 = 536. A resize that
// comes before the button exists is ignored.
void CompBouldersEditor::placeFab() {
  if (embedded_ || !addButton_) return;
  const QSize size = addButton_->sizeHint();
  addButton_->setGeometry(width() - kListFabInset - size.width(), height() - kListFabInset - size.height(),
                          size.width(), size.height());
  addButton_->raise();
}

void CompBouldersEditor::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  // Kept listened, so that the editor opens with the map as it is known by then (the wall's map
  // arrives with the wall).
  ref.watch(compMapUrlProvider(comp_.id));
  const auto boulders = ref.watch(competitionBouldersProvider(comp_.id));
  const QList<CompetitionBoulder>* list = boulders.valueOrNull();
  // Without a value and without an error the list is still loading, and the page on show stays as
  // it is.
  if (!list) {
    if (boulders.hasError()) {
      // Kept for add, which throws it again if no list was ever received.
      streamError_ = boulders.error();
      shownIds_.clear();
      // With the key emptied, the same boulders arriving after the error are built again instead
      // of being taken for already shown.
      shownKey_.clear();
      // The error page takes the list's place, so the next boulders must get a new list widget
      // rather than refill this one.
      list_ = nullptr;
      pages_->showBody(QStringLiteral("error"), new core::AsyncErrorView(boulders.error()));
      if (embedded_) pages_->setFixedHeight(pages_->body()->sizeHint().height());
    }
    return;
  }
  received_ = true;
  // Stored before the key is compared, so that rows built later and the count used by add follow
  // the newest list even when no rebuild is needed.
  boulders_ = *list;
  // What the rows show; they are built again only when that changes.
  QString key = core::l10nOf(this).localeName();
  for (const CompetitionBoulder& b : boulders_)
    key += QLatin1Char(';') + b.id + QLatin1Char('|') + b.name + QLatin1Char('|') + b.grade.value_or(QString()) +
           QLatin1Char('|') + QString::number(b.photoUrls.size()) + (b.mapX ? QStringLiteral("|m") : QString()) +
           (b.incomplete ? QStringLiteral("|u") : QString());
  if (key == shownKey_) return;
  shownKey_ = key;
  shownIds_.clear();
  // Has to match the rows on screen, because dropped applies the list's row positions to these
  // ids.
  for (const CompetitionBoulder& b : boulders_) shownIds_ << b.id;

  if (boulders_.isEmpty()) {
    list_ = nullptr;
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, kListEmptySpace, 0, kListEmptySpace);
    QLabel* text = core::themedLabel(14, QFont::Normal, &core::AppColors::textSecondary);
    text->setObjectName(QStringLiteral("compNoBouldersYet"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setText(core::l10nOf(this).compNoBouldersYet());
    col->addWidget(text, 0, embedded_ ? Qt::AlignHCenter : Qt::AlignCenter);
    if (!embedded_) col->setAlignment(Qt::AlignCenter);
    pages_->showBody(QStringLiteral("empty"), body);
    if (embedded_) pages_->setFixedHeight(body->sizeHint().height());
    return;
  }

  // A list already on show is kept and refilled. A new one is made the first time and after the
  // empty or error page, both of which reset list_.
  if (!list_ || pages_->state() != QStringLiteral("list")) {
    list_ = new platform::ui::ReorderableList;
    list_->setObjectName(QStringLiteral("compBouldersList"));
    list_->setEstimatedItemExtent(72);
    const platform::async::AliveToken alive = lifetime_.token();
    connect(list_, &platform::ui::ReorderableList::reordered, this, [this, alive](int from, int to) {
      if (alive) dropped(from, to);
    });
    if (embedded_) {
      // The wizard's page scrolls; this list only shows all of its rows.
      list_->setUserScrollable(false);
      // A cache of 1,048,576 pixels reaches far past the visible part, so rows outside it are
      // built too and can be measured for the editor's height.
      list_->setCacheExtent(1 << 20);
      list_->setOffscreenBuildsPerTurn(0);
      // Rows are built one by one, and each may change the total height. The flag merges a burst
      // into one measurement: ten rows built in one go start a single timer, which fires once
      // control is back in the event loop.
      connect(list_, &platform::ui::LazyList::itemBuilt, this, [this] {
        if (fitQueued_) return;
        fitQueued_ = true;
        QTimer::singleShot(0, this, [this] {
          fitQueued_ = false;
          fitEmbeddedHeight();
        });
      });
    } else {
      list_->setLeadingPadding(kListConsoleTop);
      // Leaves 120 pixels of room after the last row, because the floating button lies over the
      // bottom of the list.
      list_->setTrailingPadding(kListConsoleBottom);
    }
    list_->setBuilder([this](int i) { return buildRow(i); });
    list_->setItemCount(int(boulders_.size()));
    pages_->showBody(QStringLiteral("list"), list_);
  } else {
    list_->setItemCount(int(boulders_.size()));
    // A rename or a new order leaves the count as it was, so the rows are asked to be built again
    // explicitly.
    list_->refreshAll();
  }
  if (embedded_) fitEmbeddedHeight();
  if (addButton_) addButton_->raise();
}

// Gives the page stack the summed height of the rows, since the embedded list does not scroll. A
// row not built yet counts as 72, the same estimate the list was given: rows of 80 and 94 plus one
// unbuilt make 246. Once that row is built, the queued fit puts the real height in.
void CompBouldersEditor::fitEmbeddedHeight() {
  if (!embedded_ || !list_ || pages_->state() != QStringLiteral("list")) return;
  int total = 0;
  // Before its first layout the list may have no width, and asking a row for its height needs at
  // least one pixel.
  const int width = std::max(1, list_->width());
  for (int i = 0; i < list_->itemCount(); ++i) {
    QWidget* row = list_->itemWidget(i);
    if (!row) {
      total += 72;
      continue;
    }
    total += std::max(row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height(),
                      row->minimumHeight());
  }
  // The surrounding page is laid out again just when the height differs, so measuring unchanged
  // rows ends here and cannot set off another round.
  if (pages_->height() != total || pages_->minimumHeight() != total) {
    pages_->setFixedHeight(total);
    core::relayoutUp(this);
  }
}

QWidget* CompBouldersEditor::buildRow(int index) {
  // An index outside the current boulders gets an empty widget, so the builder always returns a
  // row and never reads past the list.
  if (index < 0 || index >= boulders_.size()) return new QWidget;
  // A copy, because boulders_ is replaced on refresh while the row's handlers live on.
  const CompetitionBoulder boulder = boulders_.at(index);
  const l10n::AppLocalizations& l = core::l10nOf(this);
  const core::AppColors& c = core::AppColorsX::col(this);
  const platform::async::AliveToken alive = lifetime_.token();

  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  auto* handle = new core::MaterialIcon(QStringLiteral("drag_indicator"), 22, c.textMuted);
  handle->setObjectName(QStringLiteral("compBoulderHandle"));
  handle->setContentsMargins(6, 0, 6, 0);
  handle->setCursor(Qt::OpenHandCursor);
  platform::ui::ReorderableList::markHandle(handle);
  core::onThemeChange(handle, [handle] { handle->setColor(core::AppColorsX::col(handle).textMuted); });
  row->addWidget(handle);
  row->addWidget(new BoulderPositionBadge(index + 1));
  row->addSpacing(10);

  row->addLayout(rowTexts(boulder), 1);

  auto* edit = boulderRowAction(QStringLiteral("edit"), c.textSecondary, l.edit(), QStringLiteral("compBoulderEdit"));
  connect(edit, &QAbstractButton::clicked, this, [this, alive, boulder] {
    // The index 0 has no effect here: with a boulder given, openSheet takes its own name and
    // order.
    if (alive) platform::async::detach(openSheet(0, boulder));
  });
  row->addWidget(edit);
  auto* remove = boulderRowAction(QStringLiteral("delete_outline"), QColor::fromRgba(kCompRed), l.deleteItem(),
                                  QStringLiteral("compBoulderDelete"));
  // Sends the deletion and leaves the row alone; it goes when the watched provider delivers a list
  // without this boulder. The container is looked up at the click, and without one nothing is
  // sent.
  connect(remove, &QAbstractButton::clicked, this, [this, alive, id = boulder.id] {
    if (!alive) return;
    platform::state::ProviderContainer* container = platform::state::ProviderScope::containerOf(this);
    if (!container) return;
    platform::async::detach(container->read(competitionRepositoryProvider)->deleteBoulder(comp_.id, id));
  });
  row->addWidget(remove);

  auto* card = new core::DorvCard(content);
  card->setObjectName(QStringLiteral("compBoulderRow_") + boulder.id);
  card->setPadding(QMargins(10, 10, 6, 10));
  // The space between rows is the bottom margin of each card. The side margins apply in the
  // console alone.
  card->setMargin(QMargins(embedded_ ? 0 : kListConsoleSide, 0, embedded_ ? 0 : kListConsoleSide, kListRowGap));
  return card;
}

// The boulder's name, whether it is unfinished, and its facts.
QVBoxLayout* CompBouldersEditor::rowTexts(const CompetitionBoulder& boulder) {
  const l10n::AppLocalizations& l = core::l10nOf(this);
  auto* texts = new QVBoxLayout;
  texts->setContentsMargins(0, 0, 0, 0);
  texts->setSpacing(0);
  auto* name = new BoulderRowName;
  name->setObjectName(QStringLiteral("compBoulderName"));
  QFont nf = name->font();
  nf.setPixelSize(14);
  nf.setWeight(QFont::Bold);
  name->setFont(nf);
  core::followTextColour(name, &core::AppColors::text);
  // The censored name is for display in the label and tooltip. The editor page receives the
  // boulder with its name as stored.
  const QString shownName = core::CensorContext::censor(this, boulder.name);
  name->setFullText(shownName);
  name->setToolTip(core::plainToolTip(shownName));
  texts->addWidget(name);
  if (boulder.incomplete) {
    auto* unfinished = new QLabel(l.compBoulderUnfinishedShort());
    unfinished->setObjectName(QStringLiteral("compBoulderUnfinishedShort"));
    unfinished->setTextFormat(Qt::PlainText);
    QFont uf = unfinished->font();
    uf.setPixelSize(11);
    uf.setWeight(QFont::Bold);
    unfinished->setFont(uf);
    // The tone differs between light and dark, so it is worked out again on each theme change and
    // written into the label's palette.
    core::onThemeChange(unfinished, [unfinished] {
      QPalette pal = unfinished->palette();
      pal.setColor(QPalette::WindowText, boulderUnfinishedTone(unfinished));
      unfinished->setPalette(pal);
    });
    texts->addWidget(unfinished);
  }
  texts->addSpacing(2);
  texts->addLayout(rowFacts(boulder));
  return texts;
}

// The grade, the number of photos and whether it is placed on the map.
QHBoxLayout* CompBouldersEditor::rowFacts(const CompetitionBoulder& boulder) {
  const core::AppColors& c = core::AppColorsX::col(this);
  auto* facts = new QHBoxLayout;
  facts->setContentsMargins(0, 0, 0, 0);
  facts->setSpacing(0);
  // A fact that is missing is left out together with its spacing, so the following ones move up to
  // the left.
  if (boulder.grade) {
    auto* pill = new BoulderGradePill;
    pill->setText(core::gradeLabel(this, *boulder.grade));
    facts->addWidget(pill);
    facts->addSpacing(6);
  }
  if (!boulder.photoUrls.isEmpty()) {
    auto* photoIcon = new core::MaterialIcon(QStringLiteral("photo_library"), 13, c.textMuted);
    core::onThemeChange(photoIcon, [photoIcon] { photoIcon->setColor(core::AppColorsX::col(photoIcon).textMuted); });
    facts->addWidget(photoIcon);
    facts->addSpacing(3);
    QLabel* count = core::themedLabel(11, QFont::Normal, &core::AppColors::textSecondary);
    count->setObjectName(QStringLiteral("compBoulderPhotoCount"));
    count->setText(QString::number(boulder.photoUrls.size()));
    facts->addWidget(count);
    facts->addSpacing(6);
  }
  // A boulder counts as placed by mapX alone, the same test that the key in refresh uses.
  if (boulder.mapX) {
    auto* place = new core::MaterialIcon(QStringLiteral("place"), 14, c.accent);
    place->setObjectName(QStringLiteral("compBoulderPlaced"));
    core::onThemeChange(place, [place] { place->setColor(core::AppColorsX::col(place).accent); });
    facts->addWidget(place);
  }
  facts->addStretch(1);
  return facts;
}

// Sends the complete new order of ids, not just the moved one. A drop that leaves the order as it
// was, such as row 1 dropped at 2, sends nothing.
void CompBouldersEditor::dropped(int from, int to) {
  const QStringList ids = boulderIdsAfterDrop(shownIds_, from, to);
  if (ids == shownIds_) return;
  platform::state::ProviderContainer* container = platform::state::ProviderScope::containerOf(this);
  if (!container) return;
  platform::async::detach(container->read(competitionRepositoryProvider)->reorderBoulders(comp_.id, ids));
}

Task<void> CompBouldersEditor::add() {
  // Stops when the boulders were never read, because their number gives the new one its place. An
  // error that follows a received list does not stop it: the last known boulders still count.
  if (!received_ && streamError_) std::rethrow_exception(streamError_);
  // With three boulders the index is 3, so the new one gets order 3 and a default name numbered 4.
  Task<void> opening = openSheet(int(boulders_.size()));
  co_await opening;
}

// Gathers what the boulder page needs and waits until it is closed. Without a provider container
// it completes at once and opens nothing. The boulder is taken by value, since the coroutine runs
// on long after the click that started it.
Task<void> CompBouldersEditor::openSheet(int defaultIndex, std::optional<CompetitionBoulder> editing) {
  platform::state::ProviderContainer* container = platform::state::ProviderScope::containerOf(this);
  if (!container) co_return;
  BoulderEditInputs in;
  in.editing = editing;
  in.defaultName = editing ? editing->name : core::l10nOf(this).compBoulderDefaultName(defaultIndex + 1);
  in.mapUrl = container->read(compMapUrlProvider(comp_.id));
  in.creatorId = comp_.creatorId;
  in.creatorName = comp_.creatorName;
  in.competitionId = comp_.id;
  // An existing boulder keeps its stored order, so editing does not move it; a new one takes the
  // zero-based index it was given.
  in.order = editing ? editing->order : defaultIndex;
  in.repository = container->read(competitionRepositoryProvider);
  Task<void> editingDone = openBoulderEditSheet(this, std::move(in));
  // Nothing after this wait uses the editor's members. Code added here would first have to check
  // that the editor still exists, as the page may stay open for long.
  co_await editingDone;
}

}  // namespace dorv::competitions
