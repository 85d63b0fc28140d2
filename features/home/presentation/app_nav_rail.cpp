/*
 * Builds the rail's widgets once, with blank items, and fills in labels, colours, width and the
 * lit entry on refresh. Until a shell has published its tab, refresh stops early with zero width,
 * and painting and litEntry go by the same flag. A click goes out through the published navigation
 * or the competition panel. The lit entry comes back separately through the LitNavBuilder, whose
 * callback and refresh both end in applyLit.
 */
#include "features/home/presentation/app_nav_rail.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/widgets/adaptive.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/logo_view.h"
#include "features/home/presentation/app_nav_destinations.h"
#include "features/home/presentation/internal/nav_items.h"
#include "features/home/presentation/internal/shell_look.h"
#include "features/home/presentation/internal/spraywall_icon.h"
#include "features/home/presentation/lit_nav_builder.h"
#include "features/home/presentation/open_competition_panel.h"
#include "features/home/presentation/shell_nav.h"
#include "features/home/presentation/shell_neighbours.h"
#include "platform/state/provider_scope.h"

namespace dorv::home {

namespace {

// A third of this is the logo's height, 22, which matches the 264 by 88 of the image.
constexpr int kLogoWidth = 66;
constexpr int kItemInsets = 16;  // the items' column keeps 8 pixels on either side

// The logo: the spray wall in the accent colour.
class RailLogo final : public QWidget {
 public:
  explicit RailLogo(QWidget* parent) : QWidget(parent) {
    setFixedSize(44, 44);
    setObjectName(QStringLiteral("railLogo"));
  }
  // Invalid until refresh sets it from the theme's accent.
  QColor colour;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(4, 4, 36, 36);
    paintSpraywallIcon(painter, box, colour);
  }
};

}  // namespace

AppNavRail::AppNavRail(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("appNavRail"));
  // The rail starts without width and gets one in the first refresh that finds a published tab.
  setFixedWidth(0);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 8, 0, 8);
  layout->setSpacing(4);
  // The blue wordmark (264 x 88, kept in proportion); the spray wall in the accent colour where the
  // asset cannot be read.
  auto* image =
      new core::LogoView(QStringLiteral("assets/images/logo-dorv-blue.png"), kLogoWidth, kLogoWidth / 3, 0, this);
  image->setObjectName(QStringLiteral("railLogo"));
  // The choice is made before anything enters the layout, so the failed image can simply be
  // deleted.
  if (image->hasImage()) {
    logo_ = image;
  } else {
    delete image;
    logo_ = new RailLogo(this);
  }
  layout->addSpacing(8);
  layout->addWidget(logo_, 0, Qt::AlignHCenter);
  layout->addSpacing(8);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("railScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  scroll->viewport()->setAutoFillBackground(false);
  column_ = new QWidget;
  column_->setAutoFillBackground(false);
  auto* items = new QVBoxLayout(column_);
  items->setContentsMargins(8, 4, 8, 4);
  items->setSpacing(2);
  // The competition entry is put in just before profile but kept out of items_, so that an index
  // in items_ remains the tab index: profile is the sixth row on screen and still items_[4].
  for (int i = 0; i < 5; ++i) {
    if (i == kProfileTab) {
      compPanel_ = new RailItem({}, column_);
      compPanel_->setObjectName(QStringLiteral("railItem:compPanel"));
      connect(compPanel_, &QAbstractButton::clicked, this, [this] {
        // The container is looked up at the click, not at construction; without one the click does
        // nothing.
        if (auto* container = platform::state::ProviderScope::containerOf(this)) openCompetitionPanel(*container);
      });
      items->addWidget(compPanel_);
    }
    auto* item = new RailItem({}, column_);
    item->setObjectName(QStringLiteral("railItem:%1").arg(i));
    connect(item, &QAbstractButton::clicked, this, [this, i] {
      auto* container = platform::state::ProviderScope::containerOf(this);
      if (!container) return;
      // Read at the moment of the click, so the navigation published now is used. Both the
      // optional and the function inside it may be empty, and then the click is dropped.
      const auto nav = container->read(shellNavProvider);
      if (nav && nav->goBranch) nav->goBranch(i);
    });
    items->addWidget(item);
    items_.append(item);
  }
  items->addStretch(1);
  scroll->setWidget(column_);
  // The scroll area paints its content's background; the rail's own fill shows through instead.
  column_->setAutoFillBackground(false);
  layout->addWidget(scroll, 1);

  footerSlot_ = new QVBoxLayout;
  footerSlot_->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(footerSlot_);
  setFooter(new core::BackToSiteButton);

  // Made after the items because its callback goes through items_ and compPanel_. Home is only the
  // starting fallback; refresh replaces it with the shell's current tab.
  lit_ = new LitNavBuilder(
      kHomeTab, [this](int lit) { applyLit(lit); }, this);
}

// Taking an item out of a layout does not destroy its widget, so both are deleted here. The old
// footer goes at once: pointers to it become invalid, and it must not be replaced from inside its
// own signal handler. Null leaves the foot empty.
void AppNavRail::setFooter(QWidget* footer) {
  while (auto* item = footerSlot_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  if (footer) footerSlot_->addWidget(footer, 0, Qt::AlignHCenter);
}

int AppNavRail::litEntry() const { return shown_ ? lit_->litEntry() : -1; }

// Runs again when a watched provider changes. The steps build on each other: the items need their
// labels before the width can be measured, and the width must be set before the frame is told of
// it.
void AppNavRail::refresh(platform::state::WidgetRef& ref) {
  const auto nav = ref.watch(shellNavProvider);
  shown_ = nav.has_value();
  if (!shown_) {
    // Showing and placing the rail is the desktop frame's (it hides the rail below 900 pixels);
    // the rail tells it whether a shell has published its tab and takes no width without one.
    setFixedWidth(0);
    if (auto* frame = qobject_cast<core::WebFrame*>(parentWidget())) frame->setShellNavPresent(false);
    return;
  }

  const auto& l10n = shellL10n(this);
  const core::AppColors colors = shellColors(this);
  // RailLogo has no Q_OBJECT, so qobject_cast cannot be used for it. With the image logo the cast
  // gives null and there is nothing to colour.
  if (auto* drawn = dynamic_cast<RailLogo*>(logo_)) {
    drawn->colour = colors.accent;
    drawn->update();
  }
  const auto destinations = appNavDestinations(l10n, ref);
  for (int i = 0; i < items_.size() && i < destinations.size(); ++i) {
    items_[i]->setDestination(destinations[i]);
    items_[i]->setColors(colors);
  }
  compPanel_->setDestination(compPanelDestination(l10n));
  compPanel_->setColors(colors);
  // The rail grows to the widest label of the language, so that every label wraps at its words
  // into two lines and none is cut.
  int itemWidth = 0;
  // Measured over all entries, competition organizing included. A widest item of 70 gives 86 with
  // the insets, so the rail stays at 92; one of 90 widens it to 106.
  for (RailItem* item : items_) itemWidth = std::max(itemWidth, item->widthForWholeLabel());
  itemWidth = std::max(itemWidth, compPanel_->widthForWholeLabel());
  const int width = std::max(int(kWidth), itemWidth + kItemInsets);
  // setFixedWidth sets the minimum too, so minimumWidth() holds the width chosen last time. After
  // a hidden spell that is 0, so reappearing counts as a resize.
  const bool resized = width != minimumWidth();
  setFixedWidth(width);
  if (auto* frame = qobject_cast<core::WebFrame*>(parentWidget())) {
    frame->setShellNavPresent(true);
    if (resized) frame->railSizeChanged();
  }
  // The router and the fallback go in before the entry is asked for. It is then applied directly,
  // so lighting the items here does not rely on the callback firing.
  lit_->setRouter(ref.watch(appRouterProvider));
  lit_->setFallback(nav->currentIndex);
  applyLit(lit_->litEntry());
  update();
}

// The competition entry is 5 and the items end at index 4, so lighting it turns all five tabs off,
// and lighting a tab turns it off.
void AppNavRail::applyLit(int lit) {
  for (int i = 0; i < items_.size(); ++i) items_[i]->setLit(i == lit);
  compPanel_->setLit(lit == kCompPanelEntry);
}

void AppNavRail::paintEvent(QPaintEvent*) {
  if (!shown_) return;
  const core::AppColors colors = shellColors(this);
  QPainter painter(this);
  painter.fillRect(rect(), core::FrostedBackdrop::color(this));
  QColor hairline = colors.border;
  // This replaces the border colour's own alpha instead of scaling it.
  hairline.setAlphaF(0.5);
  painter.fillRect(QRectF(width() - 0.5, 0, 0.5, height()), hairline);
}

}  // namespace dorv::home
