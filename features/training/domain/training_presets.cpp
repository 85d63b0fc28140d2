// The ten built-in workouts with their Slovak texts and their sources.
#include "features/training/domain/training_config.h"

namespace dorv::training {

namespace {

using D = TrainingDifficulty;

TrainingResearchLink link(const char* title, const char* url) {
  return {QString::fromUtf8(title), QString::fromUtf8(url)};
}

// Appends the terms as they stand, with no escaping: the caller writes a plus sign for each space.
// "hangboard+loading+climbers", for example, becomes a search for three words. A reserved
// character such as an ampersand would have to be percent-encoded by the caller, or it would end
// the search term early.
QString pubmedSearch(const char* terms) {
  return QStringLiteral("https://pubmed.ncbi.nlm.nih.gov/?term=") + QString::fromUtf8(terms);
}

// Holds each source under a name, so presets that cite the same member get the same title and
// address. frontiers is used by hang-max and hang-repeaters, pullUpVariations and pullUpsHelp by
// pull-strength, pull-emom and frenchies. A change to one member reaches every preset that lists
// it.
struct Links {
  // The article number stands in the title and again in the address, so the two have to be changed
  // together; the same goes for warmupAcute and pullUpStudy.
  TrainingResearchLink warmupReview =
      link("Warm-up review (PMC11877290)", "https://pmc.ncbi.nlm.nih.gov/articles/PMC11877290/");
  TrainingResearchLink warmupBalance{
      QStringLiteral("Warm-up balance study"),
      QStringLiteral("https://www.researchgate.net/search/publication?q=climbing%20warm-up%20balance")};
  TrainingResearchLink warmupAcute =
      link("Acute warm-up effects (PMC10973541)", "https://pmc.ncbi.nlm.nih.gov/articles/PMC10973541/");
  TrainingResearchLink frontiers{
      QStringLiteral("Frontiers 2022"),
      QStringLiteral("https://www.frontiersin.org/search?query=hangboard+training+climbing")};
  TrainingResearchLink loading{QStringLiteral("Effects of loading (PubMed)"),
                               pubmedSearch("hangboard+loading+climbers")};
  TrainingResearchLink hangboardRct{QStringLiteral("Hangboard RCT"),
                                    pubmedSearch("hangboard+randomized+controlled+trial+climbing")};
  // Runs the same query as lopez2012 under a different title: this member serves hang-repeaters,
  // the other micro-repeaters. A change to the search has to be made in both to keep them equal.
  TrainingResearchLink repeaters{QStringLiteral("Repeaters study (PubMed)"),
                                 pubmedSearch("Lopez-Rivera+Gonzalez-Badillo+2012+hangboard")};
  TrainingResearchLink protocols{QStringLiteral("Fingerboard protocols"),
                                 QStringLiteral("https://www.trainingbeta.com/?s=fingerboard+protocols")};
  TrainingResearchLink pullUpStudy =
      link("Pull-up study (PMC10540777)", "https://pmc.ncbi.nlm.nih.gov/articles/PMC10540777/");
  TrainingResearchLink pullUpVariations{QStringLiteral("Eric Hörst: 4 pull-up variations"),
                                        QStringLiteral("https://trainingforclimbing.com/?s=pull-up+variations")};
  TrainingResearchLink pullUpsHelp{QStringLiteral("Do pull-ups help climbing?"),
                                   QStringLiteral("https://www.climbing.com/?s=pull-ups")};
  TrainingResearchLink sportsMed{QStringLiteral("SportsMed review"), pubmedSearch("sport+climbing+training+review")};
  TrainingResearchLink rfd{QStringLiteral("4-week RFD study (PubMed)"),
                           pubmedSearch("rate+of+force+development+climbers+4+week")};
  TrainingResearchLink lopez2012{QStringLiteral("López-Rivera & González-Badillo 2012"),
                                 pubmedSearch("Lopez-Rivera+Gonzalez-Badillo+2012+hangboard")};
  TrainingResearchLink draper2015{QStringLiteral("Draper et al. 2015"),
                                  pubmedSearch("Draper+2015+physical+performance+testing+climbing")};
  TrainingResearchLink schoffl2017{QStringLiteral("Schöffl 2017"),
                                   pubmedSearch("Schoffl+2017+minimizing+injury+maximizing+return+to+play")};
};

// Turns one row of literals into a TrainingPreset. Nine of the twelve parameters are const char*,
// six in a row before the config and three after the patches, so the compiler cannot notice two
// texts that have changed places; check the order against this signature when adding a preset.
// patches and links are taken by value and moved on, which spares a second copy of the map and the
// list.
TrainingPreset preset(const char* id, const char* title, const char* shortTitle, const char* description,
                      const char* quickGuide, const char* details, TrainingConfig config,
                      std::map<TrainingDifficulty, TrainingConfigPatch> patches, const char* workCue,
                      const char* restCue, const char* setBreakCue, QList<TrainingResearchLink> links) {
  // The values are matched to TrainingPreset by position, so this order has to follow its
  // declaration. Two neighbouring texts swapped on either side would still compile and show up in
  // the wrong place. fromUtf8 is needed because the Slovak texts contain letters outside ASCII,
  // such as the č in Rozcvička; this file therefore has to stay saved as UTF-8.
  return {QString::fromUtf8(id),
          QString::fromUtf8(title),
          QString::fromUtf8(shortTitle),
          QString::fromUtf8(description),
          QString::fromUtf8(quickGuide),
          QString::fromUtf8(details),
          config,
          std::move(patches),
          QString::fromUtf8(workCue),
          QString::fromUtf8(restCue),
          QString::fromUtf8(setBreakCue),
          std::move(links)};
}

}  // namespace

// The list is built on the first call and kept until the program ends, so callers may hold the
// reference. The initialisation of a local static runs once even if several threads call at the
// same time. An id is more than a label: applyChoice takes it to choose the workout and the
// training_done event carries it, so renaming one, odd spelling included, changes what is
// recorded. "warmup" is also the preset the engine starts with.
const QList<TrainingPreset>& trainingPresets() {
  // A patch gives rest, rounds and sets for one difficulty, and std::nullopt marks a number it
  // does not set: for hang-max, hard holds a rest of 150 s and 6 rounds against 180 s and 5 in the
  // base numbers. Patches exist for easy and hard only; medium has no entry in any preset. The
  // long texts are split into adjacent literals that the compiler joins without adding anything,
  // so the space at the end of a fragment is part of the sentence.
  static const QList<TrainingPreset> presets = [] {
    // Needed only while the list is built: each preset receives its own copies of the links it
    // names, so this object may go when the lambda returns.
    const Links l;
    // The six numbers are preparation, work, rest, rounds, sets and set break, with times in
    // seconds. {5, 7, 3, 6, 3, 180} for hang-repeaters therefore gives 5 s to get ready, three
    // sets of 6 × 7 s work and 5 × 3 s rest, 57 s each, and two breaks of 180 s: 5 + 171 + 360 =
    // 536 s. In pull-emom 15 and 45 add up to 60, which makes each round start on the minute, so a
    // change to one needs the opposite change to the other. A single set never reaches its break,
    // so 0 stands there.
    return QList<TrainingPreset>{
        preset("warmup", "Warm-up (Rozcvička)", "Rozcvička",
               "Jedna dlhšia pracovná fáza na zahriatie celého tela, ramien a prstov pred ťažším lezením.",
               "Krátka 5-sekundová príprava, potom 5 minút ľahkej rozcvičky: mobilita ramien a zápästí, pár ľahkých "
               "visov bez "
               "prepumpovania predlaktí.",
               "Cieľom rozcvičky je zvýšiť teplotu svalov, prekrvenie predlaktí a aktivovať ramená pred silovou "
               "prácou. Drž nízku "
               "až strednú intenzitu, čistý pohyb a vyhni sa únave.",
               {5, 300, 0, 1, 1, 0}, {}, "Rozcvička", "Ľahký pohyb", "",
               {l.warmupReview, l.warmupBalance, l.warmupAcute}),
        preset("hang-max", "Max Hangs (Sila prstov)", "Sila prstov",
               "Krátke visy s vysokou intenzitou. Prednosť má čistá technika a dostatok odpočinku medzi opakovaniami.",
               "Vyber si lištu, na ktorej vydržíš 10 – 12 sekúnd v dobrej forme. Vis krátko blízko maxima, potom "
               "odpočívaj 3 – 5 "
               "minút. Menší objem, vyššia kvalita.",
               "Max hangs rozvíjajú maximálnu silu úchopu. Intenzita býva okolo 90 – 100 % maxima a každý vis končí "
               "tesne pred "
               "zlyhaním. Dlhý odpočinok obnoví energiu ATP-CP a podporí nervové adaptácie.",
               {5, 10, 180, 5, 2, 300}, {{D::easy, {std::nullopt, 3, 1}}, {D::hard, {150, 6, std::nullopt}}},
               "Vis na zhruba 90 % maxima. Drž čistú formu.", "Úplný odpočinok. Prejdi sa.",
               "Dlhá pauza. Uvoľni úchop.", {l.frontiers, l.loading, l.hangboardRct}),
        preset("hang-repeaters", "Repeaters 7/3 (Vytrvalosť prstov)", "Vytrvalosť prstov",
               "Rýchle intervaly 7/3 budujú lokálnu vytrvalosť predlaktí a kontrolu úchopu pri únave.",
               "Vis 7 sekúnd, odpočinok 3 sekundy, 6 opakovaní na rovnakom úchope. Potom 3 minúty odpočívaj a začni "
               "ďalšiu sériu.",
               "Protokol repeaters rozvíja silovú vytrvalosť a odolnosť voči napumpovaniu. Krátke pauzy držia vysoký "
               "metabolický "
               "stres a pomáhajú budovať kapacitu predlaktí na dlhšie boulderové tréningy.",
               {5, 7, 3, 6, 3, 180},
               {{D::easy, {std::nullopt, std::nullopt, 2}}, {D::hard, {std::nullopt, std::nullopt, 4}}},
               "Drž formu, aj keď to páli.", "Rýchlo vytras ruky.", "Vydýchaj pumpu, ale nevychladni.",
               {l.repeaters, l.protocols, l.frontiers}),
        preset(
            "pull-strength", "Weighted Pull-ups (Ťažké zhyby)", "Ťažké zhyby",
            "Série ťažkých zhybov na budovanie rezervy v ťahu a stability trupu.",
            "Ak zvládneš 10+ čistých zhybov, pridaj 10 – 20 % telesnej hmotnosti. Rob 2 – 4 série po 4 – 6 opakovaní s "
            "2 – 3 minútami odpočinku.",
            "Ťažké zhyby rozvíjajú maximálnu silu v ťahu (široký chrbtový sval, biceps, stabilizátory ramien). Drž "
            "málo "
            "opakovaní, vysokú kvalitu a odpočívaj dosť dlho, aby zostala technika.",
            {10, 30, 150, 5, 1, 0},
            {{D::easy, {std::nullopt, 3, std::nullopt}}, {D::hard, {std::nullopt, 6, std::nullopt}}},
            "4 – 6 ťažkých zhybov. Čisté opakovania.", "Zlož záťaž, uvoľni ramená.", "Odpočinok.",
            {l.pullUpStudy, l.pullUpVariations, l.pullUpsHelp}),
        preset("pull-emom", "EMOM Pull-ups (Kapacita / vytrvalosť)", "EMOM",
               "Každú minútu splň pracovný blok a zvyšok minúty odpočívaj. Rovnomerné tempo a kontrola objemu.",
               "Každú minútu urob plánovaný počet zhybov (napríklad 3 – 5) a zvyšok minúty odpočívaj. Pokračuj 10 – 20 "
               "minút "
               "podľa úrovne.",
               "EMOM buduje pracovnú kapacitu a odolnosť voči únave. Každá séria je submaximálna, ale celkový objem "
               "bloku silno "
               "zaťaží ťahové svaly aj stred tela.",
               {10, 15, 45, 10, 1, 0},
               {{D::easy, {std::nullopt, 6, std::nullopt}}, {D::hard, {std::nullopt, 12, std::nullopt}}},
               "Séria zhybov, submaximálne úsilie.", "Dýchaj, vytras ruky.", "Odpočinok.",
               {l.pullUpVariations, l.pullUpsHelp, l.sportsMed}),
        preset("frenchies", "Frenchies", "Izometria",
               "Kombinácia zhybov a izometrických výdrží v rôznych uhloch. Výborné na kontrolu lopatiek a silu v "
               "zamknutí.",
               "V jednej sérii drž nad hrazdou, v 90 stupňoch a v 120 stupňoch. Medzi sériami odpočívaj 4 – 5 minút a "
               "uprednostni techniku.",
               "Frenchies spájajú koncentrický ťah s izometrickými výdržami v kľúčových uhloch lakťa. Zlepšujú silu v "
               "zamknutí "
               "a lokálnu vytrvalosť pre náročné sekvencie v previsoch.",
               {5, 45, 240, 3, 1, 0},
               {{D::easy, {std::nullopt, 2, std::nullopt}}, {D::hard, {std::nullopt, 4, std::nullopt}}},
               "Zhyb a 3 – 4 výdrže v rôznych uhloch.", "Dlhý odpočinok, uvoľni lakte.", "Odpočinok.",
               {l.pullUpVariations, l.pullUpsHelp, l.rfd}),
        preset(
            "micro-repeaters", "Micro-Repeaters 5/5 (Aeróbna kapacita)", "Aeróbna kapacita",
            "Budovanie aeróbnej vytrvalosti predlaktí krátkymi päťsekundovými visami.",
            "Vis 5 sekúnd, odpočinok 5 sekúnd, 12 opakovaní v sérii. Urob 4 série s dlhšími pauzami medzi nimi. Drž "
            "submaximálnu intenzitu.",
            "Protokol strieda 5-sekundové submaximálne visy s 5-sekundovým odpočinkom. Silno podporuje kapilarizáciu a "
            "účinné odbúravanie laktátu zo svalov. Simuluje súvislé lezenie na vytrvalostných cestách, kde úplný "
            "odpočinok "
            "nie je možný. Nízka záťaž a časté striedanie chránia kladky prstov pred preťažením.",
            {5, 5, 5, 12, 4, 120}, {}, "Submaximálny vis. Drž čistú formu.", "Krátky odpočinok, vytras ruky.",
            "Dlhšia pauza. Vydýchaj.", {l.lopez2012}),
        preset("asymetric-core", "Asymetrický Core (Diagonálna tenzia)", "Diagonálna tenzia",
               "Rozvoj diagonálnej stability trupu pre lezenie v strmých previsoch.",
               "Vo vise striedaj asymetrické prednožovanie: 15 sekúnd práca, 15 sekúnd odpočinok. Striedaj strany, "
               "spolu 8 "
               "opakovaní.",
               "Cvik tvoria striedavé asymetrické prednožovania vo voľnom vise. Buduje špecifickú funkčnú silu stredu "
               "tela, "
               "potrebnú na udržanie tenzie medzi protiľahlou rukou a nohou pri ťažkom boulderingu. Zároveň predchádza "
               "jednostrannému preťaženiu chrbtice a pripravuje telo na skutočné lezecké pohyby, ktoré sú zriedka "
               "symetrické.",
               {5, 15, 15, 8, 1, 0}, {}, "Prednožovanie s diagonálnou tenziou.", "Uvoľni, vymeň stranu.", "Odpočinok.",
               {l.draper2015}),
        preset("density-hangs", "Density Hangs (Zdravie šliach)", "Zdravie šliach",
               "Posilnenie štruktúry šliach a prevencia zranení vďaka dlhým pauzám.",
               "Vis submaximálne 10 sekúnd, potom úplný odpočinok 50 sekúnd. Opakuj 10-krát. Nízka záťaž a dlhé pauzy: "
               "šľachy "
               "silnejú bez rizika preťaženia.",
               "Protokol cieli na regeneráciu a zhrubnutie kolagénu v šľachách prstov, nie na únavu svalov. Nízka "
               "záťaž a dlhé "
               "pauzy uvoľňujú napätie tkaniva, tlmia bolesť a dávajú spojivu signál bezpečne silnieť bez rizika "
               "pretrhnutia. "
               "Ideálne na prevenciu aj rehabilitáciu po zranení kladky.",
               {5, 10, 50, 10, 1, 0}, {}, "Submaximálny vis. Zostaň uvoľnený.", "Úplný odpočinok. Šľachy sa zotavujú.",
               "Odpočinok.", {l.schoffl2017}),
        preset("custom", "Vlastný plán", "Vlastný plán",
               "Nastav si vlastné dĺžky fáz, počet kôl a sérií presne podľa svojho tréningového bloku.",
               "Vyber si cieľ (sila, vytrvalosť, kapacita) a uprav čas práce a odpočinku, počet kôl a sérií. Počas "
               "celého bloku "
               "drž kvalitný pohyb.",
               "", {5, 10, 30, 5, 2, 120}, {}, "Pracuj podľa vlastných pravidiel.", "Odpočinok.", "Dlhšia pauza.", {}),
    };
  }();
  return presets;
}

}  // namespace dorv::training
