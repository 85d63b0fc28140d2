/*
 * Shows the grade conversion table in a modal sheet. GradeTableSheet lays out a handle, a header,
 * a scrolling list and a button; the list holds one CategoryCard per grade category, and each card
 * a pair of GradePills per level. Cards and pills copy the colours they need from the theme while
 * being built. The sheet's height is worked out from the list's content and limited by the window,
 * and showGradeTableSheet opens it and finishes once it has closed.
 */
#include "core/widgets/grade_table_sheet.h"

#include "core/grade/grade_format.h"
#include "core/theme/app_theme.h"
#include "core/localization/app_localizations_x.h"
#include "core/utils/grade_levels.h"
#include "core/widgets/buttons.h"
#include "l10n/app_localizations.h"
#include "platform/async/completer.h"
#include "platform/router/router.h"
#include "platform/ui/icon.h"
#include "platform/ui/modal_sheet.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace dorv::core {

namespace ui = platform::ui;

namespace {

// A rounded label: the V grade tinted and bold, the Font text plain and muted.
class GradePill final : public QWidget {
 public:
  // `strong` decides the whole look: a strong pill takes the tint for its text and, at 14 %, for
  // its fill; the other one uses muted theme colours and leaves the tint unused in painting. The
  // theme is read only here, so the reference needn't outlive the constructor.
  GradePill(const QString& text, QColor tint, bool strong, const AppTheme& theme, QWidget* parent)
      : QWidget(parent), text_(text), tint_(tint), strong_(strong) {
    QFont f = (strong ? theme.labelLarge.withWeight(700) : theme.bodyMedium).font();
    font_ = f;
    colour_ = strong ? tint : theme.colors.textSecondary;
    fill_ = strong ? withOpacity(tint, 0.14) : withOpacity(theme.colors.textMuted, 0.10);
    setFixedHeight(30);
    // Measured with font_, which must be set before this: the text's width plus 12 px on each
    // side.
    setMinimumWidth(QFontMetrics(font_).horizontalAdvance(text_) + 24);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill_);
    // Radius 15 is half the fixed height of 30, which makes the ends round.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 15, 15);
    p.setPen(colour_);
    p.setFont(font_);
    p.drawText(rect(), Qt::AlignCenter, text_);
  }

 private:
  QString text_;
  QColor tint_, colour_, fill_;
  bool strong_;
  QFont font_;
};

// One category: a card with a coloured stripe, the label and a row per level.
class CategoryCard final : public QWidget {
 public:
  CategoryCard(const GradeCategory& category, QColor colour, const AppTheme& theme, QWidget* parent)
      : QWidget(parent), colour_(colour), card_(theme.colors.card), line_(theme.colors.border) {
    auto* layout = new QVBoxLayout(this);
    // The left margin of 18 keeps the content clear of the 5 px stripe. The 18 and 14 come back in
    // the divider lines of paintEvent and in the margins of the column heads; change all three
    // together.
    layout->setContentsMargins(18, 12, 14, 12);
    layout->setSpacing(0);
    auto* label = new ui::TextView(GradeUtils::categoryLabel(this, category.first), this);
    theme.titleMedium.withWeight(700).withColour(colour).applyTo(label);
    layout->addWidget(label);
    layout->addSpacing(6);
    // Both ends belong to the category: first 3 and last 5 give three rows.
    for (int level = category.first; level <= category.last; ++level) {
      auto* row = new QWidget(this);
      row->setProperty("levelRow", level);
      auto* r = new QHBoxLayout(row);
      r->setContentsMargins(0, 6, 0, 6);
      r->addWidget(new GradePill(GradeFormat::levelLabel(level, GradeScale::v), colour, true, theme, row), 1);
      r->addSpacing(12);
      // Each level of a category needs its entry in levelLabels.
      r->addWidget(new GradePill(GradeUtils::levelLabels().at(level), colour, false, theme, row), 1);
      layout->addWidget(row);
      // Kept for paintEvent, which draws the dividers from the rows' positions.
      rows_ << row;
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 16, 16);
    p.fillPath(shape, card_);
    p.save();
    // The stripe is a plain rectangle; clipping it to the card's shape rounds its outer corners.
    // The restore afterwards lifts the clip for the dividers.
    p.setClipPath(shape);
    p.fillRect(QRect(0, 0, 5, height()), colour_);
    p.restore();
    p.setPen(QPen(line_, 1));
    // Starts at the second row, so there is no line above the first: four rows get three dividers.
    // The positions are read at paint time and so follow the layout.
    for (int i = 1; i < rows_.size(); ++i) {
      const int y = rows_[i]->geometry().top();
      // The 0.5 centres the 1 px line on one row of pixels, where antialiasing would otherwise
      // spread it over two.
      p.drawLine(QPointF(18, y + 0.5), QPointF(width() - 14, y + 0.5));
    }
  }

 private:
  QColor colour_, card_, line_;
  QList<QWidget*> rows_;
};

}  // namespace

// The order counts: the constructor pairs colour and category by index. With four colours here, a
// fifth category needs a fifth colour.
const QList<QColor>& GradeTableSheet::categoryColours() {
  static const QList<QColor> colours = {QColor(0xFF4CAF50), QColor(0xFF2196F3), QColor(0xFFFF9800), QColor(0xFFE53935)};
  return colours;
}

GradeTableSheet::GradeTableSheet(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("gradeTableSheet"));
  const AppTheme theme = AppTheme::at(this);
  const auto& l10n = l10nOf(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 10, 16, 16);
  layout->setSpacing(10);

  auto* handle = new QWidget(this);
  handle->setFixedSize(40, 4);
  handle->setStyleSheet(
      QStringLiteral("background:%1;border-radius:2px;").arg(theme.colors.border.name(QColor::HexArgb)));
  layout->addWidget(handle, 0, Qt::AlignHCenter);

  auto* header = new QHBoxLayout;
  header->addWidget(new ui::IconView(ui::Icon(QStringLiteral("swap_vert"), 24, theme.colors.accent), this));
  auto* title = new ui::TextView(l10n.gradeConverter(), this);
  theme.titleLarge.withWeight(700).withColour(theme.colors.text).applyTo(title);
  header->addWidget(title, 1);
  layout->addLayout(header);

  auto* body = new QWidget;
  auto* list = new QVBoxLayout(body);
  list->setContentsMargins(0, 0, 0, 0);
  list->setSpacing(12);
  auto* info = new ui::TextView(l10n.gradeScalesInfo(), body);
  info->setMaxLines(0);
  theme.bodyMedium.withColour(theme.colors.textSecondary).applyTo(info);
  list->addWidget(info);
  auto* heads = new QHBoxLayout;
  heads->setContentsMargins(18, 0, 14, 0);
  for (const char* text : {"V-scale", "Font"}) {
    auto* head = new ui::TextView(QString::fromLatin1(text), body);
    theme.labelMedium.withWeight(700).withColour(theme.colors.textMuted).applyTo(head);
    head->setAlignment(Qt::AlignHCenter);
    heads->addWidget(head, 1);
  }
  list->addLayout(heads);
  const auto& categories = GradeUtils::categories();
  for (int i = 0; i < categories.size(); ++i)
    list->addWidget(new CategoryCard(categories[i], categoryColours()[i], theme, body));

  auto* scroll = new ui::ScrollView(Qt::Vertical, this);
  scroll->setObjectName(QStringLiteral("gradeTableList"));
  scroll->setWidget(body);
  scroll_ = scroll;
  // heightForWidth measures this widget, so it has to be set before anyone asks for the sheet's
  // size.
  body_ = body;
  layout->addWidget(scroll, 1);

  auto* more = new DorvSoftButton(l10n.gradeTableMore(), QStringLiteral("menu_book"), theme.colors.accent, this);
  more->setObjectName(QStringLiteral("gradeTableMore"));
  more->setFullWidth(true);
  more->setOnPressed([this] {
    // Without a router above the sheet the button does nothing.
    if (auto* router = platform::router::Router::of(this)) router->push(QStringLiteral("/glossary?category=grades"));
  });
  layout->addWidget(more);
}

QSize GradeTableSheet::sizeHint() const {
  // As tall as the whole list; the sheet caps it at 90 % of the window and the list scrolls.
  const int width = std::max(320, this->width());
  return {width, heightForWidth(width)};
}

bool GradeTableSheet::hasHeightForWidth() const { return true; }

int GradeTableSheet::heightForWidth(int width) const {
  // The list is 32 px narrower than the sheet, the layout's side margins of 16 each; its wrapped
  // texts must be measured at that width.
  const int list = body_->hasHeightForWidth() ? body_->heightForWidth(width - 32) : body_->sizeHint().height();
  // At most 90 % of the window: the list scrolls inside, the button stays in view.
  const int cap = window() != this ? int(window()->height() * 0.9) - ui::ModalSheet::kHandleArea : list + 180;
  // The wanted height is the list plus 180 px for the parts around it. A list of 1000 px wants
  // 1180; in a window 800 px high it gets 720 less kHandleArea. The cap never drops below 240,
  // however low the window, but a short list still gets just list + 180.
  return std::min(list + 180, std::max(240, cap));
}

void GradeTableSheet::paintEvent(QPaintEvent*) {
  // The sheet paints its own rounded surface over the transparent sheet background.
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  // The shape reaches 24 px below the widget, so its lower round corners are cut off and only the
  // top ones show.
  shape.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 24), 24, 24);
  p.fillPath(shape, AppColorsX::col(this).background);
}

platform::async::Task<void> showGradeTableSheet(QWidget* context) {
  ui::SheetOptions options = AppTheme::at(context).sheetOptions();
  // The sheet's own background and drag handle are turned off because GradeTableSheet paints its
  // surface and builds a handle itself.
  options.background = Qt::transparent;
  options.showDragHandle = false;
  // The same 90 % as in heightForWidth; keep the two equal.
  options.maxHeightFraction = 0.9;
  ui::CompletionPtr completion = ui::showModalSheet(context, new GradeTableSheet, options);
  platform::async::Completer<void> done;
  // The sheet's answer is ignored: the callback only completes the task awaited below.
  completion->then([done](const std::optional<QVariant>&) { done.tryComplete(); });
  platform::async::Task<void> closing = done.future();
  co_await closing;
}

}  // namespace dorv::core
