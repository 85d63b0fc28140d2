/*
 * Shows a follow or unfollow pill and carries out its click. refresh() watches the signed-in user
 * and the follow state and picks a Look, showLook() turns that into label, size and visibility,
 * and FollowPill paints it. A click runs toggle(), which asks before an unfollow, sets busy_,
 * awaits the repository and clears busy_ again; the look itself is left to the watched state.
 * Button and pill each hold a busy_ flag, and showLook() copies the first to the second, so it
 * must be called after each change.
 */
#include "features/follows/presentation/follow_button.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/widgets/buttons.h"
#include "core/widgets/confirm_dialogs.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/progress_indicator.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/follows/presentation/follow_providers.h"
#include "l10n/app_localizations.h"
#include "platform/ui/animation_driver.h"

namespace dorv::follows {

using platform::async::Task;

// The painted pill: its fill, border and label; a spinner or an icon before the label.
class FollowPill final : public QAbstractButton {
 public:
  FollowPill(bool compact, QWidget* parent) : QAbstractButton(parent), compact_(compact) {
    setObjectName(QStringLiteral("followButton"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    spinner_ = new core::CircularProgressIndicator(compact ? 12 : 16, compact ? 1.6 : 2.0, QColor(), this);
    spinner_->hide();
    icon_ = new core::MaterialIcon(QStringLiteral("refresh"), compact ? 14 : 18, QColor(), this);
    icon_->hide();
    fade_ = new platform::ui::Animation(this);
    connect(fade_, &platform::ui::Animation::valueChanged, this, [this] { update(); });
    core::onThemeChange(this, [this] { update(); });
  }

  void setLook(FollowButton::Look look, bool busy, const QString& label) {
    const bool filled = look == FollowButton::Look::follow;
    // No fade for a pill that is not on screen yet: showLook() calls this before show(), so the
    // first look appears at once.
    if (filled != filled_ && isVisible()) fade_->start(0.0, 1.0, 200);
    filled_ = filled;
    look_ = look;
    busy_ = busy;
    setText(label);
    const bool placeholder = look == FollowButton::Look::loading || look == FollowButton::Look::error;
    spinner_->setVisible(busy || look == FollowButton::Look::loading);
    icon_->setVisible(look == FollowButton::Look::error);
    setAccessibleName(placeholder ? QString() : label);
    updateGeometry();
    placeChildren();
    update();
  }

  QSize sizeHint() const override {
    const QFontMetrics m(labelFont());
    const int height = compact_ ? 30 : 40;
    const int side = compact_ ? 12 : 20;
    int content = text().isEmpty() ? 0 : m.horizontalAdvance(text());
    // isVisibleTo() tells whether the mark will show once the pill does. isVisible() would say no
    // while the pill is still hidden, and the size would come out too small.
    if (spinner_->isVisibleTo(this) || icon_->isVisibleTo(this)) content += markSize() + (text().isEmpty() ? 0 : 6);
    // Compact, a 50 px label with the spinner: 50 + 12 + 6 = 68, plus 24 for the sides is 92,
    // above the floor of 88. Without the spinner it needs 74 and gets 88.
    return {std::max(content + 2 * side, compact_ ? 88 : 120), height};
  }
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const core::AppColors c = core::AppColorsX::col(this);
    const double t = fade_->isRunning() ? fade_->value() : 1.0;
    const QColor accent = c.accent;
    QColor fill = filled_ ? accent : Qt::transparent;
    QColor border = filled_ ? accent : c.border;
    if (look_ == FollowButton::Look::loading || look_ == FollowButton::Look::error) {
      fill = Qt::transparent;
      border = c.border;
    }
    // t runs from 0 to 1, so a pill that becomes filled fades in. A transparent fill has alpha 0
    // at any t, so the change to outlined is immediate.
    fill.setAlphaF(fill.alphaF() * t);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = compact_ ? 15 : 20;
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    p.fillPath(path, fill);
    p.setPen(QPen(border, 1));
    p.drawPath(path);
    if (hasFocus()) core::paintFilledFocusRing(p, box, radius, filled_ ? QColor(Qt::white) : accent);
    if (text().isEmpty()) return;
    p.setFont(labelFont());
    p.setPen(filled_ ? QColor(Qt::white) : c.textSecondary);
    p.drawText(labelRect(), Qt::AlignVCenter | Qt::AlignLeft, text());
  }
  void resizeEvent(QResizeEvent*) override { placeChildren(); }
  void mousePressEvent(QMouseEvent* e) override {
    if (busy_) return;  // no press, no click while the write runs
    QAbstractButton::mousePressEvent(e);
  }
  // Keys are blocked as well, since Space would otherwise click the button during the write.
  void keyPressEvent(QKeyEvent* e) override {
    if (busy_) return;
    QAbstractButton::keyPressEvent(e);
  }

 private:
  QFont labelFont() const {
    QFont f = font();
    f.setPixelSize(compact_ ? 12 : 14);
    f.setWeight(QFont::DemiBold);
    return f;
  }
  int markSize() const { return compact_ ? 12 : 16; }
  QRect labelRect() const {
    const QFontMetrics m(labelFont());
    const bool mark = spinner_->isVisibleTo(this) || icon_->isVisibleTo(this);
    const int width = m.horizontalAdvance(text()) + (mark ? markSize() + 6 : 0);
    // Mark and label are centred as one. In a 120 px pill, a 50 px label with a 16 px mark and the
    // 6 px gap is 72 wide, so the mark starts at 24 and the text at 24 + 22 = 46. placeChildren()
    // must use the same sum, or the two drift apart.
    const int left = (this->width() - width) / 2 + (mark ? markSize() + 6 : 0);
    return QRect(left, 0, m.horizontalAdvance(text()) + 2, height());
  }
  void placeChildren() {
    const int s = markSize();
    const QFontMetrics m(labelFont());
    const int width = (text().isEmpty() ? 0 : m.horizontalAdvance(text()) + 6) + s;
    const int left = (this->width() - width) / 2;
    const QRect mark(left, (height() - s) / 2, s, s);
    spinner_->setGeometry(mark);
    // The icon is made 2 px larger than the spinner (14 against 12, 18 against 16), so its box
    // grows by 1 px on each side.
    icon_->setGeometry(mark.adjusted(-1, -1, 1, 1));
    spinner_->setColour(filled_ ? QColor(Qt::white) : QColor());
  }

  bool compact_;
  bool filled_ = false;
  bool busy_ = false;
  FollowButton::Look look_ = FollowButton::Look::none;
  core::CircularProgressIndicator* spinner_;
  core::MaterialIcon* icon_;
  platform::ui::Animation* fade_;
};

FollowButton::FollowButton(QString userId, bool compact, QWidget* parent)
    : ConsumerWidget(parent), userId_(std::move(userId)), compact_(compact) {
  setObjectName(QStringLiteral("followButtonBox"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  pill_ = new FollowPill(compact_, this);
  row->addWidget(pill_);
  pill_->hide();
  setFixedSize(0, 0);
  connect(pill_, &QAbstractButton::clicked, this, [this] {
    // While loading or after an error there is no known state to reverse, so a click does nothing.
    if (look_ != Look::follow && look_ != Look::following) return;
    platform::async::detach(toggle(look_ == Look::following));
  });
  // Showing the same look again fetches its label in the new language and fits the size to it.
  core::onLanguageChange(this, [this] { showLook(look_); });
}

// Ends the tokens that toggle() holds, so that a coroutine resumed later does not touch the
// button.
FollowButton::~FollowButton() { lifetime_.end(); }

void FollowButton::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const std::optional<auth::AppUser> me = ref.watch(auth::currentUserProvider);
  if (!me || me->uid == userId_) {
    showLook(Look::none);
    return;
  }
  const auto following = ref.watch(isFollowingProvider(userId_));
  // The error is tested first, so it wins even over a value that came earlier.
  if (following.hasError())
    showLook(Look::error);
  else if (const bool* value = following.valueOrNull())
    showLook(*value ? Look::following : Look::follow);
  else
    showLook(Look::loading);
}

void FollowButton::showLook(Look look) {
  look_ = look;
  if (look == Look::none) {
    pill_->hide();
    setFixedSize(0, 0);
    return;
  }
  const l10n::AppLocalizations& l = core::l10nOf(this);
  QString label;
  if (look == Look::follow) label = l.follow();
  if (look == Look::following) label = l.unfollow();
  pill_->setLook(look, busy_, label);
  pill_->show();
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  setFixedSize(pill_->sizeHint());
}

Task<void> FollowButton::toggle(bool following) {
  // Taken before the first co_await; after each one it tells whether the button still exists.
  const platform::async::AliveToken alive = lifetime_.token();
  platform::state::ProviderContainer* container = widgetRef().container();
  if (!container || busy_) co_return;
  const std::optional<auth::AppUser> me = container->read(auth::currentUserProvider);
  if (!me) co_return;
  if (following) {
    core::ConfirmOptions question;
    question.destructive = true;
    question.texts = [](core::ConfirmOptions& o, const l10n::AppLocalizations& l) {
      o.title = l.stop_following_question();
      o.body = l.confirm_stop_following();
      o.confirmLabel = l.commonDelete();
      o.cancelLabel = l.commonCancel();
    };
    Task<bool> asking = core::showDorvConfirm(this, question);
    const bool yes = co_await asking;
    // `alive` must stand before busy_, which may be read only while the button exists. busy_ is
    // tested again because another toggle may have begun while the dialog was open.
    if (!yes || !alive || busy_) co_return;
  }
  busy_ = true;
  showLook(look_);
  // The coroutine's own shared_ptr keeps the repository alive through the write even if the button
  // goes away.
  const std::shared_ptr<FollowRepository> repository = container->read(followRepositoryProvider);
  try {
    Task<void> writing = following ? repository->unfollow(me->uid, userId_) : repository->follow(me->uid, userId_);
    co_await writing;
  } catch (...) {
    if (alive) core::showDorvNote(this, core::l10nOf(this).errorGeneric(), {.error = true});
  }
  // Reached after a failed write too, so a button that still exists can be used again.
  if (!alive) co_return;
  busy_ = false;
  showLook(look_);
}

}  // namespace dorv::follows
