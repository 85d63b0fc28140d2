/*
 * Reads message catalogues from JSON into checked Message values, sorted by key. For each file the
 * loader parses the JSON, scans the raw bytes for repeated keys, then turns each entry of
 * "messages" into a Message: parameters first, then the texts, whose placeholders are checked
 * against those parameters. The first problem throws a CatalogueError that says where it lies, so
 * a caller gets either the whole catalogue or nothing. The lists of languages and plural
 * categories at the end decide which fields an entry may and must have.
 */
#include "tools/l10n_gen/catalogue.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <algorithm>

namespace dorv::l10n_gen {
namespace {

// Names that would clash with the generated class's own members or with C++.
const QSet<QString>& reservedNames() {
  static const QSet<QString> names{
      "localeName", "delegate",  "localeName_", "alignas", "alignof",  "and",      "asm",       "auto",     "bool",
      "break",      "case",      "catch",       "char",    "class",    "const",    "constexpr", "continue", "default",
      "delete",     "do",        "double",      "else",    "enum",     "explicit", "export",    "extern",   "false",
      "float",      "for",       "friend",      "goto",    "if",       "inline",   "int",       "long",     "mutable",
      "namespace",  "new",       "noexcept",    "not",     "nullptr",  "operator", "or",        "private",  "protected",
      "public",     "register",  "return",      "short",   "signed",   "sizeof",   "static",    "struct",   "switch",
      "template",   "this",      "throw",       "true",    "try",      "typedef",  "typeid",    "typename", "union",
      "unsigned",   "using",     "virtual",     "void",    "volatile", "while",    "xor",       "requires", "concept",
      "co_await",   "co_return", "co_yield",    "char8_t", "char16_t", "char32_t", "consteval", "constinit"};
  return names;
}

// Used for message keys and parameter names alike. The first character must be an ASCII letter, so
// "_x" and "1x" are refused, and the reserved names are compared with case.
bool isIdentifier(const QString& name) {
  static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
  return pattern.match(name).hasMatch() && !reservedNames().contains(name);
}

// Being noreturn lets callers go on as if their check had passed, and lets parseType end without a
// return value.
[[noreturn]] void fail(const QString& where, const QString& what) {
  throw CatalogueError((where + QStringLiteral(": ") + what).toStdString());
}

ParamType parseType(const QString& where, const QString& type) {
  if (type == QLatin1String("String")) return ParamType::String;
  if (type == QLatin1String("UserText")) return ParamType::UserText;
  if (type == QLatin1String("int")) return ParamType::Int;
  if (type == QLatin1String("Object")) return ParamType::Object;
  fail(where, QStringLiteral("unknown parameter type \"%1\" (String, UserText, int or Object)").arg(type));
}

// A missing "params" field means no parameters, while a field of another type than a list is an
// error. The order of the list is kept in the result.
QList<Param> parseParams(const QString& where, const QJsonValue& value) {
  QList<Param> params;
  if (value.isUndefined()) return params;
  if (!value.isArray()) fail(where, QStringLiteral("\"params\" must be a list of \"name: type\""));
  QSet<QString> seen;
  for (const QJsonValue& entry : value.toArray()) {
    // toString() gives an empty string for an entry that is not a string, so splitting before the
    // type check is harmless. "count: int" splits into "count" and " int", and the trimming below
    // drops the space.
    const QStringList parts = entry.toString().split(QLatin1Char(':'));
    if (!entry.isString() || parts.size() != 2) fail(where, QStringLiteral("a parameter is written \"name: type\""));
    Param param{parts[0].trimmed(), parseType(where, parts[1].trimmed())};
    if (!isIdentifier(param.name)) fail(where, QStringLiteral("\"%1\" is not a usable parameter name").arg(param.name));
    if (seen.contains(param.name)) fail(where, QStringLiteral("parameter \"%1\" is declared twice").arg(param.name));
    seen.insert(param.name);
    params.append(param);
  }
  return params;
}

// Splits a text into literal runs and {name} placeholders; every name must be declared.
Text parseText(const QString& where, const QString& text, const QList<Param>& params) {
  // "Hi {name}!" becomes three segments: literal "Hi ", parameter "name", literal "!".
  Text segments;
  QString literal;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    // The closing brace of a placeholder is skipped together with its name, so one met here has no
    // opening brace. There is no escape for braces; a text cannot contain them literally.
    if (c == QLatin1Char('}')) fail(where, QStringLiteral("unmatched \"}\" in \"%1\"").arg(text));
    if (c != QLatin1Char('{')) {
      literal.append(c);
      continue;
    }
    const qsizetype end = text.indexOf(QLatin1Char('}'), i + 1);
    if (end < 0) fail(where, QStringLiteral("unclosed \"{\" in \"%1\"").arg(text));
    // The name is taken as written, without trimming, so "{ name }" does not match a parameter
    // called "name" and is refused.
    const QString name = text.mid(i + 1, end - i - 1);
    const bool declared = std::any_of(params.begin(), params.end(), [&](const Param& p) { return p.name == name; });
    if (!declared) fail(where, QStringLiteral("placeholder {%1} is not a declared parameter").arg(name));
    // Literal text is stored before the placeholder to keep the order. The test avoids empty
    // segments when a text starts with a placeholder or has two side by side.
    if (!literal.isEmpty()) segments.append({false, literal});
    literal.clear();
    segments.append({true, name});
    // Continues at the closing brace, which the loop's increment then steps over.
    i = end;
  }
  if (!literal.isEmpty()) segments.append({false, literal});
  return segments;
}

Message parseMessage(const QString& file, const QString& key, const QJsonValue& value) {
  // Prefix for errors, such as "app.json: greeting"; the language and plural form are added
  // further down, as in "app.json: greeting/cs.few".
  const QString where = QStringLiteral("%1: %2").arg(QFileInfo(file).fileName(), key);
  if (!isIdentifier(key)) fail(where, QStringLiteral("the key is not a usable accessor name"));
  if (!value.isObject()) fail(where, QStringLiteral("a message is an object"));
  const QJsonObject object = value.toObject();

  Message message;
  message.key = key;
  message.sourceFile = file;
  message.params = parseParams(where, object.value(QLatin1String("params")));
  // A value that is not a string reads as empty here. No parameter has an empty name, so the check
  // below refuses it, and isPlural() ends up true exactly when the field is present.
  message.pluralParam = object.value(QLatin1String("plural")).toString();
  if (object.contains(QLatin1String("plural"))) {
    const auto count = std::find_if(message.params.begin(), message.params.end(),
                                    [&](const Param& p) { return p.name == message.pluralParam; });
    if (count == message.params.end() || count->type != ParamType::Int)
      fail(where, QStringLiteral("\"plural\" must name a declared int parameter"));
  }

  // Refuses stray fields, so a mistyped language code is reported under its own name. Fields
  // starting with "@" are skipped and can hold notes.
  for (auto it = object.begin(); it != object.end(); ++it) {
    const QString& name = it.key();
    if (name == QLatin1String("params") || name == QLatin1String("plural") || name.startsWith('@')) continue;
    if (!catalogueLanguages().contains(name)) fail(where, QStringLiteral("unknown language or field \"%1\"").arg(name));
  }

  // The same list that limits the allowed fields also makes each language mandatory. Depending on
  // isPlural(), either texts or forms is filled, and the other stays empty.
  for (const QString& language : catalogueLanguages()) {
    const QString at = where + QLatin1Char('/') + language;
    const QJsonValue text = object.value(language);
    if (text.isUndefined()) fail(where, QStringLiteral("no text in language \"%1\"").arg(language));
    if (!message.isPlural()) {
      if (!text.isString()) fail(at, QStringLiteral("the text must be a string"));
      message.texts.insert(language, parseText(at, text.toString(), message.params));
      continue;
    }
    if (!text.isObject()) fail(at, QStringLiteral("a plural text is an object of forms"));
    const QJsonObject forms = text.toObject();
    QMap<QString, Text> parsed;
    for (auto form = forms.begin(); form != forms.end(); ++form) {
      if (!pluralCategories().contains(form.key()))
        fail(at, QStringLiteral("unknown plural form \"%1\"").arg(form.key()));
      if (!form.value().isString()) fail(at, QStringLiteral("a plural form must be a string"));
      parsed.insert(form.key(), parseText(at + QLatin1Char('.') + form.key(), form.value().toString(), message.params));
    }
    // Only "other" is required; a language may leave out the remaining categories.
    if (!parsed.contains(QStringLiteral("other"))) fail(at, QStringLiteral("the plural text has no \"other\" form"));
    message.forms.insert(language, parsed);
  }
  return message;
}

// The JSON reader keeps one of two equal keys silently; a key written twice by mistake would
// lose a text without a word, so duplicates are looked for in the raw text first.
QString findDuplicateKey(const QByteArray& json) {
  // In {"a":{"b":1},"a":2} the inner object gets its own set, dropped at its closing brace, so the
  // second "a" is found in the outer set and returned. The same key in two different objects is no
  // duplicate.
  QList<QSet<QString>> objects;  // the keys seen so far in each open object
  QList<bool> isObject;          // per open bracket: object or array
  for (qsizetype i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (c == '{' || c == '[') {
      isObject.append(c == '{');
      if (c == '{') objects.append(QSet<QString>());
    } else if (c == '}' || c == ']') {
      // takeLast() must run for both kinds of bracket to keep the nesting right, but only a closed
      // object drops its set of keys.
      if (!isObject.isEmpty() && isObject.takeLast() && !objects.isEmpty()) objects.removeLast();
    } else if (c == '"') {
      // Finds the closing quote; a backslash skips two characters, so an escaped quote does not
      // end the string.
      qsizetype end = i + 1;
      while (end < json.size() && json[end] != '"') end += json[end] == '\\' ? 2 : 1;
      const QString text = QString::fromUtf8(json.mid(i + 1, end - i - 1));
      // A string is a key when the next character after any whitespace is a colon; otherwise it is
      // a value and may repeat freely.
      qsizetype next = end + 1;
      while (next < json.size() && QChar::fromLatin1(json[next]).isSpace()) ++next;
      const bool isKey = next < json.size() && json[next] == ':' && !isObject.isEmpty() && isObject.last();
      if (isKey && !objects.isEmpty()) {
        if (objects.last().contains(text)) return text;
        objects.last().insert(text);
      }
      // Jumps past the whole string, so brackets inside it are not counted as nesting.
      i = end;
    }
  }
  return {};
}

}  // namespace

// parseMessage demands a text for each entry, so adding a language here makes every catalogue
// without it fail to load.
const QStringList& catalogueLanguages() {
  static const QStringList languages{"cs", "en", "es", "fr", "pl", "ru", "sk", "uk"};
  return languages;
}

const QStringList& pluralCategories() {
  static const QStringList categories{"zero", "one", "two", "few", "many", "other"};
  return categories;
}

QList<Message> loadCatalogue(const QStringList& files) {
  QList<Message> messages;
  // Covers keys repeated across files; findDuplicateKey has already handled repeats within one
  // object.
  QMap<QString, QString> fileOfKey;
  for (const QString& path : files) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) fail(path, QStringLiteral("cannot be read"));
    const QByteArray content = file.readAll();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError)
      fail(path, QStringLiteral("not valid JSON at offset %1: %2").arg(error.offset).arg(error.errorString()));
    // Runs after the parser has accepted the content, because the scan does no syntax checks of
    // its own.
    const QString duplicate = findDuplicateKey(content);
    if (!duplicate.isEmpty()) fail(path, QStringLiteral("\"%1\" is written twice in one object").arg(duplicate));
    // A document whose top level is an array gives an empty object here, and so ends in the same
    // error as a missing "messages".
    const QJsonValue entries = document.object().value(QLatin1String("messages"));
    if (!entries.isObject()) fail(path, QStringLiteral("has no \"messages\" object"));
    const QJsonObject object = entries.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
      if (fileOfKey.contains(it.key()))
        fail(path, QStringLiteral("key \"%1\" is already defined in %2").arg(it.key(), fileOfKey.value(it.key())));
      fileOfKey.insert(it.key(), path);
      messages.append(parseMessage(path, it.key(), it.value()));
    }
  }
  // Keys are unique by now, so the order of the result does not depend on the order in which the
  // files were given.
  std::sort(messages.begin(), messages.end(), [](const Message& a, const Message& b) { return a.key < b.key; });
  return messages;
}

}  // namespace dorv::l10n_gen
