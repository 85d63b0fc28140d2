/*
 * Lets the user search people and hands back the one they pick. Typing sets a delay timer; when it
 * fires, the sheet subscribes to the search provider for the trimmed text and draws its results.
 * Changes of the search, the content shield, the language or the theme lead to the same rebuild(),
 * which empties the result area and fills it again from what the container holds at that moment. A
 * click on a row closes the overlay layer with a list of two strings, and the coroutine at the end
 * turns that list back into an AuthorRef.
 */
#include "features/users/presentation/person_picker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

#include "core/moderation/profanity_setting.h"
#include "core/support/support_tiers.h"
#include "core/theme/app_colors.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/widgets/await_completion.h"
#include "core/widgets/badges.h"
#include "core/widgets/climber_loader.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/text_styles.h"
#include "features/moderation/presentation/moderation_providers.h"
#include "features/users/presentation/internal/user_avatar.h"
#include "features/users/presentation/user_providers.h"
#include "platform/async/completer.h"
#include "platform/async/lifetime_guard.h"
#include "platform/async/scheduler.h"
#include "platform/state/container_handle.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/modal_sheet.h"
#include "platform/ui/overlay_layer.h"
#include "platform/ui/text.h"

namespace dorv::users {

namespace {

// One search result. The row knows nothing of the sheet: it calls pick_ after a full click. That
// call may close the sheet the row lives in, so it stays the last thing the release handler does.
class PersonRow final : public QWidget {
 public:
  // The context is a widget already in the tree. The row has no parent while it is being built, so
  // colours and the censor setting are looked up through the context instead.
  PersonRow(const AppUser& user, QWidget* context, std::function<void()> pick) : pick_(std::move(pick)) {
    setObjectName(QStringLiteral("personRow_") + user.uid);
    setCursor(Qt::PointingHandCursor);
    const core::AppColors colors = core::AppColorsX::col(context);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(14);
    const QString name = core::capitalizeName(user.displayName);
    auto* avatar = new internal::UserAvatar(20, 0.12, 16, this);
    // A user without a photo passes an empty URL. The letter comes from the capitalised name, so
    // "Anna" gives "A" and an empty name gives "?".
    avatar->setUser(user.photoUrl.value_or(QString()), name.isEmpty() ? QStringLiteral("?") : name.left(1));
    row->addWidget(avatar);
    // Censoring touches the label alone. The name returned by a pick is taken from the user's
    // displayName in rebuild().
    auto* label = new platform::ui::TextView(core::CensorContext::censor(context, name));
    label->setObjectName(QStringLiteral("personName"));
    label->setMaxLines(1);
    label->setPixelSize(15);
    label->setColour(colors.text);
    row->addWidget(label);
    // An absent amount is passed on as absent, not as 0, so the lookup can tell the two apart.
    const std::optional<core::SupportTier> tier = core::supportTierForUser(
        user.supportTierCents ? std::optional<int>(int(*user.supportTierCents)) : std::nullopt, user.supportTierId);
    if (tier) row->addWidget(new core::SupportTierBadge(*tier, 15, this));
    // The stretch takes the spare width, which keeps the plus icon at the right edge whatever the
    // length of the name.
    row->addStretch(1);
    auto* add = new QLabel(QStringLiteral("add_circle_outline"));
    add->setTextFormat(Qt::PlainText);
    add->setFont(core::materialIconFont(22));
    add->setStyleSheet(QStringLiteral("color: %1;").arg(colors.accent.name()));
    row->addWidget(add);
  }

 protected:
  // The primary button only: a right or back-button click picks nobody.
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressed_ = true;
    event->accept();
  }
  // Qt sends the release to the widget that took the press, even when the pointer has left it. The
  // rect() test therefore lets the user cancel by dragging off the row.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    // The flag is cleared before the test, so a release outside the row does not leave a press
    // pending.
    const bool wasPressed = std::exchange(pressed_, false);
    if (wasPressed && rect().contains(event->position().toPoint()) && pick_) pick_();
  }

 private:
  std::function<void()> pick_;
  bool pressed_ = false;
};

// Not a consumer widget: the sheet lives above the view tree's provider scope, so it reads the
// caller's container directly and keeps its search alive by listening to it. A session change
// while the sheet is open disposes that container; the handle then reads null and the sheet stops
// reading.
class PersonPickerSheet final : public QWidget {
 public:
  PersonPickerSheet(QWidget* context, QSet<QString> excluded)
      : excluded_(std::move(excluded)), container_(platform::state::ProviderScope::containerOf(context)) {
    setObjectName(QStringLiteral("personPicker"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 4, 16, 20);
    column->setSpacing(12);
    auto* title = new QLabel;
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("personPickTitle"));
    QFont tf = title->font();
    tf.setPixelSize(20);
    tf.setWeight(QFont::ExtraBold);
    title->setFont(tf);
    core::bindText(title, [](const l10n::AppLocalizations& l) { return l.personPickTitle(); });
    core::followTextColour(title, &core::AppColors::text);
    column->addWidget(title);
    field_ = new QLineEdit;
    field_->setObjectName(QStringLiteral("personPickField"));
    core::bindPlaceholder(field_, [](const l10n::AppLocalizations& l) { return l.personPickHint(); });
    core::setThemedStyleSheet(field_, [](const core::AppTheme& t) {
      return QStringLiteral(
                 "QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 14px; "
                 "padding: 10px 12px; font-size: 15px; }")
          .arg(t.colors.card.name(), t.colors.text.name(), t.colors.border.name());
    });
    connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) { onChanged(text); });
    column->addWidget(field_);
    results_ = new QWidget;
    results_->setObjectName(QStringLiteral("personPickResults"));
    resultsLayout_ = new QVBoxLayout(results_);
    resultsLayout_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(results_, 1);
    // The sheet is not on screen yet while its constructor runs, so the focus is asked for on the
    // next turn of the event loop.
    QTimer::singleShot(0, field_, [f = QPointer<QLineEdit>(field_)] {
      if (f) f->setFocus();
    });
    // Without a container there is nothing to listen to, and rebuild() then shows the type-more
    // hint.
    if (platform::state::ProviderContainer* container = container_.get()) {
      shield_ = container->listen(moderation::contentShieldProvider,
                                  [this, alive = lifetime_.token()](const auto*, const auto&) {
                                    if (alive) rebuild();
                                  });
    }
    // The hints and rows carry texts and colours: made again in the new language or look.
    core::onLanguageOrThemeChange(this, [this] { rebuild(); });
    rebuild();
  }
  // The pending callback holds a bare this, so it must not fire once destruction has begun.
  ~PersonPickerSheet() override { debounce_.cancel(); }
  const QString& searchQuery() const { return searchQuery_; }

 private:
  // The query changes inside the timer's callback, not here. Until the delay of 350 ms has passed,
  // a rebuild for another reason still draws the previous query.
  void onChanged(const QString& text) {
    platform::async::Scheduler& s = platform::async::defaultScheduler();
    debounce_ =
        platform::async::ScopedTimer(s, s.after(std::chrono::milliseconds(kPersonPickerDebounceMs), [this, text] {
          searchQuery_ = text.trimmed();
          // The old search is let go before the length test, so shortening the text to one
          // character leaves no search subscribed.
          search_ = {};
          platform::state::ProviderContainer* container = container_.get();
          // The length is taken after trimming: " a " counts as 1 and starts no search, while "an"
          // counts as 2 and does.
          if (container && searchQuery_.size() >= 2) {
            search_ = container->listen(peopleSearchProvider(searchQuery_),
                                        [this, alive = lifetime_.token()](const auto*, const auto&) {
                                          if (alive) rebuild();
                                        });
          }
          // Drawn at once, without waiting for the provider to report a change: the new query may
          // be too short, still loading, or already answered.
          rebuild();
        }));
  }

  void hint(const QString& text) {
    auto* l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    l->setObjectName(QStringLiteral("personPickHint"));
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setContentsMargins(28, 28, 28, 28);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(core::AppColorsX::col(this).textSecondary.name()));
    resultsLayout_->addWidget(l);
  }

  void rebuild() {
    // takeAt() releases the layout item but not its widget, so both are deleted. The spacer after
    // the last row has no widget, and deleting null does nothing.
    while (QLayoutItem* item = resultsLayout_->takeAt(0)) {
      delete item->widget();
      delete item;
    }
    const l10n::AppLocalizations& l = core::l10nOf(this);
    platform::state::ProviderContainer* container = container_.get();
    if (searchQuery_.size() < 2 || !container) return hint(l.personPickTypeMore());
    const auto found = container->read(peopleSearchProvider(searchQuery_));
    // A search that reloads while it still holds a value keeps its rows; the loader is for a first
    // load.
    if (found.isLoading() && !found.hasValue()) {
      auto* loader = new core::ClimberLoader(56);
      loader->setContentsMargins(32, 32, 32, 32);
      resultsLayout_->addWidget(loader, 0, Qt::AlignCenter);
      return;
    }
    if (found.hasError()) return hint(l.commonUnknownError());
    const std::optional<auth::AppUser> me = container->read(auth::currentUserProvider);
    const core::ContentShield shield = container->read(moderation::contentShieldProvider);
    QList<AppUser> kept;
    // The returns above leave a result that carries a value, which this dereference relies on.
    for (const AppUser& user : *found.valueOrNull())
      if ((!me || user.uid != me->uid) && !excluded_.contains(user.uid) && !shield.hidesUser(user.uid))
        kept.append(user);
    if (kept.isEmpty()) return hint(l.personPickNone());
    for (const AppUser& user : kept) {
      // Copied into the row's callback, because kept is gone when this function returns while the
      // row lives on.
      const core::AuthorRef picked{user.uid, user.displayName};
      resultsLayout_->addWidget(new PersonRow(user, this, [this, alive = lifetime_.token(), picked] {
        if (!alive) return;
        // The uid goes first and the name second; showPersonPicker() reads them by position.
        if (platform::ui::OverlayLayer* layer = platform::ui::OverlayLayer::enclosing(this))
          layer->close(QVariant(QStringList{picked.uid, picked.name}));
      }));
    }
    resultsLayout_->addSpacing(20);
  }

  QSet<QString> excluded_;
  QLineEdit* field_;
  QWidget* results_;
  QVBoxLayout* resultsLayout_;
  QString searchQuery_;
  platform::state::ContainerHandle container_;
  platform::state::ProviderSubscription search_;
  platform::state::ProviderSubscription shield_;
  platform::async::ScopedTimer debounce_;
  platform::async::LifetimeGuard lifetime_;  // last: it goes before the members the work touches
};

}  // namespace

platform::ui::CompletionPtr openPersonPicker(QWidget* context, QSet<QString> excludedUids) {
  platform::ui::SheetOptions options;
  const core::AppColors colors = core::AppColorsX::col(context);
  options.background = colors.background;
  // The background is asked for again from the sheet itself, so it can follow a theme change; the
  // plain colour above is the one at opening.
  options.backgroundOf = [](const QWidget* sheet) { return core::AppColorsX::col(sheet).background; };
  options.handleColour = colors.border;
  options.maxHeightFraction = 0.85;
  return platform::ui::showModalSheet(context, new PersonPickerSheet(context, std::move(excludedUids)), options);
}

// The set is taken by value and moved on before the first suspension, so the caller's copy need
// not outlive the wait.
platform::async::Task<std::optional<core::AuthorRef>> showPersonPicker(QWidget* context, QSet<QString> excludedUids) {
  platform::async::Task<std::optional<QVariant>> waiting =
      core::awaitCompletion(openPersonPicker(context, std::move(excludedUids)));
  const std::optional<QVariant> answer = co_await waiting;
  if (!answer) co_return std::nullopt;
  const QStringList pair = answer->toStringList();
  // Any answer that is not exactly two strings counts as no pick. A single string, for instance,
  // converts to a list of one and is dropped.
  if (pair.size() != 2) co_return std::nullopt;
  co_return core::AuthorRef{pair[0], pair[1]};
}

}  // namespace dorv::users
