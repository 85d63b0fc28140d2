/*
 * Shows the feedback form and hands the finished message to a background upload job. Typing runs
 * through limitText, which enforces the length and updates the counter. Picking and removing
 * photos change the list of paths, and showPhotos then rebuilds the strip from it. Sending checks
 * the text, the waiting time and the user, starts the job with copies of all it needs, and closes
 * the screen without waiting for the upload. Work that suspends while the form or a thumb may be
 * destroyed takes a lifetime token first and checks it before touching members.
 */
#include "features/feedback/presentation/feedback_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include "core/io/photo_picker.h"
#include "core/data/database_provider.h"
#include "core/io/image_io.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/navigation/safe_navigation.h"
#include "core/providers/device_providers.h"
#include "core/services/rate_limits.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/upload/upload_jobs.h"
#include "core/utils/doc_ids.h"
#include "core/widgets/adaptive.h"
#include "core/widgets/buttons.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/form_fields.h"
#include "core/widgets/interaction.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/retire_widget.h"
#include "core/widgets/text_styles.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/feedback/data/feedback_repository.h"
#include "features/feedback/domain/feedback_rules.h"
#include "l10n/app_localizations.h"
#include "platform/device/image_picker.h"
#include "platform/state/provider_container.h"
#include "platform/ui/note_host.h"
#include "platform/ui/scroll_view.h"

namespace dorv::feedback {

namespace {

// Photos, the add tile and the strip's height share this side, so the tiles fit the strip exactly.
constexpr int kThumb = 92;
constexpr int kThumbRadius = 12;
constexpr int kRemoveSize = 24;

// A picked photo cropped to fill its rounded square; the broken-image sign while it cannot be read.
class PhotoThumb final : public QWidget {
 public:
  PhotoThumb(const QString& path, QWidget* parent = nullptr) : QWidget(parent) {
    setFixedSize(kThumb, kThumb);
    // Reading runs detached from the constructor. Until the image is there, paintEvent fills the
    // tile with the border colour.
    platform::async::detach(load(path));
  }
  // Turns the token held by a running load() false, so a late result is dropped and not written
  // into a destroyed widget.
  ~PhotoThumb() override { lifetime_.end(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kThumbRadius, kThumbRadius);
    p.setClipPath(clip);
    const core::AppColors c = core::AppColorsX::col(this);
    if (image_.isNull()) {
      p.fillRect(rect(), c.border);
      return;
    }
    // Expanding makes the shorter side fit and lets the longer one overhang, and the offset
    // centres it. An image of 184 x 92 keeps that size and is drawn at x = (92 - 184) / 2 = -46,
    // so 46 pixels are clipped on each side.
    const QSize scaled = image_.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
    const QRect target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(),
                       scaled.height());
    p.drawImage(target, image_);
  }

 private:
  platform::async::Task<void> load(QString path) {
    // Taken before the first suspension, while the widget certainly exists.
    const platform::async::AliveToken alive = lifetime_.token();
    QImage image;
    try {
      platform::async::Task<QImage> reading = core::fileImage(path, 2 * kThumb);
      image = co_await reading;
    } catch (...) {
    }
    // The strip may have been rebuilt during the read, which destroys this thumb, so no member is
    // touched before this test. A failed read arrives here with a null image and keeps the plain
    // fill.
    if (!alive) co_return;
    image_ = image;
    update();
  }
  QImage image_;
  platform::async::LifetimeGuard lifetime_;
};

// The dark round remove control at a photo's top right corner.
class RemoveDot final : public QWidget {
 public:
  explicit RemoveDot(QWidget* parent = nullptr) : QWidget(parent) {
    setFixedSize(kRemoveSize, kRemoveSize);
    auto* icon = new core::MaterialIcon(QStringLiteral("close"), 16, Qt::white, this);
    // A 16 pixel icon in a 24 pixel circle leaves (24 - 16) / 2 = 4 on each side.
    icon->setGeometry(4, 4, 16, 16);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 170));
    p.drawEllipse(rect());
  }
};

// The add tile: the photo's size, an add-photo icon in the accent colour on the card.
class AddTile final : public QWidget {
 public:
  explicit AddTile(QWidget* parent = nullptr) : QWidget(parent) {
    setFixedSize(kThumb, kThumb);
    // Created without a colour; the theme callback below supplies the accent and follows later
    // theme changes.
    icon_ = new core::MaterialIcon(QStringLiteral("add_photo_alternate"), 30, QColor(), this);
    icon_->setGeometry((kThumb - 30) / 2, (kThumb - 30) / 2, 30, 30);
    core::onThemeChange(this, [this] { icon_->setColor(core::AppColorsX::col(this).accent); });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const core::AppColors c = core::AppColorsX::col(this);
    p.setPen(QPen(c.border, 1));
    p.setBrush(c.card);
    // The inset of half a pixel puts the one-pixel border on pixel centres, which keeps it sharp
    // and inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kThumbRadius, kThumbRadius);
  }

 private:
  core::MaterialIcon* icon_;
};

}  // namespace

// Builds the form from top to bottom. Texts are set in language callbacks, so a change of language
// updates them in place and keeps what the user has typed.
FeedbackScreen::FeedbackScreen(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("feedbackScreen"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  auto* bar = new core::FrostedAppBar(QString(), this);
  bar->setObjectName(QStringLiteral("feedbackBar"));
  bar->setBackFallback(QStringLiteral("/profile"));
  core::onLanguageChange(bar, [bar] { bar->setTitle(core::l10nOf(bar).missing_feature_question()); });
  root->addWidget(bar);

  auto* scroll = new platform::ui::ScrollView(Qt::Vertical, this);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 16, 16, 32);
  column->setSpacing(0);
  new core::SidePadding(this, column);

  QLabel* promise = core::themedLabel(14, QFont::Normal, &core::AppColors::textSecondary);
  promise->setObjectName(QStringLiteral("feedbackPromise"));
  promise->setWordWrap(true);
  core::bindText(promise, [](const l10n::AppLocalizations& l) { return l.feedbackPromise(); });
  column->addWidget(promise);
  column->addSpacing(14);

  text_ = new core::DorvTextArea;
  text_->setObjectName(QStringLiteral("feedbackText"));
  // The field takes the height of five to ten lines; longer text scrolls inside it.
  text_->setMinimumHeight(text_->heightForLines(5));
  text_->setMaximumHeight(text_->heightForLines(10));
  // Without this the Tab key would insert a tab, and a keyboard user could not move on to the
  // photos and the send button.
  text_->setTabChangesFocus(true);
  core::onLanguageChange(text_, [this] { text_->setPlaceholderText(core::l10nOf(text_).write_wishlist_idea()); });
  connect(text_, &QPlainTextEdit::textChanged, this, [this] { limitText(); });
  column->addWidget(text_);
  counter_ = core::themedLabel(12, QFont::Normal, &core::AppColors::textSecondary);
  counter_->setObjectName(QStringLiteral("feedbackCounter"));
  counter_->setAlignment(Qt::AlignRight);
  column->addSpacing(4);
  column->addWidget(counter_);
  column->addSpacing(14);

  QLabel* photosTitle = core::themedLabel(15, QFont::Bold, &core::AppColors::text);
  photosTitle->setObjectName(QStringLiteral("feedbackPhotosTitle"));
  photosTitle->setWordWrap(true);
  core::bindText(photosTitle,
                 [](const l10n::AppLocalizations& l) { return l.feedbackPhotosTitle(kFeedbackMaxPhotos); });
  column->addWidget(photosTitle);
  column->addSpacing(10);
  auto* stripScroll = new platform::ui::ScrollView(Qt::Horizontal);
  // The strip scrolls sideways inside the vertically scrolling page. It holds at most five tiles,
  // since the add tile gives way to the fifth photo: 5 x 92 + 4 x 10 = 500 pixels.
  stripScroll->setFixedHeight(kThumb);
  auto* stripContent = new QWidget;
  strip_ = new QHBoxLayout(stripContent);
  strip_->setContentsMargins(0, 0, 0, 0);
  strip_->setSpacing(10);
  stripScroll->setWidget(stripContent);
  column->addWidget(stripScroll);
  column->addSpacing(12);

  errorLabel_ = new QLabel;
  errorLabel_->setObjectName(QStringLiteral("feedbackError"));
  // Keeps any markup in a message from being interpreted: it appears as written.
  errorLabel_->setTextFormat(Qt::PlainText);
  errorLabel_->setWordWrap(true);
  core::setThemedStyleSheet(errorLabel_, [](const core::AppTheme&) {
    return QStringLiteral("color: %1; font-size: 14px;").arg(QColor::fromRgba(core::kErrorRed).name());
  });
  errorLabel_->hide();
  column->addWidget(errorLabel_);
  column->addSpacing(12);

  auto* sendButton = new core::DorvSoftButton(QString(), QStringLiteral("send"));
  sendButton->setObjectName(QStringLiteral("feedbackSend"));
  sendButton->setFilled(true);
  core::onLanguageChange(sendButton, [sendButton] { sendButton->setText(core::l10nOf(sendButton).send_button()); });
  sendButton->setOnPressed([this] { send(); });
  column->addWidget(sendButton);
  column->addStretch(1);
  scroll->setWidget(content);
  root->addWidget(scroll, 1);

  // Both calls need the widgets created above, so they come last. They give the empty form its
  // 0/3000 counter and its add tile.
  limitText();
  showPhotos();
}

// Lets a pick() still waiting for the picker notice that the screen is gone.
FeedbackScreen::~FeedbackScreen() { lifetime_.end(); }

// Nothing is watched here: send() reads the user and the database at the moment of the press.
void FeedbackScreen::refresh(platform::state::WidgetRef&) {}

// Runs on every change of the text, including pasted text, and cuts off the end of whatever
// exceeds the limit. Lengths are UTF-16 units, so an emoji outside the basic plane counts as two.
void FeedbackScreen::limitText() {
  // setPlainText below emits textChanged again, and this flag stops that nested call.
  if (limiting_) return;
  QString text = text_->toPlainText();
  if (text.size() > kFeedbackMaxLength) {
    // Cut at the last whole character that fits.
    qsizetype cut = kFeedbackMaxLength;
    // If unit 2999 is the first half of a surrogate pair, its second half lies beyond the limit.
    // The cut then moves to 2999 so that no broken half remains.
    if (text.at(cut - 1).isHighSurrogate()) --cut;
    text.truncate(cut);
    limiting_ = true;
    text_->setPlainText(text);
    // setPlainText puts the cursor at the start; moving it to the end lets the user go on typing
    // there.
    QTextCursor cursor = text_->textCursor();
    cursor.movePosition(QTextCursor::End);
    text_->setTextCursor(cursor);
    limiting_ = false;
  }
  // `text` is already shortened here, so the counter never shows more than 3000/3000.
  counter_->setText(QStringLiteral("%1/%2").arg(text.size()).arg(kFeedbackMaxLength));
}

// Rebuilds the whole strip from photos_. The remove handlers and object names carry positions, so
// every change to the list has to be followed by this call, or a tap would remove the wrong photo.
void FeedbackScreen::showPhotos() {
  // This may run from a tap on a remove control inside this very strip, so that control must
  // outlive its running handler.
  core::emptyLayout(strip_);
  for (int i = 0; i < photos_.size(); ++i) {
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("feedbackPhoto_%1").arg(i));
    holder->setFixedSize(kThumb, kThumb);
    new PhotoThumb(photos_.at(i), holder);
    auto* remove = new core::KeyTapDetector(
        new RemoveDot, [this, i] { removePhoto(i); }, holder);
    remove->setObjectName(QStringLiteral("feedbackRemovePhoto_%1").arg(i));
    remove->setRingRadius(kRemoveSize / 2.0);
    // The control's left edge is at 92 - 24 - 4 = 64, which leaves 4 pixels to the top and right
    // edges.
    remove->setGeometry(kThumb - kRemoveSize - 4, 4, kRemoveSize, kRemoveSize);
    strip_->addWidget(holder);
  }
  if (photos_.size() < kFeedbackMaxPhotos) {
    auto* add = new core::KeyTapDetector(new AddTile, [this] { platform::async::detach(pick()); });
    add->setObjectName(QStringLiteral("feedbackAddPhoto"));
    add->setRingRadius(kThumbRadius);
    strip_->addWidget(add);
  }
  strip_->addStretch(1);
}

void FeedbackScreen::removePhoto(int index) {
  if (index < 0 || index >= photos_.size()) return;
  photos_.removeAt(index);
  showPhotos();
}

// Lets the user add photos up to the limit. Size and quality options go to the picker, so the
// paths it returns are what the thumbs show and the job uploads.
platform::async::Task<void> FeedbackScreen::pick() {
  // With three photos already chosen, the picker is asked for at most two.
  const int allowed = kFeedbackMaxPhotos - int(photos_.size());
  if (allowed <= 0) co_return;
  const platform::async::AliveToken alive = lifetime_.token();
  platform::device::ImagePickOptions options;
  options.maxWidth = kFeedbackPhotoMaxSide;
  options.maxHeight = kFeedbackPhotoMaxSide;
  options.imageQuality = kFeedbackPhotoQuality;
  const std::shared_ptr<core::PhotoPicker> picker = core::imagePickerFor(this);
  if (!picker) co_return;
  platform::async::Task<QList<platform::device::PickedImage>> picking = picker->pickMultiImage(options, allowed);
  const QList<platform::device::PickedImage> picked = co_await picking;
  // The lifetime is tested first, because photos_ belongs to a screen that may have closed while
  // the picker was open. An empty result leaves the strip as it is.
  if (!alive || picked.isEmpty()) co_return;
  // The picker has refused, by name, the files that hold no readable picture.
  const int room = kFeedbackMaxPhotos - int(photos_.size());
  // The lower bound of 0 matters: mid() with a length of -1 would return the entire list.
  for (const platform::device::PickedImage& image : picked.mid(0, std::max(0, room))) photos_.append(image.path);
  showPhotos();
}

// nullopt clears the message and hides the label; a text shows it.
void FeedbackScreen::setError(std::optional<QString> text) {
  error_ = std::move(text);
  errorLabel_->setText(error_.value_or(QString()));
  errorLabel_->setVisible(error_.has_value());
}

// Checks in order that there is text, that the waiting time is over and that a user is signed in.
// Only then is the message assembled, so a refused press leaves the form untouched.
void FeedbackScreen::send() {
  const l10n::AppLocalizations& l = core::l10nOf(this);
  const QString text = text_->toPlainText().trimmed();
  if (text.isEmpty()) return setError(l.feedbackNeedText());
  // Answers at once from this side's own record; the backend requires its rate-limit stamp
  // independently of it.
  const std::chrono::milliseconds remaining = core::RateLimits::remaining(core::RateLimitedAction::feedback);
  if (remaining.count() > 0) return setError(l.feedbackWait(feedbackWaitSeconds(remaining)));
  platform::state::ProviderContainer* c = widgetRef().container();
  if (!c) return;
  const std::optional<auth::AppUser> user = c->read(auth::currentUserProvider);
  if (!user) return;
  FeedbackMessage message;
  // Drawn once per press and before the job is created, so it travels inside the message and does
  // not change between runs of that job.
  message.id = core::newDocId();
  message.uid = user->uid;
  message.userName = user->displayName;
  message.email = user->email;
  message.text = text;
  message.photos = photos_;
  // The handles are copied into the job, which does not capture the screen: the screen closes
  // below while the upload may still be running.
  const core::DatabaseHandle db = c->read(core::databaseProvider);
  const core::StorageHandle storage = c->read(core::storageProvider);
  // The picked files' paths are listed as the job's temporary files, the same files it uploads.
  QVariantMap meta{{QStringLiteral("kind"), QStringLiteral("feedback")},
                   {core::UploadJobs::kTemporaryFilesKey, QStringList(photos_)}};
  // A retry of the job runs this task again: the same id, the same photo paths.
  platform::async::detach(c->notifier(core::uploadJobsProvider)
                              .run(
                                  l.feedbackJobLabel(),
                                  [db, storage, message](core::UploadProgress progress) -> platform::async::Task<void> {
                                    // The repository lives in this coroutine's frame, and send()
                                    // works on it, so it must be awaited here and not returned or
                                    // detached.
                                    FeedbackRepository repository(core::requireDatabase(db), storage.get());
                                    platform::async::Task<void> sending =
                                        repository.send(message, [progress](double p) { progress(p); });
                                    co_await sending;
                                  },
                                  meta));
  // Shown when the job has been started, not when the message has arrived; progress and failure
  // belong to the job.
  core::showDorvNote(this, l.feedbackThanks(), core::DorvNoteOptions{.durationMs = 3000});
  // Comes last because it leaves the screen, and nothing after it uses a member.
  core::SafeNavigation::popOrGo(this, QStringLiteral("/profile"));
}

}  // namespace dorv::feedback
