#include "features/generator/presentation/screens/generator_fullscreen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>

#include "core/localization/app_localizations_x.h"
#include "core/photo_look/photo_look_panel.h"
#include "core/theme/app_colors.h"
#include "core/widgets/climber_loader.h"
#include "core/widgets/interaction.h"
#include "features/generator/presentation/screens/drawing_pad.h"
#include "features/generator/presentation/widgets/grade_badge.h"
#include "features/generator/presentation/widgets/route_photo.h"
#include "l10n/app_localizations.h"
#include "platform/ui/animated.h"
#include "platform/ui/icon.h"
#include "platform/ui/page_view.h"
#include "platform/ui/zoom_pan_view.h"

namespace dorv::generator {

using core::PhotoView;

namespace {
constexpr int kHeaderFadeMs = 150;
constexpr float kHeaderBandAlpha = 0.85f;
}  // namespace

// ---- One page ----

ZoomPage::ZoomPage(Hooks hooks, QWidget* parent) : QWidget(parent), hooks_(std::move(hooks)) {
  setObjectName(QStringLiteral("genZoomPage"));
  const ZoomedRoutePhoto parts = zoomedRoutePhoto(this, {.zoomName = QStringLiteral("genFullZoom"),
                                                         .peekName = QStringLiteral("genFullPeek"),
                                                         .maxScale = kMaxScale,
                                                         .onTap = hooks_.onCycleMode,
                                                         .onPeek = hooks_.onPeek,
                                                         .onZoomed = hooks_.onZoomChanged});
  zoom_ = parts.zoom;
  photo_ = parts.photo;
  peek_ = parts.peek;
  loader_ = new core::ClimberLoader(56, this);
  loader_->setObjectName(QStringLiteral("genFullLoader"));
}

void ZoomPage::set(const WallTemplate& tpl, EntryPtr entry, PhotoView mode, bool peek) {
  entry_ = std::move(entry);
  aspect_ = templateAspect(tpl);
  const bool hasRoute = entry_->route.has_value();
  RoutePhoto::Inputs in;
  in.photoUrl = tpl.photoUrl;
  in.aspect = aspect_;
  in.holds = entry_->points;
  in.view = peek ? PhotoView::plain : hasRoute ? mode : PhotoView::dim50;
  in.band = entry_->band;
  in.dyno = entry_->dyno ? std::make_shared<const DynoInfo>(*entry_->dyno) : nullptr;
  photo_->setInputs(std::move(in));
  peek_->setEnabledDetector(hasRoute);
  loader_->setVisible(!hasRoute);
  layoutParts();
}

void ZoomPage::resizeEvent(QResizeEvent*) { layoutParts(); }

void ZoomPage::layoutParts() {
  const QRect r = fitRect(QSizeF(size()), aspect_, 0).toAlignedRect();
  zoom_->setGeometry(r);
  zoom_->setContentSize(QSizeF(r.size()));
  loader_->setGeometry(QRect(QPoint(0, 0), loader_->sizeHint()).translated(rect().center() - QPoint(28, 28)));
  loader_->raise();
}

// ---- The view ----

FullscreenView::FullscreenView(Hooks hooks, int initialPage, QWidget* parent)
    : QWidget(parent), hooks_(std::move(hooks)), index_(initialPage) {
  setObjectName(QStringLiteral("genFullscreen"));
  setAutoFillBackground(true);
  pages_ = new platform::ui::PageView(Qt::Horizontal, this);
  pages_->setObjectName(QStringLiteral("genFullPages"));
  pages_->setUserScrollable(false);
  pager_ = new platform::ui::PageController(this);
  pager_->attach(pages_);
  pages_->setBuilder([this](int i) -> QWidget* {
    auto* page = new ZoomPage({hooks_.onCycleMode, hooks_.onPeek, hooks_.onZoomChanged});
    if (i < entries_.size()) page->set(template_, entries_[i], mode_, peek_ && i == index_);
    return page;
  });
  connect(pages_, &platform::ui::PageView::currentPageChanged, this, [this](int page) {
    if (hooks_.onPage) hooks_.onPage(page);
  });
  swipes_ = new SwipeListener(pages_, {hooks_.zoomed, hooks_.index, hooks_.onSwipe});

  header_ = new QWidget;
  header_->setObjectName(QStringLiteral("genFullHeader"));
  header_->setAttribute(Qt::WA_StyledBackground);
  auto* row = new QHBoxLayout(header_);
  row->setContentsMargins(10, 8, 12, 8);
  row->setSpacing(10);
  back_ = new platform::ui::IconButton(platform::ui::Icon(QStringLiteral("arrow_back"), 20));
  back_->setObjectName(QStringLiteral("genFullBack"));
  back_->setBoxSize(40);
  back_->setAttribute(Qt::WA_StyledBackground);
  connect(back_, &QAbstractButton::clicked, this, [this] {
    if (hooks_.onBack) hooks_.onBack();
  });
  row->addWidget(back_);
  name_ = new QLabel;
  name_->setObjectName(QStringLiteral("genFullName"));
  QFont f = name_->font();
  f.setPixelSize(18);
  f.setWeight(QFont::ExtraBold);
  name_->setFont(f);
  name_->setMinimumWidth(40);
  name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(name_, 1);
  auto* look = new core::PhotoLookButton(36, false, true);
  look->setObjectName(QStringLiteral("genFullLook"));
  row->addWidget(look);
  grade_ = new GradeBadge;
  grade_->setObjectName(QStringLiteral("genFullGrade"));
  grade_->setOnTap([this] {
    if (hooks_.onPickGrade) hooks_.onPickGrade();
  });
  row->addWidget(grade_);
  headerFade_ = new platform::ui::AnimatedOpacity(header_, 1.0, this);
  headerFade_->setObjectName(QStringLiteral("genFullHeaderFade"));
  pager_->jumpToPage(initialPage);
}

void FullscreenView::refresh(const WallTemplate& tpl, const QList<EntryPtr>& entries, int index, PhotoView mode,
                             bool peek) {
  template_ = tpl;
  entries_ = entries;
  index_ = index;
  mode_ = mode;
  peek_ = peek;
  const core::AppColors c = core::AppColorsX::col(this);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, c.background);
  setPalette(pal);
  if (pages_->pageCount() != entries.size()) pages_->setPageCount(int(entries.size()));
  for (int i = 0; i < entries.size(); ++i)
    if (auto* page = dynamic_cast<ZoomPage*>(pages_->pageWidget(i)))
      page->set(tpl, entries[i], mode, peek && i == index);

  const l10n::AppLocalizations& l = core::l10nOf(this);
  QColor tonal = c.accent;
  tonal.setAlphaF(0.14f);
  back_->setIcon(platform::ui::Icon(QStringLiteral("arrow_back"), 20, c.text));
  back_->setToolTip(l.genBack());
  back_->setAccessibleName(l.genBack());
  back_->setStyleSheet(
      QStringLiteral("#genFullBack { background: %1; border-radius: 20px; }").arg(tonal.name(QColor::HexArgb)));
  // The header lies over the photo: a band of the page colour keeps the name readable on a dark
  // photo in the light theme.
  QColor band = c.background;
  band.setAlphaF(kHeaderBandAlpha);
  header_->setStyleSheet(QStringLiteral("#genFullHeader { background: %1; }").arg(band.name(QColor::HexArgb)));
  const EntryPtr e = index >= 0 && index < entries.size() ? entries[index] : nullptr;
  const QString name = e ? (e->name.isEmpty() ? QStringLiteral("…") : e->name) : QString();
  name_->setText(name_->fontMetrics().elidedText(name, Qt::ElideRight, std::max(40, name_->width())));
  name_->setToolTip(name);
  QPalette np = name_->palette();
  np.setColor(QPalette::WindowText, c.text);
  name_->setPalette(np);
  if (e) grade_->setGrade(e->grade, l.genGradeSemantics(e->grade));
  headerFade_->setOpacity(peek ? 0.0 : 1.0, kHeaderFadeMs);
  headerFade_->setAttribute(Qt::WA_TransparentForMouseEvents, peek);
  header_->setAttribute(Qt::WA_TransparentForMouseEvents, peek);
}

void FullscreenView::resizeEvent(QResizeEvent*) {
  pages_->setGeometry(rect());
  headerFade_->setGeometry(0, 0, width(), header_->sizeHint().height());
  headerFade_->raise();
}

}  // namespace dorv::generator
