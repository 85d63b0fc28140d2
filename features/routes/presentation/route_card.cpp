/*
 * Builds the widgets for routes in a list: a tappable card for a finished route and plain cards
 * for uploads still under way. RouteCardInput::of copies what a card may need out of a
 * ClimbingRoute, and RouteCard lays it out once in its constructor, so changed data needs a new
 * card. PendingRouteCards instead watches the job list and rebuilds its rows on each refresh.
 */
#include "features/routes/presentation/route_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/theme/app_colors.h"
#include "core/upload/upload_jobs.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/text_styles.h"
#include "platform/router/router.h"

namespace dorv::routes {

namespace {

// The role is a pointer to a member of AppColors, so the label is told which colour to follow
// instead of getting a fixed one. It comes back without a parent; the caller must place it in a
// layout or card.
QLabel* themedLabel(const QString& text, int pixelSize, QFont::Weight weight, QColor core::AppColors::*role) {
  auto* label = new QLabel(text);
  QFont f = label->font();
  f.setPixelSize(pixelSize);
  f.setWeight(weight);
  label->setFont(f);
  core::followTextColour(label, role);
  return label;
}

}  // namespace

RouteCardInput RouteCardInput::of(const ClimbingRoute& route) {
  RouteCardInput in;
  in.wallId = route.wallId;
  in.routeId = route.id;
  in.name = route.name;
  in.grade = route.grade;
  in.creatorId = route.creatorId;
  in.creatorName = route.creatorName;
  in.coAuthorIds = route.coAuthorIds;
  in.coAuthorNames = route.coAuthorNames;
  in.tags = route.tags;
  in.noMatching = route.noMatching;
  in.allFeet = route.allFeet;
  in.campus = route.campus;
  // Points on later photos are dropped because the card carries only the first photo's URL: of
  // points with photoIndex 0, 0 and 1, two remain.
  for (const RoutePoint& p : route.points)
    if (p.photoIndex == 0) in.points.append(p);
  if (!route.imageUrls.isEmpty()) in.imageUrl = route.imageUrls.first();
  in.hidden = route.hidden;
  in.gradeSetAt = route.gradeSetAt;
  return in;
}

// The parameter has been moved into input_ by the time the body runs, so the body must read input_
// and not input.
RouteCard::RouteCard(RouteCardInput input, QWidget* parent) : QWidget(parent), input_(std::move(input)) {
  setObjectName(QStringLiteral("routeCard_") + input_.routeId);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* content = new QWidget;
  auto* row = new QHBoxLayout(content);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  QLabel* name = themedLabel(input_.name, 16, QFont::Bold, &core::AppColors::text);
  name->setObjectName(QStringLiteral("routeCardName"));
  texts->addWidget(name);
  if (!input_.tags.isEmpty()) {
    QLabel* tags = themedLabel(input_.tags.join(QStringLiteral(" · ")), 13, QFont::Normal, &core::AppColors::textSecondary);
    texts->addWidget(tags);
  }
  // The stretch of 1 gives the texts the spare width, which keeps the grade at its own size on the
  // far side.
  row->addLayout(texts, 1);
  QLabel* grade = themedLabel(input_.grade, 15, QFont::ExtraBold, &core::AppColors::accent);
  grade->setObjectName(QStringLiteral("routeCardGrade"));
  row->addWidget(grade, 0, Qt::AlignVCenter);
  auto* card = new core::DorvCard(content);
  card->setPadding(QMargins(16, 14, 16, 14));
  card->setOnTap([this] { open(); });
  outer->addWidget(card);
}

// Does nothing when the card sits outside a router. Wall w1 and route r2 lead to
// /walls/w1/route/r2.
void RouteCard::open() {
  if (platform::router::Router* router = platform::router::Router::of(this))
    router->push(QStringLiteral("/walls/%1/route/%2").arg(input_.wallId, input_.routeId));
}

PendingRouteCards::PendingRouteCards(QString wallId, QWidget* parent)
    : ConsumerWidget(parent), wallId_(std::move(wallId)) {
  setObjectName(QStringLiteral("pendingRouteCards"));
  rows_ = new QVBoxLayout(this);
  rows_->setContentsMargins(0, 0, 0, 0);
  rows_->setSpacing(8);
}

void PendingRouteCards::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const QList<core::UploadJob> jobs = ref.watch(core::uploadJobsProvider);
  // takeAt hands the layout item to the caller, so it is deleted here. Its widget is a separate
  // object, and deleteLater keeps it alive until control is back in the event loop.
  while (QLayoutItem* item = rows_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  shown_ = 0;
  for (const core::UploadJob& job : jobs) {
    if (job.kind() != QStringLiteral("route") || job.meta.value(QStringLiteral("wallId")).toString() != wallId_ ||
        job.phase == core::UploadPhase::done)
      continue;
    // The cast cuts the fraction off: a job labelled Slab with progress 0.456 reads "Slab  45 %".
    // A failed job keeps its row but shows the label alone.
    const QString text = job.phase == core::UploadPhase::failed
                             ? job.label
                             : QStringLiteral("%1  %2 %").arg(job.label).arg(int(job.progress * 100));
    QLabel* label = themedLabel(text, 14, QFont::DemiBold, &core::AppColors::textSecondary);
    auto* card = new core::DorvCard(label);
    card->setPadding(QMargins(16, 12, 16, 12));
    rows_->addWidget(card);
    ++shown_;
  }
  // Hidden when empty, so that the widget takes no room or spacing in the layout around it.
  setVisible(shown_ > 0);
}

}  // namespace dorv::routes
