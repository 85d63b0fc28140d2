/*
 * Shows the polls on the home screen: a section that keeps one card per offered poll, and cards
 * that take an answer and then show results or thanks. Providers drive both: the section watches
 * the user, the active polls and the dismissed ids, and each card watches the user's vote. A card
 * rebuilds its lower part as a whole, while the typed text, the selection and the busy flag live
 * on the card. An answer goes from a control to submit, which checks it, and on to send, which
 * awaits the write; the watched vote then switches the card.
 */
#include "features/polls/presentation/home_poll_section.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QVBoxLayout>

#include <cmath>

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/moderation/profanity_filter.h"
#include "core/providers/device_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/widgets/buttons.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/error_views.h"
#include "core/widgets/form_fields.h"
#include "core/widgets/interaction.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/text_styles.h"
#include "features/polls/presentation/poll_providers.h"
#include "l10n/app_localizations.h"
#include "platform/device/haptics.h"
#include "platform/ui/animated.h"
#include "platform/ui/animation_driver.h"
#include "platform/ui/ui_settings.h"

namespace dorv::polls {

namespace {

using L = l10n::AppLocalizations;

bool reducedMotion() { return platform::ui::UiSettings::instance().reduceAnimations(); }

// A rounded box tinted with a theme colour, painted (a style sheet would take over the colours of
// the texts inside it).
class TintedBox final : public QWidget {
 public:
  TintedBox(QColor core::AppColors::*role, double alpha, double radius) : role_(role), alpha_(alpha), radius_(radius) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // role_ points to a member of the theme's colours, so the colour is looked up at each paint
    // and a theme change needs no more than update().
    p.setBrush(core::withOpacity(core::AppColorsX::col(this).*role_, alpha_));
    p.drawRoundedRect(QRectF(rect()), radius_, radius_);
  }

 private:
  QColor core::AppColors::*role_;
  double alpha_;
  double radius_;
};

// A bordered tile with an icon and a label; the accent style marks the yes button.
class YesNoButton final : public QWidget {
 public:
  YesNoButton(const QString& name, QString label, QString icon, bool accent, std::function<void()> onTap)
      : label_(std::move(label)), icon_(std::move(icon)), accent_(accent), onTap_(std::move(onTap)) {
    setObjectName(name);
    setAccessibleName(label_);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(52);
    setFocusPolicy(Qt::StrongFocus);
  }
  void setBusy(bool busy) {
    busy_ = busy;
    setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
  }
  QString label() const { return label_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const core::AppColors c = core::AppColorsX::col(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by 1 px because half of the 1.5 px pen, 0.75 px, is drawn outside the box's outline.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(accent_ ? c.accent : c.border, 1.5));
    p.setBrush(accent_ ? core::withOpacity(c.accent, 0.12) : c.background);
    p.drawRoundedRect(box, 14, 14);
    const QColor ink = accent_ ? c.accent : c.text;
    QFont font = this->font();
    font.setPixelSize(15);
    font.setWeight(QFont::ExtraBold);
    const QFontMetrics metrics(font);
    const int iconSize = 20;
    const int maxText = std::max(20, width() - iconSize - 40);
    // The text may wrap onto two lines, so it is elided at twice the line width. In a tile 160 px
    // wide maxText is 100, the text is cut at 200 px, and with a full line the icon starts at (160
    // - 20 - 8 - 100) / 2 = 16.
    const QString shown = metrics.elidedText(label_, Qt::ElideRight, maxText * 2);
    const int textWidth = std::min(maxText, metrics.horizontalAdvance(shown));
    const int start = (width() - iconSize - 8 - textWidth) / 2;
    p.setPen(ink);
    p.setFont(core::materialIconFont(iconSize));
    p.drawText(QRect(start, 0, iconSize, height()), Qt::AlignCenter, icon_);
    p.setFont(font);
    p.drawText(QRect(start + iconSize + 8, 4, textWidth + 2, height() - 8),
               Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, shown);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && !busy_ && onTap_) onTap_();
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (platform::ui::isActivationKey(e) && !busy_ && onTap_)
      onTap_();
    else
      QWidget::keyPressEvent(e);
  }

 private:
  QString label_;
  QString icon_;
  bool accent_;
  bool busy_ = false;
  std::function<void()> onTap_;
};

// One option of a choice poll: a radio mark or a check box and the text, tinted when selected.
class OptionTile final : public QWidget {
 public:
  OptionTile(int index, QString text, bool multiple, std::function<void(int)> onTap)
      : index_(index), text_(std::move(text)), multiple_(multiple), onTap_(std::move(onTap)) {
    // tapOption reads the index back from the part after the underscore, so the two must change
    // together.
    setObjectName(QStringLiteral("pollOption_%1").arg(index));
    setAccessibleName(text_);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(48);
    setFocusPolicy(Qt::StrongFocus);
    fade_ = new platform::ui::Animation(this);
    connect(fade_, &platform::ui::Animation::valueChanged, this, [this] { update(); });
  }
  void setSelected(bool selected) {
    // tapOption calls this on each tile after a tap; the tiles whose state stays must not restart
    // their fade.
    if (selected == selected_) return;
    selected_ = selected;
    if (reducedMotion()) {
      fade_->stop();
      level_ = selected ? 1 : 0;
      update();
    } else {
      // A fade under way is reversed from where it stands: deselected at 0.4, it runs from 0.4 to
      // 0 instead of jumping to 1 first.
      fade_->start(fade_->isRunning() ? fade_->value() : (selected ? 0 : 1), selected ? 1 : 0, 160);
    }
  }
  bool selected() const { return selected_; }
  QString text() const { return text_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    const double t = fade_->isRunning() ? fade_->value() : (selected_ ? 1.0 : level_);
    const core::AppColors c = core::AppColorsX::col(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const QColor border = t > 0.5 ? c.accent : c.border;
    p.setPen(QPen(border, t > 0.5 ? 2 : 1));
    p.setBrush(c.background);
    p.drawRoundedRect(box, 12, 12);
    // Laid over the background in a second pass; halfway through the fade its opacity is 0.06, at
    // the end 0.12.
    p.setBrush(core::withOpacity(c.accent, 0.12 * t));
    p.drawRoundedRect(box, 12, 12);
    const QString mark =
        multiple_ ? (selected_ ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank"))
                  : (selected_ ? QStringLiteral("radio_button_checked") : QStringLiteral("radio_button_unchecked"));
    p.setPen(selected_ ? c.accent : c.textSecondary);
    p.setFont(core::materialIconFont(22));
    p.drawText(QRect(12, 0, 24, height()), Qt::AlignCenter, mark);
    QFont font = this->font();
    font.setPixelSize(15);
    font.setWeight(selected_ ? QFont::Bold : QFont::Normal);
    p.setFont(font);
    p.setPen(c.text);
    p.drawText(QRect(46, 4, width() - 58, height() - 8), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, text_);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    // Tells the card even while a vote is being sent; tapOption turns the tap away then.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_(index_);
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (platform::ui::isActivationKey(e) && onTap_)
      onTap_(index_);
    else
      QWidget::keyPressEvent(e);
  }

 private:
  int index_;
  QString text_;
  bool multiple_;
  bool selected_ = false;
  double level_ = 0;
  std::function<void(int)> onTap_;
  platform::ui::Animation* fade_;
};

// One result row: a bar filling the option's share from the left, the check of the user's own
// option, the option's text and its percentage.
class ResultRow final : public QWidget {
 public:
  ResultRow(int index, QString text, double share, int percent, bool own)
      : text_(std::move(text)), share_(share), percent_(percent), own_(own) {
    setObjectName(QStringLiteral("pollResult_%1").arg(index));
    setAccessibleName(QStringLiteral("%1 %2 %").arg(text_).arg(percent_));
    setMinimumHeight(44);
    grow_ = new platform::ui::Animation(this);
    connect(grow_, &platform::ui::Animation::valueChanged, this, [this] { update(); });
    // rebuild makes new rows, so the bar grows from 0 again whenever the card is rebuilt, for
    // instance after new counts arrive.
    if (!reducedMotion()) grow_->start(0, share_, 350, QEasingCurve::OutCubic);
  }
  double share() const { return share_; }
  int percent() const { return percent_; }
  bool own() const { return own_; }
  QString percentText() const { return QStringLiteral("%1 %").arg(percent_); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const core::AppColors c = core::AppColorsX::col(this);
    const double shown = grow_->isRunning() ? grow_->value() : share_;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(own_ ? QPen(c.accent, 1.5) : QPen(c.border, 1));
    p.setBrush(c.background);
    p.drawRoundedRect(box, 12, 12);
    if (shown > 0) {
      p.setPen(Qt::NoPen);
      p.setBrush(core::withOpacity(own_ ? c.accent : c.border, own_ ? 0.18 : 0.6));
      QRectF bar = box.adjusted(1, 1, -1, -1);
      // In a row 300 px wide the bar has 296 px to fill, so a share of 0.5 gives 148.
      bar.setWidth(bar.width() * std::clamp(shown, 0.0, 1.0));
      p.drawRoundedRect(bar, 11, 11);
    }
    int left = 14;
    if (own_) {
      p.setPen(c.accent);
      p.setFont(core::materialIconFont(20));
      p.drawText(QRect(left, 0, 20, height()), Qt::AlignCenter, QStringLiteral("check_circle"));
      left += 28;
    }
    QFont font = this->font();
    font.setPixelSize(14);
    font.setWeight(QFont::Bold);
    const QString percent = percentText();
    const int percentWidth = QFontMetrics(font).horizontalAdvance(percent) + 4;
    p.setFont(font);
    p.setPen(own_ ? c.accent : c.textSecondary);
    p.drawText(QRect(width() - percentWidth - 14, 0, percentWidth, height()), Qt::AlignVCenter | Qt::AlignRight,
               percent);
    font.setWeight(own_ ? QFont::ExtraBold : QFont::Normal);
    p.setFont(font);
    p.setPen(c.text);
    // The text gets what the mark and the percentage leave: in an own row of 300 px with a
    // percentage 40 px wide it runs from 42 to 232, and the percentage starts at 246.
    const QRect textBox(left, 4, width() - left - percentWidth - 28, height() - 8);
    const QString elided = QFontMetrics(font).elidedText(text_, Qt::ElideRight, textBox.width() * 2);
    p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, elided);
  }

 private:
  QString text_;
  double share_;
  int percent_;
  bool own_;
  platform::ui::Animation* grow_;
};

}  // namespace

// ----- section -----

HomePollSection::HomePollSection(double side, QWidget* parent) : ConsumerWidget(parent), side_(side) {
  setObjectName(QStringLiteral("homePollSection"));
  stack_ = new QVBoxLayout(this);
  stack_->setSpacing(12);
  placeStack();
  // Hidden until refresh finds a poll to show, so an empty section takes no space in its layout.
  hide();
}

void HomePollSection::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  placeStack();
}

void HomePollSection::placeStack() {
  // Full width within the side padding, at most 960 px, centred.
  const int side = int(std::lround(side_));
  // With a width of 1200 and a side of 20, 200 px are left over, so extra is 100 and each margin
  // 120. Up to a width of 1000 extra is 0 and the side padding stands alone.
  const int extra = std::max(0, width() - 2 * side - kMaxWidth) / 2;
  const QMargins margins(side + extra, 0, side + extra, 0);
  if (stack_->contentsMargins() != margins) stack_->setContentsMargins(margins);
}

void HomePollSection::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  // All three providers are watched before the first condition on their values, so a change in one
  // leads back here even while another has no value.
  const std::optional<QString> uid = ref.watch(pollsUidProvider);
  const auto polls = ref.watch(activePollsProvider);
  const QStringList dismissed = ref.watch(dismissedPollIdsProvider);
  // Stays empty when nobody is signed in, or when the polls have no value or an error; the code
  // below then drops all cards and hides the section.
  QList<PollEntity> shown;
  if (uid)
    if (const QList<PollEntity>* list = polls.hasError() ? nullptr : polls.valueOrNull())
      for (const PollEntity& poll : *list)
        if (!dismissed.contains(poll.id)) shown.append(poll);
  QStringList order;
  for (const PollEntity& poll : shown) order.append(poll.id);
  // Cards keep their state under their poll's id while the list around them changes.
  for (auto it = cards_.begin(); it != cards_.end();) {
    if (!order.contains(it.key())) {
      // Deferred, so that a card is not destroyed while one of its own handlers is still running,
      // as after a tap on its close button.
      it.value()->deleteLater();
      it = cards_.erase(it);
    } else {
      ++it;
    }
  }
  for (qsizetype i = 0; i < shown.size(); ++i) {
    const PollEntity& poll = shown[i];
    PollCard* card = cards_.value(poll.id);
    if (!card) {
      // The callback copies the id and asks for the container when tapped, since the loop's poll
      // is gone by then and the container may be.
      card = new PollCard(poll, *uid, [this, id = poll.id] {
        platform::state::ProviderContainer* c = widgetRef().container();
        if (!c) return;
        core::hapticsOf(this)->perform(platform::device::HapticCue::selectionClick);
        // Not awaited: the card goes when the dismissed ids change and refresh runs again.
        platform::async::detach(c->notifier(dismissedPollIdsProvider).dismiss(id));
      });
      cards_.insert(poll.id, card);
    } else {
      card->setPoll(poll);
    }
    // Taking the card out and putting it back at i sets the order step by step: from [A, B] to [B,
    // A], B goes to 0 first and A then to 1. Cards awaiting deletion end up behind the shown ones.
    // For a new card the removal does nothing.
    stack_->removeWidget(card);
    stack_->insertWidget(int(i), card);
  }
  order_ = order;
  setVisible(!order.isEmpty());
}

// ----- card -----

PollCard::PollCard(PollEntity poll, QString uid, std::function<void()> onDismiss, QWidget* parent)
    : ConsumerWidget(parent), poll_(std::move(poll)), uid_(std::move(uid)), onDismiss_(std::move(onDismiss)) {
  setObjectName(QStringLiteral("poll-") + poll_.id);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  auto* card = new core::DorvCard(body);
  card->setPadding(QMargins(18, 14, 14, 18));
  outer->addWidget(card);

  auto* header = new QHBoxLayout;
  header->setSpacing(6);
  auto* badge = new TintedBox(&core::AppColors::accent, 0.12, 12);
  badge->setObjectName(QStringLiteral("pollBadge"));
  auto* badgeRow = new QHBoxLayout(badge);
  badgeRow->setContentsMargins(10, 4, 12, 4);
  badgeRow->setSpacing(6);
  auto* badgeIcon = new core::MaterialIcon(QStringLiteral("poll"), 16, QColor());
  QLabel* badgeText = core::themedLabel(12, QFont::Bold, &core::AppColors::accent);
  badgeText->setObjectName(QStringLiteral("pollBadgeText"));
  badgeRow->addWidget(badgeIcon);
  badgeRow->addWidget(badgeText);
  core::onThemeChange(badge, [badge, badgeIcon] {
    badgeIcon->setColor(core::AppColorsX::col(badge).accent);
    badge->update();
  });
  header->addWidget(badge, 0, Qt::AlignLeft | Qt::AlignVCenter);
  header->addStretch(1);
  auto* close = new core::KeyTapDetector(new core::MaterialIcon(QStringLiteral("close"), 22, QColor()), [this] {
    if (onDismiss_) onDismiss_();
  });
  close->setObjectName(QStringLiteral("pollDismiss"));
  close->setFixedSize(40, 40);
  close->setCursor(Qt::PointingHandCursor);
  close->setRingRadius(20);
  core::onThemeChange(close, [close] {
    if (auto* icon = close->findChild<core::MaterialIcon*>())
      icon->setColor(core::AppColorsX::col(close).textSecondary);
  });
  header->addWidget(close, 0, Qt::AlignRight | Qt::AlignVCenter);
  column->addLayout(header);

  question_ = core::themedLabel(18, QFont::ExtraBold, &core::AppColors::text);
  question_->setObjectName(QStringLiteral("pollQuestion"));
  question_->setWordWrap(true);
  column->addWidget(question_);
  description_ = core::themedLabel(14, QFont::Normal, &core::AppColors::textSecondary);
  description_->setObjectName(QStringLiteral("pollDescription"));
  description_->setWordWrap(true);
  column->addWidget(description_);
  part_ = new platform::ui::CrossFadeSwitcher;
  part_->setObjectName(QStringLiteral("pollPart"));
  column->addWidget(part_);

  // Texts of the lower part are set while it is built, so a new language needs a rebuild. During
  // construction built_ is still false, and a callback run at registration leaves the first
  // rebuild to the constructor's end.
  core::onLanguageChange(this, [this, badgeText, close] {
    const L& l = core::l10nOf(this);
    badgeText->setText(l.pollBadge());
    close->setToolTip(l.commonClose());
    close->setAccessibleName(l.commonClose());
    if (built_) rebuild();
  });
  // Icons in buildVoted take the success colour once, when made, so a theme change must make them
  // again.
  core::onThemeChange(this, [this] {
    if (built_) rebuild();
  });
  built_ = true;
  rebuild();
}

void PollCard::setPoll(const PollEntity& poll) {
  // The comparison covers each field, so unchanged data from the section's refresh leaves the text
  // field and its cursor alone, while new vote counts do rebuild the card.
  if (poll == poll_) return;
  poll_ = poll;
  rebuild();
}

void PollCard::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const auto lookup = ref.watch(myPollVoteProvider(poll_.id));
  // While loading or after an error the card counts as not answered.
  const VoteLookup* value = lookup.hasError() ? nullptr : lookup.valueOrNull();
  std::optional<PollVote> vote = value ? value->vote : std::nullopt;
  // Rebuilds when the vote differs or the part on screen is of the other kind; otherwise the
  // controls in use stay.
  if (vote == vote_ && shownAnswered_ == vote_.has_value()) return;
  vote_ = std::move(vote);
  rebuild();
}

void PollCard::rebuild() {
  question_->setText(poll_.question);
  description_->setText(poll_.description.value_or(QString()));
  description_->setVisible(poll_.description && !poll_.description->isEmpty());
  // Must come before the pointers are cleared: the old field goes with the old part, and textField
  // fills the new one from typed_.
  if (textCtrl_) typed_ = textCtrl_->toPlainText();
  textCtrl_ = nullptr;
  submitButton_ = nullptr;
  answerControls_.clear();
  QWidget* next = vote_ ? buildVoted(*vote_) : buildInteractive();
  // Worked out before shownAnswered_ is updated. The part fades over 220 ms when the card goes
  // between answering and answered; on the first build, which has no earlier state, and on other
  // rebuilds it is swapped at once.
  const bool changed = shownAnswered_.has_value() && *shownAnswered_ != vote_.has_value();
  part_->setCurrent(next, changed && !reducedMotion() ? 220 : 0);
  shownAnswered_ = vote_.has_value();
  // New controls know nothing of a vote under way; this hands them the busy state and gives a
  // choice poll's button its handler.
  setBusy(busy_);
}

QWidget* PollCard::textField(bool required) {
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  auto* field = new core::DorvTextArea;
  field->setObjectName(QStringLiteral("pollText"));
  textCtrl_ = field;
  const L& l = core::l10nOf(this);
  field->setPlaceholderText(poll_.textPlaceholder ? *poll_.textPlaceholder
                                                  : (required ? l.pollTextHint() : l.pollOptionalCommentHint()));
  field->setPlainText(typed_);
  field->setFixedHeight(field->heightForLines(3));
  QLabel* counter = core::themedLabel(12, QFont::Normal, &core::AppColors::textSecondary);
  counter->setObjectName(QStringLiteral("pollTextCounter"));
  counter->setAlignment(Qt::AlignRight);
  const qint64 max = poll_.textMaxLength;
  const auto count = [field, counter, max] {
    QString text = field->toPlainText();
    if (max > 0 && text.size() > max) {
      // Typing or pasting past the limit is cut: with a limit of 240, 250 characters become the
      // first 240 and the counter reads 240/240.
      const QString cut = text.left(max);
      // setPlainText would emit textChanged and call this again; it also puts the cursor at the
      // start, hence the move to the end.
      const QSignalBlocker block(field);
      field->setPlainText(cut);
      QTextCursor cursor = field->textCursor();
      cursor.movePosition(QTextCursor::End);
      field->setTextCursor(cursor);
      text = cut;
    }
    counter->setText(max > 0 ? QStringLiteral("%1/%2").arg(text.size()).arg(max) : QString::number(text.size()));
  };
  connect(field, &QPlainTextEdit::textChanged, counter, count);
  // Called once by hand to fill the counter and to cut restored text if the poll's limit has
  // become smaller.
  count();
  column->addWidget(field);
  column->addWidget(counter);
  return box;
}

QWidget* PollCard::buildInteractive() {
  const L& l = core::l10nOf(this);
  const QStringList options = poll_.localizedOptions(l.pollDefaultYes(), l.pollDefaultNo());
  auto* part = new QWidget;
  auto* column = new QVBoxLayout(part);
  column->setContentsMargins(0, 4, 0, 0);
  column->setSpacing(10);
  switch (poll_.type) {
    case PollType::yesNo: {
      // Above the buttons, since a tap on either sends the vote at once together with this
      // comment.
      if (poll_.allowOptionalText) column->addWidget(textField(false));
      auto* row = new QHBoxLayout;
      row->setSpacing(10);
      auto* yes = new YesNoButton(QStringLiteral("pollYes"), options.value(0), QStringLiteral("check"), true,
                                  [this] { submit({0}); });
      auto* no = new YesNoButton(QStringLiteral("pollNo"), options.value(1), QStringLiteral("close"), false,
                                 [this] { submit({1}); });
      row->addWidget(yes, 1);
      row->addWidget(no, 1);
      answerControls_ << yes << no;
      column->addLayout(row);
      break;
    }
    case PollType::text: {
      column->addWidget(textField(true));
      submitButton_ = new core::GradientButton(l.pollSubmitText());
      submitButton_->setOnPressed([this] { submit({}); });
      column->addWidget(submitButton_);
      break;
    }
    case PollType::single:
    case PollType::multiple: {
      for (int i = 0; i < options.size(); ++i) {
        auto* tile =
            new OptionTile(i, options[i], poll_.type == PollType::multiple, [this](int index) { tapOption(index); });
        // Restores the choice made before a rebuild; selected_ lives on the card, not in the tile.
        tile->setSelected(selected_.contains(i));
        answerControls_ << tile;
        column->addWidget(tile);
      }
      if (poll_.allowOptionalText) column->addWidget(textField(false));
      // Gets no handler here: it depends on the selection, and setBusy, called at the end of
      // rebuild, attaches it.
      submitButton_ = new core::GradientButton(l.pollSubmitVote());
      column->addWidget(submitButton_);
      break;
    }
  }
  return part;
}

void PollCard::tapOption(int index) {
  if (busy_) return;
  core::hapticsOf(this)->perform(platform::device::HapticCue::selectionClick);
  // A single choice is replaced, so a second tap on it leaves it selected; in a multiple poll a
  // tap toggles. There, taps on 2, 0 and 2 give [2], [2, 0] and [0], kept in the order of tapping.
  if (poll_.type == PollType::single) {
    selected_ = {index};
  } else if (selected_.contains(index)) {
    selected_.removeAll(index);
  } else {
    selected_.append(index);
  }
  for (QWidget* control : std::as_const(answerControls_))
    if (auto* tile = dynamic_cast<OptionTile*>(control))
      tile->setSelected(selected_.contains(control->objectName().section(QLatin1Char('_'), 1).toInt()));
  // The busy state is the same, but the call attaches or removes the button's handler as the
  // selection fills or empties.
  setBusy(busy_);
}

// Also run without a change of state, to bring new controls or a new selection in line, so a
// repeated call must give the same result.
void PollCard::setBusy(bool busy) {
  busy_ = busy;
  for (QWidget* control : std::as_const(answerControls_))
    if (auto* button = dynamic_cast<YesNoButton*>(control)) button->setBusy(busy);
  if (textCtrl_) textCtrl_->setReadOnly(busy);
  // A yes/no poll and an answered card have no submit button.
  if (!submitButton_) return;
  const L& l = core::l10nOf(this);
  const bool choice = poll_.type == PollType::single || poll_.type == PollType::multiple;
  submitButton_->setText(busy ? l.pollSending() : (choice ? l.pollSubmitVote() : l.pollSubmitText()));
  submitButton_->setBusy(busy);
  if (choice) {
    // Without a selection the button has no handler, so a press sends nothing. The other handler
    // reads selected_ at the press, not a copy from now.
    if (selected_.isEmpty())
      submitButton_->setOnPressed({});
    else
      submitButton_->setOnPressed([this] { submit(selected_); });
  }
}

void PollCard::showError(const QString& message) {
  core::DorvNoteOptions options;
  options.error = true;
  core::showDorvNote(this, message, options);
}

void PollCard::submit(QList<int> indices) {
  // busy_ is set before send starts, so a second tap during a vote ends here.
  if (busy_) return;
  const L& l = core::l10nOf(this);
  // The checks below run on the cleaned text, so an answer of nothing but tags counts as empty. A
  // card without a text field gives an empty text, which a choice or yes/no poll accepts.
  const QString text = sanitizePollText(textCtrl_ ? textCtrl_->toPlainText() : QString(), poll_.textMaxLength);
  if (poll_.type == PollType::text && text.isEmpty()) return showError(l.pollTextEmptyError());
  if (!text.isEmpty() && core::ProfanityFilter::hasProfanity(text)) return showError(l.meetupErrorProfanity());
  if (poll_.type != PollType::text && indices.isEmpty()) return showError(l.pollOptionEmptyError());
  core::hapticsOf(this)->perform(platform::device::HapticCue::lightImpact);
  setBusy(true);
  platform::async::detach(send(std::move(indices), text));
}

platform::async::Task<void> PollCard::send(QList<int> indices, QString text) {
  // Taken before the first wait: the card can be deleted while the vote is being written, and the
  // token tells so without touching it.
  const platform::async::AliveToken alive = lifetime_.token();
  platform::state::ProviderContainer* container = widgetRef().container();
  if (!container) co_return;
  // The shared pointer keeps the repository alive until the write has ended.
  std::shared_ptr<PollsRepository> repository = container->read(pollsRepositoryProvider);
  std::exception_ptr failure;
  try {
    platform::async::Task<void> voting = submitPollVote(repository, poll_, std::move(indices), std::move(text), uid_);
    co_await voting;
  } catch (...) {
    // Stored instead of handled here, so that one check of alive covers success and failure before
    // the card is used.
    failure = std::current_exception();
  }
  if (!alive) co_return;
  if (failure) {
    const L& l = core::l10nOf(this);
    QString message;
    // Thrown again to choose the message by type; other failures get the text of saveErrorText.
    try {
      std::rethrow_exception(failure);
    } catch (const PollAlreadyVotedException&) {
      message = l.pollAlreadyVoted();
    } catch (const PollProfanityException&) {
      message = l.meetupErrorProfanity();
    } catch (const PollValidationException& e) {
      message = e.missingText ? l.pollTextEmptyError() : l.pollOptionEmptyError();
    } catch (...) {
      message = core::saveErrorText(this, failure);
    }
    showError(message);
  }
  // Runs after a success too. The card does not switch to the voted part here; refresh does that
  // when the vote arrives from the watched provider.
  setBusy(false);
}

QWidget* PollCard::buildVoted(const PollVote& vote) {
  const L& l = core::l10nOf(this);
  const QStringList options = poll_.localizedOptions(l.pollDefaultYes(), l.pollDefaultNo());
  auto* part = new QWidget;
  auto* column = new QVBoxLayout(part);
  column->setContentsMargins(0, 4, 0, 0);
  column->setSpacing(8);
  // A yes/no poll has its two labels here whatever it stores; a text poll without options gets the
  // thanks below even when results are switched on.
  if (poll_.showResultsAfterVote && !options.isEmpty()) {
    // The same divisor as in the rows: while the total is still 0, the summary is given 1 and the
    // voter's own row shows 100 percent.
    const qint64 divisor = pollResultsDivisor(poll_);
    const QList<PollResult> rows = pollResults(poll_, vote, options.size());
    for (int i = 0; i < rows.size(); ++i)
      column->addWidget(new ResultRow(i, options[i], rows[i].share, rows[i].percent, rows[i].own));
    auto* summary = new QHBoxLayout;
    summary->setSpacing(6);
    auto* icon =
        new core::MaterialIcon(QStringLiteral("check_circle_outline"), 16, core::AppColorsX::col(this).success);
    QLabel* text = core::themedLabel(12, QFont::Normal, &core::AppColors::textSecondary);
    text->setObjectName(QStringLiteral("pollSummary"));
    text->setText(l.pollVotesSummary(divisor));
    summary->addWidget(icon);
    summary->addWidget(text, 1);
    column->addLayout(summary);
  } else {
    auto* thanks = new TintedBox(&core::AppColors::success, 0.12, 14);
    thanks->setObjectName(QStringLiteral("pollThanks"));
    const core::AppColors c = core::AppColorsX::col(this);
    auto* row = new QHBoxLayout(thanks);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    row->addWidget(new core::MaterialIcon(QStringLiteral("check_circle"), 22, c.success));
    QLabel* text = core::themedLabel(15, QFont::Bold, &core::AppColors::text);
    text->setObjectName(QStringLiteral("pollThanksText"));
    text->setText(l.pollThanks());
    text->setWordWrap(true);
    row->addWidget(text, 1);
    column->addWidget(thanks);
  }
  return part;
}

}  // namespace dorv::polls
