// Reading the glossary tolerantly and searching it: tiers, typo tolerance by word length, the
// order of equal ranks, the display texts' fallbacks, and the shipped asset itself.
#include <gtest/gtest.h>
#include "dorv/test_paths.h"

#include <QFile>

#include "features/glossary/domain/glossary.h"

namespace dorv::glossary {
namespace {

const QByteArray kSample = R"({
  "categories": [
    {"id": "moves", "order": 2.9, "label": {"sk": "B. Pohyby", "en": "B. Moves"}},
    {"id": "holds", "order": 1, "label": {"sk": "Chyty", "en": "  Holds  ", "cs": 5, "pl": "  "}},
    {"id": "later", "label": {"sk": "Bez poradia"}},
    {"id": "early", "order": 998, "label": "not an object"},
    {"order": 0, "label": {"sk": "bez id"}},
    "not an object"
  ],
  "terms": [
    {"id": "crimp", "category": "holds", "term": {"sk": "Lišta", "en": "Crimp"},
     "definition": {"sk": "Úzka hrana pre končeky prstov.", "en": "A narrow edge."}},
    {"id": "heel-hook", "category": "moves", "term": {"sk": "Pätovanie", "en": "Heel hook"},
     "definition": {"sk": "Zaháknutie päty."}},
    {"id": "toe", "category": "moves", "term": {"en": "Toe catch"},
     "definition": {"en": "Hook the toe where a heel hook would not fit."}},
    {"id": "pinch", "category": "holds", "term": {"sk": "Štipák", "en": "Pinch"},
     "definition": {"pl": "Chwyt ściskany kciukiem.", "en": "Squeezed with the thumb."}},
    {"id": "sloper", "category": "holds", "term": {"sk": "Oblina", "en": "Sloper"}, "definition": {}},
    {"id": "campus", "category": "holds", "term": {"en": "Campusboard training"}, "definition": {}},
    {"id": "nameless", "category": "later", "term": {}, "definition": {"sk": "Bez mena."}},
    {"id": "ghost", "category": "nowhere", "term": {"en": "Crimpy ghost"}},
    {"id": 7, "category": "holds"},
    {"category": "holds", "term": {"en": "No id"}}
  ]
})";

QStringList ids(const QList<GlossaryTerm>& terms) {
  QStringList out;
  for (const GlossaryTerm& t : terms) out << t.id();
  return out;
}

TEST(GlossaryTest, ParsingKeepsWhatIsWellFormedAndSortsCategoriesByOrder) {
  const Glossary g = Glossary::parse(kSample);
  QStringList categories;
  for (const GlossaryCategory& c : g.categories()) categories << QStringLiteral("%1:%2").arg(c.id).arg(c.order);
  // 2.9 is truncated to 2; a category without an order sorts after every one below 999.
  EXPECT_EQ(categories, (QStringList{"holds:1", "moves:2", "early:998", "later:999"}));
  EXPECT_EQ(ids(g.terms()), (QStringList{"crimp", "heel-hook", "toe", "pinch", "sloper", "campus", "nameless"}))
      << "a term of an unknown category, and terms without string ids, are skipped";
  EXPECT_EQ(ids(g.inCategory("holds")), (QStringList{"crimp", "pinch", "sloper", "campus"}));
  ASSERT_NE(g.category("holds"), nullptr);
  EXPECT_EQ(g.category("gone"), nullptr);
  // Texts are trimmed; empty and non-string entries are dropped; outline marks go.
  EXPECT_EQ(g.category("holds")->label("en"), QStringLiteral("Holds"));
  EXPECT_EQ(g.category("holds")->label("pl"), QStringLiteral("Holds"));
  EXPECT_EQ(g.category("holds")->label("cs"), QStringLiteral("Holds"));
  EXPECT_EQ(g.category("moves")->label("sk"), QStringLiteral("Pohyby"));
  EXPECT_EQ(g.category("later")->label("fr"), QStringLiteral("Bez poradia")) << "a Slovak-only label everywhere";
  EXPECT_EQ(g.category("early")->label("en"), QStringLiteral("early"));
  // A top level that is not an object is an empty glossary; text that is not JSON fails.
  EXPECT_TRUE(Glossary::parse("[1, 2]").terms().isEmpty());
  EXPECT_TRUE(Glossary::parse("{\"terms\": 3}").terms().isEmpty());
  EXPECT_THROW(Glossary::parse("{\"terms\": [}"), std::runtime_error);
}

TEST(GlossaryTest, DisplayTextsFallBackInTheirOrder) {
  const Glossary g = Glossary::parse(kSample);
  const auto term = [&](const char* id) {
    for (const GlossaryTerm& t : g.terms())
      if (t.id() == QLatin1String(id)) return t;
    throw std::logic_error(id);
  };
  EXPECT_EQ(term("crimp").term("sk"), QStringLiteral("Lišta"));
  EXPECT_EQ(term("crimp").term("uk"), QStringLiteral("Crimp"));
  EXPECT_EQ(term("nameless").term("en"), QStringLiteral("nameless"));
  EXPECT_EQ(term("heel-hook").definition("en"), QStringLiteral("Zaháknutie päty."));
  EXPECT_FALSE(term("heel-hook").hasDefinitionIn("en"));
  EXPECT_TRUE(term("heel-hook").hasDefinitionIn("sk"));
  // Neither the language nor Slovak: the first explanation in the file's order.
  EXPECT_EQ(term("pinch").definition("cs"), QStringLiteral("Chwyt ściskany kciukiem."));
  EXPECT_EQ(term("sloper").definition("sk"), QString());
  EXPECT_EQ(glossaryLanguageFor("uk"), QStringLiteral("uk"));
  EXPECT_EQ(glossaryLanguageFor("de"), QStringLiteral("en"));
}

TEST(GlossaryTest, SearchRanksByTierAndToleratesTyposByWordLength) {
  const Glossary g = Glossary::parse(kSample);
  struct Case {
    const char* query;
    QStringList found;
  } cases[] = {
      {"   ", {}},
      {"?!, -", {}},
      {"LISTA", {"crimp"}},                 // case and accents do not matter
      {"heel hook", {"heel-hook", "toe"}},  // names first (tier 0), then the explanation (tier 2)
      {"hook heel", {"heel-hook", "toe"}},
      {"pin", {"pinch"}},
      {"pni", {}},               // three letters must match exactly
      {"slopr", {"sloper"}},     // five letters, one missing
      {"sloepr", {"sloper"}},    // one swap
      {"sxoper", {"sloper"}},    // one wrong
      {"sslopper", {"sloper"}},  // eight letters tolerate two
      {"sxxper", {}},            // six letters do not tolerate two
      {"campsu", {"campus"}},    // a mistyped beginning of a longer word
      {"narow", {"crimp"}},      // near a word of an explanation (tier 4)
      {"crimp", {"crimp"}},      // the ghost of an unknown category never appears
      {"heel pinch", {}},        // every word must match
  };
  for (const Case& c : cases) EXPECT_EQ(ids(g.search(QString::fromUtf8(c.query))), c.found) << c.query;
  // Equal ranks keep the file's order: "p" starts a name of both (tier 0), "a" is only inside names.
  const QStringList fileOrder = ids(g.terms());
  for (const char* query : {"p", "a", "o", "h"}) {
    const QList<GlossaryTerm> found = g.search(query);
    ASSERT_FALSE(found.isEmpty()) << query;
    for (qsizetype i = 1; i < found.size(); ++i) {
      const int a = tierOf(found[i - 1], query), b = tierOf(found[i], query);
      EXPECT_LE(a, b) << query;
      if (a == b) {
        EXPECT_LT(fileOrder.indexOf(found[i - 1].id()), fileOrder.indexOf(found[i].id())) << query;
      }
    }
  }
  EXPECT_EQ(ids(g.search("campus")), QStringList{"campus"});
  EXPECT_EQ(ids(g.search("stipak pinch")), QStringList{"pinch"});
}

TEST(GlossaryTest, NearMatchesWholeWordsAndMistypedBeginnings) {
  struct Case {
    const char* q;
    const char* w;
    int k;
    bool near;
  } cases[] = {
      {"slopr", "sloper", 1, true},     {"slopr", "slope", 1, true},       {"crmp", "crimp", 1, true},
      {"krmp", "crimp", 1, false},      {"overhnag", "overhang", 2, true}, {"camp", "campusboard", 1, true},
      {"cmap", "campusboard", 1, true}, {"xxmp", "campusboard", 1, false}, {"longer", "long", 1, false},
  };
  for (const Case& c : cases) EXPECT_EQ(nearWord(c.q, c.w, c.k), c.near) << c.q << " ~ " << c.w;
}

TEST(GlossaryTest, TheShippedGlossary) {
  QFile file(QStringLiteral(DORV_SOURCE_DIR "/assets/glossary/climbing_glossary.json"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const Glossary g = Glossary::parse(file.readAll());
  ASSERT_NE(g.category("grades"), nullptr) << "the grade table sheet opens this category";
  const QStringList iconIds{"styles", "moves",    "holds",      "training", "slang",      "terrain", "gear", "grades",
                            "rope",   "hardware", "protection", "personal", "multipitch", "knots",   "ice",  "ferrata"};
  for (const GlossaryCategory& c : g.categories()) {
    EXPECT_TRUE(iconIds.contains(c.id)) << c.id.toStdString() << " has no icon of its own";
    EXPECT_FALSE(g.inCategory(c.id).isEmpty()) << c.id.toStdString();
    for (const QString& language : glossaryLanguages()) EXPECT_FALSE(textIn(c.labelTexts, language).isEmpty());
  }
  EXPECT_GE(g.terms().size(), 40);
  for (const GlossaryTerm& t : g.terms()) {
    EXPECT_TRUE(t.hasDefinitionIn("sk")) << t.id().toStdString();
    for (const QString& language : glossaryLanguages())
      EXPECT_FALSE(textIn(t.termTexts(), language).isEmpty()) << t.id().toStdString() << " " << language.toStdString();
  }
  ASSERT_FALSE(g.search("LISTA").isEmpty());
  EXPECT_EQ(g.search("LISTA").first().id(), QStringLiteral("crimp"));
  EXPECT_EQ(g.search("heel hook").first().id(), QStringLiteral("heel-hook"));
  EXPECT_EQ(g.search("previs").first().id(), QStringLiteral("overhang"));
}

}  // namespace
}  // namespace dorv::glossary
