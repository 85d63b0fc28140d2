/*
 * Runs the catalogue generator as a separate process and judges it by its exit code, its error
 * output and the files it leaves. The helpers build the input from the inside out: message() makes
 * one catalogue entry, source() wraps entries into a JSON document, and runGenerator() writes the
 * documents to a temporary directory and starts the program on them. One test feeds it faulty
 * sources and expects a refusal without output; the other feeds it valid ones and reads the
 * generated header.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

struct GenResult {
  int exitCode = -1;
  QString errors;
};

// Runs the catalogue generator on sources given as JSON texts.
GenResult runGenerator(const QTemporaryDir& dir, const QStringList& sources) {
  // The "out" directory is only named here, not created, so the generator has to make it.
  QStringList args{"--out", dir.filePath("out")};
  for (qsizetype i = 0; i < sources.size(); ++i) {
    // Files are numbered and passed in list order, so two sources become part0.json and
    // part1.json.
    const QString path = dir.filePath(QStringLiteral("part%1.json").arg(i));
    // The file object ends with each pass of the loop, which flushes and closes it before the
    // generator starts reading.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(sources[i].toUtf8());
    args << path;
  }
  QProcess process;
  // The path is a macro that must expand to a string literal, so the build has to define it.
  process.start(QStringLiteral(DORV_L10N_GEN_PATH), args);
  // Exit code and error output are complete only after the process has ended; the limit is 30
  // seconds. An ASSERT can't be used here because the function returns a value.
  EXPECT_TRUE(process.waitForFinished(30000));
  return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}

// A message in all eight languages; `texts` fills each language's value.
QString message(const QString& key, const QString& extra, const QString& value, const QString& skipLanguage = {}) {
  // `extra` is raw JSON placed before the languages. Passing "en": "Hello" there gives an object
  // with "en" twice, which one of the cases relies on.
  QStringList fields;
  if (!extra.isEmpty()) fields << extra;
  for (const char* language : {"cs", "en", "es", "fr", "pl", "ru", "sk", "uk"}) {
    // The default is empty and equals no code, so nothing is skipped.
    if (skipLanguage == language) continue;
    // The value is pasted unquoted: callers supply the quotes of a string themselves, or pass an
    // object of plural forms. Both markers are filled in one pass, so a percent marker inside the
    // value would stay as it is.
    fields << QStringLiteral("\"%1\": %2").arg(language, value);
  }
  return QStringLiteral("\"%1\": {%2}").arg(key, fields.join(", "));
}

QString source(const QStringList& messages) { return QStringLiteral("{\"messages\": {%1}}").arg(messages.join(", ")); }

TEST(L10nGen, RefusesIncompleteOrInconsistentSources) {
  struct Case {
    const char* what;
    QStringList sources;
    // A part of the expected error output, enough to show that the source was refused for this
    // reason and not another.
    const char* reported;
  };
  const QString plural = R"("params": ["count: int"], "plural": "count")";
  const Case cases[] = {
      {"a language lacks a key", {source({message("hello", {}, "\"Hi\"", "pl")})}, "no text in language \"pl\""},
      {"an undeclared placeholder",
       {source({message("hello", R"("params": ["name: String"])", "\"Hi {nme}\"")})},
       "placeholder {nme} is not a declared parameter"},
      {"a placeholder without parameters",
       {source({message("hello", {}, "\"Hi {name}\"")})},
       "placeholder {name} is not a declared parameter"},
      {"a plural without other",
       {source({message("days", plural, R"({"one": "{count} day"})")})},
       "has no \"other\" form"},
      {"an unknown plural form",
       {source({message("days", plural, R"({"one": "a", "several": "b", "other": "c"})")})},
       "unknown plural form \"several\""},
      {"a plural count that is not a whole number",
       {source({message("days", R"("params": ["count: String"], "plural": "count")", R"({"other": "x"})")})},
       "must name a declared int parameter"},
      {"a key in two sources",
       {source({message("hello", {}, "\"Hi\"")}), source({message("hello", {}, "\"Hey\"")})},
       "key \"hello\" is already defined"},
      {"an unknown language",
       {source({message("hello", R"("de": "Hallo")", "\"Hi\"")})},
       "unknown language or field \"de\""},
      {"an unclosed placeholder", {source({message("hello", R"("params": ["n: int"])", "\"{n\"")})}, "unclosed \"{\""},
      {"an unknown parameter type",
       {source({message("hello", R"("params": ["n: double"])", "\"x\"")})},
       "unknown parameter type"},
      {"a key written twice in one source",
       {source({message("hello", {}, "\"Hi\""), message("hello", {}, "\"Hey\"")})},
       "\"hello\" is written twice in one object"},
      {"a language written twice in one message",
       {source({message("hello", R"("en": "Hello")", "\"Hi\"")})},
       "\"en\" is written twice in one object"},
      {"malformed JSON", {QStringLiteral("{\"messages\": {")}, "not valid JSON"},
  };
  for (const Case& c : cases) {
    // A new directory for each case, so no header from an earlier run can affect the check below.
    QTemporaryDir dir;
    const GenResult result = runGenerator(dir, c.sources);
    EXPECT_EQ(result.exitCode, 1) << c.what;
    EXPECT_TRUE(result.errors.contains(QString::fromUtf8(c.reported))) << c.what << ": " << result.errors.toStdString();
    // A refused source must leave no header behind, even when other messages in it are valid.
    EXPECT_FALSE(QFile::exists(dir.filePath("out/app_localizations.h"))) << c.what;
  }
}

// Declaring a parameter and not using it is allowed, unlike using one that is not declared: "At
// most 800 holds" ignores `limit`, and the form "1 day" ignores `count`.
TEST(L10nGen, AcceptsAParameterMissingFromATextAndWritesEveryLanguage) {
  QTemporaryDir dir;
  const GenResult result =
      runGenerator(dir, {source({message("maxHolds", R"("params": ["limit: int"])", "\"At most 800 holds\""),
                                 message("days", R"("params": ["count: int"], "plural": "count")",
                                         R"({"one": "1 day", "other": "{count} days"})")})});
  ASSERT_EQ(result.exitCode, 0) << result.errors.toStdString();
  for (const char* language : {"cs", "en", "es", "fr", "pl", "ru", "sk", "uk"}) {
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("out/app_localizations_%1.cpp").arg(language)))) << language;
  }
  QFile header(dir.filePath("out/app_localizations.h"));
  ASSERT_TRUE(header.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(header.readAll());
  // A parameter declared as int becomes qint64 in the generated signature, and each message
  // becomes a pure virtual method that the language classes must implement.
  EXPECT_TRUE(text.contains("virtual QString maxHolds(qint64 limit) const = 0;"));
  EXPECT_TRUE(text.contains("virtual QString days(qint64 count) const = 0;"));
}

}  // namespace
