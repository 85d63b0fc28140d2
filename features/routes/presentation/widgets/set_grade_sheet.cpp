/*
 * Runs the grade dialogue as one coroutine that can end at each step: a confirmation when the
 * grade is not open to change, then the wheel, then the write through the repository. The page can
 * disappear during each wait, so the caller's widget is watched and checked again before further
 * use. The note host, the success text and the provider container are fetched before the write
 * starts, and its outcome is reported afterwards as a note.
 */
#include "features/routes/presentation/widgets/set_grade_sheet.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "core/constants/grade_scales.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/app_colors.h"
#include "core/widgets/badges.h"
#include "core/widgets/confirm_dialogs.h"
#include "core/widgets/dorv_note.h"
#include "core/widgets/error_views.h"
#include "core/widgets/grade_wheel_sheet.h"
#include "core/widgets/text_styles.h"
#include "features/routes/presentation/providers/route_providers.h"
#include "features/routes/presentation/widgets/tappable_grade.h"
#include "l10n/app_localizations.h"
#include "platform/state/provider_container.h"
#include "platform/state/provider_scope.h"
#include "platform/ui/note_host.h"

namespace dorv::routes {

using platform::async::Task;

namespace {

// Where the wheel starts for a route whose grade nobody knows.
const QString kFirstGuess = QStringLiteral("6A");

// The question's body: the centred text, then the dot that explains more.
QWidget* awareBody(QWidget* context) {
  const l10n::AppLocalizations& l = core::l10nOf(context);
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  QLabel* text = core::themedLabel(15, QFont::Normal, &core::AppColors::textSecondary);
  text->setObjectName(QStringLiteral("gradeAwareBody"));
  text->setWordWrap(true);
  text->setAlignment(Qt::AlignCenter);
  core::bindText(text, [](const l10n::AppLocalizations& t) { return t.gradeAwareBody(); });
  column->addWidget(text);
  // These two texts are read once, when the body is built, while the label above is bound to the
  // language.
  auto* info = new core::InfoDot(l.gradeAwareInfo(), l.gradeAwareTitle(), context);
  info->setObjectName(QStringLiteral("gradeAwareInfo"));
  column->addWidget(info, 0, Qt::AlignHCenter);
  return box;
}

}  // namespace

// The strings are taken by value, so the coroutine keeps its own copies across its waits. The
// widget is only a pointer, which is why the body tracks it with a QPointer.
platform::async::Task<void> showSetGradeSheet(QWidget* context, bool windowOpen, QString currentGrade,
                                              std::optional<QDateTime> gradeSetAt, QString routeId, QString wallId) {
  QPointer<QWidget> alive(context);
  const bool unknown = core::GradeScales::isUnknown(currentGrade);
  if (!windowOpen) {
    core::ConfirmOptions ask;
    ask.texts = [](core::ConfirmOptions& o, const l10n::AppLocalizations& l) {
      o.title = l.gradeAwareTitle();
      o.confirmLabel = l.gradeAwareConfirm();
    };
    ask.bodyWidget = awareBody(context);
    ask.icon = QStringLiteral("help_outline");
    Task<bool> asking = core::showDorvConfirm(context, std::move(ask));
    if (!co_await asking) co_return;
  }
  if (!alive) co_return;

  std::optional<QString> picked;
  {
    Task<std::optional<QString>> picking = core::showGradeWheelSheet(
        context, [](const l10n::AppLocalizations& l) { return l.gradePickConfirm(); },
        [](const l10n::AppLocalizations& l) { return l.gradeSetHintWheel(); }, windowOpen ? currentGrade : kFirstGuess,
        [](const l10n::AppLocalizations& l) { return l.gradeSetTitle(); }, true);
    picked = co_await picking;
  }
  // Confirming the wheel where it started on an open "6A" writes nothing; for an unknown grade the
  // same "6A" differs from the current one and is written.
  if (!picked || *picked == currentGrade || !alive) co_return;
  const bool pickedUnknown = core::GradeScales::isUnknown(*picked);
  // Two different strings can both count as unknown, which the comparison above does not catch.
  if (pickedUnknown && unknown) co_return;

  // A known grade keeps its window's start unless the window closed while the wheel was open.
  const bool restartWindow = unknown || !gradeWindowOpen(gradeSetAt);
  // What the notes need is taken now: the page may be gone once the write is done.
  QPointer<platform::ui::NoteHost> notes = platform::ui::NoteHost::of(context);
  const QString done =
      pickedUnknown ? core::l10nOf(context).gradeSetBackUnknown() : core::l10nOf(context).gradeSetDone(*picked);
  platform::state::ProviderContainer* container = platform::state::ProviderScope::containerOf(context);
  std::exception_ptr failure;
  try {
    // Thrown inside the try, so a missing container ends in the same error note as a failed write.
    if (!container) throw std::logic_error("no provider container");
    // The shared pointer keeps the repository alive while the write is awaited.
    const std::shared_ptr<RouteRepository> repository = container->read(routeRepositoryProvider);
    Task<void> writing = repository->setGrade(wallId, routeId, *picked, restartWindow);
    co_await writing;
  } catch (...) {
    // Kept for after the try block, so that an exception from showing a note is not taken for a
    // failed write.
    failure = std::current_exception();
  }
  if (!failure) {
    // Success needs only the note host, so it is reported even when the page that asked is gone.
    if (notes) notes->show(core::dorvNote(notes, done));
    co_return;
  }
  // The error text is built from the page's widget, so here the page has to be alive as well as
  // the host.
  if (!alive || !notes) co_return;
  core::DorvNoteOptions options;
  options.error = true;
  notes->show(core::dorvNote(notes, core::userErrorText(alive.data(), failure), options));
}

}  // namespace dorv::routes
