/*
 * Builds a page of tappable cards, one for following the system and one per supported language,
 * and turns a tap or key press into a stored choice. The constructor lays the cards out once;
 * refresh() then only updates their marks to match localeProvider. A card's callback leads to
 * choose(), which hands the choice to the notifier and goes back at once. Card i belongs to entry
 * i of supportedAppLocales(), an order the constructor and refresh() share.
 */
#include "core/localization/language_picker_screen.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

#include "core/localization/locale_notifier.h"
#include "core/localization/supported_locales.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/text_styles.h"
#include "platform/router/navigator.h"
#include "platform/router/router.h"
#include "platform/ui/ui_settings.h"

namespace dorv::core {

namespace {
// The fixed width of 40 gives every emoji the same column, so the titles beside them start at one
// edge whatever the glyph's width.
QLabel* emojiLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  QFont font = label->font();
  font.setPixelSize(28);
  label->setFont(font);
  label->setFixedWidth(40);
  return label;
}
}  // namespace

LanguageCard::LanguageCard(QWidget* parent, std::function<void()> onTap) : QFrame(parent), onTap_(std::move(onTap)) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setMinimumHeight(64);
  // title and check are still null here, since the creator sets them after construction;
  // applyColours() has to cope with that if it runs now.
  onThemeChange(this, [this] { applyColours(); });
}

void LanguageCard::setSelected(bool selected) {
  selected_ = selected;
  if (check) check->setVisible(selected);
  applyColours();
}

void LanguageCard::applyColours() {
  const AppColors colors = AppColorsX::col(this);
  if (title) {
    QPalette p = title->palette();
    p.setColor(QPalette::WindowText, selected_ ? colors.accent : colors.text);
    title->setPalette(p);
  }
  // check is declared as a QLabel, so the cast finds the icon whose colour can be set and skips
  // null or any other label.
  if (auto* icon = dynamic_cast<MaterialIcon*>(check)) icon->setColor(colors.accent);
}

void LanguageCard::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The margins leave room for the shadow, which is the same box moved 2 down. In a card 64 high
  // the box spans 1 to 61 and the shadow 3 to 63, so neither is cut off at the bottom.
  const QRectF box = QRectF(rect()).adjusted(2, 1, -2, -3);
  QPainterPath shadow;
  shadow.addRoundedRect(box.translated(0, 2), 20, 20);
  painter.fillPath(shadow, QColor(0, 0, 0, 14));
  QPainterPath card;
  card.addRoundedRect(box, 20, 20);
  painter.fillPath(card, AppColorsX::col(this).card);
  if (hasFocus()) {
    painter.setPen(QPen(AppColorsX::col(this).accent, 1.5));
    painter.drawPath(card);
  }
}

// Only the primary button taps: the right one belongs to context menus and the mouse's back
// button is a back request, which must never pick a language on its way.
void LanguageCard::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    pressed_ = true;
    event->accept();
    return;
  }
  QFrame::mousePressEvent(event);
}

void LanguageCard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QFrame::mouseReleaseEvent(event);
  // Clears the press even when the release falls outside, so dragging off the card cancels the tap
  // and a later release cannot reuse it.
  const bool wasPressed = std::exchange(pressed_, false);
  if (wasPressed && rect().contains(event->position().toPoint()) && onTap_) onTap_();
}

void LanguageCard::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
    if (onTap_) onTap_();
    return;
  }
  QFrame::keyPressEvent(event);
}

LanguagePickerScreen::LanguagePickerScreen(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("languagePickerScreen"));
  const AppColors& colors = AppColorsX::col(parent);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  // The frosted bar brings the back arrow whenever there is a page to go back to.
  auto* bar = new FrostedAppBar(QStringLiteral("Jazyk / Language"), this);
  bar->setObjectName(QStringLiteral("languagePickerBar"));
  outer->addWidget(bar);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
  scroll->viewport()->setAutoFillBackground(false);
  auto* list = new QWidget;
  list->setObjectName(QStringLiteral("languageList"));
  // The id selector keeps the rule to the list itself and off the cards in it; with the scroll
  // area transparent too, the colour filled in paintEvent() shows through.
  list->setStyleSheet(QStringLiteral("QWidget#languageList { background: transparent; }"));
  list->setAutoFillBackground(false);
  auto* layout = new QVBoxLayout(list);
  layout->setContentsMargins(16, 16, 16, 40);
  layout->setSpacing(0);

  systemCard_ = new LanguageCard(list, [this] { choose(std::nullopt); });
  systemCard_->setObjectName(QStringLiteral("languageSystemCard"));
  {
    auto* row = new QHBoxLayout(systemCard_);
    row->setContentsMargins(18, 14, 18, 14);
    row->addWidget(emojiLabel(QStringLiteral("🌐"), systemCard_));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    systemCard_->title =
        makeLabel(QStringLiteral("Systémový jazyk"), 15, QFont::Bold, colors.text, systemCard_, Qt::AlignLeft);
    texts->addWidget(systemCard_->title);
    systemSubtitle_ = makeLabel(QStringLiteral("System language"), 12, QFont::Normal, colors.textSecondary, systemCard_,
                                Qt::AlignLeft);
    texts->addWidget(systemSubtitle_);
    followTextColour(systemSubtitle_, &AppColors::textSecondary);
    row->addLayout(texts, 1);
    systemCard_->check = new MaterialIcon(QStringLiteral("check_circle"), 22, colors.accent, systemCard_);
    row->addWidget(systemCard_->check);
  }
  layout->addWidget(systemCard_);
  layout->addSpacing(10);
  auto* divider = new QFrame(list);
  divider->setFrameShape(QFrame::HLine);
  setThemedStyleSheet(
      divider, [](const AppTheme& theme) { return QStringLiteral("color: %1;").arg(theme.colors.divider.name()); });
  layout->addWidget(divider);
  layout->addSpacing(10);

  for (const SupportedLocale& entry : supportedAppLocales()) {
    const QString code = entry.locale.languageCode();
    auto* card = new LanguageCard(list, [this, code] { choose(code); });
    card->setObjectName(QStringLiteral("languageCard_%1").arg(code));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(18, 14, 18, 14);
    row->addWidget(emojiLabel(entry.flag, card));
    card->title = makeLabel(entry.nativeName, 15, QFont::DemiBold, colors.text, card, Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(card->title, 1);
    card->check = new MaterialIcon(QStringLiteral("check_circle"), 22, colors.accent, card);
    row->addWidget(card->check);
    layout->addWidget(card);
    layout->addSpacing(10);
    // refresh() finds the locale by this index, so exactly one card per entry is added, in list
    // order.
    cards_.push_back(card);
  }
  layout->addStretch();
  // Takes ownership of the list, which was made without a parent. Qt wants the list's layout in
  // place before this call.
  scroll->setWidget(list);
  outer->addWidget(scroll, 1);
}

// Both checks come before the picker is made, so a null return leaves no orphan page behind.
LanguagePickerScreen* LanguagePickerScreen::open(QWidget* context) {
  platform::router::Router* router = platform::router::Router::of(context);
  if (!router || !router->rootNavigator()) return nullptr;
  auto* picker = new LanguagePickerScreen;
  router->rootNavigator()->pushPage(picker,
                                    dorvPageTransition(platform::ui::UiSettings::instance().reduceAnimations()));
  return picker;
}

// Marks the user's choice, not the language in use: with no choice the system card has the mark
// and no language card does, even if the system's language is among them.
void LanguagePickerScreen::refresh(platform::state::WidgetRef& ref) {
  const std::optional<l10n::Locale> chosen = ref.watch(localeProvider);
  systemCard_->check->setVisible(!chosen);
  for (std::size_t i = 0; i < cards_.size(); ++i)
    cards_[i]->setSelected(chosen && chosen->languageCode() == supportedAppLocales()[i].locale.languageCode());
}

void LanguagePickerScreen::choose(const std::optional<QString>& languageCode) {
  // A second tap while the screen is closing does nothing.
  if (closing_) return;
  closing_ = true;
  // The store write is detached, so the page closes without waiting for it. An absent code means
  // following the system and is passed on as no locale.
  platform::async::detach(
      widgetRef()
          .notifier(localeProvider)
          .setLocale(languageCode ? std::optional(l10n::Locale::fromSubtags(*languageCode)) : std::nullopt));
  close();
}

// Hides QWidget::close(), so choose() ends up here. Without a callback it walks up to the nearest
// navigator and pops only if another page remains; on the last page, or with no navigator above,
// nothing happens.
void LanguagePickerScreen::close() {
  if (onClose_) return onClose_();
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    if (auto* navigator = qobject_cast<platform::router::Navigator*>(w)) {
      if (navigator->pages().size() > 1) navigator->pop();
      return;
    }
  }
}

void LanguagePickerScreen::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), AppColorsX::col(this).background);
}

}  // namespace dorv::core
