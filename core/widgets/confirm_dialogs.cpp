/*
 * Builds the confirmation and unsaved-changes dialogs and turns their outcome into an answer. Each
 * open function assembles the content, hands it to showAppDialog and returns the completion, which
 * carries the value a button closed the overlay with. The show functions wait for it and map it to
 * a bool or a LeaveChoice, treating everything but an explicit yes, save or discard as a refusal.
 * LeaveGuard blocks the route's own pop, asks when there are changes, and pops the route itself
 * once leaving is allowed.
 */
#include "core/widgets/confirm_dialogs.h"

#include "core/widgets/await_completion.h"

#include "core/theme/app_theme.h"
#include "core/localization/language_change.h"
#include "core/theme/theme_change.h"
#include "core/localization/app_localizations_x.h"
#include "core/widgets/dialog_kit.h"
#include "core/widgets/retire_widget.h"
#include "platform/async/completer.h"
#include "platform/async/frame_hooks.h"
#include "platform/async/scheduler.h"
#include "platform/router/pop_scope.h"
#include "platform/router/router.h"
#include "platform/ui/icon.h"
#include "platform/ui/overlay_layer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace dorv::core {

namespace ui = platform::ui;
namespace async = platform::async;
using namespace std::chrono_literals;

namespace {

// The round 64 x 64 badge with a 34 px icon in the accent on a 12 % tint.
class DialogBadge final : public QWidget {
 public:
  DialogBadge(QString icon, QColor accent) : icon_(std::move(icon)), accent_(accent) { setFixedSize(64, 64); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(accent_, 0.12));
    p.drawEllipse(rect());
    ui::Icon(icon_, 34, accent_).paint(p, QRectF(rect()));
  }

 private:
  QString icon_;
  QColor accent_;
};

// Plain text keeps characters such as < from being read as markup. The label has no parent until
// the caller adds it to a layout, and its colour comes from a style sheet that follows the theme.
QLabel* centredTitle(QWidget* context, const QString& text) {
  auto* l = new QLabel(text);
  l->setTextFormat(Qt::PlainText);
  l->setObjectName(QStringLiteral("confirmTitle"));
  l->setWordWrap(true);
  l->setAlignment(Qt::AlignCenter);
  Q_UNUSED(context);
  setThemedStyleSheet(l, [](const AppTheme& t) {
    return QStringLiteral("color: %1; font-size: 22px; font-weight: 700;").arg(t.colors.text.name(QColor::HexArgb));
  });
  return l;
}

QLabel* centredBody(QWidget* context, const QString& text) {
  auto* l = new QLabel(text);
  l->setTextFormat(Qt::PlainText);
  l->setObjectName(QStringLiteral("confirmBody"));
  l->setWordWrap(true);
  l->setAlignment(Qt::AlignCenter);
  Q_UNUSED(context);
  setThemedStyleSheet(l, [](const AppTheme& t) {
    return QStringLiteral("color: %1; font-size: 15px;").arg(t.colors.textSecondary.name(QColor::HexArgb));
  });
  return l;
}

// value is the answer the close button gives, so each dialog passes its own kind of no: false for
// a yes/no question, "stay" for unsaved changes.
QWidget* closeRow(QWidget* context, QVariant value) {
  auto* row = new QWidget;
  auto* l = new QHBoxLayout(row);
  l->setContentsMargins(0, 0, 0, 0);
  l->addStretch(1);
  Q_UNUSED(context);
  auto* close = new ui::IconButton(ui::Icon(QStringLiteral("close"), 22, QColor()));
  close->setObjectName(QStringLiteral("confirmClose"));
  onThemeChange(close, [close] { close->setIcon(close->icon().withColour(AppColorsX::col(close).textSecondary)); });
  onLanguageChange(close, [close] {
    close->setToolTip(l10nOf(close).commonClose());
    close->setAccessibleName(close->toolTip());
  });
  QObject::connect(close, &QAbstractButton::clicked, close, [close, value] { ui::closeOverlay(close, value); });
  l->addWidget(close);
  return row;
}

QWidget* confirmColumn(QVBoxLayout** layout) {
  auto* w = new QWidget;
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(24, 12, 24, 16);
  l->setSpacing(0);
  *layout = l;
  return w;
}

// The type is checked first because toBool() also turns a string such as "stay" into true. No
// value at all counts as a no.
bool answeredTrue(const std::optional<QVariant>& v) { return v && v->typeId() == QMetaType::Bool && v->toBool(); }

}  // namespace

// The texts callback fills the options in place and has to run first, since the widgets below copy
// their strings from them. Confirming completes with true; cancel and the close button complete
// with false.
ui::CompletionPtr openDorvConfirm(QWidget* context, ConfirmOptions o) {
  if (o.texts) o.texts(o, l10nOf(context));
  const QColor accent = QColor::fromRgba(o.destructive ? kErrorRed : kBrandBlue);
  QVBoxLayout* l = nullptr;
  QWidget* column = confirmColumn(&l);
  l->addWidget(closeRow(context, false));
  const QString icon = !o.icon.isEmpty() ? o.icon
                       : o.destructive   ? QStringLiteral("delete")
                                         : QStringLiteral("help_outline");
  l->addWidget(new DialogBadge(icon, accent), 0, Qt::AlignHCenter);
  l->addSpacing(16);
  QLabel* title = centredTitle(context, o.title);
  l->addWidget(title);
  QLabel* body = nullptr;
  if (o.body) {
    l->addSpacing(8);
    body = centredBody(context, *o.body);
    l->addWidget(body);
  }
  if (o.bodyWidget) {
    l->addSpacing(8);
    // The column becomes the parent of the caller's widget, which is then destroyed with it.
    l->addWidget(o.bodyWidget);
  }
  l->addSpacing(22);
  QPushButton* yes = dialogFilledButton(o.confirmLabel, accent, true, QStringLiteral("confirmYes"));
  l->addWidget(yes);
  l->addSpacing(4);
  QPushButton* cancel =
      dialogTextButton(o.cancelLabel.value_or(l10nOf(context).commonCancel()), false, QStringLiteral("confirmCancel"));
  l->addWidget(cancel);
  if (o.texts) {
    // Fetches the texts into fresh options and copies them to the existing widgets. The raw
    // pointers stay valid because the widgets are children of column, to which the handler is
    // bound. A body can change but not appear later: body stays null if there was none.
    onLanguageChange(column, [column, title, body, yes, cancel, texts = o.texts] {
      const l10n::AppLocalizations& catalogue = l10nOf(column);
      ConfirmOptions now;
      texts(now, catalogue);
      title->setText(now.title);
      if (body && now.body) body->setText(*now.body);
      yes->setText(now.confirmLabel);
      cancel->setText(now.cancelLabel.value_or(catalogue.commonCancel()));
    });
  }
  return showAppDialog(context, column, true);
}

async::Task<bool> showDorvConfirm(QWidget* context, ConfirmOptions options) {
  const auto answer = co_await awaitCompletion(openDorvConfirm(context, std::move(options)));
  co_return answeredTrue(answer);
}

namespace {

// The content of the countdown confirmation; its timer lives and dies with it.
class TimedConfirmContent final : public QWidget {
 public:
  // Ends the lifetime before members and child widgets are destroyed, so a refresh callback still
  // held elsewhere finds its token dead and does nothing.
  ~TimedConfirmContent() override { lifetime_.end(); }
  // left_ reads options_, which works because options_ is declared before it. The clamp turns a
  // negative count into 0 and 1500 into 999. Seconds changed by the texts callback come too late
  // to affect the countdown.
  TimedConfirmContent(QWidget* context, TimedConfirmOptions o)
      : options_(std::move(o)), left_(std::clamp(options_.seconds, 0, 999)) {
    if (options_.texts) options_.texts(options_, l10nOf(context));
    const QColor accent = QColor::fromRgba(options_.destructive ? kErrorRed : kBrandBlue);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(24, 24, 24, 16);
    l->setSpacing(0);
    l->addWidget(new DialogBadge(options_.icon, accent), 0, Qt::AlignHCenter);
    l->addSpacing(16);
    QLabel* title = centredTitle(context, options_.title);
    l->addWidget(title);
    l->addSpacing(8);
    QLabel* body = centredBody(context, options_.body);
    l->addWidget(body);
    if (options_.extra) {
      l->addSpacing(10);
      extraSlot_ = new QWidget;
      auto* el = new QVBoxLayout(extraSlot_);
      el->setContentsMargins(0, 0, 0, 0);
      l->addWidget(extraSlot_);
      rebuildExtra();
    }
    l->addSpacing(22);
    confirm_ = dialogFilledButton(options_.confirmLabel, accent, true, QStringLiteral("timedConfirm"));
    l->addWidget(confirm_);
    l->addSpacing(4);
    QPushButton* cancel = dialogTextButton(l10nOf(context).commonCancel(), false, QStringLiteral("timedCancel"));
    l->addWidget(cancel);
    refreshButton();
    if (options_.texts) {
      onLanguageChange(this, [this, title, body, cancel] {
        const l10n::AppLocalizations& catalogue = l10nOf(this);
        // The stored options are refilled, not a copy, because refreshButton() reads confirmLabel
        // from them at every tick.
        options_.texts(options_, catalogue);
        title->setText(options_.title);
        body->setText(options_.body);
        cancel->setText(catalogue.commonCancel());
        refreshButton();
      });
    }
    // With nothing to count no timer is made. From 3 the button shows 3, 2 and 1, and the third
    // tick enables it, three seconds after the start.
    if (left_ > 0) {
      auto& s = async::defaultScheduler();
      timer_ = async::ScopedTimer(s, s.every(1s, [this] { tick(); }));
    }
  }

 private:
  void tick() {
    left_ = std::clamp(left_ - 1, 0, 999);
    refreshButton();
    if (left_ == 0) timer_.cancel();
  }
  // Ticks and language changes both come through here, so the label and the enabled state stay in
  // step with left_.
  void refreshButton() {
    confirm_->setEnabled(left_ == 0);
    confirm_->setText(left_ > 0 ? QStringLiteral("%1 (%2)").arg(options_.confirmLabel).arg(left_)
                                : options_.confirmLabel);
  }
  // Replaces the extra content. The factory receives a callback with which its widget can ask for
  // another rebuild; the token guards it, as it may outlive the dialog. A null widget leaves the
  // slot empty.
  void rebuildExtra() {
    QLayout* el = extraSlot_->layout();
    core::emptyLayout(el);
    if (QWidget* w = options_.extra([this, alive = lifetime_.token()] {
          if (alive) rebuildExtra();
        }))
      el->addWidget(w);
  }

  TimedConfirmOptions options_;
  int left_;
  QPushButton* confirm_ = nullptr;
  QWidget* extraSlot_ = nullptr;
  async::ScopedTimer timer_;
  async::LifetimeGuard lifetime_;
};

}  // namespace

ui::CompletionPtr openTimedConfirm(QWidget* context, TimedConfirmOptions options) {
  return showAppDialog(context, new TimedConfirmContent(context, std::move(options)), false);
}

async::Task<bool> showTimedConfirm(QWidget* context, TimedConfirmOptions options) {
  const auto answer = co_await awaitCompletion(openTimedConfirm(context, std::move(options)));
  co_return answeredTrue(answer);
}

// Asks the questions one after another and returns true only if each was confirmed; the first no
// ends the series. An empty list returns true without asking.
async::Task<bool> confirmSteps(QWidget* context, QList<ConfirmStep> steps) {
  QPointer<QWidget> view(context);
  const int total = int(steps.size());
  for (int i = 0; i < total; ++i) {
    // The page may be destroyed or hidden while an earlier dialog is awaited, so this is checked
    // anew before each step.
    if (!view || !view->isVisible()) co_return false;
    ConfirmOptions o;
    o.title = steps[i].title;
    o.confirmLabel = steps[i].yes;
    o.body = steps[i].text;
    o.destructive = true;
    if (steps[i].texts) {
      // Adapts the step's texts to the form openDorvConfirm expects. It calls this before building
      // the dialog, so these texts replace the ones set above.
      o.texts = [fill = steps[i].texts](ConfirmOptions& options, const l10n::AppLocalizations& l) {
        ConfirmStep step;
        fill(step, l);
        options.title = step.title;
        options.body = step.text;
        options.confirmLabel = step.yes;
      };
    }
    if (total >= 2) {
      auto* line = new QLabel;
      line->setTextFormat(Qt::PlainText);
      line->setObjectName(QStringLiteral("confirmStepLine"));
      line->setAlignment(Qt::AlignCenter);
      // The line follows the language and the theme of the dialog it is shown in.
      const auto restyle = [line, number = i + 1, total] {
        line->setText(l10nOf(line).confirmStepOf(number, total));
        line->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;")
                                .arg(AppColorsX::col(line).textSecondary.name(QColor::HexArgb)));
      };
      restyle();
      onLanguageOrThemeChange(line, restyle);
      o.bodyWidget = line;
    }
    const bool yes = co_await showDorvConfirm(view, std::move(o));
    if (!yes) co_return false;
  }
  co_return true;
}

ui::CompletionPtr openUnsavedChangesDialog(QWidget* context, std::optional<QString> body) {
  // A fixed body is wrapped in a function that ignores the catalogue, so it stays the same in
  // every language; without one the catalogue's default is used.
  if (body) return openUnsavedChangesDialog(context, [text = *body](const l10n::AppLocalizations&) { return text; });
  return openUnsavedChangesDialog(context, [](const l10n::AppLocalizations& t) { return t.unsavedBody(); });
}

ui::CompletionPtr openUnsavedChangesDialog(QWidget* context, LocalText body) {
  // The texts follow a change of language while the question is open; the discard button's red is
  // the darker one on the light card and the lighter one on the dark card, so it reads at 4.5:1 on
  // both.
  static constexpr QRgb kDiscardOnLight = 0xFFDC2626;
  static constexpr QRgb kDiscardOnDark = 0xFFF87171;
  const l10n::AppLocalizations& t = l10nOf(context);
  QVBoxLayout* l = nullptr;
  QWidget* column = confirmColumn(&l);
  l->addWidget(closeRow(context, QStringLiteral("stay")));
  l->addWidget(new DialogBadge(QStringLiteral("edit_note"), AppColorsX::col(context).accent), 0, Qt::AlignHCenter);
  l->addSpacing(16);
  QLabel* title = centredTitle(context, t.profileUnsavedTitle());
  bindText(title, [](const l10n::AppLocalizations& t) { return t.profileUnsavedTitle(); });
  l->addWidget(title);
  l->addSpacing(8);
  // body has to be called here, before the next statement moves it into the binding; afterwards it
  // can no longer be relied on to hold a function.
  QLabel* bodyLabel = centredBody(context, body(t));
  bindText(bodyLabel, std::move(body));
  l->addWidget(bodyLabel);
  l->addSpacing(22);
  QPushButton* save = dialogFilledButton(t.unsavedSave(), QColor::fromRgba(kBrandBlue), QStringLiteral("save"),
                                         QStringLiteral("unsavedSave"), QStringLiteral("check"));
  bindText(save, [](const l10n::AppLocalizations& t) { return t.unsavedSave(); });
  l->addWidget(save);
  l->addSpacing(8);
  auto* discard = new QPushButton(t.unsavedDiscard());
  discard->setObjectName(QStringLiteral("unsavedDiscard"));
  bindText(discard, [](const l10n::AppLocalizations& t) { return t.unsavedDiscard(); });
  const auto discardColour = [](bool dark) { return QColor::fromRgba(dark ? kDiscardOnDark : kDiscardOnLight); };
  onThemeChange(discard, [discard, discardColour] {
    discard->setIcon(ui::Icon(QStringLiteral("delete"), 18, discardColour(AppColorsX::isDark(discard))).toQIcon());
  });
  // Border and padding add up the same with and without focus: 1.5 + 14 and 3 + 12.5 are both 15.5
  // px vertically, and both pairs give 17.5 px horizontally, so focus does not shift the layout.
  setThemedStyleSheet(discard, [discardColour](const AppTheme& theme) {
    const QColor red = discardColour(theme.dark);
    return QStringLiteral(
               "QPushButton { color: %1; background: transparent; border: 1.5px solid %2;"
               " border-radius: 16px; padding: 14px 16px; font-size: 15px; font-weight: 700; }"
               "QPushButton:focus { border: 3px solid %1; padding: 12.5px 14.5px; }")
        .arg(red.name(QColor::HexArgb), withOpacity(red, 0.5).name(QColor::HexArgb));
  });
  QObject::connect(discard, &QPushButton::clicked, discard,
                   [discard] { ui::closeOverlay(discard, QStringLiteral("discard")); });
  l->addWidget(discard);
  l->addSpacing(4);
  l->addWidget(dialogTextButton([](const l10n::AppLocalizations& t) { return t.unsavedStay(); }, QStringLiteral("stay"),
                                QStringLiteral("unsavedStay")));
  return showAppDialog(context, column, true);
}

// The strings must match those the dialog's buttons close with. Anything else, a missing value
// included, means stay, so an unclear answer discards nothing.
LeaveChoice leaveChoiceOf(const ui::Completion& completion) {
  const std::optional<QString> v = completion.valueAs<QString>();
  if (v == QStringLiteral("save")) return LeaveChoice::save;
  if (v == QStringLiteral("discard")) return LeaveChoice::discard;
  return LeaveChoice::stay;
}

async::Task<LeaveChoice> showUnsavedChangesDialog(QWidget* context, std::optional<QString> body) {
  ui::CompletionPtr c = openUnsavedChangesDialog(context, std::move(body));
  co_await awaitCompletion(c);
  co_return leaveChoiceOf(*c);
}

async::Task<LeaveChoice> showUnsavedChangesDialog(QWidget* context, LocalText body) {
  ui::CompletionPtr c = openUnsavedChangesDialog(context, std::move(body));
  co_await awaitCompletion(c);
  co_return leaveChoiceOf(*c);
}

LeaveGuard::LeaveGuard(QWidget* page, std::function<bool()> hasChanges, std::function<async::Task<void>()> save,
                       QWidget* parent)
    : QWidget(parent), hasChanges_(std::move(hasChanges)), save_(std::move(save)) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  if (page) l->addWidget(page);
  // The scope starts with pops forbidden, so a back request arrives with didPop false and goes to
  // onBackRequested(). A pop that went through needs no answer.
  scope_ = new platform::router::PopScope(this, false, [this](bool didPop, const std::any&) {
    if (!didPop) onBackRequested();
  });
}

void LeaveGuard::onBackRequested() {
  // A second back request while the question is open would stack another dialog, and one after
  // leave() would start the leaving again.
  if (dialogOpen_ || mayLeave_) return;
  // A desktop has no on-screen keyboard whose closing would come first.
  if (!hasChanges_ || !hasChanges_()) {
    leave();
    return;
  }
  async::detach(ask());
}

// Runs detached, so the guard may be gone when the answer comes: the token is taken first and
// checked before members are touched. dialogOpen_ is cleared before the visibility check, or a
// guard hidden meanwhile could not ask again.
async::Task<void> LeaveGuard::ask() {
  const platform::async::AliveToken alive = lifetime_.token();
  dialogOpen_ = true;
  const LeaveChoice choice = co_await showUnsavedChangesDialog(this);
  if (!alive) co_return;
  dialogOpen_ = false;
  if (!isVisible()) co_return;
  switch (choice) {
    case LeaveChoice::save:
      // This branch does not call leave(). No member is used after the wait, so the token needs no
      // second check.
      if (save_) co_await save_();
      break;
    case LeaveChoice::discard:
      leave();
      break;
    case LeaveChoice::stay:
      break;
  }
}

// Opens the scope first, since it would otherwise refuse this pop too and report it as a back
// request. The pop itself runs in a post-frame callback, which checks again that the guard is
// alive and visible and that the router has something to pop.
void LeaveGuard::leave() {
  mayLeave_ = true;
  scope_->setCanPop(true);
  async::frameHooks().addPostFrameCallback([this, alive = lifetime_.token()] {
    if (!alive || !isVisible()) return;
    if (auto* router = platform::router::Router::of(this)) {
      if (router->canPop()) router->pop();
    }
  });
}

}  // namespace dorv::core
