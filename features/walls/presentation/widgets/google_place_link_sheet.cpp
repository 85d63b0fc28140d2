/*
 * Links a wall to a map place: the field's text is resolved to a place id and written to the
 * wall's document. The field is the one source of the choice: pasting, tapping a found place and
 * clearing all change its text, and save() reads nothing else, an empty field meaning no place.
 * Methods set searching_, saving_, error_ and candidates_ first and then call applyTexts(), which
 * draws the sheet from them. Searching and saving run as detached coroutines that test a lifetime
 * token after each wait before touching the sheet. The last part paints the credit laid over a
 * photo.
 */
#include "features/walls/presentation/widgets/google_place_link_sheet.h"
#include "platform/functions/functions_client.h"

#include "core/widgets/text_styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/data/database_provider.h"
#include "core/widgets/await_completion.h"
#include "core/widgets/retire_widget.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/providers/device_providers.h"
#include "core/theme/app_colors.h"
#include "core/theme/theme_change.h"
#include "core/utils/user_facing_exception.h"
#include "core/widgets/buttons.h"
#include "core/widgets/confirm_dialogs.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/error_views.h"
#include "core/widgets/form_fields.h"
#include "core/widgets/material_icon.h"
#include "core/widgets/progress_indicator.h"
#include "features/auth/presentation/auth_providers.h"
#include "features/walls/presentation/providers/wall_providers.h"
#include "features/walls/presentation/walls_style.h"
#include "l10n/app_localizations.h"
#include "platform/async/timeout.h"
#include "platform/device/clipboard.h"
#include "platform/docdb/client/database.h"
#include "platform/docdb/client/references.h"
#include "platform/docdb/error.h"
#include "platform/state/container_handle.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/icon.h"
#include "platform/ui/modal_sheet.h"

namespace dorv::walls {

namespace {

// With rows at least 52 high and 6 apart, three take 168 and a fourth starts at 174, so it is cut
// off at the edge and hints that the list scrolls.
constexpr int kCandidatesMaxHeight = 220;
constexpr QRgb kErrorText = kWallErrorRed;

}  // namespace

// Rethrows the stored exception to sort it by type, and picks a text in the language of `context`.
QString placeLinkErrorText(const QWidget* context, std::exception_ptr error) {
  const l10n::AppLocalizations& t = core::l10nOf(context);
  try {
    std::rethrow_exception(error);
  } catch (const GooglePlacesException& e) {
    if (e.statusCode() == 429) return t.errorTooManyRequests();
    if (e.statusCode() == 401) return t.errorPermission();
    // The reason is tested beside the status, so a missing setup is recognised whichever status it
    // comes with.
    if (e.statusCode() == 503 || e.reason() == QStringLiteral("places-not-configured"))
      return t.googlePlaceNotConfigured();
    // The refusal's reason is put into the text, or "502" when there is none.
    if (e.statusCode() == 502) return t.googlePlaceKeyRefused(e.reason().value_or(QStringLiteral("502")));
    // Other statuses stay visible to the user: a 500 ends the text with " (500)".
    return t.googlePlaceSearchFailed() + QStringLiteral(" (%1)").arg(e.statusCode());
  } catch (const platform::functions::FunctionsException& e) {
    // No places proxy (none configured, or none reachable): the search itself is what is missing.
    if (e.code() == QLatin1String("unavailable")) return t.googlePlaceSearchFailed();
    return t.googlePlaceServerDown();
  } catch (const platform::docdb::DocdbError&) {
    // Database errors and exceptions already worded for users go to the shared error texts.
    return core::userErrorText(context, error);
  } catch (const core::UserFacingException&) {
    return core::userErrorText(context, error);
  } catch (...) {
    // Unknown failures get a general text, so no raw message reaches the sheet.
    return t.googlePlaceServerDown();
  }
}

GooglePlaceLinkSheet::GooglePlaceLinkSheet(WallEntity wall, std::shared_ptr<GooglePlacesService> places,
                                           platform::state::ProviderContainer* container, QWidget* parent)
    : QWidget(parent), wall_(std::move(wall)), places_(std::move(places)), container_(container) {
  setObjectName(QStringLiteral("googlePlaceLinkSheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 4, 20, 20);
  column->setSpacing(12);

  column->addLayout(buildHeader());
  inputLabel_ = new QLabel(this);
  inputLabel_->setTextFormat(Qt::PlainText);
  inputLabel_->setObjectName(QStringLiteral("googlePlaceInputLabel"));
  inputLabel_->setWordWrap(true);
  column->addWidget(inputLabel_);

  column->addLayout(buildFieldRow());
  searchButton_ = new QPushButton(this);
  searchButton_->setObjectName(QStringLiteral("googlePlaceAutoFind"));
  searchButton_->setCursor(Qt::PointingHandCursor);
  searchButton_->setMinimumHeight(44);
  connect(searchButton_, &QPushButton::clicked, this, [this] { autoSearch(); });
  column->addWidget(searchButton_);

  errorLabel_ = new QLabel(this);
  errorLabel_->setTextFormat(Qt::PlainText);
  errorLabel_->setObjectName(QStringLiteral("googlePlaceError"));
  errorLabel_->setWordWrap(true);
  errorLabel_->hide();
  column->addWidget(errorLabel_);

  addCandidates(column);
  saveButton_ = new core::GradientButton(QString(), this);
  saveButton_->setObjectName(QStringLiteral("googlePlaceSave"));
  saveButton_->setOnPressed([this] { save(); });
  column->addWidget(saveButton_);

  // A wall already marked as having no place has nothing to remove, so the button is not made;
  // applyTexts() therefore tests the pointer.
  if (wall_.placeId.value_or(QString()).trimmed() != WallEntity::kNoPlace) {
    removeButton_ = new core::DorvSoftButton(QString(), QStringLiteral("link_off"), QColor::fromRgba(kErrorText), this);
    removeButton_->setObjectName(QStringLiteral("googlePlaceRemove"));
    removeButton_->setFullWidth(true);
    removeButton_->setOnPressed([this] { removeLink(); });
    column->addWidget(removeButton_);
  }

  // The texts' colours follow the theme by themselves; the buttons' outlines are made again.
  core::followTextColour(title_, &core::AppColors::text);
  core::followTextColour(subtitle_, &core::AppColors::textSecondary);
  core::followTextColour(inputLabel_, &core::AppColors::text);
  core::followTextColour(candidatesTitle_, &core::AppColors::text);
  for (QLabel* strong : {inputLabel_, candidatesTitle_}) {
    QFont f = strong->font();
    f.setWeight(QFont::DemiBold);
    strong->setFont(f);
  }
  // Set once, because this red is the same in both themes.
  QPalette error = errorLabel_->palette();
  error.setColor(QPalette::WindowText, QColor::fromRgba(kErrorText));
  errorLabel_->setPalette(error);
  // Both changes run the same method, which touches the widgets made above, so they must exist by
  // this point.
  core::onLanguageChange(this, [this] { applyTexts(); });
  core::onThemeChange(this, [this] { applyTexts(); });
}

// A search or a save may still be waiting; from here on its token tells it that the sheet is gone.
GooglePlaceLinkSheet::~GooglePlaceLinkSheet() { lifetime_.end(); }

// The map icon beside the title and the subtitle.
QHBoxLayout* GooglePlaceLinkSheet::buildHeader() {
  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  header->addWidget(new core::MaterialIcon(QStringLiteral("map"), 26, QColor::fromRgba(core::kBrandBlue)), 0,
                    Qt::AlignTop);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  title_ = new QLabel(this);
  title_->setTextFormat(Qt::PlainText);
  title_->setObjectName(QStringLiteral("googlePlaceSheetTitle"));
  QFont titleFont = title_->font();
  titleFont.setPixelSize(18);
  titleFont.setWeight(QFont::Bold);
  title_->setFont(titleFont);
  subtitle_ = new QLabel(this);
  subtitle_->setTextFormat(Qt::PlainText);
  subtitle_->setObjectName(QStringLiteral("googlePlaceSheetSubtitle"));
  subtitle_->setWordWrap(true);
  titles->addWidget(title_);
  titles->addWidget(subtitle_);
  header->addLayout(titles, 1);
  return header;
}

// The link field with its paste and clear buttons.
QHBoxLayout* GooglePlaceLinkSheet::buildFieldRow() {
  auto* fieldRow = new QHBoxLayout;
  fieldRow->setSpacing(4);
  // Starts with the id of the linked place, if there is one, so saving an untouched sheet resolves
  // that id again.
  field_ = new core::DorvTextField(wall_.linkedPlaceId().value_or(QString()), this);
  field_->setObjectName(QStringLiteral("googlePlaceInput"));
  fieldRow->addWidget(field_, 1);
  const auto iconButton = [this](const QString& name, const QString& icon) {
    auto* b = new QPushButton(this);
    b->setObjectName(name);
    b->setFont(core::materialIconFont(20));
    b->setText(icon);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(40, 40);
    return b;
  };
  pasteButton_ = iconButton(QStringLiteral("googlePlacePaste"), QStringLiteral("content_paste"));
  clearButton_ = iconButton(QStringLiteral("googlePlaceClear"), QStringLiteral("close"));
  fieldRow->addWidget(pasteButton_);
  fieldRow->addWidget(clearButton_);
  connect(pasteButton_, &QPushButton::clicked, this, [this] { paste(); });
  connect(clearButton_, &QPushButton::clicked, this, [this] {
    field_->clear();
    setError(std::nullopt);
  });
  // textChanged also fires for setText() and clear(), so typing, pasting and picking a place all
  // come through here: an old error goes away and the tick moves to the row that matches the new
  // text.
  connect(field_, &QLineEdit::textChanged, this, [this] {
    clearButton_->setVisible(!field_->text().isEmpty());
    setError(std::nullopt);
    showCandidates();
  });
  // The field got its first text before the connection was made, so the button's first state is
  // set by hand.
  clearButton_->setVisible(!field_->text().isEmpty());
  return fieldRow;
}

// The found places: their title and the scrolling list of rows, both hidden until a search.
void GooglePlaceLinkSheet::addCandidates(QVBoxLayout* column) {
  candidatesTitle_ = new QLabel(this);
  candidatesTitle_->setTextFormat(Qt::PlainText);
  candidatesTitle_->setObjectName(QStringLiteral("googlePlaceCandidatesTitle"));
  candidatesTitle_->hide();
  column->addWidget(candidatesTitle_);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("googlePlaceCandidates"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setMaximumHeight(kCandidatesMaxHeight);
  auto* rows = new QWidget;
  candidateRows_ = new QVBoxLayout(rows);
  candidateRows_->setContentsMargins(0, 0, 0, 0);
  candidateRows_->setSpacing(6);
  scroll->setWidget(rows);
  candidateList_ = scroll;
  candidateList_->hide();
  column->addWidget(candidateList_);
}

// Redraws the whole sheet from its state. It runs on language and theme changes and at the start
// and end of a search or save, so callers must set the flags and the error before calling it.
void GooglePlaceLinkSheet::applyTexts() {
  const l10n::AppLocalizations& t = core::l10nOf(this);
  const core::AppColors colors = core::AppColorsX::col(this);
  title_->setText(t.googlePlaceSheetTitle());
  subtitle_->setText(t.googlePlaceSheetSubtitle());
  inputLabel_->setText(t.googlePlaceInputLabel());
  field_->setPlaceholderText(t.googlePlaceInputHint());
  pasteButton_->setToolTip(t.commonPasteClipboard());
  pasteButton_->setAccessibleName(t.commonPasteClipboard());
  // The colour is written into the style sheet text, so a theme change needs a new string.
  const QString iconStyle = QStringLiteral("QPushButton{border:none;color:%1;}").arg(colors.textSecondary.name());
  pasteButton_->setStyleSheet(iconStyle);
  clearButton_->setStyleSheet(iconStyle);
  searchButton_->setText(searching_ ? t.googlePlaceSearching() : t.googlePlaceAutoFindButton());
  searchButton_->setIcon(searching_ ? QIcon()
                                    : platform::ui::Icon(QStringLiteral("search"), 20, colors.accent).toQIcon());
  searchButton_->setIconSize(QSize(20, 20));
  // Disabled while a search runs; autoSearch() guards itself as well.
  searchButton_->setEnabled(!searching_);
  searchButton_->setStyleSheet(
      QStringLiteral(
          "QPushButton{border:1.5px solid %1;border-radius:14px;color:%1;background:transparent;font-weight:600;"
          "padding:8px 14px;}")
          .arg(colors.accent.name()));
  errorLabel_->setText(error_.value_or(QString()));
  errorLabel_->setVisible(error_.has_value());
  candidatesTitle_->setText(t.googlePlaceCandidatesTitle());
  saveButton_->setText(saving_ ? t.googlePlaceSaving() : t.googlePlaceSaveAction());
  saveButton_->setBusy(saving_);
  if (removeButton_) removeButton_->setText(t.googlePlaceRemoveAction());
  // The rows have theme colours built into their styles too, so they are made again.
  showCandidates();
}

void GooglePlaceLinkSheet::setError(std::optional<QString> error) {
  error_ = std::move(error);
  errorLabel_->setText(error_.value_or(QString()));
  errorLabel_->setVisible(error_.has_value());
}

void GooglePlaceLinkSheet::showCandidates() {
  // takeAt() gives up the layout item but not its widget, so each is disposed of separately.
  while (QLayoutItem* item = candidateRows_->takeAt(0)) {
    // A row can be removed during its own click: setting the field's text emits textChanged, which
    // leads back here. Deleting it outright would destroy the sender while its signal is still
    // running.
    core::retireWidget(item->widget());
    delete item;
  }
  const core::AppColors colors = core::AppColorsX::col(this);
  // A row is marked when the field holds exactly its id. A link to the same place, not yet
  // resolved, marks none.
  const QString chosenId = field_->text().trimmed();
  for (int i = 0; i < candidates_.size(); ++i) {
    const GooglePlaceCandidate c = candidates_[i];
    const bool chosen = c.id == chosenId;
    auto* row = new QPushButton;
    row->setObjectName(QStringLiteral("googlePlaceCandidate_%1").arg(i));
    row->setCursor(Qt::PointingHandCursor);
    row->setMinimumHeight(52);
    // The chosen row gets a thicker accent border and a tenth of the accent as its fill; HexArgb
    // is needed there because the plain colour name drops the opacity.
    row->setStyleSheet(
        QStringLiteral("QPushButton{border:%1px solid %2;border-radius:12px;background:%3;text-align:left;}")
            .arg(chosen ? 2 : 1)
            .arg(
                chosen ? colors.accent.name() : colors.border.name(),
                chosen ? core::withOpacity(colors.accent, 0.10).name(QColor::HexArgb) : QStringLiteral("transparent")));
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(10, 6, 10, 6);
    l->addWidget(new core::MaterialIcon(QStringLiteral("place"), 20, colors.accent));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* name = new QLabel(c.name);
    name->setTextFormat(Qt::PlainText);
    QFont bold = name->font();
    bold.setWeight(QFont::Bold);
    name->setFont(bold);
    core::followTextColour(name, &core::AppColors::text);
    texts->addWidget(name);
    if (c.address) {
      auto* address = new QLabel;
      address->setTextFormat(Qt::PlainText);
      core::followTextColour(address, &core::AppColors::textSecondary);
      // Cut at 360 pixels with the label's own font, so that a long address does not widen the
      // row.
      address->setText(address->fontMetrics().elidedText(*c.address, Qt::ElideRight, 360));
      texts->addWidget(address);
    }
    l->addLayout(texts, 1);
    if (chosen) l->addWidget(new core::MaterialIcon(QStringLiteral("check_circle"), 20, colors.accent));
    // Lets the mouse reach the button under the labels. It has to come after the labels are added,
    // as it looks them up among the row's children.
    for (QLabel* label : row->findChildren<QLabel*>()) label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Picking a row fills in the field and writes nothing; saving stays a separate step.
    connect(row, &QPushButton::clicked, this, [this, id = c.id] {
      field_->setText(id);
      setError(std::nullopt);
    });
    candidateRows_->addWidget(row);
  }
  candidatesTitle_->setVisible(!candidates_.isEmpty());
  candidateList_->setVisible(!candidates_.isEmpty());
}

void GooglePlaceLinkSheet::paste() {
  const std::optional<QString> text = core::clipboardOf(container_.get())->readText();
  // An empty or blank clipboard leaves the field as it was.
  if (!text || text->trimmed().isEmpty()) return;
  field_->setText(text->trimmed());
  // Needed beside the textChanged handler: setting the text the field already has emits no signal,
  // and the error would stay.
  setError(std::nullopt);
}

void GooglePlaceLinkSheet::autoSearch() {
  // One search at a time, so two answers cannot overwrite each other.
  if (searching_) return;
  const QString language = core::l10nOf(this).localeName();
  searching_ = true;
  error_.reset();
  // Old finds are dropped at the start, so a failed search does not leave them under its error.
  candidates_.clear();
  applyTexts();
  // The lambda captures nothing on purpose. Its closure is gone once the call returns, while
  // parameters are copied into the coroutine and last through the wait; the shared pointer keeps
  // the service alive in the same way.
  platform::async::detach([](GooglePlaceLinkSheet* self, platform::async::AliveToken alive,
                             std::shared_ptr<GooglePlacesService> places,
                             GooglePlaceQuery query) -> platform::async::Task<void> {
    QList<GooglePlaceCandidate> found;
    std::exception_ptr failure;
    try {
      platform::async::Task<QList<GooglePlaceCandidate>> searching = places->searchPlaces(query);
      found = co_await searching;
    } catch (...) {
      // The failure is kept for later, so one token test covers both outcomes before the sheet is
      // touched.
      failure = std::current_exception();
    }
    if (!alive) co_return;
    self->searching_ = false;
    if (failure) {
      self->error_ = placeLinkErrorText(self, failure);
    } else {
      self->candidates_ = found;
      // Finding nothing is not a failure of the search, but it is shown on the same error line.
      if (found.isEmpty()) self->error_ = core::l10nOf(self).googlePlaceNotFound();
    }
    self->applyTexts();
  }(this, lifetime_.token(), places_, GooglePlaceQuery{wall_.name, wall_.location, wall_.lat, wall_.lng, language}));
}

void GooglePlaceLinkSheet::save() {
  // A second press during a write is ignored, so two writes from this sheet do not run at once.
  if (saving_) return;
  const QString language = core::l10nOf(this).localeName();
  // Empty text is valid here and means that the link is to be removed.
  const QString text = field_->text().trimmed();
  saving_ = true;
  error_.reset();
  applyTexts();
  platform::async::detach(runSave(text, language));
}

platform::async::Task<void> GooglePlaceLinkSheet::runSave(QString text, QString language) {
  // What is needed after a wait is copied into locals first, because the sheet can be closed and
  // destroyed while the coroutine is suspended.
  const platform::async::AliveToken alive = lifetime_.token();
  const platform::state::ContainerHandle container = container_;
  const WallEntity wall = wall_;  // the sheet may be gone when the write ends
  const QString wallId = wall.id;
  std::shared_ptr<GooglePlacesService> places = places_;
  // Stays like this when the field is empty: the resolving step is skipped and the mark for no
  // place is written.
  QString value = WallEntity::kNoPlace;
  try {
    if (!text.isEmpty()) {
      platform::async::Task<std::optional<GooglePlaceCandidate>> resolving = places->resolveInput(text, language);
      const std::optional<GooglePlaceCandidate> place = co_await resolving;
      if (!alive) co_return;  // closed meanwhile: nothing is written
      // Text that leads to no place ends the save with a message, and the stored link is left as
      // it is.
      if (!place) {
        saving_ = false;
        error_ = core::l10nOf(this).googlePlaceInvalidInput();
        applyTexts();
        co_return;
      }
      value = place->id;
    }
    platform::state::ProviderContainer* c = container.get();
    platform::docdb::Database* db = c ? c->read(core::databaseProvider).get() : nullptr;
    // Thrown inside the try block, so a missing database takes the same way out as a failed write:
    // flag reset, message shown.
    if (!db) throw core::UserFacingException(core::l10nOf(this).googlePlaceServerDown());
    // The merge changes placeId and leaves the document's other fields alone. The time limit keeps
    // the sheet from staying busy without end.
    platform::async::Task<void> writing = platform::async::withTimeout(
        db->doc(QStringLiteral("walls/") + wallId)
            .set({{QStringLiteral("placeId"), value}}, platform::docdb::SetOptions::mergeAll()),
        kWriteTimeLimit);
    co_await writing;
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    // With the sheet closed there is nowhere to show the failure, so it ends here.
    if (!alive) co_return;
    saving_ = false;
    error_ = placeLinkErrorText(this, failure);
    applyTexts();
    co_return;
  }
  // The write went through: the wall's place lookups and photos are asked again.
  clearWallPlaceCache(wallId);
  // Comes before the token test, since the write has happened even if the sheet is closed. Only
  // local copies are used, among them the handle, which may no longer give a container.
  if (platform::state::ProviderContainer* c = container.get()) {
    c->invalidate(wallByIdProvider(wallId));
    // Lookups are keyed by the wall and a number, so the five numbers, each with and without the
    // last argument, make ten entries to drop. The keys come from the wall as the sheet received
    // it, not from the new value.
    for (int n = 1; n <= 5; ++n) {
      c->invalidate(wallResolvedPlacePhotosProvider(WallPlaceQuery::of(wall, n)));
      c->invalidate(wallResolvedPlacePhotosProvider(WallPlaceQuery::of(wall, n, true)));
    }
    // The newly linked place may have been looked up before, so its photos are asked for again;
    // without a place there are none.
    if (value != WallEntity::kNoPlace) c->invalidate(wallPlacePhotosProvider(value));
  }
  if (!alive) co_return;
  saving_ = false;
  // The note and the window are fetched before closing, because the sheet may not be usable after
  // that. The note is shown on the window, which stays.
  const QString note = value == WallEntity::kNoPlace ? core::l10nOf(this).googlePlaceLinkRemoved()
                                                     : core::l10nOf(this).googlePlaceLinkSaved();
  QWidget* window = this->window();
  platform::ui::closeOverlay(this);
  core::showDorvNote(window, note);
}

void GooglePlaceLinkSheet::removeLink() {
  if (saving_) return;
  const l10n::AppLocalizations& t = core::l10nOf(this);
  // Again a lambda without captures whose parameters carry everything across the wait for the
  // answer.
  platform::async::detach(
      [](GooglePlaceLinkSheet* self, platform::async::AliveToken alive,
         core::ConfirmOptions options) -> platform::async::Task<void> {
        platform::async::Task<bool> asking = core::showDorvConfirm(self, std::move(options));
        const bool confirmed = co_await asking;
        // Either the user declined or the sheet was closed while the question was open.
        if (!confirmed || !alive) co_return;
        // Emptying the field is what turns the following save into a removal, so the order
        // matters.
        self->field_->clear();
        self->save();
      }(this, lifetime_.token(),
                                       core::ConfirmOptions{t.googlePlaceRemoveAction(), t.googlePlaceRemoveAction(),
                                                            t.googlePlaceRemoveConfirm(), nullptr, std::nullopt, true,
                                                            QString()}));
}

platform::async::Task<void> showGooglePlaceLinkSheet(QWidget* context, WallEntity wall) {
  platform::state::ProviderContainer* container = platform::state::ProviderScope::containerOf(context);
  // Without a provider container there is no service to ask, and the task ends with no sheet
  // shown.
  if (!container) co_return;
  auto* sheet = new GooglePlaceLinkSheet(std::move(wall), container->read(googlePlacesServiceProvider), container);
  platform::ui::SheetOptions options;
  options.maxWidth = 640;
  options.maxHeightFraction = 0.88;
  // A function of the panel and not a fixed colour, so the colour is read from the panel's own
  // theme.
  options.backgroundOf = [](const QWidget* panel) { return core::AppColorsX::col(panel).card; };
  const platform::ui::CompletionPtr done = platform::ui::showModalSheet(context, sheet, options);
  // The task ends when the sheet closes, whether or not something was saved.
  platform::async::Task<void> waiting = core::awaitClosed(done);
  co_await waiting;
}

// ---------------------------------------------------------------------------------------------

void paintGoogleMark(QPainter& p, QPointF topLeft, double s) {
  // The ring's thickness is 0.24 of the size, and the circle is inset by half of it so the
  // stroke's outer edge meets the box. At size 6.5 the stroke is 1.56 and the circle 4.94 across.
  const double w = 0.24 * s;
  const QRectF circle(topLeft + QPointF(w / 2, w / 2), QSizeF(s - w, s - w));
  // Saved and restored, so the caller's pen and render hints survive.
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // Qt's angles run counter-clockwise with y up; the arcs are given clockwise with y down.
  const struct {
    QRgb colour;
    double start, sweep;
  } arcs[] = {{0xFFEA4335, -45, -100}, {0xFFFBBC05, -145, -70}, {0xFF34A853, 145, -100}, {0xFF4285F4, 45, -45}};
  for (const auto& arc : arcs) {
    p.setPen(QPen(QColor::fromRgba(arc.colour), w, Qt::SolidLine, Qt::FlatCap));
    // Qt counts in sixteenths of a degree, and the sign flips the direction. The first arc becomes
    // 720 and 1600, from 45 to 145 degrees; the others go on to 215, 315 and 360, which leaves the
    // opening between 0 and 45.
    p.drawArc(circle, int(std::lround(-arc.start * 16)), int(std::lround(-arc.sweep * 16)));
  }
  // The bar runs from the centre to the right edge, as thick as the ring, and meets the last arc
  // where it ends at 0 degrees.
  p.fillRect(QRectF(topLeft.x() + s / 2, topLeft.y() + s / 2 - w / 2, s / 2, w), QColor::fromRgba(0xFF4285F4));
  p.restore();
}

GooglePhotoCredit::GooglePhotoCredit(QString authorName, QWidget* parent)
    : QWidget(parent), author_(std::move(authorName)) {
  setObjectName(QStringLiteral("googlePhotoCredit"));
  setAccessibleName(QStringLiteral("Google Maps · ") + author_);
  QFont f = font();
  f.setPixelSize(9);
  f.setWeight(QFont::Medium);
  setFont(f);
  // The size hint is the widest the credit gets; a narrower space is allowed, and the text is then
  // cut with an ellipsis.
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QString GooglePhotoCredit::text() const {
  const QString a = author_.trimmed();
  // A blank author, or one that is just "Google", would add nothing after the service's name, so
  // it is left out.
  if (a.isEmpty() || a == QLatin1String("Google")) return QStringLiteral("Google Maps");
  return QStringLiteral("Google Maps · ") + a;
}

QSize GooglePhotoCredit::sizeHint() const {
  // The disc of 10, a gap of 4, the text and 2 to spare. paintEvent() starts the text at 14, so
  // the two must change together; the least height of 12 leaves room for the disc.
  return QSize(10 + 4 + fontMetrics().horizontalAdvance(text()) + 2, std::max(12, fontMetrics().height()));
}

void GooglePhotoCredit::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double cy = height() / 2.0;
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(0xCCFFFFFF));
  p.drawEllipse(QRectF(0, cy - 5, 10, 10));
  // Centres the mark of 6.5 on the disc: half of it is 3.25, so it starts 1.75 from the disc's
  // left edge.
  paintGoogleMark(p, QPointF(5 - 3.25, cy - 3.25), 6.5);
  const QRectF textBox(14, 0, width() - 14, height());
  // Shortened once and drawn twice, so the shadow and the text match letter for letter.
  const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, int(textBox.width()));
  // A soft dark shadow keeps the white text readable on any photo.
  p.setPen(QColor(0, 0, 0, 110));
  p.drawText(textBox.translated(0, 0.8), Qt::AlignVCenter | Qt::AlignLeft, shown);
  // White at 179 of 255, about 70 percent, drawn after the shadow so that it lies on top.
  p.setPen(QColor(255, 255, 255, 179));
  p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, shown);
}

}  // namespace dorv::walls
