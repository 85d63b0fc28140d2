/*
 * Shows the upcoming meetups under day headers, with a category filter in the bar and a card that
 * starts a new one. refresh watches the providers, keeps their values in fields and picks the
 * loader, the error view or the list. rebuildList makes the list's content anew from those fields,
 * and a tapped filter or a new language runs it as well. shownState_ names the page on show and
 * guards those rebuilds. Adding runs as a coroutine that asks the repository, opens the editor and
 * waits for it to close, with busy_ barring a second run meanwhile.
 */
#include "features/invites/presentation/meetups_screen.h"

#include <algorithm>

#include <QAbstractButton>
#include <QLinearGradient>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/providers/device_providers.h"
#include "core/router/locations.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/widgets/adaptive.h"
#include "core/widgets/badges.h"
#include "core/widgets/climber_loader.h"
#include "core/widgets/dialog_kit.h"
#include "core/widgets/await_completion.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/error_views.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/page_stack.h"
#include "core/widgets/person_list.h"
#include "core/widgets/progress_indicator.h"
#include "core/widgets/text_styles.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/invites/presentation/invite_providers.h"
#include "features/invites/presentation/meetup_cards.h"
#include "features/invites/presentation/meetup_style.h"
#include "l10n/app_localizations.h"
#include "platform/async/completer.h"
#include "platform/async/scheduler.h"
#include "platform/device/haptics.h"
#include "platform/router/router.h"
#include "platform/state/provider_container.h"
#include "platform/ui/scroll_view.h"

namespace dorv::invites {

namespace internal {

namespace {
constexpr int kChipHeight = 36;
// The height of the painted card alone; the widget is 10 taller to leave room for the shadow.
constexpr int kAddCardHeight = 84;
constexpr int kAddIconBox = 48;
}  // namespace

// A filter chip: filled with its colour and white while selected, else the card colour with a
// border and the icon in the colour.
class CategoryChip final : public QAbstractButton {
 public:
  // No category means the chip for all meetups, which has its own object name, label and colour
  // and carries no icon.
  CategoryChip(std::optional<InviteCategory> category, QWidget* parent = nullptr)
      : QAbstractButton(parent), category_(category) {
    setObjectName(category ? QStringLiteral("meetupFilter_") + inviteCategoryName(*category)
                           : QStringLiteral("meetupFilter_all"));
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    QFont f = font();
    f.setPixelSize(14);
    f.setWeight(QFont::DemiBold);
    setFont(f);
    // The label is set only here, and its width decides the chip's size, so the layout has to
    // measure again in a new language.
    core::onLanguageChange(this, [this] {
      const l10n::AppLocalizations& l = core::l10nOf(this);
      setText(category_ ? meetupCategoryLabelFor(l, *category_) : l.meetupCatAll());
      setAccessibleName(text());
      updateGeometry();
      update();
    });
    core::onThemeChange(this, [this] { update(); });
  }
  std::optional<InviteCategory> category() const { return category_; }
  QSize sizeHint() const override {
    // The icon counts 18 plus a gap of 6, the same 24 by which paintEvent moves the text. A label
    // 60 wide gives 14 + 24 + 60 + 14 = 112 with an icon and 88 without.
    const int icon = category_ ? 18 + 6 : 0;
    return {14 + icon + fontMetrics().horizontalAdvance(text()) + 14, kChipHeight};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const core::AppColors c = core::AppColorsX::col(this);
    const QColor colour = category_ ? meetupStyle(*category_).color : QColor::fromRgba(kMeetupBlue);
    // Inset by half a pixel so that the 1 pixel border stays sharp and inside the widget; a chip
    // 36 high gets a radius of 17.5 and so round ends.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double r = box.height() / 2;
    if (isChecked()) {
      p.setPen(Qt::NoPen);
      p.setBrush(colour);
    } else {
      p.setPen(QPen(c.border, 1));
      p.setBrush(c.card);
    }
    p.drawRoundedRect(box, r, r);
    if (hasFocus()) {
      p.setPen(QPen(c.accent, 2));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(box.adjusted(1, 1, -1, -1), r - 1, r - 1);
    }
    int x = 14;
    if (category_) {
      const MeetupStyle style = meetupStyle(*category_);
      p.setPen(isChecked() ? QColor(Qt::white) : style.color);
      p.setFont(core::materialIconFont(18));
      p.drawText(QRect(x, 0, 18, height()), Qt::AlignCenter, style.icon);
      x += 24;
    }
    p.setPen(isChecked() ? QColor(Qt::white) : c.text);
    p.setFont(font());
    p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
  }

 private:
  std::optional<InviteCategory> category_;
};

// The sign at one end of the chip row that more chips lie beyond it: the page colour fading in
// over the row's end with a chevron; a click moves the row by most of its width.
class ScrollMoreHint final : public QAbstractButton {
 public:
  ScrollMoreHint(bool forward, QWidget* parent) : QAbstractButton(parent), forward_(forward) {
    setObjectName(forward ? QStringLiteral("meetupFilterMoreAfter") : QStringLiteral("meetupFilterMoreBefore"));
    setCursor(Qt::PointingHandCursor);
    // Keyboard focus skips the hints; the chips themselves take it.
    setFocusPolicy(Qt::NoFocus);
    setFixedWidth(kWidth);
    core::onThemeChange(this, [this] { update(); });
  }
  static constexpr int kWidth = 44;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const core::AppColors c = core::AppColorsX::col(this);
    // The page colour at zero alpha, so the fade changes in opacity and not in hue.
    QColor clear = c.background;
    clear.setAlpha(0);
    // Runs from the inner edge towards the row's end and is solid before it gets there. Over the
    // width of 44, the forward hint is solid from x = 26.4 and the backward one below 17.6, which
    // leaves a plain ground for the chevron.
    QLinearGradient fade(forward_ ? QPointF(0, 0) : QPointF(width(), 0),
                         forward_ ? QPointF(width() * 0.6, 0) : QPointF(width() * 0.4, 0));
    fade.setColorAt(0, clear);
    fade.setColorAt(1, c.background);
    p.fillRect(rect(), fade);
    p.setPen(c.textSecondary);
    p.setFont(core::materialIconFont(24));
    // The 6 taken off the height centres the chevron on the chips, whose row has 4 above and 10
    // below: in a row 50 high the chips' middle is 4 + 18 = 22, and so is (50 - 6) / 2.
    p.drawText(QRect(forward_ ? width() - 28 : 4, 0, 24, height() - 6), Qt::AlignCenter,
               forward_ ? QStringLiteral("chevron_right") : QStringLiteral("chevron_left"));
  }

 private:
  bool forward_;
};

// "All" and one chip per category in a row that scrolls sideways; an end with more chips beyond
// it shows so.
class CategoryFilter final : public QWidget {
 public:
  // A click only reports the chip's category through onTap. The owner decides on the selection and
  // hands it back through setSelection, so the filter keeps no selection of its own beyond the
  // chips' checked state.
  explicit CategoryFilter(std::function<void(std::optional<InviteCategory>)> onTap) : onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("meetupCategoryFilter"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new platform::ui::ScrollView(Qt::Horizontal);
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(16, 4, 16, 10);
    layout->setSpacing(8);
    new core::SidePadding(this, layout);
    // The empty entry comes first and becomes the chip for all meetups.
    QList<std::optional<InviteCategory>> all{std::nullopt};
    for (InviteCategory category : kInviteCategories) all.append(category);
    for (const std::optional<InviteCategory>& category : all) {
      auto* chip = new CategoryChip(category);
      connect(chip, &QAbstractButton::clicked, this, [this, category] { onTap_(category); });
      chips_.append(chip);
      layout->addWidget(chip);
    }
    layout->addStretch(1);
    scroll->setWidget(row);
    outer->addWidget(scroll);
    scroll_ = scroll;
    // Made after the scroll view, and as children of the filter rather than of the row, so they
    // lie over the chips and stay put while the row moves.
    before_ = new ScrollMoreHint(false, this);
    after_ = new ScrollMoreHint(true, this);
    // Moves by 80% of the visible width, so some chips stay in view for orientation. With 300
    // visible, a position of 100 and a maximum of 400, one step forward goes to 340, and the next
    // is clamped from 580 to 400.
    const auto step = [this](double direction) {
      const double to = scroll_->position() + direction * scroll_->viewportExtent() * 0.8;
      scroll_->animateTo(std::clamp(to, 0.0, scroll_->maxPosition()));
    };
    connect(before_, &QAbstractButton::clicked, this, [step] { step(-1); });
    connect(after_, &QAbstractButton::clicked, this, [step] { step(1); });
    connect(scroll, &platform::ui::Scrollable::positionChanged, this, [this] { placeHints(); });
    setSelection(std::nullopt);
  }
  // Sets each chip, because a checkable button has already toggled itself when its click arrives.
  // Clicking the chip for all meetups while it is selected unchecks it, and this checks it again.
  void setSelection(std::optional<InviteCategory> selected) {
    for (CategoryChip* chip : chips_) {
      chip->setChecked(chip->category() == selected);
      chip->update();
    }
  }

 protected:
  // The queued call has this widget as its context, so Qt drops it if the filter is destroyed
  // first.
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    // After the row has laid its chips out for the new width.
    QMetaObject::invokeMethod(
        this, [this] { placeHints(); }, Qt::QueuedConnection);
  }

 private:
  // Runs on each move of the row as well as after a resize, since the position decides which ends
  // have chips beyond them.
  void placeHints() {
    const double position = scroll_->position();
    before_->setGeometry(0, 0, ScrollMoreHint::kWidth, height());
    after_->setGeometry(width() - ScrollMoreHint::kWidth, 0, ScrollMoreHint::kWidth, height());
    // One pixel of tolerance keeps a fractional position from showing a hint at an end: with a
    // maximum of 400, the forward hint is gone from 399 on.
    before_->setVisible(position > 1);
    after_->setVisible(position < scroll_->maxPosition() - 1);
    before_->raise();
    after_->raise();
  }

  std::function<void(std::optional<InviteCategory>)> onTap_;
  QList<CategoryChip*> chips_;
  platform::ui::ScrollView* scroll_ = nullptr;
  ScrollMoreHint* before_ = nullptr;
  ScrollMoreHint* after_ = nullptr;
};

// The card that starts a new meetup: the blue gradient, a plus (a spinner while busy), the title
// and subtitle, and the active count's pill when there is one.
class AddCard final : public QAbstractButton {
 public:
  explicit AddCard(QWidget* parent = nullptr) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("meetupsAddCard"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // 84 for the card and 10 for the shadow that paintEvent draws below it.
    setFixedHeight(kAddCardHeight + 10);
    spinner_ = new core::CircularProgressIndicator(22, 2.5, Qt::white, this);
    spinner_->setObjectName(QStringLiteral("meetupsAddSpinner"));
    spinner_->hide();
    core::onLanguageChange(this, [this] {
      setAccessibleName(core::l10nOf(this).meetupsAdd());
      update();
    });
  }
  // The spinner is a child widget, so it is shown here, while the plus it replaces is left out by
  // the repaint.
  void setBusy(bool busy) {
    busy_ = busy;
    spinner_->setVisible(busy);
    update();
  }
  bool isBusy() const { return busy_; }
  void setActiveCount(int count) {
    count_ = count;
    update();
  }
  // The pill's text, or empty without one.
  QString pillText() const { return count_ > 0 ? core::l10nOf(this).meetupActiveCount(count_) : QString(); }

 protected:
  void resizeEvent(QResizeEvent*) override {
    // Centres the spinner in the icon box that paintEvent draws at 16, 18. The 18 is (84 - 48) /
    // 2, so the box sits in the middle of the card; a spinner 22 wide and high lands at 29, 31.
    spinner_->move(16 + (kAddIconBox - spinner_->width()) / 2, 18 + (kAddIconBox - spinner_->height()) / 2);
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card(0, 0, width(), kAddCardHeight);
    const QColor blue = QColor::fromRgba(kMeetupBlue);
    // A soft blue shadow below the card.
    for (int i = 1; i <= 6; ++i) {
      QColor s = blue;
      s.setAlphaF(0.05);
      p.setPen(Qt::NoPen);
      p.setBrush(s);
      p.drawRoundedRect(card.adjusted(i, 2 + i, -i, i), 20, 20);
    }
    QLinearGradient g(card.topLeft(), card.bottomRight());
    g.setColorAt(0, QColor(0x2A7BDE));
    g.setColorAt(1, QColor(0x0F4FA8));
    p.setBrush(g);
    p.drawRoundedRect(card, 20, 20);
    if (hasFocus()) {
      p.setPen(QPen(Qt::white, 2));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(card.adjusted(2, 2, -2, -2), 18, 18);
    }
    const QRectF iconBox(16, 18, kAddIconBox, kAddIconBox);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 56));
    p.drawRoundedRect(iconBox, 14, 14);
    if (!busy_) {
      p.setPen(Qt::white);
      p.setFont(core::materialIconFont(28));
      p.drawText(iconBox, Qt::AlignCenter, QStringLiteral("add"));
    }
    const l10n::AppLocalizations& l = core::l10nOf(this);
    const QString pill = pillText();
    QFont pillFont = font();
    pillFont.setPixelSize(12);
    pillFont.setWeight(QFont::Bold);
    // 10 of padding on each side of the text; zero also tells the next lines that no pill needs
    // room.
    const int pillWidth = pill.isEmpty() ? 0 : QFontMetrics(pillFont).horizontalAdvance(pill) + 20;
    const double textLeft = iconBox.right() + 14;
    // The pill's width and a gap of 10 are taken off first, so a long title is elided before it
    // reaches the pill. On a card 400 wide with a pill of 80, the text starts at 78 and gets 400 -
    // 78 - 16 - 90 = 216.
    const double textWidth = width() - textLeft - 16 - (pillWidth ? pillWidth + 10 : 0);
    QFont title = font();
    title.setPixelSize(17);
    title.setWeight(QFont::ExtraBold);
    QFont sub = font();
    sub.setPixelSize(13);
    p.setPen(Qt::white);
    p.setFont(title);
    p.drawText(QRectF(textLeft, 18, textWidth, 24), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(title).elidedText(l.meetupsAdd(), Qt::ElideRight, int(textWidth)));
    p.setFont(sub);
    p.setPen(QColor(255, 255, 255, 235));
    p.drawText(QRectF(textLeft, 42, textWidth, 22), Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(sub).elidedText(l.meetupsAddSubtitle(), Qt::ElideRight, int(textWidth)));
    if (!pill.isEmpty()) {
      const QRectF pillBox(width() - 16 - pillWidth, (kAddCardHeight - 26) / 2.0, pillWidth, 26);
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(255, 255, 255, 60));
      p.drawRoundedRect(pillBox, 13, 13);
      p.setPen(Qt::white);
      p.setFont(pillFont);
      p.drawText(pillBox, Qt::AlignCenter, pill);
    }
  }

 private:
  core::CircularProgressIndicator* spinner_;
  bool busy_ = false;
  int count_ = 0;
};

}  // namespace internal

// Flattens the meetups into rows that hold either a day or an invite. A header is added whenever
// the local date differs from that of the row before, so the input must be ordered by day or a
// date gets several headers. Two meetups on Friday and one on Saturday give five rows: header, two
// cards, header, card.
QList<MeetupListRow> meetupListRows(const QList<Invite>& invites, std::optional<InviteCategory> category) {
  QList<MeetupListRow> rows;
  std::optional<QDate> last;
  for (const Invite& invite : invites) {
    // Skipped before the date is looked at, so a day whose meetups are all filtered out gets no
    // header.
    if (category && invite.category != *category) continue;
    const QDate date = invite.day.toLocalTime().date();
    if (!last || *last != date) rows.append(MeetupListRow{invite.day, std::nullopt});
    last = date;
    rows.append(MeetupListRow{std::nullopt, invite});
  }
  return rows;
}

namespace {

// A dialog with the message and "OK"; finishes when it is closed.
platform::async::Task<void> explain(QWidget* context, const QString& message) {
  QBoxLayout* layout = nullptr;
  QWidget* content = core::dialogColumn(context, &layout);
  QLabel* body = core::dialogBody(context, message);
  body->setObjectName(QStringLiteral("meetupsDialogText"));
  layout->addWidget(body);
  layout->addWidget(core::dialogTextButton(QStringLiteral("OK"), true, QStringLiteral("meetupsDialogOk")), 0,
                    Qt::AlignRight);
  co_await core::awaitClosed(core::showAppDialog(context, content));
}

}  // namespace

// Finishes when the editor or the explaining dialog is closed, so a caller can stay busy for that
// long. Without a signed-in user it ends silently. The container is read only before the first
// wait; after that the coroutine works with its own hold on the repository.
platform::async::Task<void> openNewMeetup(QWidget* context, platform::state::ProviderContainer& container) {
  const std::optional<auth::AppUser> user = container.read(auth::currentUserProvider);
  if (!user) co_return;
  const std::shared_ptr<InvitesRepository> repository = container.read(invitesRepositoryProvider);
  // The view can be destroyed during a wait, and this pointer then turns null, so it is tested
  // after each wait on the repository.
  QPointer<QWidget> view(context);
  std::optional<QString> message;
  const bool banned = co_await repository->isBanned(user->uid);
  if (!view) co_return;
  // A ban takes precedence: the free slot is then not asked for, and the limit is not mentioned.
  if (banned) {
    message = core::l10nOf(view).meetupErrorBanned();
  } else {
    const std::optional<int> slot = co_await repository->freeSlot(user->uid);
    if (!view) co_return;
    if (!slot) message = core::l10nOf(view).meetupErrorLimit();
  }
  // The view may still exist but be hidden because the user has moved on; neither a dialog nor the
  // editor should then open over another page.
  if (!view || !view->isVisible()) co_return;
  if (message) {
    co_await explain(view, *message);
    co_return;
  }
  platform::router::Router* router = platform::router::Router::of(view);
  if (!router) co_return;
  // The callback holds a copy of the completer, and completing it releases the wait below once the
  // pushed page is closed.
  platform::async::Completer<void> closed;
  router->push(core::newMeetupLocation(), {}, [closed](const std::any&) { closed.tryComplete(); });
  co_await closed.future();
}

MeetupsScreen::MeetupsScreen(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("meetupsScreen"));
  setAutoFillBackground(true);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  auto* bar = new core::FrostedAppBar(QString(), this);
  bar->setObjectName(QStringLiteral("meetupsBar"));
  auto* title = new QWidget;
  title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* titleRow = new QHBoxLayout(title);
  titleRow->setContentsMargins(0, 0, 0, 0);
  titleRow->setSpacing(6);
  QLabel* titleText = core::themedLabel(20, QFont::ExtraBold, &core::AppColors::text);
  titleText->setObjectName(QStringLiteral("meetupsTitle"));
  titleRow->addWidget(titleText);
  titleRow->addStretch(1);
  bar->setTitleWidget(title);
  auto* addButton = new QPushButton(QStringLiteral("add"));
  addButton->setObjectName(QStringLiteral("meetupsAddButton"));
  addButton->setFont(core::materialIconFont(24));
  addButton->setFlat(true);
  addButton->setCursor(Qt::PointingHandCursor);
  // The bar's button and the card in the list both run add(), so the guard against a second run
  // sits there and not in either button.
  connect(addButton, &QPushButton::clicked, this, [this] { add(); });
  core::onThemeChange(addButton, [addButton] {
    addButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 8px; }")
                                 .arg(core::AppColorsX::col(addButton).text.name()));
  });
  bar->setActions({addButton});
  filter_ = new internal::CategoryFilter([this](std::optional<InviteCategory> category) { select(category); });
  bar->setBottom(filter_, kFilterHeight);
  // The safety note: its dialog's texts follow the language while it is open.
  auto* info = new core::InfoDotButton([this] { platform::async::detach(showSafetyNote()); });
  info->setObjectName(QStringLiteral("meetupsSafetyInfo"));
  // Index 1 puts the dot between the title and the stretch, right after the text.
  titleRow->insertWidget(1, info);
  core::onLanguageChange(this, [this, titleText, addButton, info] {
    const l10n::AppLocalizations& l = core::l10nOf(this);
    titleText->setText(l.navMeetups());
    addButton->setToolTip(l.meetupsAdd());
    addButton->setAccessibleName(l.meetupsAdd());
    info->setToolTip(l.inviteSafetyTitle());
    info->setAccessibleName(l.inviteSafetyTitle());
    // The cards and headers speak the language in use.
    if (shownState_ == QStringLiteral("list")) rebuildList();
  });
  root->addWidget(bar);
  pages_ = new core::PageStack;
  root->addWidget(pages_, 1);
  pages_->showBody(QStringLiteral("loading"), core::centredLoader());
  // Kept in step with the page by hand: whoever shows another page sets this too, as refresh and
  // rebuildList rely on it.
  shownState_ = QStringLiteral("loading");
  core::onThemeChange(this, [this] { core::fillBackground(this, core::AppColorsX::col(this).background); });
}

// Ends the tokens handed out, so a runAdd still waiting stops before it touches the screen.
MeetupsScreen::~MeetupsScreen() { lifetime_.end(); }

platform::async::Task<void> MeetupsScreen::showSafetyNote() {
  QBoxLayout* layout = nullptr;
  QWidget* content = core::dialogColumn(this, &layout);
  content->setObjectName(QStringLiteral("meetupsSafetyNote"));
  layout->addWidget(
      core::dialogTitle(this, core::LocalText([](const l10n::AppLocalizations& l) { return l.inviteSafetyTitle(); })));
  layout->addWidget(
      core::dialogBody(this, core::LocalText([](const l10n::AppLocalizations& l) { return l.inviteSafetyBody(); })));
  layout->addWidget(core::dialogTextButton(QStringLiteral("OK"), true, QStringLiteral("meetupsSafetyOk")), 0,
                    Qt::AlignRight);
  co_await core::awaitClosed(core::showAppDialog(this, content));
}

QString MeetupsScreen::state() const { return shownState_; }

// Worked out from the data and the filter rather than from the widgets. While the loader or an
// error shows, the ids of an earlier list are held back.
QStringList MeetupsScreen::listedIds() const {
  QStringList ids;
  for (const MeetupListRow& row : meetupListRows(invites_, selected_))
    if (row.invite) ids.append(row.invite->id);
  return shownState_ == QStringLiteral("list") ? ids : QStringList();
}

// Read from the labels on show, found by object name, so the texts are in upper case and in the
// order of the list.
QStringList MeetupsScreen::dayHeaders() const {
  QStringList headers;
  if (!content_) return headers;
  for (QLabel* label : content_->findChildren<QLabel*>(QStringLiteral("meetupDayHeader")))
    headers.append(label->text());
  return headers;
}

QString MeetupsScreen::addCardPill() const { return addCard_ ? addCard_->pillText() : QString(); }

// All three providers are watched before any early return, so a change in one of them refreshes
// the screen whichever page is showing.
void MeetupsScreen::refresh(platform::state::WidgetRef& ref) {
  if (!ref.container()) return;
  const auto upcoming = ref.watch(upcomingInvitesProvider);
  activeCount_ = ref.watch(ownActiveInviteCountProvider);
  viewer_ = ref.watch(invitesUidProvider);
  // An error takes over the page only when there is no value at all; if a reload fails after a
  // list has arrived, that list stays up.
  if (upcoming.hasError() && !upcoming.hasValue()) {
    // These point into the page about to be replaced. Clearing them keeps setBusy, addCardPill and
    // dayHeaders, which test for null, from reaching into it later.
    scroll_ = nullptr;
    content_ = nullptr;
    addCard_ = nullptr;
    shownState_ = QStringLiteral("error");
    auto* error = new core::AsyncErrorView(upcoming.error(), [this] {
      // The container is looked up at the moment of the retry. Invalidating the provider makes it
      // load again, and the screen hears of the result because it watches it.
      if (platform::state::ProviderContainer* c = widgetRef().container()) c->invalidate(upcomingInvitesProvider);
    });
    error->setObjectName(QStringLiteral("meetupsError"));
    pages_->showBody(shownState_, error);
    return;
  }
  const InviteList* list = upcoming.valueOrNull();
  if (!list) {
    // A loader already on show is left alone, so its animation does not start over with each
    // refresh.
    if (shownState_ != QStringLiteral("loading")) {
      scroll_ = nullptr;
      content_ = nullptr;
      addCard_ = nullptr;
      shownState_ = QStringLiteral("loading");
      pages_->showBody(shownState_, core::centredLoader());
    }
    return;
  }
  invites_ = list->items;
  rebuildList();
}

// Builds the cards and headers from invites_, selected_, activeCount_, viewer_ and busy_, so those
// have to be set first. The scroll view is made only when the list was not on show, and is reused
// otherwise.
void MeetupsScreen::rebuildList() {
  if (shownState_ != QStringLiteral("list") || !scroll_) {
    scroll_ = new platform::ui::ScrollView;
    scroll_->setObjectName(QStringLiteral("meetupsList"));
    shownState_ = QStringLiteral("list");
    pages_->showBody(shownState_, scroll_);
  }
  // The scroll position stays: the content is replaced in place.
  content_ = new QWidget;
  column_ = new QVBoxLayout(content_);
  column_->setContentsMargins(16, 8, 16, kBottomSpace);
  column_->setSpacing(0);
  new core::SidePadding(content_, column_);
  addCard_ = new internal::AddCard;
  addCard_->setActiveCount(activeCount_);
  // The card is a new one each time, so the busy state is handed on from the screen; without this
  // a refresh during an add would bring back the plus.
  addCard_->setBusy(busy_);
  connect(addCard_, &QAbstractButton::clicked, this, [this] { add(); });
  column_->addWidget(addCard_);
  column_->addSpacing(14);
  const QList<MeetupListRow> rows = meetupListRows(invites_, selected_);
  if (rows.isEmpty()) {
    // An empty result under a filter gets its own text, since there may be meetups in other
    // categories.
    const bool filtered = selected_.has_value();
    auto* empty = new core::DorvEmptyState(
        QStringLiteral("event_available"),
        filtered ? core::LocalText([](const l10n::AppLocalizations& l) { return l.meetupsEmptyFiltered(); })
                 : core::LocalText([](const l10n::AppLocalizations& l) { return l.meetupsEmpty(); }));
    empty->setObjectName(filtered ? QStringLiteral("meetupsEmptyFiltered") : QStringLiteral("meetupsEmpty"));
    column_->addSpacing(40);
    column_->addWidget(empty);
  }
  const l10n::AppLocalizations& l = core::l10nOf(this);
  // Read once, so all headers agree on today even if midnight passes during the build.
  const QDateTime now = platform::async::defaultScheduler().now();
  bool firstHeader = true;
  for (const MeetupListRow& row : rows) {
    if (row.day) {
      QLabel* header = core::themedLabel(12, QFont::Bold, &core::AppColors::textSecondary);
      header->setObjectName(QStringLiteral("meetupDayHeader"));
      QFont f = header->font();
      f.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
      header->setFont(f);
      header->setText(meetupDayLabelFor(l, *row.day, now).toUpper());
      // The first header sits closer to what is above it; later ones get 12 to set the day apart
      // from the cards before.
      header->setContentsMargins(4, firstHeader ? 6 : 12, 4, 8);
      firstHeader = false;
      column_->addWidget(header);
      continue;
    }
    column_->addWidget(new MeetupCard(*row.invite, true, viewer_));
    column_->addSpacing(kCardGap);
  }
  // Takes up the spare height, so a short list stays at the top instead of spreading out.
  column_->addStretch(1);
  scroll_->setWidget(content_);
}

void MeetupsScreen::select(std::optional<InviteCategory> category) {
  if (auto haptics = core::hapticsOf(this)) haptics->perform(platform::device::HapticCue::selectionClick);
  // Tapping the selected category again clears the filter. Tapping the chip for all meetups ends
  // with no category either way: it is the empty value, and so is the result when it is already
  // selected.
  selected_ = selected_ == category ? std::nullopt : category;
  filter_->setSelection(selected_);
  if (shownState_ == QStringLiteral("list")) rebuildList();
}

// Stored as well as passed on, because the card may be missing now, under the loader or an error,
// or be rebuilt before the add ends.
void MeetupsScreen::setBusy(bool busy) {
  busy_ = busy;
  if (addCard_) addCard_->setBusy(busy);
}

void MeetupsScreen::add() {
  // runAdd sets the flag before its first wait, so a second tap finds it set.
  if (busy_) return;
  platform::async::detach(runAdd());
}

platform::async::Task<void> MeetupsScreen::runAdd() {
  if (auto haptics = core::hapticsOf(this)) haptics->perform(platform::device::HapticCue::selectionClick);
  platform::state::ProviderContainer* container = widgetRef().container();
  // Leaves before the busy state is set, so the card is not left spinning.
  if (!container) co_return;
  // Taken before the wait: afterwards the screen may be gone, and asking lifetime_ for a token
  // would already touch it.
  const platform::async::AliveToken alive = lifetime_.token();
  setBusy(true);
  std::exception_ptr failure;
  try {
    co_await openNewMeetup(this, *container);
  } catch (...) {
    // Only kept here and shown further down, because showing it needs the screen, which has to be
    // known to be alive first.
    failure = std::current_exception();
  }
  if (!alive) co_return;
  if (failure) core::showDorvNote(this, core::friendlyErrorMessage(this, failure), {.error = true});
  // Reached after success and failure alike, so a failed attempt can be repeated.
  setBusy(false);
}

}  // namespace dorv::invites
