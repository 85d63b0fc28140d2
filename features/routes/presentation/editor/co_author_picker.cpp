/*
 * Runs the co-author picker from opening to result. The opening function builds the sheet and
 * awaits a completer that the sheet's close callback fills. The sheet listens to the signed-in
 * user and to both follow lists, and sync turns their state into a loader, a message or rows; each
 * row loads its own user and hides while the name misses the search. A tap leads to choose, which
 * awaits the refusal check before closing with the person. Listeners and coroutines can outlast
 * the widgets, so they test a lifetime token before touching them.
 */
#include "features/routes/presentation/editor/co_author_picker.h"

#include "core/localization/app_localizations_x.h"
#include "core/support/support_tiers.h"
#include "core/theme/app_colors.h"
#include "core/widgets/badges.h"
#include "core/widgets/climber_loader.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/letter_avatar.h"
#include "core/widgets/text_styles.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/routes/domain/route_repository.h"
#include "features/routes/domain/co_author_candidates.h"
#include "features/routes/presentation/editor/co_author_friends.h"
#include "features/routes/presentation/editor/picker_sheet.h"
#include "features/users/presentation/user_providers.h"
#include "features/walls/presentation/screens/qr_scanner_screen.h"
#include "platform/async/completer.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/icon.h"
#include "platform/ui/modal_sheet.h"
#include "platform/ui/overlay_layer.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/text.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace dorv::routes::editor {

namespace async = platform::async;
using core::AppColors;
using core::AppColorsX;
using platform::state::ProviderContainer;
using platform::state::ProviderSubscription;

const platform::state::Provider<std::shared_ptr<RouteRepository>> coAuthorRepositoryProvider([](platform::state::Ref&) {
  return std::shared_ptr<RouteRepository>();
});

namespace {
constexpr int kRowPadX = 16;
constexpr int kRowPadY = 8;
constexpr int kAvatarRadius = 20;
constexpr double kAvatarTint = 0.12;
constexpr int kAvatarLetter = 16;
constexpr int kNamePixels = 15;
constexpr int kBadgeSize = 15;
constexpr int kAddIcon = 22;
constexpr int kTitlePixels = 20;
constexpr int kLinePixels = 14;
constexpr int kErrorPixels = 13;
constexpr int kLoaderSize = 56;
constexpr int kLoaderPadding = 32;
constexpr int kErrorPadding = 24;
constexpr int kEmptyPadding = 28;
constexpr double kMaxHeight = 0.85;
constexpr int kButtonRadius = 14;
}  // namespace

// ---- CoAuthorFriendRow ----

struct CoAuthorFriendRow::Listening {
  ProviderSubscription user;
};

CoAuthorFriendRow::CoAuthorFriendRow(ProviderContainer* container, QString uid, QString searchKey,
                                     std::function<void(QString)> onTap, QWidget* parent)
    : QWidget(parent),
      uid_(std::move(uid)),
      searchKey_(std::move(searchKey)),
      onTap_(std::move(onTap)),
      container_(container),
      listening_(std::make_unique<Listening>()) {
  setObjectName(QStringLiteral("coAuthorRow_") + uid_);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // With the container gone there is nothing to listen to; sync then sees a loading value and the
  // row stays hidden.
  if (ProviderContainer* c = container_.get())
    listening_->user =
        c->listen(users::userByIdProvider(uid_), [this, alive = lifetime_.token()](const auto*, const auto&) {
          // The token is a copy held by the listener, so a late notification finds it ended and
          // leaves the deleted row alone.
          if (alive) sync();
        });
  sync();
}

CoAuthorFriendRow::~CoAuthorFriendRow() { lifetime_.end(); }

// Rebuilds the whole body from the user's current value instead of patching it, so a changed name,
// photo or tier needs no code of its own. It ends in applySearch, because a newly loaded name has
// to pass the search before the row shows.
void CoAuthorFriendRow::sync() {
  ProviderContainer* c = container_.get();
  const auto value =
      c ? c->read(users::userByIdProvider(uid_)) : platform::state::AsyncValue<std::optional<auth::AppUser>>::loading();
  const std::optional<auth::AppUser>* user = value.valueOrNull();
  delete body_;
  body_ = nullptr;
  // Two levels can be empty: a null pointer means there is no value yet, an empty optional means
  // there is no such user. Both hide the row.
  loaded_ = user && user->has_value();
  if (!loaded_) {
    shown_ = false;
    setVisible(false);
    return;
  }
  const auth::AppUser& u = **user;
  // Both forms are kept: the search and the label use the capitalised name, while a tap hands on
  // the name as stored.
  storedName_ = u.displayName;
  shownName_ = core::capitalizeName(u.displayName);
  body_ = new QWidget(this);
  auto* row = new QHBoxLayout(body_);
  row->setContentsMargins(kRowPadX, kRowPadY, kRowPadX, kRowPadY);
  row->setSpacing(14);
  auto* avatar = new core::LetterAvatar(kAvatarRadius, kAvatarTint, kAvatarLetter, body_);
  avatar->show(shownName_.isEmpty() ? QStringLiteral("?") : shownName_, u.photoUrl.value_or(QString()));
  row->addWidget(avatar);
  auto* name = new platform::ui::TextView(shownName_);
  name->setObjectName(QStringLiteral("coAuthorName"));
  name->setMaxLines(1);
  name->setPixelSize(kNamePixels);
  name->setColour(AppColorsX::col(this).text);
  row->addWidget(name, 1);
  const std::optional<core::SupportTier> tier = core::supportTierForUser(
      u.supportTierCents ? std::optional<int>(int(*u.supportTierCents)) : std::nullopt, u.supportTierId);
  if (tier) row->addWidget(new core::SupportTierBadge(*tier, kBadgeSize, body_));
  row->addWidget(new platform::ui::IconView(
      platform::ui::Icon(QStringLiteral("add_circle_outline"), kAddIcon, AppColorsX::col(this).accent)));
  layout()->addWidget(body_);
  applySearch();
}

void CoAuthorFriendRow::setSearchKey(QString key) {
  searchKey_ = std::move(key);
  applySearch();
}

// The loaded_ test matters when the search changes before the user has arrived: without it, a key
// that matches an empty name could show a row with no body.
void CoAuthorFriendRow::applySearch() {
  shown_ = loaded_ && coAuthorMatches(shownName_, searchKey_);
  setVisible(shown_);
}

void CoAuthorFriendRow::tap() {
  if (shown_ && onTap_) onTap_(storedName_);
}

void CoAuthorFriendRow::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressed_ = true;
  event->accept();
}

void CoAuthorFriendRow::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  // The flag is cleared on every left release, whether or not it counts as a tap. Pressing here
  // and releasing outside the row therefore cancels, and a release without a press here does
  // nothing.
  const bool wasPressed = std::exchange(pressed_, false);
  if (wasPressed && rect().contains(event->position().toPoint())) tap();
}

void CoAuthorFriendRow::keyPressEvent(QKeyEvent* event) {
  if (platform::ui::isActivationKey(event)) return tap();
  QWidget::keyPressEvent(event);
}

void CoAuthorFriendRow::paintEvent(QPaintEvent*) {
  if (!hasFocus()) return;
  QPainter p(this);
  // Inset by one pixel on each side to leave the ring room inside the widget, which clips its
  // painting.
  platform::ui::paintFocusRing(p, QRectF(rect()).adjusted(1, 1, -1, -1), 12, AppColorsX::col(this).accent);
}

// ---- CoAuthorPickerSheet ----

struct CoAuthorPickerSheet::Listening {
  ProviderSubscription user;
  ProviderSubscription following;
  ProviderSubscription followers;
  // The user to whom the two follow subscriptions belong; empty while nobody is signed in.
  QString uid;
};

CoAuthorPickerSheet::CoAuthorPickerSheet(ProviderContainer* container, QString ownerId, QSet<QString> leaveOut,
                                         std::function<void(std::optional<core::AuthorRef>)> onClose, QWidget* parent)
    : QWidget(parent),
      ownerId_(std::move(ownerId)),
      leaveOut_(std::move(leaveOut)),
      onClose_(std::move(onClose)),
      container_(container),
      listening_(std::make_unique<Listening>()) {
  setObjectName(QStringLiteral("coAuthorPicker"));
  const l10n::AppLocalizations& l = core::l10nOf(this);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 4, 16, 16);
  column->setSpacing(0);

  auto* title = core::themedLabel(kTitlePixels, QFont::ExtraBold, &AppColors::text);
  title->setObjectName(QStringLiteral("coAuthorPickTitle"));
  core::bindText(title, [](const l10n::AppLocalizations& t) { return t.coAuthorsPickTitle(); });
  title->setWordWrap(true);
  column->addWidget(title);
  column->addSpacing(4);
  auto* line = core::themedLabel(kLinePixels, QFont::Normal, &AppColors::textSecondary);
  line->setObjectName(QStringLiteral("coAuthorFriendsOnly"));
  core::bindText(line, [](const l10n::AppLocalizations& t) { return t.coAuthorsFriendsOnly(); });
  line->setWordWrap(true);
  column->addWidget(line);
  column->addSpacing(14);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  auto* scanButton =
      core::makeThemedOutlinedButton(QStringLiteral("qr_code_scanner"), l.coAuthorsScanQr(), &AppColors::accent,
                                     kButtonRadius, 10, this, QStringLiteral("coAuthorScanQr"));
  auto* qrButton = core::makeThemedOutlinedButton(QStringLiteral("qr_code"), l.coAuthorsShowQr(), &AppColors::accent,
                                                  kButtonRadius, 10, this, QStringLiteral("coAuthorShowQr"));
  core::bindText(scanButton, [](const l10n::AppLocalizations& t) { return t.coAuthorsScanQr(); });
  core::bindText(qrButton, [](const l10n::AppLocalizations& t) { return t.coAuthorsShowQr(); });
  connect(scanButton, &QPushButton::clicked, this, [this] { scan(); });
  connect(qrButton, &QPushButton::clicked, this, [this] { showMyQr(); });
  buttons->addWidget(scanButton, 1);
  buttons->addWidget(qrButton, 1);
  column->addLayout(buttons);
  column->addSpacing(12);

  search_ = new QLineEdit;
  search_->setObjectName(QStringLiteral("coAuthorSearch"));
  core::dorvSearchDecoration(search_, l.coAuthorsSearch());
  core::bindPlaceholder(search_, [](const l10n::AppLocalizations& t) { return t.coAuthorsSearch(); });
  connect(search_, &QLineEdit::textChanged, this, [this] { applySearch(); });
  column->addWidget(search_);

  error_ = new QLabel;
  error_->setTextFormat(Qt::PlainText);
  error_->setObjectName(QStringLiteral("coAuthorError"));
  error_->setWordWrap(true);
  QFont ef = error_->font();
  ef.setPixelSize(kErrorPixels);
  error_->setFont(ef);
  QPalette ep = error_->palette();
  ep.setColor(QPalette::WindowText, QColor::fromRgba(core::kErrorRed));
  error_->setPalette(ep);
  error_->setContentsMargins(4, 8, 4, 0);
  error_->hide();
  column->addWidget(error_);
  column->addSpacing(8);

  listHost_ = new QWidget;
  listHost_->setObjectName(QStringLiteral("coAuthorList"));
  list_ = new QVBoxLayout(listHost_);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(0);
  // The stretch stays the last item: rows and placeholders are inserted by index in front of it,
  // which keeps them packed at the top.
  list_->addStretch(1);
  column->addWidget(listHost_, 1);

  if (ProviderContainer* c = container_.get())
    listening_->user =
        c->listen(auth::currentUserProvider, [this, alive = lifetime_.token()](const auto*, const auto&) {
          if (alive) sync();
        });
  // Has to come after the search field and the list are built, since rebuildRows reads the one and
  // inserts into the other.
  sync();
}

CoAuthorPickerSheet::~CoAuthorPickerSheet() { lifetime_.end(); }

// Asks isHidden and not isVisible, because a child of a sheet that is not on screen yet is not
// visible even when its error has been set.
QString CoAuthorPickerSheet::errorText() const { return error_->isHidden() ? QString() : error_->text(); }

void CoAuthorPickerSheet::setError(std::optional<QString> text) {
  error_->setText(text.value_or(QString()));
  error_->setVisible(text.has_value());
}

// Decides what the list area holds, in this order: nobody signed in gives the empty list, a
// failure of either follow list gives a message, a list still without a value gives the loader,
// and otherwise the rows are built.
void CoAuthorPickerSheet::sync() {
  ProviderContainer* c = container_.get();
  const std::optional<auth::AppUser> me = c ? c->read(auth::currentUserProvider) : std::nullopt;
  if (!me) {
    listening_->following = {};
    listening_->followers = {};
    // Clearing the uid makes a later sign-in subscribe again, even for the same user.
    listening_->uid.clear();
    loading_ = false;
    rebuildRows({});
    return;
  }
  // Subscribes only when the user id changes; other changes to the signed-in user reuse the
  // listeners. A set `me` implies a live container, so `c` is used from here on without another
  // test.
  if (listening_->uid != me->uid) {
    listening_->uid = me->uid;
    auto again = [this, alive = lifetime_.token()](const auto*, const auto&) {
      if (alive) sync();
    };
    listening_->following = c->listen(followingIdsProvider(me->uid), again);
    listening_->followers = c->listen(followerIdsProvider(me->uid), again);
  }
  const auto following = c->read(followingIdsProvider(me->uid));
  const auto followers = c->read(followerIdsProvider(me->uid));
  // Tested before the values, so a failure of one list shows at once even while the other is still
  // loading.
  if (following.hasError() || followers.hasError()) {
    loading_ = false;
    offered_.clear();
    auto* label = core::themedLabel(kLinePixels, QFont::Normal, &AppColors::textSecondary);
    core::bindText(label, [](const l10n::AppLocalizations& t) { return t.commonUnknownError(); });
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setContentsMargins(kErrorPadding, kErrorPadding, kErrorPadding, kErrorPadding);
    showPlaceholder(label, label->text());
    return;
  }
  if (!following.hasValue() || !followers.hasValue()) {
    loading_ = true;
    auto* holder = new QWidget;
    auto* box = new QVBoxLayout(holder);
    box->setContentsMargins(kLoaderPadding, kLoaderPadding, kLoaderPadding, kLoaderPadding);
    box->addWidget(new core::ClimberLoader(kLoaderSize), 0, Qt::AlignCenter);
    showPlaceholder(holder, {});
    return;
  }
  loading_ = false;
  const QStringList candidates = coAuthorCandidates(following.value(), followers.value());
  rebuildRows(offeredCoAuthors(candidates, me->uid, leaveOut_));
}

QString CoAuthorPickerSheet::placeholderText() const {
  // Reads the label itself, since bound text can change after the placeholder was made. The loader
  // is not a label and falls through to the stored text, which is empty for it.
  if (auto* label = qobject_cast<const QLabel*>(placeholder_)) return label->text();
  return placeholderText_;
}

// Removes the rows first, so the list holds either rows or one placeholder. Inserting the widget
// into the layout gives it a parent, and the next call or rebuild deletes it.
void CoAuthorPickerSheet::showPlaceholder(QWidget* placeholder, const QString& text) {
  for (CoAuthorFriendRow* row : rows_) delete row;
  rows_.clear();
  delete placeholder_;
  placeholder_ = placeholder;
  placeholder_->setObjectName(QStringLiteral("coAuthorPlaceholder"));
  placeholderText_ = text;
  list_->insertWidget(0, placeholder_);
}

void CoAuthorPickerSheet::rebuildRows(const QStringList& offered) {
  // An unchanged offer keeps its rows, and with them focus and loaded users. Equal ids alone are
  // not enough: the loader removes the rows but leaves offered_ as it was, so the ids can match
  // with nothing to show.
  if (offered == offered_ && !placeholder_ && !rows_.isEmpty()) return;
  offered_ = offered;
  for (CoAuthorFriendRow* row : rows_) delete row;
  rows_.clear();
  delete placeholder_;
  // Set to null because showPlaceholder deletes this pointer again when the offer is empty, and
  // because a leftover value would defeat the early return above.
  placeholder_ = nullptr;
  placeholderText_.clear();
  if (offered_.isEmpty()) {
    auto* label = core::themedLabel(kLinePixels, QFont::Normal, &AppColors::textSecondary);
    core::bindText(label, [](const l10n::AppLocalizations& t) { return t.coAuthorsNoFriends(); });
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setContentsMargins(kEmptyPadding, kEmptyPadding, kEmptyPadding, kEmptyPadding);
    showPlaceholder(label, label->text());
    return;
  }
  // New rows start with the search already typed, so a rebuild does not bring filtered people
  // back.
  const QString key = coAuthorSearchKey(search_->text());
  int at = 0;
  for (const QString& id : offered_) {
    // The id is captured by value because the row passes only the name. The coroutine is detached,
    // as a tap has nobody to await it.
    auto* row = new CoAuthorFriendRow(container_.get(), id, key, [this, id, alive = lifetime_.token()](QString name) {
      if (alive) async::detach(choose(id, std::move(name)));
    });
    rows_.append(row);
    // Each insertion pushes the stretch back: three ids take places 0, 1 and 2 and leave it at 3.
    list_->insertWidget(at++, row);
  }
}

// Rows are hidden, not removed, so clearing the search restores them in the offered order without
// loading anything again.
void CoAuthorPickerSheet::applySearch() {
  const QString key = coAuthorSearchKey(search_->text());
  for (CoAuthorFriendRow* row : rows_) row->setSearchKey(key);
}

// Asks whether the person refuses and closes the sheet only on a clear no. The strings are taken
// by value because they must last across the suspension, whatever happens to the row that sent
// them.
async::Task<void> CoAuthorPickerSheet::choose(QString uid, QString name) {
  // A second tap during a running check is dropped, so there is at most one check at a time.
  if (busy_ || closed_) co_return;
  busy_ = true;
  setError(std::nullopt);
  // Taken before the suspension, because afterwards `this` may be gone and the guard could no
  // longer be asked.
  const async::AliveToken alive = lifetime_.token();
  // The local shared pointer keeps the repository alive during the check, even if the sheet is
  // destroyed meanwhile. One given through setRepository wins over the provider's.
  std::shared_ptr<RouteRepository> repository = repository_;
  if (!repository)
    if (ProviderContainer* c = container_.get()) repository = c->read(coAuthorRepositoryProvider);
  bool refused = false;
  // Having no repository counts as a failed check, not as consent.
  bool failed = !repository;
  if (repository) {
    try {
      async::Task<bool> checking = repository->refusesCoAuthorship(uid, ownerId_);
      refused = co_await checking;
    } catch (...) {
      // The backend refuses a co-author who blocked the owner, and would fail the whole saved
      // edit with it: a check that could not be made adds nobody.
      failed = true;
    }
  }
  // The token comes first because closed_ is a member and may only be read while the sheet lives.
  // The sheet can have been closed meanwhile, for instance through the QR buttons, and then the
  // answer no longer matters.
  if (!alive || closed_) co_return;
  if (failed || refused) {
    // Released so that the user can try again or pick somebody else. On success it stays set,
    // since the sheet is closing.
    busy_ = false;
    const l10n::AppLocalizations& l = core::l10nOf(this);
    setError(failed ? l.commonUnknownError() : l.coAuthorsRefused());
    co_return;
  }
  close(core::AuthorRef{uid, name});
}

void CoAuthorPickerSheet::close(std::optional<core::AuthorRef> picked) {
  if (closed_) return;
  // Set before the callback, so a nested or later close returns at once and onClose_ runs at most
  // once.
  closed_ = true;
  // Calls a copy, which stays valid even if the callback destroys the sheet and onClose_ with it.
  if (auto f = onClose_) f(std::move(picked));
}

// Swaps this sheet for the one with the user's QR code; the picker itself ends with nobody chosen.
void CoAuthorPickerSheet::showMyQr() {
  QWidget* host = window();
  platform::router::Router* router = platform::router::Router::of(this);
  QWidget* root = router ? static_cast<QWidget*>(router->rootNavigator()) : host;
  // The host is found before closing, since the sheet may not be usable for a lookup afterwards.
  // The guarded pointer turns null if the host is destroyed in the meantime.
  QPointer<QWidget> target = root;
  close(std::nullopt);
  if (target) showFriendQrSheet(target);
}

// Follows the same order as showMyQr: find the host, close with nobody, then open the scanner only
// if the host still exists.
void CoAuthorPickerSheet::scan() {
  platform::router::Router* router = platform::router::Router::of(this);
  QPointer<QWidget> target = router ? static_cast<QWidget*>(router->rootNavigator()) : window();
  close(std::nullopt);
  if (target) walls::QrScannerScreen::open(target);
}

// ---- showCoAuthorPicker ----

async::Task<std::optional<core::AuthorRef>> showCoAuthorPicker(QWidget* context, QString ownerId,
                                                               QSet<QString> leaveOut) {
  if (!context) co_return std::nullopt;
  // Shared between this coroutine and the sheet's callback, so it lasts as long as either still
  // needs it.
  auto done = std::make_shared<async::Completer<std::optional<core::AuthorRef>>>();
  ProviderContainer* container = platform::state::ProviderScope::containerOf(context);
  auto* sheet = new CoAuthorPickerSheet(container, std::move(ownerId), std::move(leaveOut),
                                        [done](std::optional<core::AuthorRef> picked) { done->tryComplete(picked); });
  async::Task<std::optional<core::AuthorRef>> picking = awaitPickerSheet(context, sheet, done, kMaxHeight);
  std::optional<core::AuthorRef> picked = co_await picking;
  co_return picked;
}

}  // namespace dorv::routes::editor
