/*
 * Turns the glossary's JSON into sorted categories and their terms, and ranks terms against a
 * query. A small reader builds a tree of Json values that lives only while parse runs; parse takes
 * the categories first, since a term is kept only if its category was read. Each term folds its
 * names and explanations once into search texts and words. The query goes through the same folding
 * before tierOf compares the two, so a change to one side needs the same change on the other.
 */
#include "features/glossary/domain/glossary.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <variant>

#include "core/utils/fuzzy_search.h"

namespace dorv::glossary {

namespace {

// A JSON value whose objects keep the order of their keys, as the glossary's texts must.
struct Json;
using JsonObject = QList<std::pair<QString, Json>>;
using JsonArray = QList<Json>;
struct Json {
  // The empty alternative stands for JSON null. Lists sit behind a shared_ptr because Json is
  // still incomplete at this point; copying a value therefore shares its list instead of
  // duplicating the tree.
  std::variant<std::monostate, bool, double, QString, std::shared_ptr<JsonArray>, std::shared_ptr<JsonObject>> v;
  const QString* string() const { return std::get_if<QString>(&v); }
  const double* number() const { return std::get_if<double>(&v); }
  const JsonArray* array() const {
    const auto* a = std::get_if<std::shared_ptr<JsonArray>>(&v);
    return a ? a->get() : nullptr;
  }
  const JsonObject* object() const {
    const auto* o = std::get_if<std::shared_ptr<JsonObject>>(&v);
    return o ? o->get() : nullptr;
  }
  // Searches from front to back, so the first of duplicate keys wins. Null means either no such
  // key or not an object at all, which lets parse ask elements of any type. The pointer leads into
  // the tree and lasts only as long as it does.
  const Json* member(const char* key) const {
    const JsonObject* o = object();
    if (!o) return nullptr;
    for (const auto& [k, value] : *o)
      if (k == QLatin1String(key)) return &value;
    return nullptr;
  }
};

class JsonReader {
 public:
  explicit JsonReader(const QByteArray& text) : s_(QString::fromUtf8(text)) {}

  Json document() {
    Json value = parseValue(0);
    skipSpace();
    // Without this test a text such as {} {} would pass with its second half ignored.
    if (i_ != s_.size()) fail("text after the value");
    return value;
  }

 private:
  [[noreturn]] void fail(const char* what) const {
    throw std::runtime_error(std::string("malformed glossary JSON at ") + std::to_string(i_) + ": " + what);
  }
  void skipSpace() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t')) ++i_;
  }
  // Skips white space first, so callers can test for a separator directly. On a mismatch the
  // character stays unread.
  bool take(QChar c) {
    skipSpace();
    if (i_ < s_.size() && s_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }
  void expect(QChar c) {
    if (!take(c)) fail("unexpected character");
  }
  // Looks only at the current position, as parseValue has already skipped the space. What follows
  // the word is not tested here: in truex the x is left over and fails at the next step.
  bool word(QLatin1String w) {
    if (QStringView(s_).mid(i_).startsWith(w)) {
      i_ += w.size();
      return true;
    }
    return false;
  }
  Json parseValue(int depth) {
    // Bounds the recursion, which could otherwise use up the stack. The root has depth 0 and each
    // list adds one, so 65 nested lists are read, but a value inside the 65th fails.
    if (depth > 64) fail("nested too deeply");
    skipSpace();
    if (i_ >= s_.size()) fail("unexpected end");
    const QChar c = s_[i_];
    if (c == '{') return parseObject(depth);
    if (c == '[') return parseArray(depth);
    if (c == '"') return Json{parseString()};
    if (word(QLatin1String("true"))) return Json{true};
    if (word(QLatin1String("false"))) return Json{false};
    if (word(QLatin1String("null"))) return Json{};
    return Json{parseNumber()};
  }
  Json parseObject(int depth) {
    ++i_;
    auto object = std::make_shared<JsonObject>();
    if (take('}')) return Json{object};
    do {
      skipSpace();
      // This also refuses a trailing comma, because after it the closing brace stands where a key
      // must begin.
      if (i_ >= s_.size() || s_[i_] != '"') fail("a key must be a string");
      QString key = parseString();
      expect(':');
      object->append({std::move(key), parseValue(depth + 1)});
    } while (take(','));
    expect('}');
    return Json{object};
  }
  Json parseArray(int depth) {
    ++i_;
    auto array = std::make_shared<JsonArray>();
    if (take(']')) return Json{array};
    // A trailing comma fails here too: in [1,] the closing bracket reaches parseNumber, which
    // finds nothing to read.
    do array->append(parseValue(depth + 1));
    while (take(','));
    expect(']');
    return Json{array};
  }
  // Reads the digits after the escape's u, so 0041 gives 65, the letter A. The length is tested
  // first because mid would quietly return a shorter view near the end of the text.
  int hex4() {
    if (i_ + 4 > s_.size()) fail("short escape");
    bool ok = false;
    const int code = QStringView(s_).mid(i_, 4).toInt(&ok, 16);
    if (!ok) fail("bad escape");
    i_ += 4;
    return code;
  }
  // Steps over the opening quote without looking at it; parseValue and parseObject have both
  // tested it before the call.
  QString parseString() {
    ++i_;
    QString out;
    while (true) {
      if (i_ >= s_.size()) fail("unterminated string");
      const QChar c = s_[i_++];
      if (c == '"') return out;
      if (c.unicode() < 0x20) fail("control character in a string");
      if (c != '\\') {
        out.append(c);
        continue;
      }
      if (i_ >= s_.size()) fail("unterminated escape");
      const QChar e = s_[i_++];
      switch (e.unicode()) {
        case '"':
          out.append('"');
          break;
        case '\\':
          out.append('\\');
          break;
        case '/':
          out.append('/');
          break;
        case 'b':
          out.append('\b');
          break;
        case 'f':
          out.append('\f');
          break;
        case 'n':
          out.append('\n');
          break;
        case 'r':
          out.append('\r');
          break;
        case 't':
          out.append('\t');
          break;
        case 'u':
          out.append(QChar(char16_t(hex4())));
          break;  // surrogate pairs arrive as two escapes
        default:
          fail("unknown escape");
      }
    }
  }
  double parseNumber() {
    const qsizetype start = i_;
    while (i_ < s_.size() &&
           (s_[i_].isDigit() || s_[i_] == '-' || s_[i_] == '+' || s_[i_] == '.' || s_[i_] == 'e' || s_[i_] == 'E'))
      ++i_;
    bool ok = false;
    const double value = QStringView(s_).mid(start, i_ - start).toDouble(&ok);
    if (!ok || start == i_) fail("not a value");
    return value;
  }

  QString s_;
  qsizetype i_ = 0;
};

// Null and non-objects count as no texts. Blank texts are dropped here, so the fallbacks that use
// textIn can read an empty answer as a missing language.
LanguageTexts textsOf(const Json* value) {
  LanguageTexts out;
  const JsonObject* object = value ? value->object() : nullptr;
  if (!object) return out;
  for (const auto& [key, text] : *object) {
    const QString* s = text.string();
    if (!s) continue;
    const QString trimmed = s->trimmed();
    if (!trimmed.isEmpty()) out.append({key, trimmed});
  }
  return out;
}

QString joinedSearch(const LanguageTexts& texts) {
  QStringList parts;
  for (const auto& [language, text] : texts) parts << text;
  return core::normalizeForSearch(parts.join(QLatin1Char(' ')));
}

}  // namespace

const QStringList& glossaryLanguages() {
  static const QStringList languages{"sk", "en", "cs", "uk", "pl", "ru", "fr", "es"};
  return languages;
}

QString glossaryLanguageFor(const QString& code) {
  return glossaryLanguages().contains(code) ? code : QStringLiteral("en");
}

QString textIn(const LanguageTexts& texts, const QString& language) {
  for (const auto& [code, text] : texts)
    if (code == language) return text;
  return {};
}

QString GlossaryCategory::label(const QString& language) const {
  QString text = textIn(labelTexts, language);
  if (text.isEmpty()) text = textIn(labelTexts, QStringLiteral("en"));
  if (text.isEmpty()) text = textIn(labelTexts, QStringLiteral("sk"));
  if (text.isEmpty()) text = id;
  // Strips one capital letter with its dot and the space after it, whichever fallback supplied the
  // text; a mark of two letters would stay.
  static const QRegularExpression outline(QStringLiteral("^[A-Z]\\.\\s+"));
  return text.remove(outline);
}

// The search fields are built from the members, as the parameters have been moved from by then.
// Members are initialised in the order of their declaration, so the texts must stay declared
// before the search texts, and those before the words.
GlossaryTerm::GlossaryTerm(QString id, QString category, LanguageTexts termTexts, LanguageTexts definitionTexts)
    : id_(std::move(id)),
      category_(std::move(category)),
      termTexts_(std::move(termTexts)),
      definitionTexts_(std::move(definitionTexts)),
      nameSearch_(joinedSearch(termTexts_)),
      textSearch_(joinedSearch(definitionTexts_)),
      nameTokens_(core::searchTokens(nameSearch_)),
      textTokens_(core::searchTokens(textSearch_)) {}

QString GlossaryTerm::term(const QString& language) const {
  for (const QString& l : {language, QStringLiteral("en"), QStringLiteral("sk")})
    if (const QString text = textIn(termTexts_, l); !text.isEmpty()) return text;
  return id_;
}

QString GlossaryTerm::definition(const QString& language) const {
  for (const QString& l : {language, QStringLiteral("sk")})
    if (const QString text = textIn(definitionTexts_, l); !text.isEmpty()) return text;
  return definitionTexts_.isEmpty() ? QString() : definitionTexts_.first().second;
}

bool GlossaryTerm::hasDefinitionIn(const QString& language) const {
  return !textIn(definitionTexts_, language).isEmpty();
}

Glossary Glossary::parse(const QByteArray& json) {
  Glossary out;
  const Json root = JsonReader(json).document();
  if (!root.object()) return out;
  if (const Json* categories = root.member("categories"); categories && categories->array()) {
    for (const Json& element : *categories->array()) {
      const Json* id = element.member("id");
      if (!id || !id->string()) continue;
      GlossaryCategory category;
      category.id = *id->string();
      const Json* order = element.member("order");
      if (order && order->number() && std::isfinite(*order->number())) {
        // Fractions are cut towards zero, so 2.7 gives 2. Converting a double outside the range of
        // int is undefined, hence the clamp before the cast: 1e12 gives 2147483647. Without a
        // usable number the category keeps its default order.
        const double truncated = std::trunc(*order->number());
        category.order =
            int(std::clamp<double>(truncated, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
      }
      category.labelTexts = textsOf(element.member("label"));
      out.categories_.append(std::move(category));
    }
  }
  // The sort is stable, so categories of equal order, including those left at the default, stay in
  // file order.
  std::stable_sort(out.categories_.begin(), out.categories_.end(),
                   [](const GlossaryCategory& a, const GlossaryCategory& b) { return a.order < b.order; });
  QStringList ids;
  for (const GlossaryCategory& c : out.categories_) ids << c.id;
  if (const Json* terms = root.member("terms"); terms && terms->array()) {
    for (const Json& element : *terms->array()) {
      const Json* id = element.member("id");
      const Json* category = element.member("category");
      // Since ids holds just the categories kept above, category() finds an entry for every term
      // that passes this test.
      if (!id || !id->string() || !category || !category->string() || !ids.contains(*category->string())) continue;
      out.terms_.append(GlossaryTerm(*id->string(), *category->string(), textsOf(element.member("term")),
                                     textsOf(element.member("definition"))));
    }
  }
  return out;
}

bool nearWord(const QString& q, const QString& w, int k) {
  // Words whose lengths differ by more than k need more than k edits, so the size test spares
  // computing their distance.
  if (std::abs(q.size() - w.size()) <= k && core::editDistance(q, w) <= k) return true;
  // A longer word is judged by its beginning, for queries typed only in part: karab against
  // carabiner with k 1 compares karab with carab, which are one edit apart.
  if (w.size() > q.size()) return core::editDistance(q, w.left(q.size())) <= k;
  return false;
}

// The tests run from the best rank to the worst and the first hit returns, so their order is the
// ranking. The query word must already be folded as the term's texts are.
int tierOf(const GlossaryTerm& term, const QString& q) {
  for (const QString& w : term.nameTokens())
    if (w.startsWith(q)) return 0;
  if (term.nameSearch().contains(q)) return 1;
  if (term.textSearch().contains(q)) return 2;
  // Short words count only as literal matches, since one edit in three letters would let in
  // unrelated words. From four letters on one edit is allowed, from eight on two.
  if (q.size() < 4) return -1;
  const int k = q.size() >= 8 ? 2 : 1;
  for (const QString& w : term.nameTokens())
    if (nearWord(q, w, k)) return 3;
  for (const QString& w : term.textTokens())
    if (nearWord(q, w, k)) return 4;
  return -1;
}

QList<GlossaryTerm> Glossary::search(const QString& query) const {
  const QStringList words = core::searchTokens(core::normalizeForSearch(query));
  if (words.isEmpty()) return {};
  // Ranks are sorted together with indexes, so no term is copied until the final order is known.
  std::vector<std::pair<int, qsizetype>> ranked;
  for (qsizetype i = 0; i < terms_.size(); ++i) {
    // A term ranks by its worst word: tiers 0 and 3 together give 3. A single word without a match
    // drops the term altogether.
    int rank = 0;
    for (const QString& word : words) {
      const int tier = tierOf(terms_[i], word);
      if (tier < 0) {
        rank = -1;
        break;
      }
      rank = std::max(rank, tier);
    }
    if (rank >= 0) ranked.emplace_back(rank, i);
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  QList<GlossaryTerm> out;
  out.reserve(qsizetype(ranked.size()));
  for (const auto& [rank, i] : ranked) out.append(terms_[i]);
  return out;
}

QList<GlossaryTerm> Glossary::inCategory(const QString& categoryId) const {
  QList<GlossaryTerm> out;
  for (const GlossaryTerm& t : terms_)
    if (t.category() == categoryId) out.append(t);
  return out;
}

// The pointer leads into categories_, so it must not be kept beyond the life of this glossary.
const GlossaryCategory* Glossary::category(const QString& categoryId) const {
  for (const GlossaryCategory& c : categories_)
    if (c.id == categoryId) return &c;
  return nullptr;
}

}  // namespace dorv::glossary
