/*
 * Shows the preview of a route picture, lets the user pick a format and saves the picture as a PNG
 * under a readable file name. The constructor builds the widgets and starts load(), which fetches
 * the photo and the logo into data_. The preview paints straight from data_ and ratio_, and save()
 * renders a copy of the same data, then encodes and writes it on a worker. The flags loading_ and
 * saving_ with message_ hold the state, and applyState() carries it to the widgets after each
 * change. Both coroutines check a lifetime token after waiting, because the sheet may be closed
 * meanwhile.
 */
#include "features/routes/presentation/share/route_post_sheet.h"

#include "core/analytics/analytics.h"
#include "core/assets/assets.h"
#include "core/grade/grade_scale_provider.h"
#include "core/io/download.h"
#include "core/io/image_io.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_change.h"
#include "core/utils/user_facing_exception.h"
#include "core/widgets/climber_loader.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/progress_indicator.h"
#include "core/widgets/text_styles.h"
#include "features/routes/domain/authors.h"
#include "l10n/app_localizations.h"
#include "platform/async/scheduler.h"
#include "platform/async/timeout.h"
#include "platform/async/worker.h"
#include "platform/device/directories.h"
#include "platform/device/http_client.h"
#include "platform/ui/controls.h"
#include "platform/ui/modal_sheet.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QDebug>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace dorv::routes {

namespace async = platform::async;

namespace {

constexpr int kSideMargin = 24;
constexpr int kBottomMargin = 24;
constexpr int kPreviewMaxWidth = 520;
constexpr int kSaveHeight = 52;
constexpr int kSaveRadius = 14;

// The letters a climber's route and wall names are written in, spelled in ASCII.
const QHash<QChar, QString>& transliteration() {
  // Built once, on the first call, and shared afterwards. It holds lower-case letters only, so
  // callers must lower the text before looking letters up.
  static const QHash<QChar, QString> table = [] {
    QHash<QChar, QString> t;
    const auto add = [&t](const QString& letters, const QString& ascii) {
      for (const QChar c : letters) t.insert(c, ascii);
    };
    add(QStringLiteral("áäàâą"), QStringLiteral("a"));
    add(QStringLiteral("čćç"), QStringLiteral("c"));
    add(QStringLiteral("ď"), QStringLiteral("d"));
    add(QStringLiteral("éěèêëę"), QStringLiteral("e"));
    add(QStringLiteral("íîï"), QStringLiteral("i"));
    add(QStringLiteral("ĺľł"), QStringLiteral("l"));
    add(QStringLiteral("ňńñ"), QStringLiteral("n"));
    add(QStringLiteral("óôö"), QStringLiteral("o"));
    add(QStringLiteral("ŕř"), QStringLiteral("r"));
    add(QStringLiteral("šś"), QStringLiteral("s"));
    add(QStringLiteral("ť"), QStringLiteral("t"));
    add(QStringLiteral("úůüùû"), QStringLiteral("u"));
    add(QStringLiteral("ýÿ"), QStringLiteral("y"));
    add(QStringLiteral("žźż"), QStringLiteral("z"));
    add(QStringLiteral("æ"), QStringLiteral("ae"));
    add(QStringLiteral("œ"), QStringLiteral("oe"));
    // The two lists are paired by position: the letter at index i is spelled by the entry at index
    // i, so "щ" gives "shch". The hard and soft signs have empty entries and vanish from the slug.
    // A letter added to one list needs its spelling at the same place in the other.
    const QString cyrillic = QStringLiteral("абвгґдеєжзиіїйклмнопрстуфхцчшщъыьэюяё");
    const QStringList latin = {"a",  "b",  "v",  "h",    "g", "d", "e", "ye", "zh", "z",  "y", "i", "yi",
                               "y",  "k",  "l",  "m",    "n", "o", "p", "r",  "s",  "t",  "u", "f", "kh",
                               "ts", "ch", "sh", "shch", "",  "y", "",  "e",  "yu", "ya", "e"};
    Q_ASSERT(cyrillic.size() == latin.size());
    for (qsizetype i = 0; i < cyrillic.size(); ++i) t.insert(cyrillic[i], latin[i]);
    return t;
  }();
  return table;
}

// Expects lower-case input: an upper-case letter counts as a separator.
bool isSlugCharacter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'); }

QString trimDashes(QString s) {
  // The second loop stops at from, so a string of dashes alone gives an empty result rather than a
  // negative length.
  qsizetype from = 0, to = s.size();
  while (from < to && s[from] == u'-') ++from;
  while (to > from && s[to - 1] == u'-') --to;
  return s.mid(from, to - from);
}

}  // namespace

// Works in two passes: first each letter is spelled in ASCII, then each run of other characters
// becomes one dash. "Žlutá 6a+ / X" is spelled "zluta 6aplus / x" and comes out as
// "zluta-6aplus-x". Text with no usable character gives an empty string, which routePostFileName()
// leaves out.
QString routePostSlug(const QString& text, int maxLength) {
  const QHash<QChar, QString>& table = transliteration();
  QString spelled;
  // A plus sign is written out because it tells grades apart: "6a" and "6a+" would otherwise both
  // end as "6a". Characters outside the table pass through and are judged in the second pass.
  for (const QChar c : text.toLower()) {
    const auto it = table.constFind(c);
    if (it != table.constEnd())
      spelled += *it;
    else if (c == u'+')
      spelled += QStringLiteral("plus");
    else
      spelled += c;
  }
  QString out;
  // True while the last character written stands for a run of separators, so " / " adds one dash
  // and not three.
  bool inRun = false;
  for (const QChar c : spelled) {
    if (isSlugCharacter(c)) {
      out += c;
      inRun = false;
    } else if (!inRun) {
      out += u'-';
      inRun = true;
    }
  }
  out = trimDashes(out);
  // The cut can fall right after a dash, so the result is trimmed again: "abc-def" cut to 4 is
  // "abc-" and becomes "abc". The lower bound of 0 matters because left() returns the whole string
  // for a negative length.
  if (out.size() > maxLength) out = trimDashes(out.left(std::max(0, maxLength)));
  return out;
}

QString routePostFileName(const l10n::AppLocalizations& l10n, const QString& gradeText, const QString& routeName,
                          const QString& wallName, RoutePostRatio ratio) {
  // The parts go from the general to the particular, ending with the format's tag, so the same
  // route saved in two formats gets two names. Each slug has its own limit, which keeps a long
  // route name from crowding out the grade or the wall.
  QStringList parts{QStringLiteral("dorv"),      l10n.routePostFileWord(),    routePostSlug(routeName, 36),
                    routePostSlug(gradeText, 8), routePostSlug(wallName, 36), routePostFormat(ratio).fileTag};
  // An empty name, grade or wall is dropped before joining, otherwise the file name would hold two
  // dashes in a row.
  parts.removeAll(QString());
  return parts.join(u'-');
}

namespace {

// Safe on any thread (the picture's painting is not: its caches belong to the UI thread).
QByteArray encodeRoutePost(QImage image, const l10n::AppLocalizations& l10n) {
  QByteArray bytes;
  {
    // The inner scope destroys the buffer, and so closes it, before the bytes it writes into are
    // read.
    QBuffer buffer(&bytes);
    if (buffer.open(QIODevice::WriteOnly)) image.save(&buffer, "PNG");
  }
  // Lets go of the pixels as soon as they are encoded: a 1080 × 1920 picture at 4 bytes a pixel
  // takes about 8 MB.
  image = QImage();
  // Encoding reports failure through an empty array, which becomes an exception with a localized
  // message, so callers need no check of their own.
  if (bytes.isEmpty()) throw core::UserFacingException(l10n.routePostImageFailed());
  return bytes;
}

}  // namespace

// Paints and encodes in one go on the calling thread, so it must be called on the UI thread.
// save() takes the two steps apart to move the encoding to a worker.
QByteArray renderRoutePostPng(const RoutePostData& data, RoutePostRatio ratio, const l10n::AppLocalizations& l10n) {
  return encodeRoutePost(renderRoutePost(data, ratio, l10n), l10n);
}

// Takes the client and the scheduler by reference across its waits, so the caller must keep both
// alive until the task ends. A null image stands for each way of having no photo, and the picture
// is then drawn without one.
async::Task<QImage> loadRoutePostPhoto(platform::device::HttpClient& http, QString url, async::Scheduler& scheduler) {
  if (url.isEmpty()) co_return QImage();
  try {
    auto naming = core::backendDownloadHeaders(QUrl(url));
    platform::device::HttpHeaders headers = co_await std::move(naming);
    // The same limit is given to the request and to the wait around it, so the wait ends even if
    // the client does not keep to its own limit.
    async::Task<platform::device::HttpResponse> asking = async::withTimeout(
        http.get(QUrl(url), std::move(headers), kRoutePostPhotoTimeLimit), kRoutePostPhotoTimeLimit, scheduler);
    const platform::device::HttpResponse response = co_await asking;
    if (response.status != 200 || response.body.isEmpty()) co_return QImage();
    // The worker gets its own copy of the bytes, independent of the response. QImageReader opens
    // the buffer itself, and data it cannot decode gives a null image, the same result as no
    // photo.
    async::Task<QImage> decoding = async::runOnWorker([bytes = response.body] {
      QBuffer buffer;
      buffer.setData(bytes);
      QImageReader reader(&buffer);
      return reader.read();  // the first frame
    });
    QImage image = co_await decoding;
    co_return image;
  } catch (...) {
    // No answer, none in time or a broken connection: the picture goes without the photo.
    co_return QImage();
  }
}

QImage loadRoutePostLogo() {
  try {
    return core::loadAssetPixmap(QStringLiteral("assets/images/logo-dorv-blue.png")).toImage();
  } catch (...) {
    // A logo that cannot be loaded is left out rather than stopping the sheet.
    return QImage();
  }
}

// Fits the format into the screen by width first, then by height if it would take more than half
// the screen, keeping the proportions. For a 1080 × 1920 format on a 400 × 800 screen the width is
// 400 - 48 = 352 and the height about 626. That exceeds 400, so the result is 225 × 400.
QSizeF routePostPreviewSize(QSizeF screen, RoutePostRatio ratio) {
  const RoutePostFormat format = routePostFormat(ratio);
  // The 48 is the sheet's two side margins of 24. A screen narrower than that gives a width of 0,
  // not a negative one.
  double width = std::clamp(screen.width() - 48.0, 0.0, double(kPreviewMaxWidth));
  double height = width * format.height / double(format.width);
  if (height > screen.height() / 2) {
    height = screen.height() / 2;
    width = double(format.width) * height / double(format.height);
  }
  return {width, height};
}

// The picture as it will be saved, scaled into the box, or the climber loader while the photo and
// the logo load.
class RoutePostSheet::Preview final : public QWidget {
 public:
  // Keeps a pointer to the sheet and no data of its own, so a change to data_, ratio_ or loading_
  // shows after a plain update().
  explicit Preview(RoutePostSheet* sheet) : QWidget(sheet), sheet_(sheet) {
    setObjectName(QStringLiteral("routePostPreview"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), kPreviewRadius, kPreviewRadius);
    p.setClipPath(box);
    // Only a faint box is painted while loading: the loader is a child widget placed over it by
    // the sheet's constructor.
    if (sheet_->loading_) {
      p.fillPath(box, core::withOpacity(core::AppColorsX::col(this).text, 0.06));
      return;
    }
    RoutePostPainter{&sheet_->data_, sheet_->ratio_}.paint(p, QSizeF(size()), core::l10nOf(this));
  }

 private:
  RoutePostSheet* sheet_;
};

// The full-width save button: the download icon and its label, or a small spinner and "Saving…".
class RoutePostSheet::SaveButton final : public QAbstractButton {
 public:
  explicit SaveButton(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("routePostSave"));
    setFixedHeight(kSaveHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(10);
    row->addStretch(1);
    icon = new core::MaterialIcon(QStringLiteral("download"), 20, Qt::white, this);
    row->addWidget(icon);
    spinner = new core::CircularProgressIndicator(kSpinnerSize, 2, Qt::white, this);
    spinner->hide();
    row->addWidget(spinner);
    label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("routePostSaveLabel"));
    label->setTextFormat(Qt::PlainText);
    // White on the brand blue in both themes, like the icon and the spinner.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(Qt::white).name()));
    QFont f = label->font();
    f.setPixelSize(16);
    f.setWeight(QFont::DemiBold);
    label->setFont(f);
    row->addWidget(label);
    row->addStretch(1);
  }
  // The visible text sits in a child label, so the button's own text and accessible name are set
  // with it; otherwise assistive tools would find a button without a name.
  void setBusy(bool busy, const QString& text) {
    icon->setVisible(!busy);
    spinner->setVisible(busy);
    label->setText(text);
    setText(text);
    setAccessibleName(text);
  }
  core::MaterialIcon* icon;
  core::CircularProgressIndicator* spinner;
  QLabel* label;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = QColor::fromRgba(core::kBrandBlue);
    // The disabled fill moves towards the background of the theme: darker in dark mode, lighter in
    // light mode.
    if (!isEnabled()) fill = core::AppColorsX::isDark(this) ? fill.darker(150) : fill.lighter(120);
    if (isDown()) fill = fill.darker(115);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), kSaveRadius, kSaveRadius);
    if (hasFocus()) {
      // The accent would vanish on the blue: a white ring inside the edge.
      p.setPen(QPen(Qt::white, 2));
      p.setBrush(Qt::NoBrush);
      // The ring is inset by 2 pixels, and its radius shrinks by the same 2 to stay parallel to
      // the button's edge.
      p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), kSaveRadius - 2, kSaveRadius - 2);
    }
  }
  void keyPressEvent(QKeyEvent* event) override {
    // Return and Enter press the button as well. click() does nothing on a disabled button, so a
    // key cannot start a second save.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      click();
      return;
    }
    QAbstractButton::keyPressEvent(event);
  }
};

RoutePostSheet::RoutePostSheet(ClimbingRoute route, QString wallName, int attempts, QSizeF screen,
                               RoutePostServices services, QWidget* parent)
    : QWidget(parent),
      route_(std::move(route)),
      wallName_(std::move(wallName)),
      screen_(screen),
      services_(std::move(services)) {
  setObjectName(QStringLiteral("routePostSheet"));
  // A service the caller left empty gets the real network client or the system's directories, so
  // the coroutines can use both pointers without a check.
  if (!services_.http) services_.http = std::make_shared<platform::device::NetworkHttpClient>();
  if (!services_.directories) services_.directories = std::make_shared<platform::device::SystemDirectories>();

  // These fields stay fixed for the life of the sheet. The authors and the grade are filled in by
  // applyState(), the photo and the logo by load().
  data_.name = route_.name;
  data_.wall = wallName_;
  data_.attempts = attempts;
  data_.points = route_.points;

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kSideMargin, 4, kSideMargin, kBottomMargin);
  column->setSpacing(0);
  title_ = new QLabel(this);
  title_->setTextFormat(Qt::PlainText);
  title_->setObjectName(QStringLiteral("routePostSheetTitle"));
  title_->setWordWrap(true);
  title_->setTextFormat(Qt::PlainText);
  column->addWidget(title_);
  column->addSpacing(16);

  preview_ = new Preview(this);
  auto* previewLayout = new QVBoxLayout(preview_);
  previewLayout->setContentsMargins(0, 0, 0, 0);
  loader_ = new core::ClimberLoader(kLoaderSize, preview_);
  previewLayout->addWidget(loader_, 0, Qt::AlignCenter);
  column->addWidget(preview_, 0, Qt::AlignHCenter);
  column->addSpacing(16);

  ratios_ = new platform::ui::SegmentedButtons(this);
  ratios_->setObjectName(QStringLiteral("routePostRatio"));
  QList<platform::ui::SegmentedButtons::Segment> segments;
  // The order must be that of the enum, because a segment's index is cast to RoutePostRatio and
  // back.
  for (const RoutePostRatio r : {RoutePostRatio::square, RoutePostRatio::portrait, RoutePostRatio::story})
    segments.append({routePostFormat(r).label});
  ratios_->setSegments(segments);
  ratios_->setSelection({int(ratio_)});
  connect(ratios_, &platform::ui::SegmentedButtons::selectionChanged, this, [this](const QSet<int>& selection) {
    // A selection that is empty or holds several segments names no single format and is ignored.
    if (selection.size() == 1) setRatio(RoutePostRatio(*selection.begin()));
  });
  column->addWidget(ratios_);
  column->addSpacing(16);

  saveButton_ = new SaveButton(this);
  // async::detach lets the save run on without anyone waiting for it, so save() has to handle its
  // own failures.
  connect(saveButton_, &QAbstractButton::clicked, this, [this] {
    if (!loading_ && !saving_) async::detach(save());
  });
  column->addWidget(saveButton_);

  messageRow_ = new QWidget(this);
  messageRow_->setObjectName(QStringLiteral("routePostMessageRow"));
  auto* messageLayout = new QHBoxLayout(messageRow_);
  messageLayout->setContentsMargins(0, 12, 0, 0);
  messageLayout->setSpacing(8);
  messageIcon_ =
      new core::MaterialIcon(QStringLiteral("check_circle"), 18, QColor::fromRgba(kSuccessGreen), messageRow_);
  messageIcon_->setObjectName(QStringLiteral("routePostMessageIcon"));
  messageLayout->addWidget(messageIcon_, 0, Qt::AlignTop);
  messageText_ = new QLabel(messageRow_);
  messageText_->setTextFormat(Qt::PlainText);
  messageText_->setObjectName(QStringLiteral("routePostMessage"));
  messageText_->setWordWrap(true);
  messageText_->setTextFormat(Qt::PlainText);
  messageText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  messageLayout->addWidget(messageText_, 1);
  column->addWidget(messageRow_);
  messageRow_->hide();

  core::onThemeChange(this, [this] { applyTexts(); });
  core::onLanguageChange(this, [this] { applyTexts(); });
  applyTexts();
  applyState();
  // Started last, because load() ends in applyState(), which needs the widgets created above.
  async::detach(load());
}

// Ends the lifetime so that a load() or save() still waiting finds its token dead and returns
// without touching the destroyed sheet.
RoutePostSheet::~RoutePostSheet() { lifetime_.end(); }

QSizeF RoutePostSheet::previewSize() const { return routePostPreviewSize(screen_, ratio_); }

void RoutePostSheet::setRatio(RoutePostRatio ratio) {
  // Choosing the current format again keeps the message on screen. A real change clears it, as it
  // speaks of a picture saved in the earlier format. Nothing is loaded again: the same data is
  // drawn in another shape.
  if (ratio_ == ratio) return;
  ratio_ = ratio;
  message_.reset();
  messageIsError_ = false;
  applyState();
}

void RoutePostSheet::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Inside the window the grade scale and the language of the page are known.
  applyTexts();
}

async::Task<void> RoutePostSheet::load() {
  // The token is taken before the wait, while the sheet surely exists, and outlives it in the
  // coroutine.
  const async::AliveToken alive = lifetime_.token();
  // The logo is a file of the bundle and is read meanwhile; the photo is the wait.
  const QImage logo = loadRoutePostLogo();
  // A local share in the client keeps it alive through the wait even if the sheet is destroyed,
  // since loadRoutePostPhoto() holds only a reference.
  std::shared_ptr<platform::device::HttpClient> http = services_.http;
  const QString url = route_.imageUrls.isEmpty() ? QString() : route_.imageUrls.first();
  async::Task<QImage> loading = loadRoutePostPhoto(*http, url, async::defaultScheduler());
  QImage photo = co_await loading;
  // No member may be read or written before this check. The logo waits in a local until then and
  // is stored together with the photo.
  if (!alive) co_return;
  data_.logo = logo;
  data_.photo = std::move(photo);
  loading_ = false;
  applyState();
}

async::Task<void> RoutePostSheet::save() {
  // Saving before the photo has arrived would write a picture without it, and a second save may
  // not start while one runs.
  if (saving_ || loading_) co_return;
  const async::AliveToken alive = lifetime_.token();
  saving_ = true;
  message_.reset();
  messageIsError_ = false;
  // Disables the button and shows the spinner before the rendering starts.
  applyState();
  const l10n::AppLocalizations& l10n = core::l10nOf(this);
  const QString gradeText = core::gradeLabel(this, route_.grade);
  // Rendering works on a copy, which receives the same grade text as the file name, so the picture
  // and its name agree.
  RoutePostData data = data_;
  data.grade = gradeText;
  const QString fileName = routePostFileName(l10n, gradeText, route_.name, wallName_, ratio_);
  // Stays empty unless the worker returns a result, and so tells success from failure after the
  // try block.
  std::optional<QString> saved;
  QString failure;
  try {
    // Painted here on the UI thread, before the worker starts, because the painting's caches
    // belong to that thread. The finished image is then moved into the worker's lambda.
    QImage picture = renderRoutePost(data, ratio_, l10n);
    // Encoding 1080 × 1920 pixels and writing the file take a moment: off the UI thread.
    async::Task<QString> saving = async::runOnWorker(
        [picture = std::move(picture), l10n = &l10n, fileName, directories = services_.directories]() mutable {
          const QByteArray png = encodeRoutePost(std::move(picture), *l10n);
          return core::savePngImage(png, fileName, *directories);
        });
    saved = co_await saving;
  } catch (const std::exception& e) {
    failure = QString::fromStdString(e.what());
  } catch (...) {
    failure = QStringLiteral("unknown error");
  }
  // If the sheet was closed during the save there is nobody to tell, so the outcome is dropped.
  if (!alive) co_return;
  if (saved) {
    message_ = *saved;
    messageIsError_ = false;
  } else {
    // The technical reason goes to the debug log only; the user sees a general message in the
    // app's language.
    qDebug().noquote() << "Route post not saved: " + failure;
    message_ = core::l10nOf(this).routePostSaveFailed();
    messageIsError_ = true;
  }
  // Reset on success and failure alike, before applyState(), or the button would stay disabled
  // with its spinner.
  saving_ = false;
  applyState();
}

// Sets what depends on the theme and the language, then calls applyState() for the parts that
// depend on the sheet's state too. It is safe to repeat, and runs at construction, on each show
// and on each theme or language change.
void RoutePostSheet::applyTexts() {
  const core::AppTheme theme = core::AppTheme::at(this);
  const core::AppColors c = core::AppColorsX::col(this);
  title_->setFont(theme.titleLarge.font());
  QPalette tp = title_->palette();
  tp.setColor(QPalette::WindowText, c.text);
  title_->setPalette(tp);
  title_->setText(core::l10nOf(this).routePostTitle());
  platform::ui::ControlColours colours;
  colours.accent = c.accent;
  colours.surface = c.card;
  colours.text = c.text;
  colours.muted = c.textMuted;
  colours.border = c.border;
  ratios_->setColours(colours);
  QPalette mp = messageText_->palette();
  mp.setColor(QPalette::WindowText, c.text);
  messageText_->setPalette(mp);
  QPalette bp = saveButton_->label->palette();
  bp.setColor(QPalette::WindowText, Qt::white);
  saveButton_->label->setPalette(bp);
  applyState();
}

// Brings the widgets in line with the members and can be called at any time after construction. It
// also works out the authors and the grade again, as both depend on the language or the user's
// settings.
void RoutePostSheet::applyState() {
  const l10n::AppLocalizations& l = core::l10nOf(this);
  // Every author is named: the limit is the full count, so the more-text never shows.
  QStringList names;
  for (const core::AuthorRef& author : authorsOf(route_)) names.append(firstName(author.name));
  // Authors without a first name are removed before the names are joined, so no stray separator
  // appears.
  names.removeAll(QString());
  data_.authors = composeAuthors(
      names, l.authorsAnd(), [](int) { return QString(); }, int(names.size()));
  data_.grade = core::gradeLabel(this, route_.grade);
  const QSizeF box = previewSize();
  // The size follows from the format, so switching it resizes the preview and the column with it.
  preview_->setFixedSize(int(std::round(box.width())), int(std::round(box.height())));
  loader_->setVisible(loading_);
  preview_->update();
  // Set only when it differs, so a choice made by the user is not sent back to the control that
  // reported it.
  if (ratios_->selectedIndex() != int(ratio_)) ratios_->setSelection({int(ratio_)});
  saveButton_->setEnabled(!loading_ && !saving_);
  saveButton_->setBusy(saving_, saving_ ? l.commonSaving() : l.routePostDownload());
  messageRow_->setVisible(message_.has_value());
  if (message_) {
    messageIcon_->setText(messageIsError_ ? QStringLiteral("error_outline") : QStringLiteral("check_circle"));
    messageIcon_->setColor(QColor::fromRgba(messageIsError_ ? core::kErrorRed : kSuccessGreen));
    messageText_->setText(*message_);
  }
}

RoutePostSheet* showRoutePostSheet(QWidget* context, int attempts, const QString& wallName, const ClimbingRoute& route,
                                   RoutePostServices services) {
  // Without a context there is no window to open in, so nothing is counted or created.
  if (!context) return nullptr;
  (services.analytics ? *services.analytics : core::Analytics::instance()).track(QStringLiteral("share_image"));
  QWidget* window = context->window();
  // The preview is measured against the app's window, not the whole monitor, so it also fits a
  // small window.
  const QSizeF screen = window ? QSizeF(window->size()) : QSizeF(420, 760);
  // The services are moved away here, so the analytics among them had to be used before this line.
  auto* sheet = new RoutePostSheet(route, wallName, attempts, screen, std::move(services));
  platform::ui::SheetOptions options = core::AppTheme::at(context).sheetOptions();
  options.maxWidth = 640;
  options.maxHeightFraction = 0.92;
  options.cornerRadius = 24;
  // The background is given as a function of the panel, so it can be looked up again later, while
  // the handle's colour is read once at opening.
  options.backgroundOf = [](const QWidget* panel) { return core::AppColorsX::col(panel).background; };
  options.handleColour = core::AppColorsX::col(context).border;
  platform::ui::showModalSheet(context, sheet, options);
  return sheet;
}

}  // namespace dorv::routes
