/*
 * Sizes and places the parts of the home screen from the screen width. Pure functions turn a width
 * into a column count and a side margin, and their widget overloads feed them the current screen
 * width. The grid and the side box ask again on resize and show, so both follow the window.
 * Section titles sit in a side box to get that same margin, while the body helper swaps a
 * section's content and hides the section when there is none.
 */
#include "features/home/presentation/home_layout.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/widgets/adaptive.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/interaction.h"
#include "core/widgets/material_icon.h"
#include "features/home/presentation/card_row.h"
#include "l10n/app_localizations.h"
#include "platform/router/router.h"

namespace dorv::home {

namespace {

constexpr double kWideContent = 3000;
constexpr double kNarrowContent = 900;
constexpr double kColumnPitch = 396;
constexpr double kMinSide = 16;
constexpr int kRowGap = 12;

}  // namespace

// Content is held to 3000 and centred beyond that: a width of 3400 leaves 200 on each side, while
// up to 3032 the margin stays at 16.
double homeWideSideFor(double width) { return std::max(kMinSide, (width - kWideContent) / 2); }

int homeColumnsFor(double width) {
  const double room = width - 2 * homeWideSideFor(width);
  if (room <= 0) return 1;
  // n columns need n * 396 - 16 of room, as the last one has no gap after it. Width 1204 leaves
  // 1172, and 1188 / 396 gives 3; width 1200 still gives 2. Room is capped at 3000, so the count
  // never passes 7.
  return std::max(1, int(std::floor((room + kMinSide) / kColumnPitch)));
}

double homeSideFor(double width) {
  if (homeColumnsFor(width) < 2) return std::max(kMinSide, (width - kNarrowContent) / 2);
  return homeWideSideFor(width);
}

int homeColumns(const QWidget* context) { return homeColumnsFor(core::Adaptive::screenWidth(context)); }

double homeSide(const QWidget* context) { return homeSideFor(core::Adaptive::screenWidth(context)); }

// `body` is the caller's own pointer, updated here so that the next call deletes the right widget.
// The old body dies at once, so don't call this from a handler of a widget inside it. A null
// `next` empties and hides the owner.
void replaceSectionBody(QWidget* owner, QWidget*& body, QWidget* next) {
  auto* column = qobject_cast<QVBoxLayout*>(owner->layout());
  if (!column) {
    column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
  }
  delete body;
  body = next;
  if (next) column->addWidget(next);
  owner->setVisible(next != nullptr);
  owner->updateGeometry();
}

// Does nothing when no router is found for the context; goFrom does the same.
void pushFrom(QWidget* context, const QString& location) {
  if (platform::router::Router* router = platform::router::Router::of(context)) router->push(location);
}

void goFrom(QWidget* context, const QString& location) {
  if (platform::router::Router* router = platform::router::Router::of(context)) router->go(location);
}

// ----- side margin -----

HomeSideBox::HomeSideBox(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
  layout_ = new QVBoxLayout(this);
  layout_->setSpacing(0);
  layout_->addWidget(child);
  child->installEventFilter(this);
  // Must follow addWidget: a new widget without a parent counts as hidden, but once inside this
  // unshown box it does so only after an explicit hide.
  if (child->isHidden()) hide();
  apply();
}

bool HomeSideBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == child_) {
    // The ToParent events tell of the child's own hiding. Plain Hide also arrives when an ancestor
    // hides, and would leave the box hidden after the page came back.
    if (event->type() == QEvent::HideToParent) hide();
    if (event->type() == QEvent::ShowToParent) show();
  }
  return QWidget::eventFilter(watched, event);
}

HomeSideBox::HomeSideBox(QWidget* child, double side, QWidget* parent) : HomeSideBox(child, parent) {
  fixed_ = side;
  // The delegated constructor applied its margin before `fixed_` was set, so it is applied again.
  apply();
}

bool HomeSideBox::event(QEvent* event) {
  if (event->type() == QEvent::Resize || event->type() == QEvent::Show) apply();
  return QWidget::event(event);
}

// A negative `fixed_` means the margin follows the screen width; 0 is a valid fixed margin.
void HomeSideBox::apply() {
  const int side = int(std::lround(fixed_ >= 0 ? fixed_ : homeSide(this)));
  if (layout_->contentsMargins().left() != side) layout_->setContentsMargins(side, 0, side, 0);
}

// ----- readable width -----

ReadableWidth::ReadableWidth(QWidget* child, QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  child->setMaximumWidth(kMaxWidth);
  // The child takes all the width up to its maximum, and the spacer gets just what is left over.
  row->addWidget(child, 1);
  row->addStretch(0);
}

// ----- grid -----

HomeGrid::HomeGrid(QList<Maker> makers, QWidget* parent) : QWidget(parent), makers_(std::move(makers)) {
  setObjectName(QStringLiteral("homeGrid"));
  rows_ = new QVBoxLayout(this);
  rows_->setSpacing(kRowGap);
  rebuild();
}

int HomeGrid::rowCount() const { return rows_->count(); }

// Margins are refreshed on each call, but the cards are remade only when the column count changes.
// Makers are kept instead of widgets for this reason: each may run many times and must return a
// new card, and any state held in the old cards is lost.
void HomeGrid::rebuild() {
  const int columns = homeColumns(this);
  const int side = int(std::lround(homeSide(this)));
  rows_->setContentsMargins(side, 0, side, 0);
  if (columns == columns_) return;
  columns_ = columns;
  while (QLayoutItem* item = rows_->takeAt(0)) {
    // Deleting a layout item leaves its widget alive, so both are deleted.
    delete item->widget();
    delete item;
  }
  for (qsizetype at = 0; at < makers_.size(); at += columns) {
    QList<QWidget*> cards;
    for (qsizetype i = at; i < std::min(at + columns, makers_.size()); ++i) cards.append(makers_[i]());
    // A short last row still gets the full column count: 5 cards in 2 columns make rows of 2, 2
    // and 1.
    rows_->addWidget(new CardRow(columns, std::move(cards)));
  }
}

void HomeGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  rebuild();
}

void HomeGrid::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  rebuild();
}

// ----- more button -----

HomeMoreButton::HomeMoreButton(const QString& objectName, std::function<void()> action, QWidget* parent)
    : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 4, 0, 4);
  // The text is the icon's name, which the icon font draws as a glyph; the translated accessible
  // name set below gives screen readers real words.
  auto* button = new QPushButton(QStringLiteral("expand_more"));
  button->setObjectName(objectName);
  button->setFont(core::materialIconFont(26));
  button->setFlat(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setFixedSize(40, 40);
  connect(button, &QPushButton::clicked, this, [action] {
    if (action) action();
  });
  core::onThemeChange(button, [button] {
    const core::AppColors c = core::AppColorsX::col(button);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; border-radius: 20px; }"
                                         "QPushButton:hover { background: %2; }")
                              .arg(c.accent.name(), c.border.name()));
  });
  core::onLanguageChange(button, [button] {
    const QString tip = core::l10nOf(button).homeShowAll();
    button->setToolTip(tip);
    button->setAccessibleName(tip);
  });
  row->addStretch(1);
  row->addWidget(button);
  row->addStretch(1);
}

// ----- section title -----

SectionTitle::SectionTitle(const QString& objectName, std::function<QString()> text, std::function<void()> action,
                           QWidget* parent)
    : QWidget(parent) {
  auto* inner = new QWidget;
  auto* row = new QHBoxLayout(inner);
  row->setContentsMargins(0, 4, 0, 4);
  row->setSpacing(4);
  auto* label = new QLabel;
  label->setObjectName(objectName + QStringLiteral("Text"));
  label->setTextFormat(Qt::PlainText);
  row->addWidget(label, 1);
  core::MaterialIcon* chevron = nullptr;
  // Without an action there is no chevron, so the theme callback must allow for null.
  if (action) {
    chevron = new core::MaterialIcon(QStringLiteral("chevron_right"), 24, QColor());
    row->addWidget(chevron);
  }
  core::onThemeChange(label, [label, chevron] {
    const core::TextStyle style = core::sectionTitleStyle(label);
    label->setFont(style.font());
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, style.colour);
    label->setPalette(pal);
    if (chevron) chevron->setColor(core::AppColorsX::col(label).textSecondary);
  });
  // `text` is called again for a new language, so it must not be empty and whatever it captures
  // must outlive the label.
  core::onLanguageChange(label, [label, text] { label->setText(text()); });
  QWidget* shown = inner;
  if (action) {
    // `action` is moved away here, so test it before this point. The object name goes to the
    // outermost widget of either form, the tap detector or the plain row.
    auto* tap = new core::KeyTapDetector(inner, std::move(action));
    tap->setObjectName(objectName);
    tap->setCursor(Qt::PointingHandCursor);
    shown = tap;
  } else {
    inner->setObjectName(objectName);
  }
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(new HomeSideBox(shown));
}

}  // namespace dorv::home
