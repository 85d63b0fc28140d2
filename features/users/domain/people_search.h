// The plain functions of the people search: matching a person by the beginnings of their name's
// words or their e-mail, the search words sent to the backend's search keys, and the display-name
// forms a prefix read asks for.
#pragma once

#include <QString>
#include <QStringList>

namespace dorv::users {

// normalizeForSearch: lower case with the accents of European letters folded to ASCII ("ß" to "ss").
QString foldForSearch(const QString& text);
// Runs of letters and digits of the folded text.
QStringList searchTokens(const QString& text);
// Every query word begins a word of the name, or the e-mail begins with the query (case ignored).
bool personMatches(const QString& displayName, const QString& email, const QString& query);
// The folded query's words of at least 2 characters, each cut to 12.
QStringList peopleSearchWords(const QString& query);
// The longest word; the first among equals.
QString longestKey(const QStringList& words);
// The query, then the query with its first character in upper case when that differs.
QStringList searchForms(const QString& trimmedQuery);
// The end of a prefix range: everything that starts with `prefix` sorts before it.
QString prefixEnd(const QString& prefix);

}  // namespace dorv::users
