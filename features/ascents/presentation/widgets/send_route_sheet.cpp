/*
 * Asks the climber to confirm a send and, if the route has a known grade, how that grade felt.
 * show builds the sheet, opens it as a modal and waits; confirm closes it with the answer, which
 * travels as a QVariant and comes back from show as text. The attempt count decides between the
 * flash and the ordinary look and wording. kOpinions, opinionButtons_ and the translated labels
 * are matched by position, so their order has to stay the same.
 */
#include "features/ascents/presentation/widgets/send_route_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <climits>

#include "core/constants/grade_scales.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/widgets/await_completion.h"
#include "core/widgets/interaction.h"
#include "core/widgets/text_styles.h"
#include "features/ascents/presentation/widgets/send_colours.h"
#include "l10n/app_localizations.h"
#include "platform/async/completer.h"
#include "core/providers/device_providers.h"
#include "platform/device/haptics.h"
#include "platform/ui/icon.h"
#include "platform/ui/modal_sheet.h"
#include "platform/ui/overlay_layer.h"

namespace dorv::ascents {

namespace {

constexpr int kRadius = 12;
constexpr int kOpinionHeight = 44;
constexpr int kConfirmHeight = 52;

// A rounded box in a fill with an optional border; what the message and the opinions stand on.
class RoundedBox : public QWidget {
 public:
  using QWidget::QWidget;
  void setLook(QColor fill, QColor border, double borderWidth) {
    fill_ = fill;
    border_ = border;
    borderWidth_ = borderWidth;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so the box shrinks by half the border: a border of 1.5 moves
    // each edge in by 0.75 and the stroke is not cut off at the widget's edge.
    const double inset = borderWidth_ / 2;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    p.setPen(borderWidth_ > 0 ? QPen(border_, borderWidth_) : Qt::NoPen);
    p.setBrush(fill_);
    p.drawRoundedRect(r, kRadius, kRadius);
  }

 private:
  QColor fill_;
  QColor border_;
  double borderWidth_ = 0;
};

// One opinion: the label centred in a box that shows whether it is the chosen one.
class OpinionBtn final : public core::KeyTapDetector {
 public:
  // The base class starts with a null child because the box does not exist yet; setChild hands it
  // over once it is filled.
  OpinionBtn(const QString& value, std::function<void()> onTap) : KeyTapDetector(nullptr, std::move(onTap)) {
    setObjectName(QStringLiteral("sendOpinion_") + value);
    box_ = new RoundedBox;
    box_->setFixedHeight(kOpinionHeight);
    auto* row = new QHBoxLayout(box_);
    row->setContentsMargins(6, 0, 6, 0);
    label_ = new QLabel;
    label_->setTextFormat(Qt::PlainText);
    label_->setObjectName(QStringLiteral("sendOpinionLabel"));
    label_->setAlignment(Qt::AlignCenter);
    row->addWidget(label_);
    setChild(box_);
    setRingRadius(kRadius);
    setCursor(Qt::PointingHandCursor);
    core::onThemeChange(this, [this] { paintLook(); });
  }
  void setLabel(const QString& text) { label_->setText(text); }
  void setSelected(bool selected) {
    selected_ = selected;
    paintLook();
  }
  bool selected() const { return selected_; }

 private:
  // Draws the whole look from selected_ and the current theme, so a selection and a theme change
  // can both call it in any order. The chosen opinion differs in fill, border width and font
  // weight as well as in colour.
  void paintLook() {
    const core::AppColors c = core::AppColorsX::col(this);
    const QColor accent = sendAccent(this);
    if (selected_)
      box_->setLook(core::withOpacity(kSendBlue, 0.12), accent, 1.5);
    else
      box_->setLook(core::withOpacity(c.border, 0.30), c.border, 1);
    QFont f = label_->font();
    f.setPixelSize(14);
    f.setWeight(selected_ ? QFont::Bold : QFont::Medium);
    label_->setFont(f);
    QPalette pal = label_->palette();
    pal.setColor(QPalette::WindowText, selected_ ? accent : c.textSecondary);
    label_->setPalette(pal);
  }

  RoundedBox* box_;
  QLabel* label_;
  bool selected_ = false;
};

}  // namespace

// Without an earlier opinion "ok" is preselected, so confirming straight away still gives a
// definite answer. The flash look is fixed here for the sheet's lifetime: 0 attempts is a flash, 1
// already an ordinary send.
SendRouteSheet::SendRouteSheet(qint64 attempts, std::optional<QString> currentOpinion, QString grade, QWidget* parent)
    : QWidget(parent),
      attempts_(attempts),
      selectedOpinion_(currentOpinion.value_or(QStringLiteral("ok"))),
      isFlash_(attempts == 0),
      hasGrade_(!core::GradeScales::isUnknown(grade)) {
  setObjectName(QStringLiteral("sendRouteSheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 4, 20, 20);
  column->setSpacing(16);

  auto* message = new RoundedBox;
  message->setObjectName(QStringLiteral("sendMessageBox"));
  auto* messageRow = new QHBoxLayout(message);
  messageRow->setContentsMargins(16, 14, 16, 14);
  auto* messageText = new QLabel;
  messageText->setTextFormat(Qt::PlainText);
  messageText->setObjectName(QStringLiteral("sendMessage"));
  messageText->setAlignment(Qt::AlignCenter);
  messageText->setWordWrap(true);
  QFont mf = messageText->font();
  mf.setPixelSize(15);
  mf.setWeight(QFont::DemiBold);
  messageText->setFont(mf);
  messageRow->addWidget(messageText);
  column->addWidget(message);
  // The colours are worked out again inside the callback because the warning and accent colours
  // depend on the theme; values taken once at construction would stay behind after a switch.
  core::onThemeChange(message, [this, message, messageText] {
    const QColor ink = isFlash_ ? core::AppColorsX::col(message).warning : sendAccent(message);
    message->setLook(isFlash_ ? core::withOpacity(kFlashOrange, 0.08) : core::withOpacity(kSendBlue, 0.07),
                     Qt::transparent, 0);
    QPalette pal = messageText->palette();
    pal.setColor(QPalette::WindowText, ink);
    messageText->setPalette(pal);
  });

  // Stays null for a route of unknown grade, which has nothing to vote on; the language callback
  // below tests for it.
  QLabel* voteLabel = nullptr;
  if (hasGrade_) {
    voteLabel = core::themedLabel(14, QFont::DemiBold, &core::AppColors::text);
    voteLabel->setObjectName(QStringLiteral("sendGradeVote"));
    column->addWidget(voteLabel);
    auto* opinions = new QHBoxLayout;
    opinions->setSpacing(8);
    // Buttons are appended in the order of kOpinions, so button i stands for kOpinions.at(i). Each
    // lambda keeps its own copy of the value because the loop variable is gone by the time of a
    // tap.
    for (const QString& value : kOpinions) {
      auto* button = new OpinionBtn(value, [this, value] { select(value); });
      opinionButtons_.append(button);
      opinions->addWidget(button, 1);
    }
    column->addLayout(opinions);
    // Runs after the loop because it marks buttons by index and needs them all in place. An
    // opinion that is not in kOpinions leaves every button unmarked but is still kept in
    // selectedOpinion_.
    select(selectedOpinion_);
  }

  auto* confirmButton = new QPushButton;
  confirmButton->setObjectName(QStringLiteral("sendConfirm"));
  confirmButton->setCursor(Qt::PointingHandCursor);
  confirmButton->setFixedHeight(kConfirmHeight);
  QFont cf = confirmButton->font();
  cf.setPixelSize(16);
  cf.setBold(true);
  confirmButton->setFont(cf);
  // The fill is a fixed brand colour, so the white text and icon suit both themes and the style
  // sheet needs no theme callback.
  const QColor fill = isFlash_ ? kFlashButton : kSendBlue;
  confirmButton->setIcon(platform::ui::Icon(QStringLiteral("flag"), 20, Qt::white).toQIcon());
  confirmButton->setStyleSheet(
      QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 14px; }")
          .arg(fill.name()));
  connect(confirmButton, &QPushButton::clicked, this, [this] { confirm(); });
  column->addWidget(confirmButton);

  // The sheet's texts are set in this one place, so a language change while it is open replaces
  // them together.
  core::onLanguageChange(this, [this, messageText, voteLabel, confirmButton] {
    const l10n::AppLocalizations& l = core::l10nOf(this);
    // The count is capped before it is narrowed to int: 3,000,000,000 is shown as 2,147,483,647
    // and does not wrap to a negative number.
    messageText->setText(attempts_ > 0 ? l.ascentSentAfter(int(std::min<qint64>(attempts_, INT_MAX)))
                                       : l.ascentFlashMessage());
    if (voteLabel) voteLabel->setText(l.ascentGradeVote());
    // Three labels in the order of kOpinions. A fourth opinion needs a fourth label here, or at(i)
    // would run past the end of the list. Without a grade there are no buttons and the loop does
    // nothing.
    const QStringList labels{l.ascentEasier(), l.ascentJustRight(), l.ascentHarder()};
    for (int i = 0; i < opinionButtons_.size(); ++i)
      static_cast<OpinionBtn*>(opinionButtons_.at(i))->setLabel(labels.at(i));
    confirmButton->setText(isFlash_ ? l.ascentFlash() : l.ascentSend());
  });
}

// Keeps the choice and passes over all buttons, so marking the new one also clears the old one.
// The cast holds because the constructor appends nothing but OpinionBtn objects.
void SendRouteSheet::select(const QString& opinion) {
  selectedOpinion_ = opinion;
  for (int i = 0; i < opinionButtons_.size(); ++i)
    static_cast<OpinionBtn*>(opinionButtons_.at(i))->setSelected(kOpinions.at(i) == opinion);
}

void SendRouteSheet::confirm() {
  // show sets haptics_ after construction, so a sheet built without show may have none and must
  // still confirm.
  if (haptics_) haptics_->perform(platform::device::HapticCue::mediumImpact);
  platform::ui::closeOverlay(this, QVariant(result()));
}

// Suspends until the overlay closes. `context` is used only before the wait, so the coroutine does
// not touch that widget again after resuming.
platform::async::Task<std::optional<QString>> SendRouteSheet::show(QWidget* context, qint64 attempts,
                                                                   std::optional<QString> currentOpinion,
                                                                   QString grade) {
  auto* sheet = new SendRouteSheet(attempts, std::move(currentOpinion), std::move(grade));
  // Set before the sheet is shown, so the first possible tap on confirm already finds it.
  sheet->haptics_ = core::hapticsOf(context);
  platform::ui::SheetOptions options = core::AppTheme::at(context).sheetOptions();
  options.showDragHandle = true;
  platform::ui::CompletionPtr completion = platform::ui::showModalSheet(context, sheet, options);
  platform::async::Task<std::optional<QVariant>> closing = core::awaitCompletion(completion);
  const std::optional<QVariant> value = co_await closing;
  // Closing without an answer gives none, which a caller can tell from a confirmed "ok"; it should
  // record a send only when a value is present.
  co_return value ? std::optional<QString>(value->toString()) : std::nullopt;
}

}  // namespace dorv::ascents
