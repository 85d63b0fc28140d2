// The climbing glossary: categories and terms with names and explanations in up to eight
// languages, read tolerantly from the asset's JSON, and a tiered, typo-tolerant search that
// matches a query against every language at once. Pure data and computation.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace dorv::glossary {

// Language code -> text, in the order the file lists them.
using LanguageTexts = QList<std::pair<QString, QString>>;

// The eight glossary languages in their fixed order: sk, en, cs, uk, pl, ru, fr, es.
const QStringList& glossaryLanguages();
// The code itself when it is a glossary language, else "en".
QString glossaryLanguageFor(const QString& languageCode);
// The text of a language, or none (an empty text).
QString textIn(const LanguageTexts& texts, const QString& language);

struct GlossaryCategory {
  QString id;
  int order = 999;
  LanguageTexts labelTexts;
  // The name in the language, else English, else Slovak, else the id, without a leading outline
  // mark ("B. Holds" shows as "Holds").
  QString label(const QString& language) const;
};

class GlossaryTerm {
 public:
  GlossaryTerm(QString id, QString category, LanguageTexts termTexts, LanguageTexts definitionTexts);

  const QString& id() const { return id_; }
  const QString& category() const { return category_; }
  const LanguageTexts& termTexts() const { return termTexts_; }
  const LanguageTexts& definitionTexts() const { return definitionTexts_; }
  // The name in the language, else English, else Slovak, else the id.
  QString term(const QString& language) const;
  // The explanation in the language, else Slovak, else the first one the term has, else empty.
  QString definition(const QString& language) const;
  bool hasDefinitionIn(const QString& language) const;

  // The search texts, built once: every name (and every explanation) joined and normalised, and
  // their words.
  const QString& nameSearch() const { return nameSearch_; }
  const QString& textSearch() const { return textSearch_; }
  const QStringList& nameTokens() const { return nameTokens_; }
  const QStringList& textTokens() const { return textTokens_; }

 private:
  QString id_;
  QString category_;
  LanguageTexts termTexts_;
  LanguageTexts definitionTexts_;
  QString nameSearch_;
  QString textSearch_;
  QStringList nameTokens_;
  QStringList textTokens_;
};

class Glossary {
 public:
  // Raises std::runtime_error for text that is not JSON; a top level that is not an object gives
  // an empty glossary, and elements of the wrong shape are skipped.
  static Glossary parse(const QByteArray& json);

  const QList<GlossaryCategory>& categories() const { return categories_; }  // by order
  const QList<GlossaryTerm>& terms() const { return terms_; }                // file order

  // Terms that match every word of the query, best first; equal ranks keep file order.
  QList<GlossaryTerm> search(const QString& query) const;
  QList<GlossaryTerm> inCategory(const QString& categoryId) const;
  // The first category with the id, or null.
  const GlossaryCategory* category(const QString& categoryId) const;

 private:
  QList<GlossaryCategory> categories_;
  QList<GlossaryTerm> terms_;
};

// The rank of a term for one folded query word: 0 a name word starts with it, 1 the names contain
// it, 2 the explanations contain it, 3 it is near a name word, 4 near an explanation word; -1 none.
int tierOf(const GlossaryTerm& term, const QString& queryWord);
// Whether q is within k edits of w, or of w's beginning as long as q.
bool nearWord(const QString& q, const QString& w, int k);

}  // namespace dorv::glossary
