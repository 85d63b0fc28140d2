// The climbing glossary's page ("/glossary", optionally "?category=<id>"): a search field, chips
// of the languages whose names the cards show, and below them the category list, one open
// category or the search results, each term a card that opens to its explanation and its names
// in the chosen languages; a note at the end of every list proposes a missing term by e-mail.
// With a category open and no "category" in the location, a back request closes the category.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

#include "features/glossary/domain/glossary.h"
#include "platform/async/lifetime_guard.h"
#include "platform/state/consumer_widget.h"

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace dorv::core {
class DorvChip;
class FrostedAppBar;
}  // namespace dorv::core
namespace dorv::platform::router {
class PopScope;
}

namespace dorv::glossary {

// The address that receives the missing-term mails: the build's contact address, which the
// environment variable DORV_CONTACT_ADDRESS overrides.
QString glossaryContactAddress();
// The "mailto:" link of the missing-term note (Slovak, whatever the interface language).
QString missingTermMailLink(const QString& address, const std::optional<QString>& query,
                            const std::optional<QString>& categoryLabel);

// The languages shown, and the one the cards are in, for an interface language and the chips'
// choice (none until the first change).
QStringList shownLanguagesFor(const QString& interfaceLanguage, const std::optional<QStringList>& chosen);
QString displayLanguageFor(const QString& interfaceLanguage, const QStringList& shown);

class GlossaryScreen final : public platform::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit GlossaryScreen(std::optional<QString> category, QWidget* parent = nullptr);
  ~GlossaryScreen() override;

  const std::optional<QString>& openCategory() const { return category_; }
  const QString& query() const { return query_; }
  QStringList shownLanguages() const;
  QString displayLanguage() const;

 protected:
  void refresh(platform::state::WidgetRef& ref) override;

 private:
  void setQuery(const QString& text);
  void toggle(const QString& termId);
  void setCategory(std::optional<QString> category);
  void rebuild(const Glossary* glossary, bool loading);
  QWidget* categoryCard(const GlossaryCategory& category, const Glossary& glossary);
  void addCategoryTerms(QVBoxLayout* list, const Glossary& glossary);
  QWidget* termCard(const GlossaryTerm& term, const std::optional<QString>& categoryLabel);
  QWidget* missingTermNote(const std::optional<QString>& query, const std::optional<QString>& categoryLabel);
  void syncChips();
  QString interfaceLanguage() const;

  const std::optional<QString> routeCategory_;
  std::optional<QString> category_;
  QString query_;
  std::optional<QStringList> languages_;
  QSet<QString> expanded_;
  QHash<QString, int> scrollPositions_;
  QString shownList_;

  core::FrostedAppBar* bar_ = nullptr;
  QLineEdit* search_ = nullptr;
  QList<core::DorvChip*> chips_;
  QScrollArea* scroll_ = nullptr;
  platform::router::PopScope* popScope_ = nullptr;
  platform::async::LifetimeGuard lifetime_;
};

}  // namespace dorv::glossary
