// Person names as the application shows them: every word starts with a capital letter.
#pragma once

#include <QString>

namespace dorv::core {

// Trims the text, splits it at runs of white space and upper-cases the first character of each
// word (the rest of the word is left as it was); the words are joined with single blanks.
// "  anna   van der berg " gives "Anna Van Der Berg"; "mcDonald" gives "McDonald".
QString capitalizeName(const QString& name);

}  // namespace dorv::core
