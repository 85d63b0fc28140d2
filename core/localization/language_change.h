// Keeps the texts of open widgets in the language in use.
//
//   onLanguageChange(this, [this] { title_->setText(l10nOf(this).loginTitle()); });
//
// A widget sets the texts it builds once through a hook: the hook runs at once and again whenever
// the language changes, on the same turn as the change and without rebuilding the widget, so a
// page keeps its scroll position, its entered text and its place in a tab's stack. The change
// reaches every widget of every window (pages, bars, sheets, dialogs, pages kept in a stack) as the
// toolkit's LanguageChange event, which also retranslates the toolkit's own controls.
#pragma once

#include <QString>

#include <functional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QObject;
class QWidget;

namespace dorv::l10n {
class AppLocalizations;
}

namespace dorv::core {

// A text of the catalogue, picked again from the new catalogue whenever the language changes.
//   bindText(title, [](const l10n::AppLocalizations& t) { return t.openLinkAction(); });
using LocalText = std::function<QString(const l10n::AppLocalizations&)>;

// Runs `apply` now and after every change of language for as long as `owner` lives.
void onLanguageChange(QWidget* owner, std::function<void()> apply);

// Runs `rebuild` on the turn after a change of the language or of the theme (not now; once for the
// steps of a theme blend that come together), for as long as `owner` lives: for parts made whole from
// texts and colours at once (rows of a list, a tab's content), which make themselves again where
// they stand.
void onLanguageOrThemeChange(QWidget* owner, std::function<void()> rebuild);

// The widget's text (a label's, a button's, a field's placeholder) from the catalogue of the
// language in use, now and after every change.
void bindText(QLabel* label, LocalText text);
void bindText(QAbstractButton* button, LocalText text);
void bindPlaceholder(QLineEdit* field, LocalText text);

// Tells every widget of every window that the language in use changed.
void announceLanguageChange();

// Installs the toolkit's own translations (standard buttons, the text fields' context menu, the
// file dialog) for a language code; English, or a language without translations, uses none.
// Returns whether translations were found for it.
bool useToolkitTranslations(const QString& languageCode);
// The toolkit's own label of an OK button, in the language of its installed translations.
QString toolkitOkLabel();
// The language whose toolkit translations are installed (empty: none).
QString toolkitTranslationsLanguage();

}  // namespace dorv::core
