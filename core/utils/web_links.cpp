/*
 * Opens web pages through a replaceable launcher, and asks for a shared link in a dialog whose
 * answer is pushed on the router. Both operations are coroutines that may outlive the page that
 * started them, so after a wait they reach it only through a guarded pointer, tested again before
 * use. The launcher is looked up at each opening, so a newly set one serves the next link.
 */
#include "core/utils/web_links.h"

#include "core/config/app_hosts.h"
#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/widgets/await_completion.h"
#include "core/widgets/form_buttons.h"
#include "core/widgets/form_fields.h"
#include "core/utils/dorv_link.h"
#include "core/widgets/dialog_kit.h"
#include "core/widgets/dorv_note.h"
#include "platform/async/completer.h"
#include "platform/device/url_launcher.h"
#include "platform/router/router.h"
#include "platform/ui/overlay_layer.h"
#include "core/providers/device_providers.h"
#include "platform/device/clipboard.h"
#include "platform/state/provider_scope.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace dorv::core {

namespace async = platform::async;
namespace ui = platform::ui;

namespace {
// Handed out by reference so that the setter can write through it. The pointer is not owned:
// whoever installs a launcher keeps it alive until it is replaced.
platform::device::UrlLauncher*& installedLauncher() {
  static platform::device::UrlLauncher* launcher = nullptr;
  return launcher;
}
}  // namespace

platform::device::UrlLauncher& appUrlLauncher() {
  static platform::device::SystemUrlLauncher system;
  return installedLauncher() ? *installedLauncher() : system;
}

void setAppUrlLauncher(platform::device::UrlLauncher* launcher) { installedLauncher() = launcher; }

async::Task<bool> openWebLink(QWidget* context, QString link) {
  // Noted before any waiting: the page may be gone when the launcher answers.
  QPointer<QWidget> host(context ? context->window() : nullptr);
  // Read before the wait too, since afterwards there may be no widget to take the language from.
  const QString failedText = l10nOf(context).link_open_failed();
  bool opened = false;
  try {
    // Links come from other users too (contacts, meetups, comments): only a web page goes to the
    // browser; a file, share, settings page or script fails here like a malformed link, without
    // asking the launcher at all.
    const QUrl url(link.trimmed(), QUrl::StrictMode);
    if (platform::device::isWebPageLink(url)) {
      platform::device::UrlLauncher& launcher = appUrlLauncher();
      opened = co_await launcher.launch(url);
      // Reached only when the first attempt answers false; one that throws goes straight to the
      // handler and counts as failed.
      if (!opened) opened = co_await launcher.launchInDefaultMode(url);
    }
  } catch (...) {
    opened = false;
  }
  // When the window has gone the note is dropped, but the caller still gets the result.
  if (!opened && host) showDorvNote(host, failedText, DorvNoteOptions{.error = true});
  co_return opened;
}

async::Task<QString> showOpenLinkDialog(QWidget* context) {
  QPointer<QWidget> view(context);
  const QString clip = clipboardOf(context ? platform::state::ProviderScope::containerOf(context) : nullptr)
                           ->readText()
                           .value_or(QString());
  if (!view) co_return QString();
  using l10n::AppLocalizations;

  // Every text follows a change of language while the dialog is open.
  QBoxLayout* l = nullptr;
  QWidget* column = dialogColumn(view, &l);
  l->addWidget(dialogTitle(view, [](const AppLocalizations& t) { return t.openLinkAction(); }));
  l->addSpacing(12);
  l->addWidget(dialogBody(view, [](const AppLocalizations& t) { return t.openLinkHelp(); }));
  l->addSpacing(12);
  // The clipboard text is offered only if it parses as a product link; anything else leaves the
  // field empty.
  auto* field = new DorvTextField(DorvLink::parse(clip) ? clip.trimmed() : QString());
  field->setObjectName(QStringLiteral("openLinkField"));
  field->setPlaceholderText(QStringLiteral("https://%1/…").arg(AppConfig::webHost()));
  auto* form = new DorvFormField(field);
  form->errorLine()->setObjectName(QStringLiteral("openLinkError"));
  l->addWidget(form);
  l->addSpacing(12);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  // Cancelling answers with an invalid QVariant, which the type test after the wait turns into an
  // empty path.
  buttons->addWidget(dialogTextButton([](const AppLocalizations& t) { return t.commonCancel(); }, QVariant(),
                                      QStringLiteral("openLinkCancel")));
  auto* open = new DorvTextButton(QString());
  open->setObjectName(QStringLiteral("openLinkOpen"));
  bindText(open, [](const AppLocalizations& t) { return t.commonOpen(); });
  buttons->addWidget(open);
  l->addLayout(buttons);
  // The error line is said again in the new language when the language changes under it.
  onLanguageChange(form, [form] {
    // Only an error already on show is replaced; without this test a language change would report
    // an error before anything was submitted.
    if (!form->errorLine()->isHidden()) form->setErrorText(l10nOf(form).openLinkNotDorv());
  });
  // A link that parses closes the dialog with its path as the answer. Any other text keeps the
  // dialog open with the error set, so the user can correct it.
  auto submit = [field, form] {
    if (const std::optional<QString> path = DorvLink::parse(field->text())) {
      ui::closeOverlay(field, *path);
    } else {
      form->setErrorText(l10nOf(form).openLinkNotDorv());
    }
  };
  // With `field` as the context object, both connections end when it is destroyed, so `submit` is
  // not called on a deleted field.
  QObject::connect(open, &QPushButton::clicked, field, submit);
  QObject::connect(field, &QLineEdit::returnPressed, field, submit);
  field->setFocus();

  const std::optional<QVariant> answer = co_await awaitCompletion(showAppDialog(view, column, true, 420));
  const QString path = answer && answer->typeId() == QMetaType::QString ? answer->toString() : QString();
  // Only the push needs the page, to find its router; the path is returned even if the page has
  // closed.
  if (!path.isEmpty() && view) {
    if (auto* router = platform::router::Router::of(view)) router->push(path);
  }
  co_return path;
}

}  // namespace dorv::core
