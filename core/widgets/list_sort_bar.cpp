/*
 * Builds a search-and-sort bar and the cards that hold one switch. The bar does no filtering or
 * sorting itself: typed text goes to onSearch_, a menu choice goes through choose() to onSort_,
 * and the button follows only when setCurrent() is called. A card keeps its switch's state in
 * value_, which decides its icon, tint and border. Both take their colours in theme callbacks, so
 * a theme change restyles them without a rebuild.
 */
#include "core/widgets/list_sort_bar.h"
#include "core/widgets/text_styles.h"

#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/localization/language_change.h"
#include "core/localization/app_localizations_x.h"
#include "platform/ui/controls.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/icon.h"
#include "platform/ui/popup_menu.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace dorv::core {

namespace ui = platform::ui;

ListSortBar::ListSortBar(QList<SortOption> options, QVariant current, std::function<void(const QVariant&)> onSort,
                         std::function<void(const QString&)> onSearch, QList<QWidget*> extras, QWidget* parent)
    : QWidget(parent),
      options_(std::move(options)),
      current_(std::move(current)),
      onSort_(std::move(onSort)),
      onSearch_(std::move(onSearch)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto* row = new QHBoxLayout;
  row->setSpacing(8);
  field_ = new QLineEdit;
  field_->setObjectName(QStringLiteral("sortBarSearch"));
  field_->setFixedHeight(42);
  bindPlaceholder(field_, [](const l10n::AppLocalizations& t) { return t.wallSearchHint(); });
  QAction* search = field_->addAction(QIcon(), QLineEdit::LeadingPosition);
  clear_ = field_->addAction(QIcon(), QLineEdit::TrailingPosition);
  clear_->setObjectName(QStringLiteral("sortBarClear"));
  clear_->setVisible(false);
  onLanguageChange(field_, [this] { clear_->setToolTip(l10nOf(this).commonClose()); });
  // Clearing the field emits textChanged, so the handler below also hides this action and reports
  // the empty text to onSearch_.
  connect(clear_, &QAction::triggered, this, [this] { field_->clear(); });
  connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
    clear_->setVisible(!text.isEmpty());
    if (onSearch_) onSearch_(text);
  });
  row->addWidget(field_, 1);

  // The button has to exist before the theme callback below is registered, because that callback
  // runs at once and styles it.
  sort_ = new QToolButton;
  sort_->setObjectName(QStringLiteral("sortBarSort"));
  sort_->setFixedHeight(42);
  onLanguageChange(sort_, [this] { sort_->setToolTip(l10nOf(this).wallSortLabel()); });
  sort_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // Colours come from the theme at the bar, now and after every change of it.
  onThemeChange(this, [this, search] {
    const AppColors c = AppColorsX::col(this);
    // HexArgb keeps the alpha channel in the style sheet; the default name() format would drop it
    // and make translucent colours opaque.
    const auto argb = [](const QColor& col) { return col.name(QColor::HexArgb); };
    // The text colours go through the palette: a style sheet's `color` would also fix the
    // placeholder at half of it when the field is polished.
    field_->setStyleSheet(QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 12px;"
                                         " padding: 0 8px; font-size: 13px; }")
                              .arg(argb(c.card), argb(c.border)));
    setFieldTextColours(field_, c.text, c.textMuted);
    search->setIcon(ui::Icon(QStringLiteral("search"), 20, c.textMuted).toQIcon());
    clear_->setIcon(ui::Icon(QStringLiteral("close"), 18, c.textMuted).toQIcon());
    sort_->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid %2; border-radius: 12px;"
                                        " padding: 0 12px; color: %3; }")
                             .arg(argb(c.card), argb(c.border), argb(c.textSecondary)));
    // The sort icon is drawn with the accent colour baked in, so it has to be made again for the
    // new theme.
    refreshSortButton();
  });
  connect(sort_, &QToolButton::clicked, this, [this] {
    // The menu is built anew on each click, so its highlight and icon colours match the current
    // option and theme.
    QList<ui::MenuAction> actions;
    const AppColors col = AppColorsX::col(this);
    for (int i = 0; i < options_.size(); ++i) {
      // Comparing addresses works because currentOption() returns a reference into options_. It
      // marks a single entry even if two options share a value, and marks the first when no value
      // matches.
      const bool isCurrent = &options_[i] == &currentOption();
      actions.append({options_[i].label, [this, i] { choose(i); },
                      ui::Icon(options_[i].icon, 18, isCurrent ? col.accent : col.textSecondary)});
    }
    ui::showPopupMenu(sort_, sort_->mapToGlobal(QPoint(0, sort_->height())), actions, 48);
  });
  row->addWidget(sort_);
  column->addLayout(row);
  if (!extras.isEmpty()) {
    auto* wrap = new QWidget;
    auto* flow = new ui::FlowLayout(wrap, 8, 4);
    flow->setContentsMargins(0, 0, 0, 0);
    for (QWidget* e : extras) flow->addWidget(e);
    column->addWidget(wrap);
  }
}

const SortOption& ListSortBar::currentOption() const {
  // The function returns a reference, so the empty-list case needs an object that outlives the
  // call. With values 1, 2, 3 and a current value of 9, the loop finds nothing and the first
  // option is returned; with no options, this blank one is.
  static const SortOption none;
  for (const SortOption& o : options_)
    if (o.value == current_) return o;
  return options_.isEmpty() ? none : options_.first();
}

// Does not call onSort_, so it can be called from inside that callback without looping.
void ListSortBar::setCurrent(const QVariant& current) {
  current_ = current;
  refreshSortButton();
}

bool ListSortBar::showsClearButton() const { return clear_->isVisible(); }

// Reports the choice but leaves current_ and the button's icon as they are; they change through
// setCurrent(). An index outside the list is ignored.
void ListSortBar::choose(int index) {
  if (index < 0 || index >= options_.size()) return;
  if (onSort_) onSort_(options_[index].value);
}

void ListSortBar::refreshSortButton() {
  if (!sort_) return;
  const AppColors c = AppColorsX::col(this);
  sort_->setIcon(ui::Icon(currentOption().icon, 18, c.accent).toQIcon());
  sort_->setText(QStringLiteral("▾"));
}

RuleSwitchCard::RuleSwitchCard(const QString& icon, const QString& title, const QString& description, bool value,
                               std::function<void(bool)> onChanged, QWidget* parent)
    : QWidget(parent), value_(value), iconName_(icon) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 8, 12, 8);
  row->setSpacing(0);
  // The invalid colour is only a placeholder: applyColours() replaces the icon when the theme
  // callback at the end of the constructor first runs.
  icon_ = new ui::IconView(ui::Icon(icon, 16, QColor()));
  row->addWidget(icon_);
  row->addSpacing(10);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(1);
  auto* t = new QLabel(title);
  // Plain text keeps a title or description containing markup characters from being rendered as
  // rich text.
  t->setTextFormat(Qt::PlainText);
  setThemedStyleSheet(t, [](const AppTheme& th) {
    return QStringLiteral("color: %1; font-size: 13px; font-weight: 700;").arg(th.colors.text.name(QColor::HexArgb));
  });
  auto* d = new QLabel(description);
  d->setTextFormat(Qt::PlainText);
  d->setWordWrap(true);
  setThemedStyleSheet(d, [](const AppTheme& th) {
    return QStringLiteral("color: %1; font-size: 12px;").arg(th.colors.textSecondary.name(QColor::HexArgb));
  });
  texts->addWidget(t);
  texts->addWidget(d);
  row->addLayout(texts, 1);
  switch_ = new ui::Switch;
  switch_->setObjectName(QStringLiteral("ruleSwitch"));
  // Set before the signal is connected, so the initial value does not reach onChanged as if the
  // user had toggled it.
  switch_->setChecked(value);
  connect(switch_, &QAbstractButton::toggled, this, [this, onChanged](bool on) {
    // value_ must change first, since applyColours() and paintEvent() both read it. The callback
    // comes last, when the card already holds its new state.
    value_ = on;
    applyColours();
    update();
    if (onChanged) onChanged(on);
  });
  row->addWidget(switch_);
  onThemeChange(this, [this] { applyColours(); });
}

void RuleSwitchCard::applyColours() {
  const AppTheme& theme = AppTheme::at(this);
  const AppColors& c = theme.colors;
  icon_->setIcon(ui::Icon(iconName_, 16, value_ ? c.accent : c.textSecondary));
  theme.applySwitchColours(switch_);
  ui::Switch::Colours sc;
  sc.thumbOn = QColor::fromRgba(kBrandBlue);
  sc.trackOn = withOpacity(QColor::fromRgba(kBrandBlue), 0.4);
  // In a light theme the two off colours keep the defaults of Switch::Colours.
  if (theme.dark) {
    sc.thumbOff = c.textMuted;
    sc.trackOff = c.border;
  }
  switch_->setColours(sc);
}

void RuleSwitchCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const AppColors c = AppColorsX::col(this);
  const QColor tint = value_ ? QColor::fromRgba(kBrandBlue) : c.textMuted;
  QPainterPath path;
  // The half-pixel inset centres the 1 px border on pixel middles: the left edge at x = 0.5 covers
  // 0 to 1, so the stroke stays sharp and is not cut off at the widget's edge.
  path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  p.fillPath(path, withOpacity(tint, value_ ? 0.08 : 0.07));
  p.setPen(QPen(withOpacity(tint, value_ ? 0.3 : 0.25), 1));
  p.drawPath(path);
}

// The description is looked up through the parent because the base class, and so this widget, is
// not yet constructed while its arguments are evaluated.
CampusSwitchCard::CampusSwitchCard(bool value, std::function<void(bool)> onChanged, QWidget* parent)
    : RuleSwitchCard(QStringLiteral("do_not_step"), QStringLiteral("Campus"), l10nOf(parent).campusDescription(), value,
                     std::move(onChanged), parent) {}

}  // namespace dorv::core
