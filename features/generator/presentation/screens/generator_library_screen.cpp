#include "features/generator/presentation/screens/generator_library_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "core/auth/user_role.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/router/locations.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/widgets/adaptive.h"
#include "core/widgets/climber_loader.h"
#include "core/widgets/confirm_dialogs.h"
#include "core/widgets/dorv_card.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/form_buttons.h"
#include "core/widgets/text_styles.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/generator/presentation/generator_providers.h"
#include "features/generator/presentation/generator_texts.h"
#include "features/generator/presentation/screens/drawing_pad.h"
#include "features/generator/presentation/widgets/click_catcher.h"
#include "features/generator/presentation/widgets/confirm_edit.h"
#include "features/generator/presentation/generator_style.h"
#include "l10n/app_localizations.h"
#include "platform/router/router.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/icon.h"
#include "platform/ui/note_host.h"
#include "platform/ui/scroll_view.h"

namespace dorv::generator {

using l10n::AppLocalizations;

namespace {

constexpr int kThumb = 112;
constexpr double kCardRadius = 20;
constexpr int kListMaxWidth = 760;
constexpr int kIntroMaxWidth = 640;
constexpr int kRoomForButton = 100;

QFont libFont(int pixels, QFont::Weight weight = QFont::Normal) {
  QFont f;
  f.setPixelSize(pixels);
  f.setWeight(weight);
  return f;
}

QLabel* libLabel(const QString& name, const QString& text, int pixels, QFont::Weight weight, QColor colour,
                 bool wrap = true) {
  auto* l = new QLabel(text);
  l->setObjectName(name);
  l->setFont(libFont(pixels, weight));
  l->setWordWrap(wrap);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, colour);
  l->setPalette(pal);
  return l;
}

QLabel* libIcon(const QString& icon, int size, QColor colour) {
  auto* l = new QLabel;
  l->setPixmap(platform::ui::Icon(icon, size, colour).pixmap(1));
  l->setAlignment(Qt::AlignCenter);
  return l;
}

// A label that elides to one line at whatever width it gets.
class OneLine final : public QLabel {
 public:
  OneLine(const QString& name, const QString& text, int pixels, QFont::Weight weight, QColor colour) : full_(text) {
    setObjectName(name);
    setFont(libFont(pixels, weight));
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, colour);
    setPalette(pal);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMinimumWidth(20);
    setToolTip(text);
    QLabel::setText(text);
  }
  const QString& fullText() const { return full_; }

 protected:
  void resizeEvent(QResizeEvent* e) override {
    QLabel::resizeEvent(e);
    QLabel::setText(fontMetrics().elidedText(full_, Qt::ElideRight, width()));
  }

 private:
  QString full_;
};

// The template photo scaled to cover its square and cropped, with rounded left corners, under a
// faint gradient and border; without a photo a tinted square with an add-a-photo icon.
class Thumbnail final : public QWidget {
 public:
  Thumbnail(const WallTemplate& tpl, const WallPhotoFactory& photo, const core::AppColors& c) : colours_(c) {
    setObjectName(QStringLiteral("genTemplateThumb"));
    setFixedSize(kThumb, kThumb);
    hasPhoto_ = tpl.hasPhoto();
    if (hasPhoto_ && photo) {
      photo_ = photo(tpl.photoUrl, this);
      const double aspect = templateAspect(tpl);
      const QSizeF cover = aspect >= 1 ? QSizeF(kThumb * aspect, kThumb) : QSizeF(kThumb, kThumb / aspect);
      photo_->setGeometry(
          QRectF(QPointF((kThumb - cover.width()) / 2, (kThumb - cover.height()) / 2), cover).toAlignedRect());
      photo_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QPainterPath clip = shape();
    setMask(QRegion(clip.toFillPolygon().toPolygon()));
  }
  bool showsPhoto() const { return photo_ != nullptr; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = shape();
    if (!photo_) {
      QColor tint = colours_.accent;
      tint.setAlphaF(0.12f);
      p.fillPath(path, tint);
      platform::ui::Icon(QStringLiteral("add_a_photo"), 30, colours_.accent)
          .paint(p, QRectF((kThumb - 30) / 2.0, (kThumb - 30) / 2.0, 30, 30));
    }
  }
  void resizeEvent(QResizeEvent*) override {
    if (!veil_) {
      veil_ = new Veil(this);
      veil_->setGeometry(rect());
    }
    veil_->raise();
  }

 private:
  // Drawn over the photo: the gradient and the border.
  class Veil final : public QWidget {
   public:
    explicit Veil(Thumbnail* t) : QWidget(t), t_(t) {
      setAttribute(Qt::WA_TransparentForMouseEvents);
      show();
    }

   protected:
    void paintEvent(QPaintEvent*) override {
      if (!t_->photo_) return;
      QPainter p(this);
      p.setRenderHint(QPainter::Antialiasing);
      const QPainterPath path = t_->shape();
      QLinearGradient g(0, 0, 0, height());
      g.setColorAt(0, QColor(0, 0, 0, 0));
      g.setColorAt(1, QColor(0, 0, 0, 70));
      p.fillPath(path, g);
      p.setPen(QPen(QColor(255, 255, 255, 40), 1));
      p.drawPath(path);
    }

   private:
    Thumbnail* t_;
  };

  QPainterPath shape() const {
    QPainterPath path;
    const QRectF r(0, 0, kThumb, kThumb);
    path.moveTo(r.right(), r.top());
    path.lineTo(r.left() + kCardRadius, r.top());
    path.arcTo(QRectF(r.left(), r.top(), 2 * kCardRadius, 2 * kCardRadius), 90, 90);
    path.lineTo(r.left(), r.bottom() - kCardRadius);
    path.arcTo(QRectF(r.left(), r.bottom() - 2 * kCardRadius, 2 * kCardRadius, 2 * kCardRadius), 180, 90);
    path.lineTo(r.right(), r.bottom());
    path.closeSubpath();
    return path;
  }

  core::AppColors colours_;
  QWidget* photo_ = nullptr;
  Veil* veil_ = nullptr;
  bool hasPhoto_ = false;
};

// An icon of 15 in the accent, a gap of 4 and the label at 13, weight 600.
QWidget* libStat(const QString& name, const QString& icon, const QString& text, const core::AppColors& c) {
  auto* w = new QWidget;
  w->setObjectName(name);
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  row->addWidget(libIcon(icon, 15, c.accent));
  row->addWidget(libLabel(name + QStringLiteral("Text"), text, 13, QFont::DemiBold, c.textSecondary, false));
  return w;
}

// "Author · 12. 3. 2026", a part that is missing left out.
QString libByline(const QWidget* context, const WallTemplate& tpl) {
  QStringList parts;
  if (!tpl.authorName.trimmed().isEmpty()) parts.append(tpl.authorName);
  const std::optional<QDateTime> when = tpl.createdAt ? tpl.createdAt : tpl.updatedAt;
  if (when && when->isValid()) parts.append(core::shortDate(context, when->toLocalTime()));
  return parts.join(QStringLiteral(" · "));
}

// What a template's card shows.
QString cardKey(const WallTemplate& t) {
  return t.name + QLatin1Char('|') + t.authorId + QLatin1Char('|') + t.authorName + QLatin1Char('|') + t.photoUrl +
         QLatin1Char('|') + QString::number(t.holds.size()) + QLatin1Char('/') + QString::number(t.routeCount) +
         QString::number(t.isReady()) + (t.createdAt ? t.createdAt->toString(Qt::ISODateWithMs) : QString()) +
         (t.updatedAt ? t.updatedAt->toString(Qt::ISODateWithMs) : QString()) + QLatin1Char('|') +
         QString::number(t.photoW) + QLatin1Char('x') + QString::number(t.photoH);
}

class TemplateCard final : public core::DorvCard {
 public:
  struct Hooks {
    std::function<void()> onOpen;
    std::function<void()> onEdit;
    std::function<void()> onDelete;
  };

  TemplateCard(const WallTemplate& tpl, bool canEdit, Hooks hooks, const WallPhotoFactory& photo,
               const AppLocalizations& l, const core::AppColors& c)
      : hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("genTemplateCard_") + tpl.id);
    setPadding(QMargins(0, 0, 0, 0));
    setMargin(QMargins(0, 0, 0, 12));
    auto* rowBox = new QWidget;
    rowBox->setObjectName(QStringLiteral("genTemplateRow"));
    auto* row = new QHBoxLayout(rowBox);
    row->setContentsMargins(0, 0, 8, 0);
    row->setSpacing(14);
    row->addWidget(new Thumbnail(tpl, photo, c), 0, Qt::AlignVCenter);

    auto* col = new QVBoxLayout;
    col->setContentsMargins(0, 10, 0, 10);
    col->setSpacing(4);
    col->addWidget(new OneLine(QStringLiteral("genTemplateTitle"), GeneratorTexts::templateTitle(l, tpl), 16,
                               QFont::Bold, c.text));
    col->addWidget(
        new OneLine(QStringLiteral("genTemplateByline"), libByline(this, tpl), 13, QFont::Normal, c.textSecondary));
    auto* stats = new QWidget;
    auto* flow = new platform::ui::FlowLayout(stats, 14, 4);
    flow->addWidget(
        libStat(QStringLiteral("genStatHolds"), QStringLiteral("circle"), l.holdsCount(tpl.holds.size()), c));
    flow->addWidget(
        libStat(QStringLiteral("genStatRoutes"), QStringLiteral("route"), l.routesCount(tpl.routeCount), c));
    col->addWidget(stats);
    const bool ready = tpl.isReady();
    if (!ready)
      col->addWidget(
          libLabel(QStringLiteral("genNotReady"), l.genNotReady(), 13, QFont::Bold,
                   QColor::fromRgba(core::AppTheme::current().dark ? kGeneratorAmber : kGeneratorAmberOnLight), false));
    row->addLayout(col, 1);

    if (canEdit) {
      auto* buttons = new QVBoxLayout;
      buttons->setSpacing(2);
      auto* edit = new platform::ui::IconButton(platform::ui::Icon(QStringLiteral("edit"), 20, c.textSecondary),
                                                l.genEditTemplate());
      edit->setObjectName(QStringLiteral("genCardEdit"));
      edit->setAccessibleName(l.genEditTemplate());
      QObject::connect(edit, &QAbstractButton::clicked, this, [this] { hooks_.onEdit(); });
      auto* remove = new platform::ui::IconButton(
          platform::ui::Icon(QStringLiteral("delete_outline"), 20, c.textSecondary), l.genDeleteTemplate());
      remove->setObjectName(QStringLiteral("genCardDelete"));
      remove->setAccessibleName(l.genDeleteTemplate());
      QObject::connect(remove, &QAbstractButton::clicked, this, [this] { hooks_.onDelete(); });
      buttons->addWidget(edit);
      buttons->addWidget(remove);
      row->addLayout(buttons);
    }

    auto* catcher = new ClickCatcher(rowBox);
    catcher->setObjectName(QStringLiteral("genTemplateClick"));
    catcher->setCursor(Qt::PointingHandCursor);
    catcher->setOnTap([this, ready, canEdit] {
      if (ready)
        hooks_.onOpen();
      else if (canEdit)
        hooks_.onEdit();
    });
    catcher->setMinimumHeight(kThumb);
    setChild(catcher);
  }

 private:
  Hooks hooks_;
};

QWidget* libIntro(const AppLocalizations& l, const core::AppColors& c, std::function<void()> onCreate) {
  auto* scroll = new platform::ui::ScrollView;
  scroll->setObjectName(QStringLiteral("genIntro"));
  auto* page = new QWidget;
  auto* outer = new QHBoxLayout(page);
  outer->setContentsMargins(16, 20, 16, 24);
  auto* inner = new QWidget;
  inner->setMaximumWidth(kIntroMaxWidth);
  auto* col = new QVBoxLayout(inner);
  col->setContentsMargins(20, 20, 20, 20);
  col->setSpacing(12);
  auto* titleRow = new QHBoxLayout;
  titleRow->setSpacing(10);
  titleRow->addWidget(libIcon(QStringLiteral("auto_awesome"), 26, c.accent));
  titleRow->addWidget(libLabel(QStringLiteral("genIntroTitle"), l.genIntroTitle(), 22, QFont::ExtraBold, c.text), 1);
  col->addLayout(titleRow);
  col->addWidget(libLabel(QStringLiteral("genIntroBody"), l.genIntroBody(), 14, QFont::Normal, c.textSecondary));
  col->addSpacing(4);
  const std::pair<QString, QString> steps[] = {
      {QStringLiteral("label"), l.genStepName()},      {QStringLiteral("add_a_photo"), l.genStepPhoto()},
      {QStringLiteral("height"), l.genStepGeometry()}, {QStringLiteral("person"), l.genStepReach()},
      {QStringLiteral("touch_app"), l.genStepHolds()}, {QStringLiteral("vertical_align_center"), l.genStepZones()}};
  int n = 0;
  for (const auto& [icon, text] : steps) {
    ++n;
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* circle = libIcon(icon, 18, c.accent);
    circle->setFixedSize(34, 34);
    QColor tint = c.accent;
    tint.setAlphaF(0.12f);
    circle->setStyleSheet(QStringLiteral("background: %1; border-radius: 17px;").arg(tint.name(QColor::HexArgb)));
    row->addWidget(circle, 0, Qt::AlignTop);
    row->addWidget(libLabel(QStringLiteral("genIntroStep%1").arg(n), QStringLiteral("%1. ").arg(n) + text, 14,
                            QFont::Normal, c.text),
                   1);
    col->addLayout(row);
  }
  col->addSpacing(8);
  auto* create = new core::DorvFilledButton(l.genCreateTemplate());
  create->setObjectName(QStringLiteral("genCreateTemplate"));
  create->setIconName(QStringLiteral("add"));
  QObject::connect(create, &QAbstractButton::clicked, create, std::move(onCreate));
  col->addWidget(create);
  auto* card = new core::DorvCard(inner);
  card->setObjectName(QStringLiteral("genIntroCard"));
  card->setMaximumWidth(kIntroMaxWidth);
  outer->addStretch(1);
  outer->addWidget(card, 100);
  outer->addStretch(1);
  scroll->setWidget(page);
  return scroll;
}

}  // namespace

GeneratorLibraryScreen::GeneratorLibraryScreen(QString wallId, QWidget* parent)
    : ConsumerWidget(parent), wallId_(std::move(wallId)) {
  setObjectName(QStringLiteral("generatorLibraryScreen"));
  setAutoFillBackground(true);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  bar_ = new core::FrostedAppBar(QString(), this);
  bar_->setObjectName(QStringLiteral("genLibBar"));
  bar_->setBackFallback(core::wallLocation(wallId_));
  root->addWidget(bar_);
  create_ = new core::DorvButton(core::DorvButton::Kind::floatingAction, QString(), this);
  create_->setObjectName(QStringLiteral("genNewTemplate"));
  create_->setIconName(QStringLiteral("add"));
  create_->hide();
  connect(create_, &QAbstractButton::clicked, this, [this] { createTemplate(); });
  core::onLanguageOrThemeChange(this, [this] {
    core::fillBackground(this, core::AppColorsX::col(this).background);
    shownKey_.clear();
    rebuild();
  });
}

GeneratorLibraryScreen::~GeneratorLibraryScreen() { lifetime_.end(); }

void GeneratorLibraryScreen::refresh(platform::state::WidgetRef& ref) {
  const auto value = ref.watch(wallTemplatesProvider(wallId_));
  const std::optional<auth::AppUser> user = ref.watch(auth::currentUserProvider);
  admin_ = ref.watch(core::isAdminProvider);
  uid_ = user ? user->uid : QString();
  const QList<WallTemplate>* list = value.valueOrNull();
  if (list)
    templates_ = *list;
  else
    templates_.reset();
  if (list)
    shown_ = list->isEmpty() ? Shown::intro : Shown::list;
  else
    shown_ = value.hasError() ? Shown::failed : Shown::loading;
  rebuild();
}

void GeneratorLibraryScreen::rebuild() {
  const AppLocalizations& l = core::l10nOf(this);
  const core::AppColors c = core::AppColorsX::col(this);
  bar_->setTitle(l.genTitle());
  create_->setText(l.genNewTemplate());
  create_->setVisible(shown_ == Shown::list);
  // What the body shows; rebuilt only when that changes, and within a list of the same templates
  // only the cards whose template changed.
  QString key = QString::number(int(shown_)) + QLatin1Char('|') + uid_ + QLatin1Char('|') + QString::number(admin_);
  if (templates_)
    for (const WallTemplate& t : *templates_) key += QLatin1Char('|') + t.id;
  if (key == shownKey_ && (shown_ != Shown::list || updateCards())) return;
  shownKey_ = key;
  cards_.clear();
  cardColumn_ = nullptr;
  delete body_;
  body_ = nullptr;
  switch (shown_) {
    case Shown::none:
    case Shown::loading: {
      auto* box = new QWidget;
      box->setObjectName(QStringLiteral("genLibLoading"));
      auto* col = new QVBoxLayout(box);
      col->addWidget(new core::ClimberLoader(56), 0, Qt::AlignCenter);
      body_ = box;
      break;
    }
    case Shown::failed: {
      auto* box = new QWidget;
      auto* col = new QVBoxLayout(box);
      col->setContentsMargins(28, 28, 28, 28);
      QLabel* text = libLabel(QStringLiteral("genLibLoadFailed"), l.genLibLoadFailed(), 15, QFont::Normal, c.text);
      text->setAlignment(Qt::AlignCenter);
      col->addWidget(text, 0, Qt::AlignCenter);
      body_ = box;
      break;
    }
    case Shown::intro:
      body_ = libIntro(l, c, [this] { createTemplate(); });
      break;
    case Shown::list: {
      auto* scroll = new platform::ui::ScrollView;
      scroll->setObjectName(QStringLiteral("genLibList"));
      auto* page = new QWidget;
      auto* col = new QVBoxLayout(page);
      col->setContentsMargins(16, 16, 16, kRoomForButton);
      col->setSpacing(0);
      new core::SidePadding(this, col, kListMaxWidth);
      QLabel* lead = libLabel(QStringLiteral("genLibIntro"), l.genLibIntro(), 14, QFont::Normal, c.textSecondary);
      col->addWidget(lead);
      col->addSpacing(12);
      cardColumn_ = col;
      for (const WallTemplate& t : *templates_) {
        QWidget* card = buildCard(t);
        cards_.append({t.id, cardKey(t), card});
        col->addWidget(card);
      }
      col->addStretch(1);
      scroll->setWidget(page);
      body_ = scroll;
      break;
    }
  }
  static_cast<QVBoxLayout*>(layout())->addWidget(body_, 1);
  body_->show();
  placeCreateButton();
}

QWidget* GeneratorLibraryScreen::buildCard(const WallTemplate& t) {
  const AppLocalizations& l = core::l10nOf(this);
  const core::AppColors c = core::AppColorsX::col(this);
  platform::state::ProviderContainer* container = platform::state::ProviderScope::containerOf(this);
  const WallPhotoFactory photo = container ? container->read(wallPhotoProvider) : WallPhotoFactory();
  const bool canEdit = !uid_.isEmpty() && (t.authorId == uid_ || admin_);
  ++cardBuilds_;
  return new TemplateCard(t, canEdit,
                          {[this, t] { openTemplate(t); }, [this, t] { platform::async::detach(editTemplate(t)); },
                           [this, t] { platform::async::detach(deleteTemplate(t)); }},
                          photo, l, c);
}

bool GeneratorLibraryScreen::updateCards() {
  if (!templates_ || !cardColumn_ || cards_.size() != templates_->size()) return false;
  for (qsizetype i = 0; i < cards_.size(); ++i) {
    const WallTemplate& t = (*templates_)[i];
    Card& card = cards_[i];
    if (card.id != t.id) return false;
    const QString key = cardKey(t);
    if (key == card.key) continue;
    QWidget* fresh = buildCard(t);
    const int at = cardColumn_->indexOf(card.widget);
    if (at < 0) return false;
    cardColumn_->insertWidget(at, fresh);
    card.widget->hide();
    card.widget->deleteLater();
    card.widget = fresh;
    card.key = key;
  }
  return true;
}

void GeneratorLibraryScreen::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  placeCreateButton();
}

void GeneratorLibraryScreen::placeCreateButton() {
  const QSize s = create_->sizeHint();
  create_->setGeometry(width() - s.width() - 20, height() - s.height() - 20, s.width(), s.height());
  create_->raise();
}

void GeneratorLibraryScreen::openTemplate(const WallTemplate& tpl) {
  if (auto* router = platform::router::Router::of(this))
    router->push(core::wallGeneratorLocation(wallId_) + QLatin1Char('/') + tpl.id);
}

void GeneratorLibraryScreen::createTemplate() {
  if (auto* router = platform::router::Router::of(this)) router->push(core::newTemplateLocation(wallId_));
}

platform::async::Task<void> GeneratorLibraryScreen::editTemplate(WallTemplate tpl) {
  const platform::async::AliveToken alive = lifetime_.token();
  platform::async::Task<bool> asking = confirmTemplateEdit(this);
  const bool edit = co_await asking;
  if (!edit || !alive) co_return;
  if (auto* router = platform::router::Router::of(this)) router->push(core::templateEditLocation(wallId_, tpl.id));
}

platform::async::Task<void> GeneratorLibraryScreen::deleteTemplate(WallTemplate tpl) {
  const platform::async::AliveToken alive = lifetime_.token();
  const AppLocalizations& l = core::l10nOf(this);
  const QString title = GeneratorTexts::templateTitle(l, tpl);
  core::ConfirmStep first{l.genDeleteTitle(), l.genDeleteBody(title), l.commonDelete(), {}};
  first.texts = [tpl](core::ConfirmStep& s, const AppLocalizations& t) {
    s = {t.genDeleteTitle(), t.genDeleteBody(GeneratorTexts::templateTitle(t, tpl)), t.commonDelete(), {}};
  };
  core::ConfirmStep second{l.genDeleteTitle2(), l.genDeleteBody2(), l.genDeleteYes2(), {}};
  second.texts = [](core::ConfirmStep& s, const AppLocalizations& t) {
    s = {t.genDeleteTitle2(), t.genDeleteBody2(), t.genDeleteYes2(), {}};
  };
  platform::async::Task<bool> asking = core::confirmSteps(this, {first, second});
  const bool confirmed = co_await asking;
  if (!confirmed || !alive) co_return;
  platform::state::ProviderContainer* container = platform::state::ProviderScope::containerOf(this);
  if (!container) co_return;
  const QPointer<platform::ui::NoteHost> messenger = platform::ui::NoteHost::of(this);
  const std::shared_ptr<WallTemplateRepository> repository = container->read(wallTemplateRepositoryProvider);
  bool deleted = false;
  try {
    platform::async::Task<void> removing = repository->remove(tpl);
    co_await removing;
    deleted = true;
  } catch (...) {
    qDebug().noquote() << "Template not deleted:" << platform::async::describeError(std::current_exception());
  }
  if (!messenger) co_return;
  const AppLocalizations& shown = core::l10nOf(messenger);
  messenger->dismiss();
  messenger->show(core::dorvNote(messenger, deleted ? shown.genDeleted() : shown.genDeleteFailed(),
                                 core::DorvNoteOptions{.error = !deleted}));
}

}  // namespace dorv::generator
