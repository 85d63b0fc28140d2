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

class QObject;
class QWidget;

namespace dorv::core {

// Runs `apply` now and after every change of language for as long as `owner` lives.
void onLanguageChange(QWidget* owner, std::function<void()> apply);

// Tells every widget of every window that the language in use changed.
void announceLanguageChange();

// Installs the toolkit's own translations (standard buttons, the text fields' context menu, the
// file dialog) for a language code; English, or a language without translations, uses none.
// Returns whether translations were found for it.
bool useToolkitTranslations(const QString& languageCode);
// The language whose toolkit translations are installed (empty: none).
QString toolkitTranslationsLanguage();

}  // namespace dorv::core
