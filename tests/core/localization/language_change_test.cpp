// A change of language reaches widgets that are already built, on the turn of the change, and the
// toolkit's own texts switch with it.
#include <gtest/gtest.h>

#include <QLocale>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/localization/app_localizations_x.h"
#include "core/localization/app_strings.h"
#include "core/localization/language_change.h"
#include "l10n/app_localizations_delegate.h"
#include "tests/support/scoped_language.h"

namespace dorv::core {
namespace {

l10n::Locale locale(const char* code) { return l10n::Locale::fromSubtags(QString::fromLatin1(code)); }

TEST(LanguageChangeTest, BoundTextsFollowTheLanguageInUseWithoutRebuilding) {
  const test::ScopedLanguage slovak("sk");
  // Built before it is placed under any screen: the language in use, not English.
  QWidget window;
  auto* title = new QLabel(&window);
  auto* button = new QPushButton(&window);
  auto* field = new QLineEdit(&window);
  bindText(title, [](const l10n::AppLocalizations& t) { return t.openLinkAction(); });
  bindText(button, [](const l10n::AppLocalizations& t) { return t.commonCancel(); });
  bindPlaceholder(field, [](const l10n::AppLocalizations& t) { return t.commonClear(); });
  field->setText(QStringLiteral("typed"));
  window.show();
  const auto sk = l10n::lookupAppLocalizations(locale("sk"));
  const auto ru = l10n::lookupAppLocalizations(locale("ru"));
  EXPECT_EQ(title->text(), sk->openLinkAction());
  EXPECT_EQ(button->text(), sk->commonCancel());

  AppStrings::update(locale("ru"));
  announceLanguageChange();
  // The same turn: no event loop ran in between.
  EXPECT_EQ(title->text(), ru->openLinkAction());
  EXPECT_EQ(button->text(), ru->commonCancel());
  EXPECT_EQ(field->placeholderText(), ru->commonClear());
  EXPECT_EQ(field->text(), QStringLiteral("typed")) << "what was typed stays";
}

TEST(LanguageChangeTest, TheToolkitsOwnTextsSwitchWithTheLanguage) {
  const auto undo = [] { return QCoreApplication::translate("QLineEdit", "&Undo"); };
  const auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
  ASSERT_TRUE(useToolkitTranslations(QStringLiteral("ru")))
      << "the toolkit's translations are missing (scripts/setup-deps installs them)";
  EXPECT_EQ(toolkitTranslationsLanguage(), QStringLiteral("ru"));
  EXPECT_NE(undo(), QStringLiteral("&Undo"));
  EXPECT_NE(cancel(), QStringLiteral("Cancel"));
  const QString russianUndo = undo();

  ASSERT_TRUE(useToolkitTranslations(QStringLiteral("sk")));
  EXPECT_NE(undo(), russianUndo) << "the earlier language's translations were removed";

  EXPECT_FALSE(useToolkitTranslations(QStringLiteral("en"))) << "English needs none";
  EXPECT_EQ(toolkitTranslationsLanguage(), QString());
  EXPECT_EQ(undo(), QStringLiteral("&Undo"));
  EXPECT_EQ(cancel(), QStringLiteral("Cancel"));
}

// The toolkit's own dates and numbers (the file dialog's columns, date fields) follow the language
// in use, and so does the toolkit's OK.
TEST(LanguageChangeTest, TheToolkitsLocaleAndOkFollowTheLanguage) {
  ASSERT_TRUE(useToolkitTranslations(QStringLiteral("sk")));
  EXPECT_EQ(QLocale().language(), QLocale::Slovak);
  EXPECT_EQ(QLocale().monthName(1, QLocale::LongFormat), QLocale(QLocale::Slovak).monthName(1, QLocale::LongFormat));
  ASSERT_TRUE(useToolkitTranslations(QStringLiteral("ru")));
  EXPECT_EQ(QLocale().language(), QLocale::Russian);
  EXPECT_EQ(toolkitOkLabel(), QCoreApplication::translate("QPlatformTheme", "OK"));
  EXPECT_FALSE(useToolkitTranslations(QStringLiteral("en")));
  EXPECT_EQ(QLocale().language(), QLocale::English);
  EXPECT_EQ(toolkitOkLabel(), QStringLiteral("OK"));
  useToolkitTranslations(QString());
}

}  // namespace
}  // namespace dorv::core
