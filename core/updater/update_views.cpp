/*
 * Shows updates to the user as a dialog, a banner, a list row and a full page. UpdateCheckService
 * reads the document once and opens the dialog only when mandatoryUpdateFrom demands an update.
 * The banner and the row instead watch appUpdateProvider: refresh() stores the notice in info_,
 * sets the title and shows or hides the widget, and the help button opens showWhatsNew from the
 * same info_. Their update buttons lead to the download page through startUpdate. The full page
 * reads no update data itself.
 */
#include "core/updater/update_views.h"
#include "core/localization/language_change.h"
#include "core/theme/theme_change.h"

#include "core/config/app_hosts.h"
#include "core/theme/app_theme.h"
#include "core/localization/app_localizations_x.h"
#include "core/utils/web_links.h"
#include "core/widgets/dialog_kit.h"
#include "core/widgets/dorv_card.h"
#include "platform/device/url_launcher.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/icon.h"
#include "platform/ui/overlay_layer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace dorv::core {

namespace ui = platform::ui;
namespace async = platform::async;

namespace {

// The dialog's header: a diagonal blue gradient with the top corners rounded.
class UpdateHeader final : public QWidget {
 public:
  UpdateHeader() {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 24, 0, 24);
    l->setSpacing(8);
    l->addWidget(new ui::IconView(ui::Icon(QStringLiteral("system_update"), 40, Qt::white)), 0, Qt::AlignHCenter);
    auto* name = new QLabel(QStringLiteral("Dorv"));
    name->setTextFormat(Qt::PlainText);
    QFont f;
    f.setPixelSize(20);
    f.setWeight(QFont::ExtraBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    name->setFont(f);
    // White stays fixed because the gradient behind it is the same in both themes.
    name->setStyleSheet(QStringLiteral("color: white;"));
    l->addWidget(name, 0, Qt::AlignHCenter);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const QRectF r(rect());
    // The rounded rectangle reaches 20 pixels below the widget, and the clip cuts that part off.
    // In a header 120 high the lower corners would curve from 120 to 140, so only the top ones
    // show.
    path.addRoundedRect(r.adjusted(0, 0, 0, 20), 20, 20);
    QPainterPath clip;
    clip.addRect(r);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, QColor::fromRgba(0xFF1E88E5));
    g.setColorAt(1, QColor::fromRgba(0xFF1565C0));
    p.fillPath(path.intersected(clip), g);
  }
};

void openDownloadPage() {
  // The lambda must stay without captures: it is destroyed at the end of this statement, while its
  // coroutine may still be suspended in launch() and would then read captures that are gone.
  async::detach([]() -> async::Task<void> { co_await appUrlLauncher().launch(AppConfig::downloadPageUrl()); }());
}

// The colours are written into the style sheet once and do not follow the theme, so pass colours
// that suit both modes. An empty icon name gives a button with text only.
QPushButton* filled(const QString& label, const QString& icon, QColor fill, QColor text, const QString& name) {
  auto* b = new QPushButton(label);
  b->setObjectName(name);
  if (!icon.isEmpty()) b->setIcon(ui::Icon(icon, 18, text).toQIcon());
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 12px;"
                                  " padding: 12px 16px; font-size: 15px; font-weight: 700; }")
                       .arg(fill.name(QColor::HexArgb), text.name(QColor::HexArgb)));
  return b;
}

}  // namespace

async::Task<void> UpdateCheckService::checkAndPrompt(QWidget* context, AppVersionSource& source) {
  // The widget may be destroyed while the read is suspended. The QPointer then turns null, so
  // after the co_await only `view` may be used, not `context`.
  QPointer<QWidget> view(context);
  std::optional<QString> latest;
  try {
    // The whole read stays inside the try: a failed check ends quietly and leaves the user free to
    // go on.
    latest = mandatoryUpdateFrom(co_await source.read());
  } catch (...) {
    co_return;  // no network, no permission, a malformed document: nothing to show
  }
  // A view that was closed or hidden during the read gets no dialog.
  if (!latest || !view || !view->isVisible()) co_return;
  showUpdateDialog(view, *latest);
}

async::Task<void> UpdateCheckService::checkAndPrompt(QWidget* context) {
  std::shared_ptr<AppVersionSource> source;
  try {
    if (auto* container = platform::state::ProviderScope::containerOf(context))
      source = container->read(appVersionSourceProvider);
  } catch (...) {
  }
  // Reached with no source when the widget has no provider container or the provider threw; the
  // check then ends without a prompt.
  if (!source) co_return;
  // The other overload takes the source by reference, so the shared_ptr in this coroutine's frame
  // has to keep it alive until the check is over.
  co_await checkAndPrompt(context, *source);
}

ui::CompletionPtr UpdateCheckService::showUpdateDialog(QWidget* context, const QString& latestVersion) {
  const l10n::AppLocalizations& t = l10nOf(context);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The outer column has no margins, so the gradient reaches the edges of the content; the body
  // below brings its own.
  column->addWidget(new UpdateHeader);
  auto* body = new QWidget;
  auto* l = new QVBoxLayout(body);
  l->setContentsMargins(20, 20, 20, 8);
  l->setSpacing(0);
  auto* title = new QLabel(t.updateAvailableTitle());
  title->setTextFormat(Qt::PlainText);
  title->setObjectName(QStringLiteral("updateTitle"));
  title->setAlignment(Qt::AlignCenter);
  setThemedStyleSheet(title, [](const AppTheme& th) {
    return QStringLiteral("color: %1; font-size: 18px; font-weight: 700;").arg(th.colors.text.name(QColor::HexArgb));
  });
  l->addWidget(title);
  l->addSpacing(8);
  auto* text = new QLabel(t.updateWindowsBody(latestVersion));
  // The text contains the version from the document; as plain text, any markup in it is shown
  // literally.
  text->setTextFormat(Qt::PlainText);
  text->setObjectName(QStringLiteral("updateBody"));
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignCenter);
  text->setStyleSheet(QStringLiteral("color: #6B7280; font-size: 14px;"));
  l->addWidget(text);
  l->addSpacing(20);
  QPushButton* now = filled(t.updateNow(), QStringLiteral("download"), QColor::fromRgba(0xFF1E88E5), Qt::white,
                            QStringLiteral("updateNow"));
  QObject::connect(now, &QPushButton::clicked, now, [] {
    // The dialog stays open: the user installs over the running version.
    const QUrl page = AppConfig::downloadPageUrl();
    // Without a way to open the page, the click does nothing.
    if (appUrlLauncher().canLaunch(page)) openDownloadPage();
  });
  l->addWidget(now);
  l->addSpacing(4);
  column->addWidget(body);
  ui::CompletionPtr result = showAppDialog(context, content, false);
  return result;
}

ui::CompletionPtr showWhatsNew(QWidget* context, const AppUpdateInfo& info) {
  const l10n::AppLocalizations& t = l10nOf(context);
  QBoxLayout* l = nullptr;
  // dialogColumn sets `l` through the pointer, so nothing can be added to the layout before this
  // call.
  QWidget* column = dialogColumn(context, &l);
  l->addWidget(dialogTitle(context, t.updateWhatsNewTitle() + QStringLiteral(" · ") + info.latestVersion));
  l->addSpacing(16);
  // Notes are empty when the document has none, or when their lines hold nothing but bullets and
  // spaces; the dialog then says so instead of showing a bare title.
  if (info.whatsNew.isEmpty()) {
    l->addWidget(dialogBody(context, t.updateWhatsNewEmpty()));
  } else {
    for (const QString& line : info.whatsNew) {
      // releaseNoteLines removed the writer's bullet, so one uniform bullet goes back: "- Faster
      // start" is shown as "•  Faster start".
      QLabel* row = dialogBody(context, QStringLiteral("•  ") + line);
      row->setObjectName(QStringLiteral("whatsNewLine"));
      l->addWidget(row);
      l->addSpacing(8);
    }
  }
  l->addSpacing(8);
  l->addWidget(dialogTextButton(t.commonClose(), true, QStringLiteral("whatsNewClose")), 0, Qt::AlignRight);
  return showAppDialog(context, column, true);
}

void startUpdate(QWidget*) { openDownloadPage(); }

UpdateAvailableBanner::UpdateAvailableBanner(QWidget* parent) : ConsumerWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(16, 0, 16, 14);
  row_ = new QWidget;
  auto* row = new QHBoxLayout(row_);
  row->setContentsMargins(16, 12, 8, 12);
  row->setSpacing(0);
  row->addWidget(new ui::IconView(ui::Icon(QStringLiteral("system_update"), 24, Qt::white)));
  row->addSpacing(12);
  title_ = new QLabel;
  title_->setTextFormat(Qt::PlainText);
  title_->setObjectName(QStringLiteral("bannerTitle"));
  title_->setStyleSheet(QStringLiteral("color: white; font-weight: 700;"));
  row->addWidget(title_, 1);
  auto* help =
      new ui::IconButton(ui::Icon(QStringLiteral("help_outline"), 22, Qt::white), l10nOf(parent).updateWhatsNewTitle());
  help->setObjectName(QStringLiteral("bannerWhatsNew"));
  connect(help, &QAbstractButton::clicked, this, [this] {
    if (info_) showWhatsNew(this, *info_);
  });
  row->addWidget(help);
  QPushButton* update = filled(l10nOf(parent).updateAction(), {}, Qt::white, QColor::fromRgba(kBrandBlue),
                               QStringLiteral("bannerUpdate"));
  connect(update, &QPushButton::clicked, this, [this] { startUpdate(this); });
  row->addWidget(update);
  outer->addWidget(row_);
  // Starts hidden, since no notice is known yet; refresh() makes it visible.
  hide();
}

void UpdateAvailableBanner::refresh(platform::state::WidgetRef& ref) {
  // Cleared first, so a notice that has been withdrawn hides the banner again and leaves the help
  // button nothing to show.
  info_.reset();
  if (ref.container()) {
    const auto value = ref.watch(appUpdateProvider);
    if (!value.hasError() || value.isLoading())
      if (const auto* v = value.valueOrNull(); v && !value.hasError()) info_ = *v;
  }
  if (info_) title_->setText(l10nOf(this).updateNewVersionTitle(info_->latestVersion));
  setVisible(info_.has_value());
}

void UpdateAvailableBanner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Paints behind the row only, so the outer margins stay clear: a banner 400 by 80 gets a
  // gradient of 368 by 66, starting at (16, 0).
  const QRectF r(row_->geometry());
  QPainterPath path;
  path.addRoundedRect(r, 20, 20);
  QLinearGradient g(r.topLeft(), r.topRight());
  g.setColorAt(0, QColor::fromRgba(0xFF1E88E5));
  g.setColorAt(1, QColor::fromRgba(0xFF1565C0));
  p.fillPath(path, g);
}

UpdateAvailableRow::UpdateAvailableRow(QWidget* parent) : ConsumerWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  row_ = new QWidget;
  auto* row = new QHBoxLayout(row_);
  row->setContentsMargins(16, 8, 12, 8);
  // Created without a colour, like the help icon below; the onThemeChange hook further down
  // colours both before the constructor ends.
  auto* icon = new ui::IconView(ui::Icon(QStringLiteral("system_update"), 24, QColor()));
  row->addWidget(icon);
  row->addSpacing(16);
  title_ = new QLabel;
  title_->setTextFormat(Qt::PlainText);
  title_->setObjectName(QStringLiteral("rowTitle"));
  setThemedStyleSheet(title_, [](const AppTheme& t) {
    return QStringLiteral("color: %1; font-weight: 700;").arg(t.colors.accent.name(QColor::HexArgb));
  });
  row->addWidget(title_, 1);
  auto* help = new ui::IconButton(ui::Icon(QStringLiteral("help_outline"), 22, QColor()));
  onLanguageChange(help, [help] {
    help->setToolTip(l10nOf(help).updateWhatsNewTitle());
    // The button has no text, so its tool tip also serves as the name for screen readers.
    help->setAccessibleName(help->toolTip());
  });
  help->setObjectName(QStringLiteral("rowWhatsNew"));
  connect(help, &QAbstractButton::clicked, this, [this] {
    if (info_) showWhatsNew(this, *info_);
  });
  row->addWidget(help);
  QPushButton* update =
      filled(l10nOf(parent).updateAction(), {}, QColor::fromRgba(kBrandBlue), Qt::white, QStringLiteral("rowUpdate"));
  connect(update, &QPushButton::clicked, this, [this] { startUpdate(this); });
  row->addWidget(update);
  column->addWidget(row_);
  auto* divider = new QWidget;
  divider->setFixedHeight(1);
  setThemedStyleSheet(divider, [](const AppTheme& t) {
    return QStringLiteral("background: %1;").arg(t.colors.border.name(QColor::HexArgb));
  });
  // `icon` and `help` can be captured as plain pointers because both sit inside this row, which
  // owns the hook.
  onThemeChange(this, [this, icon, help] {
    const AppColors c = AppColorsX::col(this);
    icon->setIcon(icon->icon().withColour(c.accent));
    help->setIcon(help->icon().withColour(c.textSecondary));
  });
  auto* indent = new QHBoxLayout;
  // 56 equals the row's left margin of 16, the icon's 24 and the 16 of spacing after it, which
  // keeps the line clear of the icon.
  indent->setContentsMargins(56, 0, 0, 0);
  indent->addWidget(divider);
  column->addLayout(indent);
  hide();
}

void UpdateAvailableRow::refresh(platform::state::WidgetRef& ref) {
  info_.reset();
  if (ref.container()) {
    const auto value = ref.watch(appUpdateProvider);
    // The same rule as in the banner: a missing value or an error leaves info_ empty and the row
    // hidden.
    if (const auto* v = value.valueOrNull(); v && !value.hasError()) info_ = *v;
  }
  if (info_) title_->setText(l10nOf(this).updateNewVersionTitle(info_->latestVersion));
  setVisible(info_.has_value());
}

// A page that fills its parent with the update message and one button. It checks no version, so
// whoever shows it must already have decided that the update is required.
UpdateRequiredScaffold::UpdateRequiredScaffold(QWidget* parent) : QWidget(parent) {
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->addWidget(new FrostedAppBar(QString(), this));
  auto* body = new QVBoxLayout;
  body->setContentsMargins(32, 32, 32, 32);
  // Equal stretches above and below keep the content vertically centred.
  body->addStretch(1);
  body->addWidget(
      new ui::IconView(ui::Icon(QStringLiteral("system_update"), 56, withOpacity(QColor::fromRgba(kBrandBlue), 0.7))),
      0, Qt::AlignHCenter);
  body->addSpacing(16);
  auto* text = new QLabel(l10nOf(parent).compUpdateRequired());
  text->setTextFormat(Qt::PlainText);
  text->setObjectName(QStringLiteral("updateRequiredText"));
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignCenter);
  setThemedStyleSheet(text, [](const AppTheme& t) {
    return QStringLiteral("color: %1; font-size: 15px;").arg(t.colors.text.name(QColor::HexArgb));
  });
  body->addWidget(text);
  body->addSpacing(20);
  QPushButton* now = filled(l10nOf(parent).updateNow(), QStringLiteral("download"), QColor::fromRgba(kBrandBlue),
                            Qt::white, QStringLiteral("updateRequiredNow"));
  connect(now, &QPushButton::clicked, this, [] {
    // Opens the store address, unlike the dialog, the banner and the row, which open the download
    // page. As in openDownloadPage, the lambda must not capture anything.
    async::detach([]() -> async::Task<void> { co_await appUrlLauncher().launch(AppConfig::storeUrl()); }());
  });
  body->addWidget(now, 0, Qt::AlignHCenter);
  body->addStretch(1);
  page->addLayout(body, 1);
}

}  // namespace dorv::core
