/*
 * Lets the signed-in user edit their own profile and photo. refresh() watches the user and picks
 * the empty, error, loading or form page; the form's widgets are built once and kept, while other
 * pages are deleted when replaced. Typing goes through edited() into form_, which holds the texts,
 * and showFormTexts() writes form_ back into the fields with syncing_ set. save() and
 * changePhoto() are coroutines that check a lifetime token after an await before they touch the
 * screen. The way out is leave(), reached from onBack() or a finished save, which opens the pop
 * scope before popping.
 */
#include "features/profile/presentation/screens/edit_profile_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "core/io/photo_picker.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/navigation/safe_navigation.h"
#include "core/providers/device_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/widgets/await_completion.h"
#include "core/widgets/climber_loader.h"
#include "core/widgets/confirm_dialogs.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/error_views.h"
#include "core/widgets/form_buttons.h"
#include "core/widgets/form_fields.h"
#include "core/widgets/form_page.h"
#include "core/widgets/interaction.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/network_images.h"
#include "core/widgets/progress_indicator.h"
#include "core/widgets/text_styles.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/profile/presentation/contact_style.h"
#include "features/users/domain/user_repository.h"
#include "features/users/presentation/user_providers.h"
#include "l10n/app_localizations.h"
#include "platform/async/frame_hooks.h"
#include "platform/device/haptics.h"
#include "platform/device/image_picker.h"
#include "platform/router/pop_scope.h"
#include "platform/state/container_handle.h"
#include "platform/state/provider_container.h"
#include "platform/ui/icon.h"
#include "platform/ui/modal_sheet.h"
#include "platform/ui/overlay_layer.h"

namespace dorv::profile {

using platform::async::Task;

namespace {

constexpr int kAvatarSide = 112;
constexpr int kCameraBadge = 32;
constexpr int kAvatarMemoryWidth = 320;
constexpr int kPhotoSide = 800;
constexpr int kPhotoQuality = 85;
constexpr int kPrefixSide = 28;
constexpr QRgb kRemoveOnLight = 0xFFDC2626;
constexpr QRgb kRemoveOnDark = 0xFFF87171;

// The six contact fields in the order the form shows them.
struct ContactInput {
  ProfileField field;
  ContactKind kind;
  const char* name;
};
// The position in this table is also the index into contacts_: addContactFields fills by it and
// showFormTexts reads by it, so both stay right when an entry moves. contacts_ needs a slot for
// each entry.
constexpr ContactInput kContactInputs[] = {{ProfileField::instagram, ContactKind::instagram, "editInstagram"},
                                           {ProfileField::telegram, ContactKind::telegram, "editTelegram"},
                                           {ProfileField::facebook, ContactKind::facebook, "editFacebook"},
                                           {ProfileField::website, ContactKind::website, "editWebsite"},
                                           {ProfileField::phoneNumber, ContactKind::phone, "editPhone"},
                                           {ProfileField::otherContact, ContactKind::other, "editOther"}};
constexpr ProfileField kClimbSiteFields[] = {ProfileField::climbSite1, ProfileField::climbSite2,
                                             ProfileField::climbSite3};

QIcon contactPrefix(ContactKind kind, int slot) {
  const qreal ratio = 2.0;
  // The badge is drawn at double density: 28 logical pixels become a 56 px pixmap, and with the
  // ratio set the painter goes on working in 0 to 28.
  QPixmap pixmap(QSize(kPrefixSide, kPrefixSide) * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  paintContactBadge(p, QRectF(0, 0, kPrefixSide, kPrefixSide), contactStyle(kind, slot), 16);
  return QIcon(pixmap);
}

}  // namespace

namespace internal {

// The photo circle with its camera badge: the loader while a photo change runs, else the photo,
// else the first letter of the name being typed ("L" for none).
class AvatarEditor final : public core::KeyTapDetector {
 public:
  // Builds the letter and the loader as children over the painted ring. The label lets mouse
  // events through, as show() arranges for the photo too, so a tap on either reaches the detector.
  explicit AvatarEditor(std::function<void()> onTap, QWidget* parent = nullptr) : KeyTapDetector(nullptr, {}, parent) {
    setObjectName(QStringLiteral("editAvatar"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kAvatarSide, kAvatarSide);
    setRingRadius(kAvatarSide / 2.0);
    setOnTap(std::move(onTap));
    letter_ = new QLabel(this);
    letter_->setObjectName(QStringLiteral("editAvatarInitial"));
    letter_->setAlignment(Qt::AlignCenter);
    letter_->setTextFormat(Qt::PlainText);
    letter_->setGeometry(4, 4, kAvatarSide - 8, kAvatarSide - 8);
    letter_->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont f = letter_->font();
    f.setPixelSize(40);
    f.setWeight(QFont::ExtraBold);
    letter_->setFont(f);
    loader_ = new core::ClimberLoader(56, this);
    loader_->setGeometry((kAvatarSide - 56) / 2, (kAvatarSide - 56) / 2, 56, 56);
    loader_->hide();
    core::onThemeChange(this, [this] {
      QPalette pal = letter_->palette();
      pal.setColor(QPalette::WindowText, core::AppColorsX::col(this).accent);
      letter_->setPalette(pal);
      update();
    });
  }

  // May be called on each keystroke: the image is replaced only when the URL differs, so typing a
  // name does not load the photo again. No URL and an empty one are treated alike.
  void show(const std::optional<QString>& photoUrl, const QString& name, bool busy) {
    const QString url = photoUrl.value_or(QString());
    if (url != url_) {
      url_ = url;
      delete image_;
      image_ = nullptr;
      if (!url.isEmpty()) {
        image_ = new core::DorvCachedImage(url, {}, {}, kAvatarMemoryWidth, this);
        image_->setObjectName(QStringLiteral("editAvatarPhoto"));
        image_->setGeometry(4, 4, kAvatarSide - 8, kAvatarSide - 8);
        image_->setMask(QRegion(0, 0, kAvatarSide - 8, kAvatarSide - 8, QRegion::Ellipse));
        image_->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A child added to a parent that is already visible stays hidden until it is shown.
        image_->show();
      }
    }
    busy_ = busy;
    const QString trimmed = name.trimmed();
    // One code unit is taken, or two when the first is the high half of a surrogate pair, so an
    // emoji is not cut in half. For "  eva" the letter is E.
    letter_->setText(trimmed.isEmpty() ? QStringLiteral("L")
                                       : trimmed.left(trimmed.at(0).isHighSurrogate() ? 2 : 1).toUpper());
    // The letter lies under the photo: it shows while the photo loads and when it fails.
    letter_->setVisible(!busy);
    if (image_) image_->setVisible(!busy);
    loader_->setVisible(busy);
    loader_->raise();
    update();
  }
  bool isBusy() const { return busy_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const core::AppColors colors = core::AppColorsX::col(this);
    const QRectF circle = QRectF(rect()).adjusted(2, 2, -2, -2);
    p.setPen(QPen(colors.accent, 3));
    p.setBrush(core::withOpacity(colors.accent, 0.10));
    p.drawEllipse(circle);
  }

 private:
  QString url_;
  bool busy_ = false;
  QLabel* letter_;
  core::ClimberLoader* loader_;
  core::DorvCachedImage* image_ = nullptr;
};

// The camera badge on the avatar's bottom right edge.
class CameraBadge final : public QWidget {
 public:
  explicit CameraBadge(QWidget* parent) : QWidget(parent) {
    setFixedSize(kCameraBadge, kCameraBadge);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    core::onThemeChange(this, [this] { update(); });
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const core::AppColors colors = core::AppColorsX::col(this);
    p.setPen(QPen(colors.card, 2));
    p.setBrush(colors.accent);
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    platform::ui::Icon(QStringLiteral("photo_camera"), 16, Qt::white).paint(p, QRectF(rect()));
  }
};

}  // namespace internal

namespace {

// The sheet of the photo's choices: "gallery", "remove" (only with a photo) or none when dismissed.
Task<std::optional<QString>> choosePhotoAction(QWidget* context, bool hasPhoto) {
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("profilePhotoSheet"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(8, 0, 8, 16);
  column->setSpacing(0);
  const auto addRow = [&](const char* name, const char* icon, core::LocalText text, const char* answer,
                          bool destructive) {
    auto* row = new QPushButton(content);
    row->setObjectName(QLatin1String(name));
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    row->setMinimumHeight(56);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(16, 0, 16, 0);
    line->setSpacing(16);
    auto* glyph = new core::MaterialIcon(QLatin1String(icon), 24, QColor());
    line->addWidget(glyph);
    QLabel* label = core::themedLabel(16, QFont::Normal, &core::AppColors::text);
    label->setObjectName(QLatin1String(name) + QStringLiteral("Text"));
    core::bindText(label, std::move(text));
    line->addWidget(label, 1);
    // The error red, deepened on the light card and lightened on the dark one to read at 4.5:1.
    core::setThemedStyleSheet(glyph, [destructive](const core::AppTheme& t) {
      const QColor colour = destructive ? QColor::fromRgba(core::kErrorRed) : t.colors.accent;
      return QStringLiteral("color: %1; background: transparent;").arg(colour.name());
    });
    core::setThemedStyleSheet(label, [destructive](const core::AppTheme& t) {
      const QColor colour = !destructive ? t.colors.text : QColor::fromRgba(t.dark ? kRemoveOnDark : kRemoveOnLight);
      return QStringLiteral("color: %1; background: transparent;").arg(colour.name());
    });
    // answer points to a string literal from the calls below, so keeping the bare pointer in the
    // handler is valid after addRow returns.
    QObject::connect(row, &QPushButton::clicked, row,
                     [row, answer] { platform::ui::closeOverlay(row, QVariant(QString::fromLatin1(answer))); });
    column->addWidget(row);
  };
  addRow(
      "profileChangePhoto", "photo_library", [](const l10n::AppLocalizations& l) { return l.profileChangePhoto(); },
      "gallery", false);
  if (hasPhoto)
    addRow(
        "profileRemovePhoto", "delete", [](const l10n::AppLocalizations& l) { return l.profileRemovePhoto(); },
        "remove", true);
  platform::ui::SheetOptions options;
  options.maxWidth = 640;
  options.backgroundOf = [](const QWidget* panel) { return core::AppColorsX::col(panel).card; };
  Task<std::optional<QVariant>> answering =
      core::awaitCompletion(platform::ui::showModalSheet(context, content, options));
  const std::optional<QVariant> answer = co_await answering;
  // A sheet closed without a string counts as no choice, and changePhoto() then does nothing.
  if (!answer || answer->typeId() != QMetaType::QString) co_return std::nullopt;
  co_return answer->toString();
}

QWidget* centred(QWidget* child, const QString& name) {
  auto* page = new QWidget;
  page->setObjectName(name);
  auto* l = new QVBoxLayout(page);
  l->addWidget(child, 0, Qt::AlignCenter);
  return page;
}

}  // namespace

EditProfileScreen::EditProfileScreen(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("editProfileScreen"));
  setAutoFillBackground(true);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  auto* bar = new core::FrostedAppBar(QString(), this);
  bar->setObjectName(QStringLiteral("editProfileBar"));
  auto* close = new platform::ui::IconButton(platform::ui::Icon(QStringLiteral("close"), 24, Qt::black));
  close->setObjectName(QStringLiteral("editProfileClose"));
  connect(close, &QAbstractButton::clicked, this, [this] { onBack(); });
  core::onThemeChange(close, [close] {
    close->setIcon(platform::ui::Icon(QStringLiteral("close"), 24, core::AppColorsX::col(close).text));
  });
  core::onLanguageChange(bar, [bar, close] {
    bar->setTitle(core::l10nOf(bar).editProfile());
    close->setToolTip(core::l10nOf(bar).commonClose());
  });
  bar->setLeading(close);
  root->addWidget(bar);
  auto* body = new QWidget(this);
  stack_ = new QStackedLayout(body);
  root->addWidget(body, 1);
  showPage(Shown::empty, new QWidget);
  // Starts with popping forbidden, so a pop attempt arrives here with didPop false and becomes
  // onBack(). A pop that did happen, after leave() allowed it, needs no more work.
  popScope_ = new platform::router::PopScope(this, false, [this](bool didPop, const std::any&) {
    if (!didPop) onBack();
  });
  core::onThemeChange(this, [this] {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, core::AppColorsX::col(this).background);
    setPalette(pal);
  });
}

// Turns the tokens held by suspended coroutines and by leave()'s callback false, so that they
// return without using the destroyed screen.
EditProfileScreen::~EditProfileScreen() { lifetime_.end(); }

// Swaps the visible page and deletes the one it replaces, except the form: its fields are reached
// through member pointers, so it stays in the stack while another page shows. deleteLater() lets
// the old page finish an event it may be handling.
void EditProfileScreen::showPage(Shown what, QWidget* page) {
  shown_ = what;
  if (page == page_) return;
  if (page_ && page_ != formPage_) {
    stack_->removeWidget(page_);
    page_->deleteLater();
  }
  page_ = page;
  if (stack_->indexOf(page) < 0) stack_->addWidget(page);
  stack_->setCurrentWidget(page);
}

// Runs the cases from least to most known: no user, an error with no value, no value yet, then the
// form. A page is made only when it is not shown already, so that a repeated refresh does not
// restart the loader.
void EditProfileScreen::refresh(platform::state::WidgetRef& ref) {
  const std::optional<auth::AppUser> me = ref.watch(auth::currentUserProvider);
  if (!me) {
    // An empty uid_ makes save() and changePhoto() return at once.
    uid_.clear();
    if (shown_ != Shown::empty) showPage(Shown::empty, new QWidget);
    return;
  }
  uid_ = me->uid;
  const auto user = ref.watch(users::userByIdProvider(me->uid));
  // An error that comes with an older value does not replace the form, so edits in progress stay
  // on screen.
  if (user.hasError() && !user.hasValue()) {
    if (shown_ != Shown::error) showPage(Shown::error, new core::AsyncErrorView(user.error()));
    return;
  }
  if (!user.hasValue()) {
    if (shown_ != Shown::loading)
      showPage(Shown::loading, centred(new core::ClimberLoader(56), QStringLiteral("editProfileLoader")));
    return;
  }
  const std::optional<auth::AppUser>& value = *user.valueOrNull();
  if (!formPage_) formPage_ = buildForm();
  // The flag separates "nothing received yet" from "received no user": a first value without a
  // user equals the still empty lastUser_, and without the flag the form would not be initialised.
  // An unchanged value skips the reset, so a refresh for another reason leaves the typed texts
  // alone.
  if (!lastUserKnown_ || value != lastUser_) {
    lastUserKnown_ = true;
    lastUser_ = value;
    form_.initFrom(value);
    showFormTexts();
  }
  if (shown_ != Shown::form) showPage(Shown::form, formPage_);
}

// Called for the first value that refresh() gets, and kept as formPage_ from then on. It fills the
// member pointers; setSaving(), setNameError() and setPhotoBusy() check theirs for null, so a call
// before this touches no widget.
QWidget* EditProfileScreen::buildForm() {
  auto* frame = new core::FormPageFrame([](const l10n::AppLocalizations& l) { return l.editProfile(); },
                                        QStringLiteral("editProfile"), {20, 16, 20, 48});
  frame->bar()->hide();
  QVBoxLayout* column = frame->column();

  auto* avatarBox = new QWidget;
  auto* avatarRow = new QHBoxLayout(avatarBox);
  avatarRow->setContentsMargins(0, 8, 0, 0);
  avatar_ = new internal::AvatarEditor([this] {
    if (photoBusy_) return;
    platform::async::detach(changePhoto(lastUser_ && lastUser_->photoUrl && !lastUser_->photoUrl->isEmpty()));
  });
  auto* badge = new internal::CameraBadge(avatar_);
  // 112 - 32 - 2 = 78, so the badge spans 78 to 110 on both axes, 2 px short of the corner.
  badge->move(kAvatarSide - kCameraBadge - 2, kAvatarSide - kCameraBadge - 2);
  avatarRow->addStretch(1);
  avatarRow->addWidget(avatar_);
  avatarRow->addStretch(1);
  column->addWidget(avatarBox);

  column->addWidget(core::sectionHeading(QStringLiteral("editAboutSection"),
                                         [](const l10n::AppLocalizations& l) { return l.bio(); }));
  nameField_ = core::labelledField(
      &name_, QStringLiteral("editName"), [](const l10n::AppLocalizations& l) { return l.profileDisplayName(); },
      [](const l10n::AppLocalizations& l) { return l.profileDisplayNameHint(); });
  name_->addAction(platform::ui::Icon(QStringLiteral("person"), 20, QColor(0x8E, 0x8E, 0x93)).toQIcon(),
                   QLineEdit::LeadingPosition);
  // textEdited reports typing but not setText(), so writing form_ into the field does not come
  // back here as an edit.
  connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
    edited(ProfileField::displayName, text, name_);
    setNameError(std::nullopt);
  });
  column->addWidget(nameField_);
  core::DorvFormField* bioField = core::labelledArea(
      &bio_, QStringLiteral("editBio"), [](const l10n::AppLocalizations& l) { return l.bio(); },
      [](const l10n::AppLocalizations& l) { return l.bioHint(); }, 4);
  connect(bio_, &QPlainTextEdit::textChanged, this, [this] {
    // QPlainTextEdit has no counterpart to textEdited: textChanged also fires for setPlainText(),
    // so syncing_ tells the screen's own writes from typing.
    if (!syncing_) edited(ProfileField::bio, bio_->toPlainText());
  });
  column->addWidget(bioField);
  counter_ = core::themedLabel(12, QFont::Normal, &core::AppColors::textSecondary);
  counter_->setObjectName(QStringLiteral("editBioCounter"));
  counter_->setAlignment(Qt::AlignRight);
  column->addWidget(counter_);

  column->addWidget(core::sectionHeading(
      QStringLiteral("editContactsSection"), [](const l10n::AppLocalizations& l) { return l.profileContacts(); },
      [](const l10n::AppLocalizations& l) { return l.profileContactsHint(); }));
  addContactFields(column);
  addClimbSiteFields(column);

  saveButton_ = new core::DorvFilledButton(QString());
  saveButton_->setObjectName(QStringLiteral("saveProfile"));
  saveButton_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Keeps the label empty during a save, so a language change at that time does not put text under
  // the spinner; setSaving(false) restores it.
  core::onLanguageChange(saveButton_,
                         [this] { saveButton_->setText(saving_ ? QString() : core::l10nOf(this).saveProfile()); });
  saveSpinner_ = new core::CircularProgressIndicator(20, 2.2, Qt::white, saveButton_);
  saveSpinner_->hide();
  connect(saveButton_, &QPushButton::clicked, this, [this] { platform::async::detach(save()); });
  column->addSpacing(8);
  column->addWidget(saveButton_);
  column->addStretch(1);
  return frame;
}

// A field for each contact, with its service's name or label and an example.
void EditProfileScreen::addContactFields(QVBoxLayout* column) {
  // Builds a labelled field per table entry and keeps the inner edit so its text can be written
  // later. Service names are the same in each language, while the website, phone and other labels
  // come from the translations.
  for (size_t i = 0; i < std::size(kContactInputs); ++i) {
    const ContactInput input = kContactInputs[i];
    const ContactStyle style = contactStyle(input.kind);
    core::LocalizedText label;
    core::LocalizedText hint;
    switch (input.kind) {
      case ContactKind::instagram:
        // Copied into the closure, because style ends with this turn of the loop.
        label = [name = style.serviceName](const l10n::AppLocalizations&) { return name; };
        hint = [](const l10n::AppLocalizations&) { return QStringLiteral("@tvojprofil"); };
        break;
      case ContactKind::telegram:
        label = [name = style.serviceName](const l10n::AppLocalizations&) { return name; };
        hint = [](const l10n::AppLocalizations&) { return QStringLiteral("@username"); };
        break;
      case ContactKind::facebook:
        label = [name = style.serviceName](const l10n::AppLocalizations&) { return name; };
        hint = [](const l10n::AppLocalizations&) {
          return QLatin1String(kFacebookHost) + QStringLiteral("/tvojprofil");
        };
        break;
      case ContactKind::website:
        label = [](const l10n::AppLocalizations& l) { return l.profileWebsite(); };
        hint = [](const l10n::AppLocalizations&) { return QStringLiteral("https://mojastena.sk"); };
        break;
      case ContactKind::phone:
        label = [](const l10n::AppLocalizations& l) { return l.phoneNumber(); };
        hint = [](const l10n::AppLocalizations&) { return QStringLiteral("+421 9XX XXX XXX"); };
        break;
      default:
        label = [](const l10n::AppLocalizations& l) { return l.profileContactOther(); };
        hint = [](const l10n::AppLocalizations& l) { return l.profileOtherHint(); };
        break;
    }
    core::DorvTextField* edit = nullptr;
    column->addWidget(core::labelledField(&edit, QLatin1String(input.name), label, hint));
    edit->addAction(contactPrefix(input.kind, 0), QLineEdit::LeadingPosition);
    if (input.kind == ContactKind::phone)
      edit->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    else if (input.kind != ContactKind::other)
      edit->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoPredictiveText);
    else
      edit->setInputMethodHints(Qt::ImhNoPredictiveText);
    const ProfileField field = input.field;
    connect(edit, &QLineEdit::textEdited, this,
            [this, field, edit](const QString& text) { edited(field, text, edit); });
    contacts_[i] = edit;
  }
}

// The three links to climbing sites.
void EditProfileScreen::addClimbSiteFields(QVBoxLayout* column) {
  for (int slot = 0; slot < 3; ++slot) {
    core::DorvTextField* edit = nullptr;
    // Two pointers are kept per slot: the whole labelled field, which updateClimbSites() shows or
    // hides, and the edit inside it, which takes the text. Object names count from 1, so slot 0 is
    // editClimbSite1.
    climbSiteFields_[slot] = core::labelledField(
        &edit, QStringLiteral("editClimbSite%1").arg(slot + 1),
        [](const l10n::AppLocalizations& l) { return l.profileClimbSiteLabel(); },
        [](const l10n::AppLocalizations& l) { return l.profileClimbSiteHint(); });
    edit->addAction(contactPrefix(ContactKind::climbSite, slot), QLineEdit::LeadingPosition);
    edit->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoPredictiveText);
    const ProfileField field = kClimbSiteFields[slot];
    connect(edit, &QLineEdit::textEdited, this,
            [this, field, edit](const QString& text) { edited(field, text, edit); });
    climbSites_[slot] = edit;
    column->addWidget(climbSiteFields_[slot]);
  }
}

// Copies form_ into the widgets after the form was reset from a user. syncing_ may be cleared only
// after the bio is written, otherwise its textChanged would come back as an edit.
void EditProfileScreen::showFormTexts() {
  if (!formPage_) return;
  syncing_ = true;
  const auto put = [this](core::DorvTextField* edit, ProfileField field) {
    // An equal text is left alone, because setText() would move the cursor to the end and drop the
    // undo history.
    if (edit->text() != form_.text(field)) edit->setText(form_.text(field));
  };
  put(name_, ProfileField::displayName);
  if (bio_->toPlainText() != form_.text(ProfileField::bio)) bio_->setPlainText(form_.text(ProfileField::bio));
  for (size_t i = 0; i < std::size(kContactInputs); ++i) put(contacts_[i], kContactInputs[i].field);
  for (int slot = 0; slot < 3; ++slot) put(climbSites_[slot], kClimbSiteFields[slot]);
  syncing_ = false;
  updateClimbSites();
  updateCounter();
  if (avatar_)
    avatar_->show(lastUser_ ? lastUser_->photoUrl : std::nullopt, form_.text(ProfileField::displayName), photoBusy_);
}

// Takes one user edit into form_ and, when the limit changed the text, writes the limited text
// back to the widget. edit is null for the bio, which has its own branch. The avatar letter and
// the climbing site rows follow at once because they depend on these fields.
void EditProfileScreen::edited(ProfileField field, const QString& text, QLineEdit* edit) {
  const QString limited = limitedEdit(form_.text(field), text, EditProfileForm::limitOf(field));
  form_.setText(field, limited);
  if (limited != text) {
    syncing_ = true;
    if (field == ProfileField::bio) {
      bio_->setPlainText(limited);
      // setPlainText() puts the cursor at the start, so it is moved to the end for further typing.
      QTextCursor cursor = bio_->textCursor();
      cursor.movePosition(QTextCursor::End);
      bio_->setTextCursor(cursor);
    } else if (edit) {
      // setText() sends the cursor to the end, so its place is remembered and capped: at position
      // 45 with 40 characters left, it lands on 40.
      const int cursor = edit->cursorPosition();
      edit->setText(limited);
      edit->setCursorPosition(std::min<int>(cursor, int(limited.size())));
    }
    syncing_ = false;
  }
  if (field == ProfileField::bio) updateCounter();
  if (field == ProfileField::displayName && avatar_)
    avatar_->show(lastUser_ ? lastUser_->photoUrl : std::nullopt, limited, photoBusy_);
  if (field == ProfileField::climbSite1 || field == ProfileField::climbSite2 || field == ProfileField::climbSite3)
    updateClimbSites();
}

void EditProfileScreen::updateClimbSites() {
  for (int slot = 0; slot < 3; ++slot) climbSiteFields_[slot]->setVisible(form_.climbSiteShown(slot));
}

// size() counts UTF-16 units, so an emoji outside the basic plane moves the counter by 2.
void EditProfileScreen::updateCounter() {
  counter_->setText(
      QStringLiteral("%1 / %2").arg(form_.text(ProfileField::bio).size()).arg(EditProfileForm::kBioLimit));
}

// Disables the button during a save and swaps its label for the spinner. The spinner is centred
// anew on each call because the button's width can change: 20 px wide on a 300 px button, it goes
// to (300 - 20) / 2 = 140.
void EditProfileScreen::setSaving(bool saving) {
  saving_ = saving;
  if (!saveButton_) return;
  saveButton_->setEnabled(!saving);
  saveButton_->setText(saving ? QString() : core::l10nOf(this).saveProfile());
  saveSpinner_->move((saveButton_->width() - saveSpinner_->width()) / 2,
                     (saveButton_->height() - saveSpinner_->height()) / 2);
  saveSpinner_->setVisible(saving);
}

void EditProfileScreen::setPhotoBusy(bool busy) {
  photoBusy_ = busy;
  if (avatar_)
    avatar_->show(lastUser_ ? lastUser_->photoUrl : std::nullopt, form_.text(ProfileField::displayName), busy);
}

void EditProfileScreen::setNameError(std::optional<QString> error) {
  nameError_ = std::move(error);
  if (nameField_) nameField_->setErrorText(nameError_);
}

// Validates the name, writes the form and leaves on success; on failure it shows a note and the
// screen stays with the texts as typed. It is reached from the button and from the leaving
// question, hence the check of saving_ here besides the disabled button.
Task<void> EditProfileScreen::save() {
  platform::state::ProviderContainer* container = widgetRef().container();
  if (!container || uid_.isEmpty() || saving_ || !form_.initialised()) co_return;
  const l10n::AppLocalizations& l = core::l10nOf(this);
  if (!EditProfileForm::nameIsValid(form_.text(ProfileField::displayName))) {
    setNameError(l.profileNameInvalid());
    core::revealField(nameField_);
    co_return;
  }
  const platform::async::AliveToken alive = lifetime_.token();
  setSaving(true);
  setNameError(std::nullopt);
  const std::shared_ptr<users::UserRepository> repository = container->read(users::userRepositoryProvider);
  std::exception_ptr failure;
  try {
    Task<void> writing = repository->updateProfile(form_.update(uid_));
    co_await writing;
  } catch (...) {
    // Kept for later: nothing on the screen may be touched before the token is checked.
    failure = std::current_exception();
  }
  if (!alive) co_return;
  if (failure) {
    const QString text = core::isFieldRefusal(failure) ? core::l10nOf(this).errorSaveCheckFields()
                                                       : core::friendlyErrorMessage(this, failure);
    core::showDorvNote(this, text, core::DorvNoteOptions{.error = true});
  } else {
    core::hapticsOf(this)->perform(platform::device::HapticCue::lightImpact);
    core::showDorvNote(this, core::l10nOf(this).profileSaved());
    leave();
  }
  // Still valid after leave(), which puts the pop off to a post-frame callback. After a success
  // onBack() stays blocked by leavingAllowed_.
  setSaving(false);
}

void EditProfileScreen::onBack() {
  // A back request is dropped while a save runs, the question is open or leaving has begun, so
  // there is no second dialog and no second pop.
  if (saving_ || dialogOpen_ || leavingAllowed_) return;
  // The desktop has no on-screen keyboard whose closing would come first.
  if (form_.dirty()) {
    platform::async::detach(askBeforeLeaving());
    return;
  }
  leave();
}

// dialogOpen_ is set before the await so that a further back request does not open a second
// dialog, and cleared before acting on the choice so that a failed save can be followed by another
// attempt to leave.
Task<void> EditProfileScreen::askBeforeLeaving() {
  const platform::async::AliveToken alive = lifetime_.token();
  dialogOpen_ = true;
  Task<core::LeaveChoice> asking =
      core::showUnsavedChangesDialog(this, [](const l10n::AppLocalizations& l) { return l.profileUnsavedBody(); });
  const core::LeaveChoice choice = co_await asking;
  if (!alive) co_return;
  dialogOpen_ = false;
  switch (choice) {
    case core::LeaveChoice::save:
      // save() leaves by itself when the write succeeds; with an invalid name or a failed write
      // the user remains on the form.
      co_await save();
      break;
    case core::LeaveChoice::discard:
      leave();
      break;
    case core::LeaveChoice::stay:
      break;
  }
}

// Allows the pop before asking for it: with the pop scope still closed the pop would be turned
// back to onBack(), which ignores it once leavingAllowed_ is set. The callback runs later, hence
// its own token.
void EditProfileScreen::leave() {
  leavingAllowed_ = true;
  popScope_->setCanPop(true);
  platform::async::frameHooks().addPostFrameCallback([this, alive = lifetime_.token()] {
    if (alive) core::SafeNavigation::popOrGo(this, QStringLiteral("/profile"));
  });
}

// Asks what to do with the photo, then removes or replaces it, with the avatar busy from the
// choice to the end. hasPhoto decides whether removal is offered.
Task<void> EditProfileScreen::changePhoto(bool hasPhoto) {
  platform::state::ProviderContainer* container = widgetRef().container();
  if (!container || uid_.isEmpty() || photoBusy_) co_return;
  const platform::async::AliveToken alive = lifetime_.token();
  // The screen may be gone when the write ends, so the container is then reached through this
  // handle and checked for null.
  const platform::state::ContainerHandle session(container);
  // A copy, because refresh() may change uid_ during the awaits when another user signs in; the
  // write and the invalidation must name the same user.
  const QString uid = uid_;
  Task<std::optional<QString>> choosing = choosePhotoAction(this, hasPhoto);
  const std::optional<QString> answer = co_await choosing;
  if (!alive || !answer) co_return;
  setPhotoBusy(true);
  std::exception_ptr failure;
  try {
    const std::shared_ptr<users::UserRepository> repository = container->read(users::userRepositoryProvider);
    bool written = false;
    if (*answer == QLatin1String("remove")) {
      Task<void> removing = repository->removeAvatar(uid);
      co_await removing;
      written = true;
    } else {
      const std::shared_ptr<core::PhotoPicker> picker = core::imagePickerFor(this);
      Task<std::optional<platform::device::PickedImage>> picking =
          picker->pickImage({.maxWidth = kPhotoSide, .maxHeight = kPhotoSide, .imageQuality = kPhotoQuality});
      const std::optional<platform::device::PickedImage> picked = co_await picking;
      // Needed before setPhotoBusy(), as the picker may stay open longer than the screen lives;
      // nothing has been written yet at this point.
      if (!alive) co_return;
      // Closing the picker without a photo is no error, so the loader goes and no note shows.
      if (!picked) {
        setPhotoBusy(false);
        co_return;
      }
      Task<QString> uploading = repository->uploadAvatar(uid, picked->path);
      co_await uploading;
      written = true;
    }
    // Runs before the token is checked, on the local session and uid rather than on members: the
    // user held by the provider is out of date even if the screen has closed.
    if (written)
      if (platform::state::ProviderContainer* c = session.get()) c->invalidate(users::userByIdProvider(uid));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive) co_return;
  if (failure)
    core::showDorvNote(this, core::friendlyErrorMessage(this, failure), core::DorvNoteOptions{.error = true});
  // The loader goes after a failure too, and show() brings back the photo last known; a new URL
  // arrives through refresh().
  setPhotoBusy(false);
}

}  // namespace dorv::profile
