/*
 * Draws the two pill buttons above a list of routes and builds the sheets in which a sort order or
 * a filter is picked. Each picker sheet turns its enum's values into rows, and one shared builder
 * lays those rows out and ties them to language and theme changes. Tapping a row closes the
 * enclosing overlay layer with the enum value as an int; the awaiting show function casts it back,
 * and for filters passes it through the toggle rule. The pills hold only display state: nothing
 * here links them to the sheets, so the caller has to pass the result on through their setters.
 */
#include "features/walls/presentation/widgets/route_list_controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "core/localization/app_localizations_x.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/localization/language_change.h"
#include "core/theme/theme_change.h"
#include "core/widgets/await_completion.h"
#include "core/widgets/text_styles.h"
#include "l10n/app_localizations.h"
#include "platform/async/completer.h"
#include "platform/ui/icon.h"
#include "platform/ui/modal_sheet.h"

namespace dorv::walls {

namespace ui = platform::ui;

// The switch has no default, so a compiler that checks enum switches can point out a value added
// later without a label. Only a number outside the enum, for instance from a cast, gets past the
// switch to the last return.
QString sortModeLabel(SortMode mode, const l10n::AppLocalizations& l) {
  switch (mode) {
    case SortMode::bySector:
      return l.sortBySector();
    case SortMode::newest:
      return l.sortNewest();
    case SortMode::oldest:
      return l.sortOldest();
    case SortMode::hardest:
      return l.sortHardest();
    case SortMode::easiest:
      return l.sortEasiest();
    case SortMode::mostPopular:
      return l.wallSortMostPopular();
    case SortMode::mostAttempted:
      return l.wallSortMostAttempts();
  }
  return l.sortNewest();
}

QString sortModeIcon(SortMode mode) {
  switch (mode) {
    case SortMode::bySector:
      return QStringLiteral("view_agenda");
    case SortMode::newest:
      return QStringLiteral("fiber_new");
    case SortMode::oldest:
      return QStringLiteral("history");
    case SortMode::hardest:
      return QStringLiteral("arrow_upward");
    case SortMode::easiest:
      return QStringLiteral("arrow_downward");
    case SortMode::mostPopular:
      return QStringLiteral("whatshot");
    case SortMode::mostAttempted:
      return QStringLiteral("repeat");
  }
  return QStringLiteral("sort");
}

// The cases must stay in step with those of filterModeIcon, since a filter row takes its text from
// here and its icon from there.
QString filterModeLabel(FilterMode mode, const l10n::AppLocalizations& l) {
  switch (mode) {
    case FilterMode::notTried:
      return l.wallFilterNeverTried();
    case FilterMode::inProgress:
      return l.wallFilterInProgress();
    case FilterMode::notSent:
      return l.wallFilterNotSent();
    case FilterMode::sent:
      return l.wallFilterSent();
  }
  return l.wallFilterSent();
}

QString filterModeIcon(FilterMode mode) {
  switch (mode) {
    case FilterMode::notTried:
      return QStringLiteral("dnd_forwardslash");
    case FilterMode::inProgress:
      return QStringLiteral("pending");
    case FilterMode::notSent:
      return QStringLiteral("outlined_flag");
    case FilterMode::sent:
      return QStringLiteral("check_circle_outline");
  }
  return QStringLiteral("tune");
}

// Works out the new filter from the set held before the sheet opened and the row that was tapped.
// Tapping the only selected mode clears it: {sent} with sent tapped gives a default answer. Any
// other tap replaces the whole set, so {sent, notTried} with sent tapped gives {sent}, and modes
// are never added to each other here.
FilterSheetAnswer filterSheetChoice(const QSet<FilterMode>& selected, FilterMode tapped) {
  if (selected.size() == 1 && selected.contains(tapped)) return {};
  return FilterSheetAnswer{{tapped}, false};
}

namespace {

constexpr int kPillHeight = 40;
// Half of kPillHeight, which makes the ends full half circles at that height; change the two
// together.
constexpr int kPillRadius = 20;

// A pill's outline and fill: neutral (card with a border) or highlighted (accent tint).
void paintPill(QPainter& p, const QRectF& r, const core::AppColors& c, bool highlighted) {
  p.setRenderHint(QPainter::Antialiasing);
  QColor fill = highlighted ? c.accent : c.card;
  if (highlighted) fill.setAlphaF(0.15);
  p.setBrush(fill);
  // The border is one pixel wide and centred on its path, so the rectangle below is drawn half a
  // pixel inwards to keep the line whole and inside the widget.
  p.setPen(QPen(highlighted ? c.accent : c.border, 1));
  p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), kPillRadius, kPillRadius);
}

// Icon, label cut with an ellipsis, then what follows it (a chevron or a badge) in `tail` pixels.
void paintPillContent(QPainter& p, QWidget* w, const QString& icon, const QString& label, const QColor& colour,
                      int tail) {
  const QRectF r = w->rect();
  const ui::Icon leading(icon, 18, colour);
  leading.paint(p, QRectF(12, (r.height() - 18) / 2, 18, 18));
  QFont f = w->font();
  f.setPixelSize(14);
  f.setWeight(QFont::DemiBold);
  p.setFont(f);
  p.setPen(colour);
  // Text starts at 36: 12 of margin, 18 of icon and a gap of 6. Another 12 is kept free on the
  // right besides the tail, so a pill 140 wide with a tail of 22 leaves 70 for the label. The
  // lower bound of zero keeps a very narrow pill from giving a negative width.
  const QRectF text(36, 0, std::max(0.0, r.width() - 36 - 12 - tail), r.height());
  p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
             QFontMetrics(f).elidedText(label, Qt::ElideRight, int(text.width())));
}

void setUpPill(QPushButton* pill, const QString& name) {
  pill->setObjectName(name);
  pill->setCursor(Qt::PointingHandCursor);
  pill->setFocusPolicy(Qt::StrongFocus);  // Space or Enter presses it
  pill->setFlat(true);
  pill->setMinimumHeight(kPillHeight);
}

}  // namespace

SortPill::SortPill(QWidget* parent) : QPushButton(parent) {
  setUpPill(this, QStringLiteral("sortPill"));
  setAccessibleName(core::l10nOf(this).wallSortLabel());
}

// The pill is highlighted when the order is not the default one, so the flag is inverted when
// painting. An unchanged value returns early and costs no repaint.
void SortPill::setDefaultOrder(bool isDefault) {
  if (default_ == isDefault) return;
  default_ = isDefault;
  update();
}

QSize SortPill::sizeHint() const { return QSize(140, kPillHeight); }

// Replaces the button's own painting completely, without calling the base class, so the
// background, label and focus mark all have to be drawn here. The label is read from the
// localizations at each paint.
void SortPill::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const core::AppColors c = core::AppColorsX::col(this);
  paintPill(p, rect(), c, !default_);
  const QColor colour = default_ ? c.textSecondary : c.accent;
  paintPillContent(p, this, QStringLiteral("sort"), core::l10nOf(this).wallSortLabel(), colour, 22);
  // The chevron spans from 30 to 12 pixels before the right edge. With a tail of 22 the label ends
  // 34 before that edge, which leaves a gap of 4.
  ui::Icon(QStringLiteral("keyboard_arrow_down"), 18, colour)
      .paint(p, QRectF(width() - 30, (height() - 18) / 2.0, 18, 18));
  if (hasFocus()) {
    p.setBrush(Qt::NoBrush);
    // A pen 2 wide on a rectangle inset by 1 covers exactly the outer two pixels, so the ring is
    // not clipped by the widget's edge.
    p.setPen(QPen(c.accent, 2));
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kPillRadius, kPillRadius);
  }
}

FilterPill::FilterPill(QWidget* parent) : QPushButton(parent) {
  setUpPill(this, QStringLiteral("filterPill"));
  setAccessibleName(core::l10nOf(this).wallFilterLabel());
}

// The badge is only painted, so the number is also put into the accessible name for screen
// readers: a count of 2 appends " (2)" to the label. At zero the plain label returns.
void FilterPill::setCount(int count) {
  if (count_ == count) return;
  count_ = count;
  setAccessibleName(count > 0 ? core::l10nOf(this).wallFilterLabel() + QStringLiteral(" (%1)").arg(count)
                              : core::l10nOf(this).wallFilterLabel());
  update();
}

QSize FilterPill::sizeHint() const { return QSize(140, kPillHeight); }

void FilterPill::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const core::AppColors c = core::AppColorsX::col(this);
  const bool on = count_ > 0;
  paintPill(p, rect(), c, on);
  const QColor colour = on ? c.accent : c.textSecondary;
  // Space is reserved at the end only while the badge shows. The badge starts 34 before the right
  // edge and a tail of 26 ends the label at 38, again a gap of 4.
  paintPillContent(p, this, QStringLiteral("tune"), core::l10nOf(this).wallFilterLabel(), colour, on ? 26 : 0);
  if (on) {
    const QRectF badge(width() - 34, (height() - 20) / 2.0, 20, 20);
    p.setPen(Qt::NoPen);
    p.setBrush(c.accent);
    p.drawEllipse(badge);
    QFont f = font();
    f.setPixelSize(11);
    f.setWeight(QFont::Bold);
    p.setFont(f);
    // The pen was switched off for the badge's disc and must be set again, as text drawn without a
    // pen does not appear.
    p.setPen(Qt::white);
    p.drawText(badge, Qt::AlignCenter, QString::number(count_));
  }
  if (hasFocus()) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c.accent, 2));
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kPillRadius, kPillRadius);
  }
}

namespace {

// The panel of either sheet: handle, header with icon and title, divider, then the rows; a row of
// a selected choice is in the accent colour, bold, with a check at its end.
using SheetText = std::function<QString(const l10n::AppLocalizations&)>;

// One choice in a sheet. The label is a function rather than a finished string, so that the text
// can be fetched again when the language changes while the sheet is open.
struct SheetRow {
  QString name;
  SheetText label;
  QString icon;
  bool selected = false;
  int answer = 0;  // what the sheet closes with when the row is tapped
};

// Fills an empty sheet from top to bottom. Widgets are created without a parent and come to belong
// to the sheet through its layout. Texts, colours and icons are not set at creation but inside the
// language and theme callbacks, so a new element needs its entry there too.
void buildSheet(QWidget* sheet, QWidget* context, const QString& icon, SheetText title, const QList<SheetRow>& rows) {
  Q_UNUSED(context);
  auto* layout = new QVBoxLayout(sheet);
  layout->setContentsMargins(16, 10, 16, 24);
  layout->setSpacing(0);
  auto* handle = new QWidget;
  handle->setFixedSize(40, 4);
  layout->addWidget(handle, 0, Qt::AlignHCenter);
  layout->addSpacing(14);
  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  auto* headerIcon = new QLabel;
  headerIcon->setTextFormat(Qt::PlainText);
  header->addWidget(headerIcon);
  QLabel* titleLabel = core::makeLabel(QString(), 18, QFont::Bold, QColor(), nullptr, Qt::AlignLeft | Qt::AlignVCenter);
  titleLabel->setObjectName(QStringLiteral("sheetTitle"));
  core::onLanguageChange(sheet, [titleLabel, title] { titleLabel->setText(title(core::l10nOf(titleLabel))); });
  header->addWidget(titleLabel, 1);
  layout->addLayout(header);
  layout->addSpacing(12);
  auto* divider = new QWidget;
  divider->setFixedHeight(1);
  layout->addWidget(divider);
  layout->addSpacing(6);
  // The sheet may stay open while the look changes: every colour is taken from the current one.
  // Colours go in as style sheets: the rows' own style sheets would override a palette.
  core::onThemeChange(sheet, [sheet, handle, headerIcon, icon, divider, titleLabel] {
    const core::AppColors c = core::AppColorsX::col(sheet);
    titleLabel->setStyleSheet(QStringLiteral("color: %1;").arg(c.text.name()));
    handle->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(c.border.name()));
    // The pixmap is rendered for the screen's pixel ratio, which keeps the icon sharp on high
    // density displays.
    headerIcon->setPixmap(ui::Icon(icon, 22, c.text).pixmap(sheet->devicePixelRatioF()));
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(c.divider.name()));
    sheet->update();
  });
  for (const auto& [name, label, rowIconName, selected, answer] : rows) {
    auto* row = new QPushButton;
    row->setObjectName(name);
    row->setCursor(Qt::PointingHandCursor);
    // A QPushButton takes its size from its own text, which is empty here, and not from the layout
    // inside it. The minimum height is what gives the icon and label their room.
    row->setMinimumHeight(52);
    row->setFlat(true);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 0, 12, 0);
    line->setSpacing(14);
    auto* rowIcon = new QLabel;
    rowIcon->setTextFormat(Qt::PlainText);
    line->addWidget(rowIcon);
    QLabel* text = core::makeLabel(QString(), 15, selected ? QFont::Bold : QFont::Normal, QColor(), nullptr,
                                   Qt::AlignLeft | Qt::AlignVCenter);
    text->setObjectName(QStringLiteral("optionLabel"));
    // The label function is copied into the callback because the list of rows is a local of the
    // sheet's constructor and is gone by the time a later language change arrives. The button has
    // no text of its own, hence the accessible name.
    core::onLanguageChange(row, [row, text, label = label] {
      const QString shown = label(core::l10nOf(row));
      text->setText(shown);
      row->setAccessibleName(shown);
    });
    line->addWidget(text, 1);
    QLabel* check = nullptr;
    if (selected) {
      check = new QLabel;
      check->setTextFormat(Qt::PlainText);
      check->setObjectName(QStringLiteral("optionSelected"));
      line->addWidget(check);
    }
    // Whether a row is selected is fixed when the sheet is built; the callback only recolours it.
    // The check label exists for selected rows alone and is null otherwise, so it is tested before
    // use.
    core::onThemeChange(row, [row, rowIcon, text, check, rowIconName = rowIconName, selected = selected] {
      const core::AppColors c = core::AppColorsX::col(row);
      // On its tinted row the light look's accent needs a deeper shade to stay readable.
      const QColor accentInk = core::AppColorsX::isDark(row) ? c.accent : c.accent.darker(125);
      text->setStyleSheet(QStringLiteral("color: %1;").arg((selected ? accentInk : c.text).name()));
      const qreal dpr = row->devicePixelRatioF();
      rowIcon->setPixmap(ui::Icon(rowIconName, 22, selected ? c.accent : c.textSecondary).pixmap(dpr));
      if (check) check->setPixmap(ui::Icon(QStringLiteral("check_circle"), 22, c.accent).pixmap(dpr));
      // A selected row gets the accent at an alpha of 26 out of 255, about a tenth; an accent of
      // 10, 20, 30 becomes rgba(10,20,30,26). It is spelled out by channel because QColor::name()
      // gives no alpha by default. Hover and focus replace the tint with the border colour.
      row->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 12px; background: %1; } "
                                        "QPushButton:hover, QPushButton:focus { background: %2; }")
                             .arg(selected ? QStringLiteral("rgba(%1,%2,%3,26)")
                                                 .arg(c.accent.red())
                                                 .arg(c.accent.green())
                                                 .arg(c.accent.blue())
                                           : QStringLiteral("transparent"),
                                  c.border.name()));
    });
    // The layer is looked up at the click and not while building, because the sheet is constructed
    // before it is handed to showModalSheet. Without an enclosing layer the tap does nothing.
    QObject::connect(row, &QPushButton::clicked, sheet, [sheet, value = answer] {
      if (ui::OverlayLayer* layer = ui::OverlayLayer::enclosing(sheet)) layer->close(QVariant(value));
    });
    layout->addWidget(row);
  }
}

void paintSheetPanel(QWidget* w) {
  QPainter p(w);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  // The rectangle reaches 24 pixels below the widget, the same as the corner radius, so the lower
  // rounded corners fall outside and only the upper two are seen.
  shape.addRoundedRect(QRectF(w->rect()).adjusted(0, 0, 0, 24), 24, 24);
  p.fillPath(shape, core::AppColorsX::col(w).background);
}

QString modeName(int index) { return QString::number(index); }

}  // namespace

SortPickerSheet::SortPickerSheet(QWidget* context, SortMode current, bool offerBySector) {
  setObjectName(QStringLiteral("sortPickerSheet"));
  QList<SheetRow> rows;
  // Relies on the enum running from 0 without gaps and ending with mostAttempted; a value added
  // after it would get no row until this bound is moved.
  for (int i = 0; i <= int(SortMode::mostAttempted); ++i) {
    const auto mode = SortMode(i);
    // Skipping a mode does not renumber the rest, because the index is the enum value itself and
    // serves as both the object name's suffix and the answer. If the skipped mode is the current
    // one, no row is marked.
    if (mode == SortMode::bySector && !offerBySector) continue;
    rows.append({QStringLiteral("sortOption") + modeName(i),
                 [mode](const l10n::AppLocalizations& t) { return sortModeLabel(mode, t); }, sortModeIcon(mode),
                 mode == current, i});
  }
  buildSheet(
      this, context, QStringLiteral("sort"), [](const l10n::AppLocalizations& t) { return t.wallSortRoutes(); }, rows);
}

void SortPickerSheet::paintEvent(QPaintEvent*) { paintSheetPanel(this); }

FilterPickerSheet::FilterPickerSheet(QWidget* context, QSet<FilterMode> selected) {
  setObjectName(QStringLiteral("filterPickerSheet"));
  QList<SheetRow> rows;
  // As with the sort modes, the values must be contiguous from 0 with sent as the last. Several
  // rows can be marked here, one for each mode in the set.
  for (int i = 0; i <= int(FilterMode::sent); ++i) {
    const auto mode = FilterMode(i);
    rows.append({QStringLiteral("filterOption") + modeName(i),
                 [mode](const l10n::AppLocalizations& t) { return filterModeLabel(mode, t); }, filterModeIcon(mode),
                 selected.contains(mode), i});
  }
  buildSheet(
      this, context, QStringLiteral("tune"), [](const l10n::AppLocalizations& t) { return t.wallFilterRoutes(); },
      rows);
}

void FilterPickerSheet::paintEvent(QPaintEvent*) { paintSheetPanel(this); }

namespace {

// Starts from the theme's sheet options and turns off what the panel supplies itself: a background
// would show behind the rounded upper corners, and a drag handle would double the one from
// buildSheet.
ui::SheetOptions controlSheetOptions(QWidget* context) {
  ui::SheetOptions options = core::AppTheme::at(context).sheetOptions();
  options.background = Qt::transparent;  // the panel draws itself
  options.showDragHandle = false;
  options.maxHeightFraction = 1.0;
  return options;
}

}  // namespace

// Gives nullopt when the sheet closes without an answer that converts to int, so the caller can
// leave its order as it was. The context is used only before the wait, not after it.
platform::async::Task<std::optional<SortMode>> showSortSheet(QWidget* context, SortMode current) {
  platform::async::Task<std::optional<QVariant>> waiting = core::awaitCompletion(
      ui::showModalSheet(context, new SortPickerSheet(context, current), controlSheetOptions(context)));
  const std::optional<QVariant> answer = co_await waiting;
  if (!answer || !answer->canConvert<int>()) co_return std::nullopt;
  co_return SortMode(answer->toInt());
}

// The selection is taken by value because it is needed again after the wait, when the tapped mode
// is weighed against it. Nullopt means that nothing was chosen, which differs from the default
// answer given when the only selected mode is tapped; callers have to keep the two apart.
platform::async::Task<std::optional<FilterSheetAnswer>> showFilterSheet(QWidget* context, QSet<FilterMode> selected) {
  platform::async::Task<std::optional<QVariant>> waiting = core::awaitCompletion(
      ui::showModalSheet(context, new FilterPickerSheet(context, selected), controlSheetOptions(context)));
  const std::optional<QVariant> answer = co_await waiting;
  if (!answer || !answer->canConvert<int>()) co_return std::nullopt;
  co_return filterSheetChoice(selected, FilterMode(answer->toInt()));
}

}  // namespace dorv::walls
