/*
 * Runs the introduction as a coroutine: it checks the seen flag, stores it, then builds the
 * dialog's column from top to bottom and shows it. The wait for the store divides the work, so the
 * page has to be checked again before a dialog is built on it. Button texts and the close icon's
 * colour are bound to language and theme changes, so they can follow while the dialog is open.
 */
#include "features/training/presentation/widgets/training_intro.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/localization/app_localizations_x.h"
#include "core/localization/language_change.h"
#include "core/theme/theme_change.h"
#include "core/theme/app_colors.h"
#include "core/widgets/dialog_kit.h"
#include "core/widgets/material_icon.h"
#include "l10n/app_localizations.h"
#include "platform/device/preferences_store.h"
#include "platform/ui/overlay_layer.h"

namespace dorv::training {

platform::async::Task<void> maybeShowTrainingIntro(QWidget* context, platform::device::PreferencesStore* prefs) {
  // The page can be destroyed while the coroutine waits for the store; a QPointer then turns null,
  // where the plain pointer would dangle.
  QPointer<QWidget> view(context);
  const QString key = QString::fromLatin1(kTrainingIntroSeenKey);
  try {
    // A flag that was never stored counts as not seen. Without a store nothing is shown, since
    // nothing could remember that it was.
    if (!prefs || prefs->getBool(key).value_or(false)) co_return;
    co_await prefs->setBool(key, true);
  } catch (...) {
    // A failed read and a failed write both end here, before any widget exists, so there is
    // nothing to release.
    co_return;
  }
  if (!view) co_return;
  const l10n::AppLocalizations& l = core::l10nOf(view);
  QBoxLayout* column = nullptr;
  QWidget* content = core::dialogColumn(view, &column);
  content->setObjectName(QStringLiteral("trainingIntro"));
  auto* top = new QHBoxLayout;
  top->addStretch(1);
  // The text is the name of a glyph that the icon font draws as a picture, so it is not
  // translated; the tooltip carries the words for the user. The badge below works the same way.
  auto* close = new QPushButton(QStringLiteral("close"));
  close->setObjectName(QStringLiteral("trainingIntroClose"));
  close->setFont(core::materialIconFont(22));
  close->setFlat(true);
  core::onLanguageChange(close, [close] { close->setToolTip(core::l10nOf(close).commonClose()); });
  core::onThemeChange(close, [close] {
    close->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 4px; }")
                             .arg(core::AppColorsX::col(close).textSecondary.name()));
  });
  // The button is also the connection's context, so the handler goes away with it and the captured
  // pointer is not used after that.
  QObject::connect(close, &QPushButton::clicked, close, [close] { platform::ui::closeOverlay(close); });
  top->addWidget(close);
  column->addLayout(top);
  auto* badge = new QLabel(QStringLiteral("fitness_center"));
  badge->setObjectName(QStringLiteral("trainingIntroBadge"));
  badge->setFont(core::materialIconFont(34));
  badge->setAlignment(Qt::AlignCenter);
  // The style's radius of 34 px is half of this side, which makes the badge a circle; change the
  // two together.
  badge->setFixedSize(68, 68);
  badge->setStyleSheet(QStringLiteral("QLabel { color: white; background: %1; border-radius: 34px; }")
                           .arg(QColor::fromRgba(core::kBrandBlue).name()));
  column->addWidget(badge, 0, Qt::AlignHCenter);
  column->addSpacing(16);
  QLabel* title = core::dialogTitle(view, [](const l10n::AppLocalizations& t) { return t.trainingIntroTitle(); });
  title->setObjectName(QStringLiteral("trainingIntroTitle"));
  title->setAlignment(Qt::AlignCenter);
  column->addWidget(title);
  column->addSpacing(8);
  QLabel* body = core::dialogBody(view, [](const l10n::AppLocalizations& t) { return t.trainingIntroBody(); });
  body->setObjectName(QStringLiteral("trainingIntroBody"));
  body->setAlignment(Qt::AlignCenter);
  column->addWidget(body);
  // The dialog column sets no spacing of its own: the text keeps clear of the button.
  column->addSpacing(24);
  QPushButton* gotIt = core::dialogFilledButton(l.commonGotIt(), QColor::fromRgba(core::kBrandBlue), true,
                                                QStringLiteral("trainingIntroGotIt"));
  // The text given at construction is a plain string in the current language; this binding takes a
  // function instead, so that the text can be looked up again in another one.
  core::bindText(gotIt, [](const l10n::AppLocalizations& t) { return t.commonGotIt(); });
  column->addWidget(gotIt);
  core::showAppDialog(view, content);
}

}  // namespace dorv::training
