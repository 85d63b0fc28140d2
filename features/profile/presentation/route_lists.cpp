/*
 * Shows a climber's routes as one lazy list whose item 0 is the search and sort bar and whose
 * further items are rows. The base class holds the sort and the query and lays out the items; a
 * derived class holds the data, filters it in recompute() and builds a row. New data, typing, a
 * picked sort and the flash chip lead to reshow(), which runs recompute() first and then updates
 * the item count and the rows already built. Derived constructors make the first reshow() call, as
 * the base cannot reach their overrides while it is being constructed.
 */
#include "features/profile/presentation/route_lists.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/widgets/list_sort_bar.h"
#include "platform/ui/icon.h"
#include "platform/ui/lazy_list.h"

namespace dorv::profile {

using platform::docdb::Map;
using routes::RouteStat;

namespace {

constexpr int kBarIndex = 0;

// The flash-only chip: a lightning and "I flashed it!", tinted brand blue when on.
class FlashChip final : public QAbstractButton {
 public:
  explicit FlashChip(bool on, QWidget* parent = nullptr) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("flashChip"));
    setCheckable(true);
    setChecked(on);
    setCursor(Qt::PointingHandCursor);
    core::onLanguageChange(this, [this] {
      setText(core::l10nOf(this).ascentFlash());
      updateGeometry();
      update();
    });
  }
  // Measures with the 13 px demi-bold font that paintEvent draws with; the two must change
  // together or the label gets cut. A text 70 px wide gives 70 + 32 + 12 = 114 px.
  QSize sizeHint() const override {
    QFont f = font();
    f.setPixelSize(13);
    f.setWeight(QFont::DemiBold);
    return {int(QFontMetrics(f).horizontalAdvance(text())) + 32 + 12, 32};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const core::AppColors c = core::AppColorsX::col(this);
    QColor fill = isChecked() ? QColor::fromRgba(core::kBrandBlue) : c.card;
    if (isChecked()) fill.setAlphaF(0.15);
    p.setBrush(fill);
    p.setPen(QPen(isChecked() ? QColor::fromRgba(core::kBrandBlue) : c.border, 1));
    // The half-pixel inset keeps the 1 px border inside the widget, where its outer half would
    // otherwise be clipped.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    platform::ui::Icon(QStringLiteral("flash_on"), 16, isChecked() ? c.accent : c.textSecondary)
        .paint(p, QRectF(10, (height() - 16) / 2.0, 16, 16));
    QFont f = font();
    f.setPixelSize(13);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(c.text);
    // The icon fills x from 10 to 26, so the text starts at 32 and keeps 6 px free on the right.
    p.drawText(QRectF(32, 0, width() - 38, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
  }
};

}  // namespace

NothingFound::NothingFound(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("nothingFound"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(32, 32, 32, 32);
  auto* text = new QLabel;
  text->setTextFormat(Qt::PlainText);
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignCenter);
  core::bindText(text, [](const l10n::AppLocalizations& t) { return t.wallSearchNoResults(); });
  core::setThemedStyleSheet(text, [](const core::AppTheme& t) {
    return QStringLiteral("color: %1; font-size: 14px;").arg(t.colors.textSecondary.name());
  });
  l->addWidget(text);
}

FilteredRouteList::FilteredRouteList(bool withAttempts, QMargins insets, QWidget* parent)
    : QWidget(parent), withAttempts_(withAttempts), insets_(insets) {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  list_ = new platform::ui::LazyList(Qt::Vertical, this);
  list_->setObjectName(QStringLiteral("filteredRouteList"));
  list_->setSpacing(0);
  list_->setEstimatedItemExtent(96);
  list_->setTrailingPadding(insets.bottom());
  root->addWidget(list_);
  list_->setBuilder([this](int index) -> QWidget* {
    // With nothing shown, item 1 is the notice; otherwise item n is row n - 1 of the derived list.
    QWidget* inner = index == kBarIndex ? buildBar() : (shownCount() == 0 ? new NothingFound : buildRow(index - 1));
    auto* holder = new QWidget;
    auto* l = new QVBoxLayout(holder);
    l->setContentsMargins(insets_.left(), index == kBarIndex ? insets_.top() : 0, insets_.right(),
                          index == kBarIndex ? 12 : 0);
    l->addWidget(inner);
    return holder;
  });
  // The sort names follow the language: the bar is built again with the same search.
  core::onLanguageChange(this, [this] {
    // No item count is set before the first reshow(), so there may be no bar to refresh yet.
    if (list_->itemCount() > 0) list_->refreshItem(kBarIndex);
  });
}

core::ListSortBar* FilteredRouteList::sortBar() const {
  // Null while the list has no widget for the bar; the bar sits inside the padded holder, hence
  // the search among its children.
  QWidget* holder = list_->itemWidget(kBarIndex);
  return holder ? holder->findChild<core::ListSortBar*>() : nullptr;
}

// The sort and the query live in this class and not in the bar, because the bar widget can be
// replaced, as on a language change.
QWidget* FilteredRouteList::buildBar() {
  const l10n::AppLocalizations& l = core::l10nOf(this);
  QList<core::SortOption> options{
      {int(RouteListSort::newest), l.sortNewest(), QStringLiteral("fiber_new")},
      {int(RouteListSort::oldest), l.sortOldest(), QStringLiteral("history")},
      {int(RouteListSort::hardest), l.sortHardest(), QStringLiteral("arrow_upward")},
      {int(RouteListSort::easiest), l.sortEasiest(), QStringLiteral("arrow_downward")},
  };
  if (withAttempts_)
    options.append({int(RouteListSort::mostAttempts), l.wallSortMostAttempts(), QStringLiteral("repeat")});
  auto* bar = new core::ListSortBar(
      options, int(sort_),
      [this](const QVariant& picked) {
        sort_ = RouteListSort(picked.toInt());
        if (core::ListSortBar* b = sortBar()) b->setCurrent(int(sort_));
        reshow();
      },
      {}, extras());
  bar->setObjectName(QStringLiteral("routeListSortBar"));
  bar->searchField()->setText(query_);
  // Listening starts after the restored text, so that building the bar changes nothing.
  connect(bar->searchField(), &QLineEdit::textChanged, this, [this](const QString& text) {
    query_ = text;
    reshow();
  });
  return bar;
}

// Leaves item 0 alone, so the search field keeps its focus and cursor while its own typing
// triggers this.
void FilteredRouteList::reshow() {
  recompute();
  // The notice takes one row: 0 matches give 2 items with the bar, 5 matches give 6.
  const int rows = std::max(1, shownCount());
  if (list_->itemCount() != rows + 1) list_->setItemCount(rows + 1);
  // Rows without a widget need no refresh, as the builder reads the new shown list when it makes
  // them.
  for (int i = 1; i < list_->itemCount(); ++i)
    if (list_->itemWidget(i)) list_->refreshItem(i);
}

FilteredCreatedList::FilteredCreatedList(QList<Map> routes, ItemBuilder itemBuilder, QMargins insets, QWidget* parent)
    : FilteredRouteList(false, insets, parent), routes_(std::move(routes)), itemBuilder_(std::move(itemBuilder)) {
  setObjectName(QStringLiteral("filteredCreatedList"));
  reshow();
}

void FilteredCreatedList::setRoutes(QList<Map> routes) {
  routes_ = std::move(routes);
  reshow();
}

void FilteredCreatedList::recompute() { shown_ = shownCreatedRoutes(routes_, sort_, query_); }

QWidget* FilteredCreatedList::buildRow(int index) {
  // An index outside the filtered list gets a blank widget instead of an out-of-range read.
  if (index < 0 || index >= shown_.size()) return new QWidget;
  return itemBuilder_(shown_.at(index), shown_);
}

FilteredSentList::FilteredSentList(QList<RouteStat> stats, ItemBuilder itemBuilder, QMargins insets, QWidget* parent)
    : FilteredRouteList(true, insets, parent), stats_(std::move(stats)), itemBuilder_(std::move(itemBuilder)) {
  setObjectName(QStringLiteral("filteredSentList"));
  reshow();
}

void FilteredSentList::setSends(QList<RouteStat> stats) {
  stats_ = std::move(stats);
  reshow();
}

void FilteredSentList::recompute() { shown_ = shownSends(stats_, sort_, query_, flashOnly_); }

QWidget* FilteredSentList::buildRow(int index) {
  if (index < 0 || index >= shown_.size()) return new QWidget;
  return itemBuilder_(shown_.at(index), shown_);
}

QList<QWidget*> FilteredSentList::extras() {
  // The chip gets its state before the connection is made, so building the bar does not trigger
  // reshow().
  auto* chip = new FlashChip(flashOnly_);
  connect(chip, &QAbstractButton::toggled, this, [this](bool on) {
    flashOnly_ = on;
    reshow();
  });
  return {chip};
}

}  // namespace dorv::profile
