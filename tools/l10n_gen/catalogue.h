// The message catalogue as the generator reads it: keys, typed parameters and the texts of every
// language, checked so that a catalogue that loads is complete and consistent.
#pragma once

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <stdexcept>

namespace dorv::l10n_gen {

// A source that cannot become a catalogue; the message names the file and the key.
class CatalogueError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// UserText: a text a climber wrote (a name, a route's name, a comment), inserted isolated from the
// text around it (l10n/bidi.h), so that its direction or a bidi control in it cannot turn the rest.
enum class ParamType { String, UserText, Int, Object };

struct Param {
  QString name;
  ParamType type = ParamType::String;
};

// One segment of a text: a literal run, or the name of a parameter inserted there.
struct TextSegment {
  bool isParam = false;
  QString value;
};
using Text = QList<TextSegment>;

struct Message {
  QString key;
  QString sourceFile;
  QList<Param> params;
  QString pluralParam;                       // empty for a message without plural forms
  QMap<QString, Text> texts;                 // language -> text (messages without plural forms)
  QMap<QString, QMap<QString, Text>> forms;  // language -> plural category -> text

  bool isPlural() const { return !pluralParam.isEmpty(); }
};

// The languages every message must have, in the order the generated code lists them.
const QStringList& catalogueLanguages();

// The plural categories a form may name, in the order the generated code tests them.
const QStringList& pluralCategories();

// Reads the given source files; throws CatalogueError on the first problem found.
QList<Message> loadCatalogue(const QStringList& files);

}  // namespace dorv::l10n_gen
