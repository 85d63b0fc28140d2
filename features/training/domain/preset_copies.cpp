// The texts of the built-in workouts in the languages other than Slovak.
#include "features/training/domain/training_config.h"

namespace dorv::training {

namespace {

using Table = QHash<QString, PresetLocalizedCopy>;

// All eight parameters have the same type, so two texts passed in the wrong order compile and are
// stored in each other's place, for instance the rest cue as the work cue. A wrong number of texts
// is caught: adjacent literals are joined into one, so a lost comma between the quick guide and
// the details leaves seven arguments, and a stray comma inside a wrapped text makes nine. There
// are no defaults, so a text that a workout goes without still needs its place in the call.
PresetLocalizedCopy c(const char* title, const char* shortTitle, const char* description, const char* quickGuide,
                      const char* details, const char* workCue, const char* restCue, const char* setBreakCue) {
  // The braces fill PresetLocalizedCopy by position, so this order has to follow the order in
  // which that type takes its texts. The conversion has to be fromUtf8, because accented letters,
  // Cyrillic and long dashes take more than one byte each: the "č" of "Rozcvička" is the two bytes
  // C4 8D, which a Latin-1 conversion would turn into two wrong characters. The source has to stay
  // in UTF-8 for the same reason. Each literal is read up to its closing zero byte and copied into
  // the QString.
  return {QString::fromUtf8(title),      QString::fromUtf8(shortTitle), QString::fromUtf8(description),
          QString::fromUtf8(quickGuide), QString::fromUtf8(details),    QString::fromUtf8(workCue),
          QString::fromUtf8(restCue),    QString::fromUtf8(setBreakCue)};
}

// The same ten keys stand in each of the seven language tables. A key that is added, renamed or
// dropped here needs the same change in the other six, since nothing in this code compares them.
// "asymetric-core" is spelled with one "m" in every table and is a lookup key, not a text to be
// read: respelling it in one table would leave that language without an entry under the key the
// others use.
Table english() {
  // The list goes into a QHash, which keeps no order, so the sequence from "warmup" to "custom"
  // cannot be used to sort a menu. If a key stood here twice, the later entry would replace the
  // earlier one without notice, so a copied block needs a new key before it gets new texts. Where
  // a text is wrapped over several lines, the space at the end of a line belongs to it: without
  // the one after "then rest 3-5" the joined text would read "3-5minutes".
  return {
      {"warmup",
       c("Warm-up", "Warm-up",
         "One longer work phase to warm up the whole body, shoulders, and fingers before harder climbing.",
         "Short 5-second prep, then 5 minutes of easy warm-up: shoulder and wrist mobility, a few easy hangs without "
         "burning out the forearms.",
         "The goal of the warm-up block is to raise muscle temperature, increase forearm blood flow, and activate the "
         "shoulders before strength work. Keep intensity low to moderate, movement clean, and avoid fatigue.",
         "Warm-up", "Light movement", "")},
      {"hang-max",
       c("Max Hangs (Finger strength)", "Finger strength",
         "Short high-intensity hangs. Prioritize clean technique and enough rest between reps.",
         "Choose an edge you can hold for 10-12 seconds with good form. Hang briefly near max effort, then rest 3-5 "
         "minutes. Less volume, higher quality.",
         "Max hangs target maximal grip strength. Intensity is typically around 90-100% of max, and each hang ends "
         "just before failure. Long rests restore ATP-PC energy and support neural adaptations.",
         "Hang at about 90% max. Keep clean form.", "Full rest. Walk around.", "Long break. Reset your grip.")},
      {"hang-repeaters",
       c("Repeaters 7/3 (Finger endurance)", "Finger endurance",
         "Fast 7/3 intervals build local forearm endurance and grip control under fatigue.",
         "Hang 7 seconds, rest 3 seconds, repeat for 6 reps on the same grip. Then rest 3 minutes and start another "
         "set.",
         "The repeaters protocol targets strength endurance and tolerance to pump. Short rests keep metabolic stress "
         "high, helping build forearm capacity for longer bouldering sessions.",
         "Keep form even when it burns.", "Shake out quickly.", "Breathe out the pump, but do not cool down.")},
      {"pull-strength",
       c("Weighted Pull-ups (Strength)", "Heavy pull-ups",
         "Sets of heavy pull-ups to build pulling reserve and core stability.",
         "If you can do 10+ strict pull-ups, add 10-20% bodyweight. Do 2-4 sets of 4-6 reps with 2-3 minutes rest.",
         "Heavy pull-ups build maximal pulling strength (lats, biceps, shoulder stabilizers). Keep reps low, quality "
         "high, and rest long enough to preserve technique.",
         "4-6 heavy pull-ups. Clean reps.", "Drop the load, loosen shoulders.", "Rest.")},
      {"pull-emom",
       c("EMOM Pull-ups (Capacity / endurance)", "EMOM",
         "Every minute, complete the work block and rest for the remainder. Steady pacing and volume control.",
         "Every minute, do your planned number of pull-ups (for example 3-5) and rest for the rest of the minute. "
         "Continue for 10-20 minutes based on level.",
         "EMOM builds work capacity and fatigue resistance. Each set is submaximal, but cumulative volume across the "
         "block strongly loads pulling muscles and core.",
         "Pull-up set, submax effort.", "Breathe, shake out.", "Rest.")},
      {"frenchies", c("Frenchies", "Isometrics",
                      "Combination of pull-ups and isometric holds at different joint angles. Great for scapular "
                      "control and lock-off strength.",
                      "In one set, hold above the bar, at 90 degrees, and at 120 degrees. Rest 4-5 minutes between "
                      "sets and prioritize technique.",
                      "Frenchies combine concentric pulling with isometric holds at key elbow angles. They improve "
                      "lock-off strength and local endurance for demanding sequences on overhangs.",
                      "Pull-up plus 3-4 holds at different angles.", "Long rest, loosen elbows.", "Rest.")},
      {"micro-repeaters",
       c("Micro-Repeaters 5/5 (Aerobic capacity)", "Aerobic capacity",
         "Building forearm aerobic endurance through short five-second hangs.",
         "Hang 5 seconds, rest 5 seconds — 12 reps per set. Complete 4 sets with longer rests between them. Keep "
         "intensity submaximal.",
         "This protocol uses 5-second submaximal hangs alternated with 5-second rests. It strongly promotes "
         "capillarization and efficient lactate clearance from the muscles. Simulates continuous climbing on endurance "
         "routes where full rest is not possible. Low load and frequent change protects finger pulleys from overuse.",
         "Submax hang. Keep clean form.", "Short rest, shake out hands.", "Longer break. Breathe out.")},
      {"asymetric-core",
       c("Asymmetric Core (Diagonal tension)", "Diagonal tension",
         "Developing diagonal trunk stability for work on steep overhangs.",
         "Hanging, alternate asymmetric leg raises — 15 seconds work, 15 seconds rest. Alternate sides, 8 reps total.",
         "The exercise consists of alternating asymmetric leg raises in a dead hang. It builds the specific functional "
         "core strength needed to maintain tension between the opposing hand and foot during hard bouldering. Also "
         "prevents unilateral spinal overload and prepares the body for real climbing movements that are rarely "
         "symmetrical.",
         "Leg raise with diagonal tension.", "Release, switch sides.", "Rest.")},
      {"density-hangs",
       c("Density Hangs (Tendon health)", "Tendon health",
         "Strengthening tendon structure and preventing injuries through long rest periods.",
         "Hang submaximal for 10 seconds, then full rest for 50 seconds. Repeat 10 times. Low load and long rests — "
         "tendons strengthen without overload risk.",
         "The protocol targets collagen regeneration and thickening in finger tendons, not muscle fatigue. Low load "
         "and long rests release tissue tension, reduce pain, and signal connective tissue to safely strengthen "
         "without rupture risk. Ideal for both prevention and rehab after a pulley injury.",
         "Submax hang. Stay relaxed.", "Full rest. Tendons are recovering.", "Rest.")},
      {"custom", c("Custom plan", "Custom plan",
                   "Set your own phase durations, rounds, and sets to match your training block exactly.",
                   "Pick a goal (strength, endurance, capacity) and adjust work and rest times, number of rounds, and "
                   "sets. Keep movement quality high through the whole block.",
                   "", "Work by your own rules.", "Rest.", "Longer break.")},
  };
}

// The seconds, rounds and percentages are typed into the sentences and not computed from a
// workout's settings, so a changed number has to be edited by hand in every language.
// "hang-repeaters" shows how many places that takes: 7/3 stands in the title and again in the
// description, and the quick guide spells out 7 seconds of hanging, 3 seconds of rest and 6
// repetitions. Together that is 6 x (7 + 3) = 60 seconds for a set, counting the last short rest,
// before the 3-minute break.
Table czech() {
  // Ranges are not written alike across the tables, so one search does not find them all. The rest
  // after a maximal hang is "3-5" with a hyphen in English and Spanish, "3–5" with a long dash in
  // Czech, Polish, Russian and Ukrainian, and "3 à 5" in French. The percent sign follows a space
  // in Czech, French and Spanish, and stands right after the number in the other languages. When a
  // number changes, go through the tables by workout key and not by the old number.
  return {
      {"warmup", c("Rozcvička (Warm-up)", "Rozcvička",
                   "Jedna delší pracovní fáze na zahřátí celého těla, ramen a prstů před těžším lezením.",
                   "Krátká 5sekundová příprava, pak 5 minut lehké rozcvičky: mobilita ramen a zápěstí, pár lehkých "
                   "visů bez přepumpování předloktí.",
                   "Cílem rozcvičky je zvýšit teplotu svalů, prokrvení předloktí a aktivovat ramena před silovou "
                   "prací. Drž nízkou až střední intenzitu, čistý pohyb a vyhni se únavě.",
                   "Rozcvička", "Lehký pohyb", "")},
      {"hang-max",
       c("Max Hangs (Síla prstů)", "Síla prstů",
         "Krátké visy s vysokou intenzitou. Přednost má čistá technika a dost odpočinku mezi opakováními.",
         "Vyber si lištu, na které vydržíš 10–12 sekund v dobré formě. Vis krátce blízko maxima, pak odpočívej 3–5 "
         "minut. Menší objem, vyšší kvalita.",
         "Max hangs rozvíjejí maximální sílu úchopu. Intenzita bývá kolem 90–100 % maxima a každý vis končí těsně před "
         "selháním. Dlouhý odpočinek obnoví energii ATP-CP a podpoří nervové adaptace.",
         "Vis na zhruba 90 % maxima. Drž čistou formu.", "Úplný odpočinek. Projdi se.", "Dlouhá pauza. Uvolni úchop.")},
      {"hang-repeaters", c("Repeaters 7/3 (Vytrvalost prstů)", "Vytrvalost prstů",
                           "Rychlé intervaly 7/3 budují lokální vytrvalost předloktí a kontrolu úchopu při únavě.",
                           "Vis 7 sekund, odpočinek 3 sekundy, 6 opakování na stejném úchopu. Pak 3 minuty odpočívej a "
                           "začni další sérii.",
                           "Protokol repeaters rozvíjí silovou vytrvalost a odolnost vůči napumpování. Krátké pauzy "
                           "drží vysoký metabolický stres a pomáhají budovat kapacitu předloktí.",
                           "Drž formu, i když to pálí.", "Rychle vytřes ruce.", "Vydýchej pumpu, ale nevychladni.")},
      {"pull-strength",
       c("Weighted Pull-ups (Těžké shyby)", "Těžké shyby", "Série těžkých shybů pro rezervu v tahu a stabilitu trupu.",
         "Pokud zvládneš 10+ čistých shybů, přidej 10–20 % tělesné hmotnosti. Dělej 2–4 série po 4–6 opakováních s 2–3 "
         "minutami odpočinku.",
         "Těžké shyby rozvíjejí maximální sílu v tahu (široký sval zádový, biceps, stabilizátory ramen). Málo "
         "opakování, vysoká kvalita a dost dlouhý odpočinek.",
         "4–6 těžkých shybů. Čistá opakování.", "Odlož zátěž, uvolni ramena.", "Odpočinek.")},
      {"pull-emom", c("EMOM Pull-ups (Kapacita / vytrvalost)", "EMOM",
                      "Každou minutu splň pracovní blok a zbytek minuty odpočívej. Rovnoměrné tempo a kontrola objemu.",
                      "Každou minutu udělej plánovaný počet shybů (například 3–5) a zbytek minuty odpočívej. Pokračuj "
                      "10–20 minut podle úrovně.",
                      "EMOM buduje pracovní kapacitu a odolnost vůči únavě. Každá série je submaximální, ale celkový "
                      "objem silně zatíží tahové svaly i střed těla.",
                      "Série shybů, submaximální úsilí.", "Dýchej, vytřes ruce.", "Odpočinek.")},
      {"frenchies",
       c("Frenchies", "Izometrie",
         "Kombinace shybů a izometrických výdrží v různých úhlech. Skvělé pro kontrolu lopatek a sílu v zamčení.",
         "V jedné sérii drž nad hrazdou, v 90 stupních a ve 120 stupních. Mezi sériemi odpočívej 4–5 minut a "
         "upřednostni techniku.",
         "Frenchies spojují koncentrický tah s izometrickými výdržemi v klíčových úhlech lokte. Zlepšují sílu v "
         "zamčení a lokální vytrvalost v převisech.",
         "Shyb a 3–4 výdrže v různých úhlech.", "Dlouhý odpočinek, uvolni lokty.", "Odpočinek.")},
      {"micro-repeaters",
       c("Micro-Repeaters 5/5 (Aerobní kapacita)", "Aerobní kapacita",
         "Budování aerobní vytrvalosti předloktí krátkými pětisekundovými visy.",
         "Vis 5 sekund, odpočinek 5 sekund — 12 opakování v sérii. Udělej 4 série s delšími pauzami. Drž submaximální "
         "intenzitu.",
         "Protokol střídá 5sekundové submaximální visy s 5sekundovým odpočinkem. Podporuje kapilarizaci a odbourávání "
         "laktátu. Simuluje souvislé lezení na vytrvalostních cestách. Nízká zátěž chrání kladky prstů před "
         "přetížením.",
         "Submaximální vis. Drž čistou formu.", "Krátký odpočinek, vytřes ruce.", "Delší pauza. Vydýchej.")},
      {"asymetric-core",
       c("Asymetrický Core (Diagonální tenze)", "Diagonální tenze",
         "Rozvoj diagonální stability trupu pro lezení v strmých převisech.",
         "Ve visu střídej asymetrické přednožování — 15 sekund práce, 15 sekund odpočinek. Střídej strany, celkem 8 "
         "opakování.",
         "Cvik tvoří střídavé asymetrické přednožování ve volném visu. Buduje funkční sílu středu těla pro udržení "
         "tenze mezi protilehlou rukou a nohou. Předchází jednostrannému přetížení páteře.",
         "Přednožení s diagonální tenzí.", "Uvolni, vyměň stranu.", "Odpočinek.")},
      {"density-hangs",
       c("Density Hangs (Zdraví šlach)", "Zdraví šlach",
         "Posílení struktury šlach a prevence zranění díky dlouhým pauzám.",
         "Vis submaximálně 10 sekund, pak úplný odpočinek 50 sekund. Opakuj 10krát. Nízká zátěž a dlouhé pauzy — "
         "šlachy sílí bez rizika přetížení.",
         "Protokol cílí na regeneraci a zesílení kolagenu ve šlachách prstů, ne na únavu svalů. Nízká zátěž a dlouhé "
         "pauzy uvolňují napětí tkáně a tlumí bolest. Ideální pro prevenci i rehabilitaci po zranění kladky.",
         "Submaximální vis. Zůstaň uvolněný.", "Úplný odpočinek. Šlachy se zotavují.", "Odpočinek.")},
      {"custom", c("Vlastní plán", "Vlastní plán",
                   "Nastav si vlastní délky fází, počet kol a sérií přesně podle svého tréninkového bloku.",
                   "Vyber si cíl (síla, vytrvalost, kapacita) a uprav čas práce a odpočinku, počet kol a sérií. Po "
                   "celý blok drž kvalitní pohyb.",
                   "", "Pracuj podle vlastních pravidel.", "Odpočinek.", "Delší pauza.")},
  };
}

// The tables agree in their figures, not sentence by sentence. The English and Czech guides for
// "frenchies" end with the advice to put technique first, while the Polish one ends at the rest
// between sets; all of them ask for holds at 90 and at 120 degrees and for 4 to 5 minutes of rest.
// So a sentence that has no counterpart in another language does no harm, but a differing number
// would tell two climbers to train differently.
Table polish() {
  // In "asymetric-core" the word "razem" carries part of the dose: the 8 repetitions are the total
  // for both sides, so 4 for each. With 15 seconds of work and 15 of rest that makes 8 x (15 + 15)
  // = 240 seconds, or 4 minutes. Without that word the sentence could be read as 8 for each side,
  // which would double the time to 480 seconds. The other languages state the total in the same
  // way, and a rewording has to keep it.
  return {
      {"warmup", c("Rozgrzewka (Warm-up)", "Rozgrzewka",
                   "Jedna dłuższa faza pracy, by rozgrzać całe ciało, barki i palce przed trudniejszym wspinaniem.",
                   "Krótkie 5 sekund przygotowania, potem 5 minut lekkiej rozgrzewki: mobilność barków i nadgarstków, "
                   "kilka lekkich zwisów bez zakwaszania przedramion.",
                   "Celem rozgrzewki jest podniesienie temperatury mięśni, ukrwienie przedramion i aktywacja barków "
                   "przed pracą siłową. Utrzymuj niską lub umiarkowaną intensywność i unikaj zmęczenia.",
                   "Rozgrzewka", "Lekki ruch", "")},
      {"hang-max",
       c("Max Hangs (Siła palców)", "Siła palców",
         "Krótkie zwisy o wysokiej intensywności. Liczy się czysta technika i wystarczający odpoczynek.",
         "Wybierz listwę, na której utrzymasz się 10–12 sekund w dobrej formie. Zwisaj krótko blisko maksimum, potem "
         "odpoczywaj 3–5 minut. Mniej objętości, więcej jakości.",
         "Max hangs rozwijają maksymalną siłę chwytu. Intensywność to zwykle 90–100% maksimum, a każdy zwis kończy się "
         "tuż przed upadkiem. Długie przerwy odnawiają energię ATP-PC.",
         "Zwis na ok. 90% maksimum. Czysta forma.", "Pełny odpoczynek. Pochodź.", "Długa przerwa. Zresetuj chwyt.")},
      {"hang-repeaters",
       c("Repeaters 7/3 (Wytrzymałość palców)", "Wytrzymałość palców",
         "Szybkie interwały 7/3 budują lokalną wytrzymałość przedramion i kontrolę chwytu przy zmęczeniu.",
         "Zwis 7 sekund, odpoczynek 3 sekundy, 6 powtórzeń na tym samym chwycie. Potem 3 minuty przerwy i kolejna "
         "seria.",
         "Protokół repeaters rozwija wytrzymałość siłową i tolerancję na zakwaszenie. Krótkie przerwy utrzymują wysoki "
         "stres metaboliczny.",
         "Trzymaj formę, nawet gdy pali.", "Szybko strzepnij ręce.", "Wydychaj pompę, ale nie wystygnij.")},
      {"pull-strength",
       c("Weighted Pull-ups (Ciężkie podciągnięcia)", "Ciężkie podciągnięcia",
         "Serie ciężkich podciągnięć dla zapasu siły w ciągnięciu i stabilności tułowia.",
         "Jeśli robisz 10+ czystych podciągnięć, dodaj 10–20% masy ciała. Zrób 2–4 serie po 4–6 powtórzeń z 2–3 "
         "minutami przerwy.",
         "Ciężkie podciągnięcia budują maksymalną siłę ciągnięcia (najszersze grzbietu, biceps, stabilizatory barków). "
         "Mało powtórzeń, wysoka jakość, długie przerwy.",
         "4–6 ciężkich podciągnięć. Czyste powtórzenia.", "Zdejmij obciążenie, rozluźnij barki.", "Odpoczynek.")},
      {"pull-emom", c("EMOM Pull-ups (Pojemność / wytrzymałość)", "EMOM",
                      "Co minutę wykonaj blok pracy, a resztę minuty odpoczywaj. Równe tempo i kontrola objętości.",
                      "Co minutę zrób zaplanowaną liczbę podciągnięć (np. 3–5) i odpoczywaj do końca minuty. Kontynuuj "
                      "10–20 minut zależnie od poziomu.",
                      "EMOM buduje pojemność wysiłkową i odporność na zmęczenie. Każda seria jest submaksymalna, ale "
                      "łączna objętość mocno obciąża mięśnie ciągnące i core.",
                      "Seria podciągnięć, wysiłek submaksymalny.", "Oddychaj, strzepnij ręce.", "Odpoczynek.")},
      {"frenchies",
       c("Frenchies", "Izometria",
         "Połączenie podciągnięć i izometrycznych zatrzymań w różnych kątach. Świetne na kontrolę łopatek i siłę "
         "blokowania.",
         "W jednej serii zatrzymaj się nad drążkiem, w 90 stopniach i w 120 stopniach. Między seriami odpoczywaj 4–5 "
         "minut.",
         "Frenchies łączą koncentryczne ciągnięcie z izometrią w kluczowych kątach łokcia. Poprawiają siłę blokowania "
         "i lokalną wytrzymałość w przewieszeniach.",
         "Podciągnięcie i 3–4 zatrzymania w różnych kątach.", "Długi odpoczynek, rozluźnij łokcie.", "Odpoczynek.")},
      {"micro-repeaters",
       c("Micro-Repeaters 5/5 (Pojemność tlenowa)", "Pojemność tlenowa",
         "Budowanie tlenowej wytrzymałości przedramion krótkimi pięciosekundowymi zwisami.",
         "Zwis 5 sekund, odpoczynek 5 sekund — 12 powtórzeń w serii. Zrób 4 serie z dłuższymi przerwami. Intensywność "
         "submaksymalna.",
         "Protokół przeplata 5-sekundowe submaksymalne zwisy z 5-sekundowym odpoczynkiem. Wspiera kapilaryzację i "
         "usuwanie mleczanu. Niskie obciążenie chroni troczki palców.",
         "Zwis submaksymalny. Czysta forma.", "Krótki odpoczynek, strzepnij ręce.", "Dłuższa przerwa. Wydychaj.")},
      {"asymetric-core",
       c("Core Asymetryczny (Napięcie diagonalne)", "Napięcie diagonalne",
         "Rozwój diagonalnej stabilności tułowia do wspinania w stromych przewieszeniach.",
         "W zwisie naprzemiennie unoś nogi asymetrycznie — 15 sekund pracy, 15 sekund odpoczynku. Zmieniaj strony, "
         "razem 8 powtórzeń.",
         "Ćwiczenie to naprzemienne asymetryczne unoszenie nóg w zwisie. Buduje funkcjonalną siłę core potrzebną do "
         "napięcia między przeciwną ręką i nogą. Chroni kręgosłup przed jednostronnym przeciążeniem.",
         "Unoszenie nóg z napięciem diagonalnym.", "Rozluźnij, zmień stronę.", "Odpoczynek.")},
      {"density-hangs",
       c("Density Hangs (Zdrowie ścięgien)", "Zdrowie ścięgien",
         "Wzmacnianie struktury ścięgien i zapobieganie kontuzjom dzięki długim przerwom.",
         "Zwisaj submaksymalnie 10 sekund, potem pełny odpoczynek 50 sekund. Powtórz 10 razy. Niskie obciążenie i "
         "długie przerwy.",
         "Protokół celuje w regenerację i pogrubienie kolagenu w ścięgnach palców, a nie w zmęczenie mięśni. Idealny "
         "do profilaktyki i rehabilitacji po urazie troczka.",
         "Zwis submaksymalny. Pozostań rozluźniony.", "Pełny odpoczynek. Ścięgna się regenerują.", "Odpoczynek.")},
      {"custom", c("Własny plan", "Własny plan",
                   "Ustaw własne czasy faz, liczbę rund i serii dokładnie pod swój blok treningowy.",
                   "Wybierz cel (siła, wytrzymałość, pojemność) i dostosuj czas pracy i odpoczynku, liczbę rund i "
                   "serii. Dbaj o jakość ruchu przez cały blok.",
                   "", "Pracuj według własnych zasad.", "Odpoczynek.", "Dłuższa przerwa.")},
  };
}

// Two alphabets meet in these texts. Names such as "Max Hangs", "Repeaters" and "Frenchies" stay
// in Latin letters, while the energy system that the English text calls ATP-PC is written "АТФ-КФ"
// in Cyrillic, here and in the Ukrainian table, so a search for the Latin form finds neither.
// Several letters look the same in both alphabets but are different characters. A word typed with
// a mixture looks right on the screen, yet a search for it fails, so check the keyboard layout
// when editing.
Table russian() {
  // "micro-repeaters" gives its hang time in digits and also in words: the description says
  // "пятисекундными", so a search for the digit 5 misses it. The other tables spell the number out
  // in the same place, as in the English "five-second hangs". The figures in the guide make 12 x
  // (5 + 5) = 120 seconds for a set and 4 x 120 = 480 seconds for all four, without the longer
  // breaks between sets. Half of that, 240 seconds, is spent hanging.
  return {
      {"warmup", c("Разминка (Warm-up)", "Разминка",
                   "Одна длинная рабочая фаза, чтобы разогреть всё тело, плечи и пальцы перед более тяжёлым лазанием.",
                   "Короткая подготовка 5 секунд, затем 5 минут лёгкой разминки: мобильность плеч и запястий, "
                   "несколько лёгких висов без забивания предплечий.",
                   "Цель разминки — поднять температуру мышц, усилить кровоток в предплечьях и активировать плечи "
                   "перед силовой работой. Держи низкую или среднюю интенсивность и избегай усталости.",
                   "Разминка", "Лёгкое движение", "")},
      {"hang-max",
       c("Max Hangs (Сила пальцев)", "Сила пальцев",
         "Короткие висы высокой интенсивности. Главное — чистая техника и достаточный отдых между повторами.",
         "Выбери зацеп, на котором продержишься 10–12 секунд в хорошей форме. Виси коротко близко к максимуму, затем "
         "отдыхай 3–5 минут. Меньше объёма, выше качество.",
         "Max hangs развивают максимальную силу хвата. Интенсивность обычно 90–100% от максимума, каждый вис "
         "заканчивается чуть раньше отказа. Долгий отдых восстанавливает энергию АТФ-КФ.",
         "Вис примерно на 90% максимума. Чистая форма.", "Полный отдых. Походи.",
         "Длинный перерыв. Перезагрузи хват.")},
      {"hang-repeaters",
       c("Repeaters 7/3 (Выносливость пальцев)", "Выносливость пальцев",
         "Быстрые интервалы 7/3 развивают локальную выносливость предплечий и контроль хвата при усталости.",
         "Вис 7 секунд, отдых 3 секунды, 6 повторов на одном хвате. Затем 3 минуты отдыха и следующий подход.",
         "Протокол repeaters развивает силовую выносливость и устойчивость к забитости. Короткий отдых держит высокий "
         "метаболический стресс.",
         "Держи форму, даже когда жжёт.", "Быстро встряхни руки.", "Выдохни забитость, но не остывай.")},
      {"pull-strength", c("Weighted Pull-ups (Тяжёлые подтягивания)", "Тяжёлые подтягивания",
                          "Подходы тяжёлых подтягиваний для запаса силы в тяге и стабильности корпуса.",
                          "Если можешь 10+ строгих подтягиваний, добавь 10–20% веса тела. Делай 2–4 подхода по 4–6 "
                          "повторов с отдыхом 2–3 минуты.",
                          "Тяжёлые подтягивания развивают максимальную силу тяги (широчайшие, бицепс, стабилизаторы "
                          "плеч). Мало повторов, высокое качество, достаточный отдых.",
                          "4–6 тяжёлых подтягиваний. Чистые повторы.", "Сними вес, расслабь плечи.", "Отдых.")},
      {"pull-emom", c("EMOM Pull-ups (Ёмкость / выносливость)", "EMOM",
                      "Каждую минуту выполняй рабочий блок и отдыхай до конца минуты. Ровный темп и контроль объёма.",
                      "Каждую минуту сделай запланированное число подтягиваний (например 3–5) и отдыхай до конца "
                      "минуты. Продолжай 10–20 минут по уровню.",
                      "EMOM развивает работоспособность и устойчивость к усталости. Каждый подход субмаксимальный, но "
                      "общий объём сильно нагружает тянущие мышцы и корпус.",
                      "Подход подтягиваний, субмаксимально.", "Дыши, встряхни руки.", "Отдых.")},
      {"frenchies",
       c("Frenchies", "Изометрия",
         "Сочетание подтягиваний и изометрических удержаний в разных углах. Отлично для контроля лопаток и силы блока.",
         "В одном подходе задержись над перекладиной, на 90 градусах и на 120 градусах. Между подходами отдыхай 4–5 "
         "минут.",
         "Frenchies сочетают концентрическую тягу с изометрией в ключевых углах локтя. Улучшают силу блока и локальную "
         "выносливость на нависаниях.",
         "Подтягивание и 3–4 удержания в разных углах.", "Долгий отдых, расслабь локти.", "Отдых.")},
      {"micro-repeaters",
       c("Micro-Repeaters 5/5 (Аэробная ёмкость)", "Аэробная ёмкость",
         "Развитие аэробной выносливости предплечий короткими пятисекундными висами.",
         "Вис 5 секунд, отдых 5 секунд — 12 повторов в подходе. Сделай 4 подхода с более долгим отдыхом. Интенсивность "
         "субмаксимальная.",
         "Протокол чередует 5-секундные субмаксимальные висы с 5-секундным отдыхом. Усиливает капилляризацию и "
         "выведение лактата. Низкая нагрузка бережёт кольцевые связки пальцев.",
         "Субмаксимальный вис. Чистая форма.", "Короткий отдых, встряхни руки.", "Перерыв подольше. Выдохни.")},
      {"asymetric-core",
       c("Асимметричный кор (Диагональное напряжение)", "Диагональное напряжение",
         "Развитие диагональной стабильности корпуса для лазания на крутых нависаниях.",
         "В висе поочерёдно поднимай ноги асимметрично — 15 секунд работы, 15 секунд отдыха. Меняй стороны, всего 8 "
         "повторов.",
         "Упражнение — поочерёдные асимметричные подъёмы ног в висе. Развивает функциональную силу кора для напряжения "
         "между противоположными рукой и ногой. Защищает позвоночник от односторонней перегрузки.",
         "Подъём ног с диагональным напряжением.", "Расслабься, смени сторону.", "Отдых.")},
      {"density-hangs",
       c("Density Hangs (Здоровье сухожилий)", "Здоровье сухожилий",
         "Укрепление структуры сухожилий и профилактика травм благодаря долгому отдыху.",
         "Виси субмаксимально 10 секунд, затем полный отдых 50 секунд. Повтори 10 раз. Низкая нагрузка и долгий отдых.",
         "Протокол направлен на восстановление и утолщение коллагена в сухожилиях пальцев, а не на утомление мышц. "
         "Идеален для профилактики и реабилитации после травмы связки.",
         "Субмаксимальный вис. Оставайся расслабленным.", "Полный отдых. Сухожилия восстанавливаются.", "Отдых.")},
      {"custom", c("Свой план", "Свой план",
                   "Задай свои длительности фаз, число раундов и подходов точно под свой тренировочный блок.",
                   "Выбери цель (сила, выносливость, ёмкость) и настрой время работы и отдыха, число раундов и "
                   "подходов. Следи за качеством движений весь блок.",
                   "", "Работай по своим правилам.", "Отдых.", "Перерыв подольше.")},
  };
}

// The table is complete in itself. Nothing here fills a gap from the Russian or the English texts,
// so a workout left out of this list would simply have no Ukrainian entry. The apostrophe inside
// words such as "м’язів" and "зв’язки" is the curved character, which takes three bytes in UTF-8,
// and not the straight one from the keyboard. A new text should use the same one, so that a search
// for a word finds all of its places.
Table ukrainian() {
  // In "density-hangs" the number 10 stands for two things: the seconds of one hang and the count
  // of repetitions. A blanket replacement of one would change the other as well. The guide
  // describes 10 x (10 + 50) = 600 seconds, so ten minutes in which the fingers are loaded for 10
  // x 10 = 100 seconds. Lengthening the hang to 12 seconds with the same rest would give 10 x (12
  // + 50) = 620 seconds.
  return {
      {"warmup", c("Розминка (Warm-up)", "Розминка",
                   "Одна довша робоча фаза, щоб розігріти все тіло, плечі й пальці перед важчим лазінням.",
                   "Коротка підготовка 5 секунд, потім 5 хвилин легкої розминки: мобільність плечей і зап’ястків, "
                   "кілька легких висів без забивання передпліч.",
                   "Мета розминки — підняти температуру м’язів, посилити кровотік у передпліччях і активувати плечі "
                   "перед силовою роботою. Тримай низьку або середню інтенсивність і уникай втоми.",
                   "Розминка", "Легкий рух", "")},
      {"hang-max",
       c("Max Hangs (Сила пальців)", "Сила пальців",
         "Короткі віси високої інтенсивності. Головне — чиста техніка й достатній відпочинок між повторами.",
         "Вибери зачіп, на якому протримаєшся 10–12 секунд у добрій формі. Вись коротко близько до максимуму, потім "
         "відпочивай 3–5 хвилин. Менше обсягу, вища якість.",
         "Max hangs розвивають максимальну силу хвату. Інтенсивність зазвичай 90–100% максимуму, кожен вис "
         "закінчується трохи раніше відмови. Довгий відпочинок відновлює енергію АТФ-КФ.",
         "Вис приблизно на 90% максимуму. Чиста форма.", "Повний відпочинок. Походи.",
         "Довга перерва. Перезавантаж хват.")},
      {"hang-repeaters",
       c("Repeaters 7/3 (Витривалість пальців)", "Витривалість пальців",
         "Швидкі інтервали 7/3 розвивають локальну витривалість передпліч і контроль хвату під утомою.",
         "Вис 7 секунд, відпочинок 3 секунди, 6 повторів на одному хваті. Потім 3 хвилини відпочинку й наступний "
         "підхід.",
         "Протокол repeaters розвиває силову витривалість і стійкість до забитості. Короткий відпочинок тримає високий "
         "метаболічний стрес.",
         "Тримай форму, навіть коли пече.", "Швидко струсни руки.", "Видихни забитість, але не холонь.")},
      {"pull-strength", c("Weighted Pull-ups (Важкі підтягування)", "Важкі підтягування",
                          "Підходи важких підтягувань для запасу сили в тязі та стабільності корпусу.",
                          "Якщо можеш 10+ строгих підтягувань, додай 10–20% ваги тіла. Роби 2–4 підходи по 4–6 "
                          "повторів з відпочинком 2–3 хвилини.",
                          "Важкі підтягування розвивають максимальну силу тяги (найширші, біцепс, стабілізатори "
                          "плечей). Мало повторів, висока якість, достатній відпочинок.",
                          "4–6 важких підтягувань. Чисті повтори.", "Зніми вагу, розслаб плечі.", "Відпочинок.")},
      {"pull-emom", c("EMOM Pull-ups (Місткість / витривалість)", "EMOM",
                      "Щохвилини виконуй робочий блок і відпочивай до кінця хвилини. Рівний темп і контроль обсягу.",
                      "Щохвилини зроби заплановану кількість підтягувань (наприклад 3–5) і відпочивай до кінця "
                      "хвилини. Продовжуй 10–20 хвилин за рівнем.",
                      "EMOM розвиває працездатність і стійкість до втоми. Кожен підхід субмаксимальний, але загальний "
                      "обсяг сильно навантажує тягові м’язи й корпус.",
                      "Підхід підтягувань, субмаксимально.", "Дихай, струсни руки.", "Відпочинок.")},
      {"frenchies",
       c("Frenchies", "Ізометрія",
         "Поєднання підтягувань та ізометричних утримань у різних кутах. Чудово для контролю лопаток і сили блоку.",
         "В одному підході затримайся над перекладиною, на 90 градусах і на 120 градусах. Між підходами відпочивай 4–5 "
         "хвилин.",
         "Frenchies поєднують концентричну тягу з ізометрією в ключових кутах ліктя. Покращують силу блоку й локальну "
         "витривалість на нависаннях.",
         "Підтягування й 3–4 утримання в різних кутах.", "Довгий відпочинок, розслаб лікті.", "Відпочинок.")},
      {"micro-repeaters",
       c("Micro-Repeaters 5/5 (Аеробна місткість)", "Аеробна місткість",
         "Розвиток аеробної витривалості передпліч короткими п’ятисекундними висами.",
         "Вис 5 секунд, відпочинок 5 секунд — 12 повторів у підході. Зроби 4 підходи з довшим відпочинком. "
         "Інтенсивність субмаксимальна.",
         "Протокол чергує 5-секундні субмаксимальні віси з 5-секундним відпочинком. Посилює капіляризацію та виведення "
         "лактату. Низьке навантаження береже кільцеві зв’язки пальців.",
         "Субмаксимальний вис. Чиста форма.", "Короткий відпочинок, струсни руки.", "Довша перерва. Видихни.")},
      {"asymetric-core", c("Асиметричний кор (Діагональна напруга)", "Діагональна напруга",
                           "Розвиток діагональної стабільності корпусу для лазіння на крутих нависаннях.",
                           "У висі по черзі піднімай ноги асиметрично — 15 секунд роботи, 15 секунд відпочинку. Міняй "
                           "сторони, разом 8 повторів.",
                           "Вправа — почергові асиметричні підйоми ніг у висі. Розвиває функціональну силу кору для "
                           "напруги між протилежними рукою й ногою. Захищає хребет від однобічного перевантаження.",
                           "Підйом ніг з діагональною напругою.", "Розслабся, зміни сторону.", "Відпочинок.")},
      {"density-hangs",
       c("Density Hangs (Здоров’я сухожиль)", "Здоров’я сухожиль",
         "Зміцнення структури сухожиль і профілактика травм завдяки довгому відпочинку.",
         "Вись субмаксимально 10 секунд, потім повний відпочинок 50 секунд. Повтори 10 разів. Низьке навантаження й "
         "довгий відпочинок.",
         "Протокол спрямований на відновлення й потовщення колагену в сухожиллях пальців, а не на втому м’язів. "
         "Ідеальний для профілактики й реабілітації після травми зв’язки.",
         "Субмаксимальний вис. Залишайся розслабленим.", "Повний відпочинок. Сухожилля відновлюються.", "Відпочинок.")},
      {"custom", c("Власний план", "Власний план",
                   "Задай власні тривалості фаз, кількість раундів і підходів точно під свій тренувальний блок.",
                   "Обери ціль (сила, витривалість, місткість) і налаштуй час роботи й відпочинку, кількість раундів і "
                   "підходів. Стеж за якістю рухів увесь блок.",
                   "", "Працюй за власними правилами.", "Відпочинок.", "Довша перерва.")},
  };
}

// The short title is typed out separately because it cannot be cut from the title by a rule. For
// "hang-max" it is the part in parentheses, "Force des doigts". The same rule would give "Warm-up"
// for the first workout, where the short title is "Échauffement", and "Capacité / endurance" for
// "pull-emom", where it is "EMOM". The title of "frenchies" has no parentheses at all, and
// "custom" uses one text for both. A renamed workout therefore needs both arguments changed.
Table french() {
  // The climber is addressed as "tu" throughout, in the guides as well as in the short cues, so a
  // new sentence with "vous" would stand out. The Czech, Polish, Russian, Ukrainian and Spanish
  // tables use the familiar singular too. The guide for "pull-emom" gives a count for each minute
  // and a number of minutes, and the volume follows from the two: 3 pull-ups over 10 minutes make
  // 30, and 5 over 20 minutes make 100. Raising either range therefore raises the total much
  // faster than it seems.
  return {
      {"warmup",
       c("Échauffement (Warm-up)", "Échauffement",
         "Une longue phase de travail pour échauffer tout le corps, les épaules et les doigts avant de grimper plus "
         "dur.",
         "Courte préparation de 5 secondes, puis 5 minutes d’échauffement léger : mobilité des épaules et des "
         "poignets, quelques suspensions faciles sans brûler les avant-bras.",
         "L’échauffement vise à élever la température des muscles, à irriguer les avant-bras et à activer les épaules "
         "avant le travail de force. Intensité faible à modérée, mouvements propres, pas de fatigue.",
         "Échauffement", "Mouvement léger", "")},
      {"hang-max",
       c("Max Hangs (Force des doigts)", "Force des doigts",
         "Suspensions courtes et intenses. Priorité à une technique propre et à un repos suffisant entre les "
         "répétitions.",
         "Choisis une réglette que tu tiens 10 à 12 secondes en bonne forme. Suspends-toi brièvement près du maximum, "
         "puis repose-toi 3 à 5 minutes. Moins de volume, plus de qualité.",
         "Les max hangs visent la force de préhension maximale. L’intensité est d’environ 90 à 100 % du maximum et "
         "chaque suspension s’arrête juste avant l’échec. Les longs repos restaurent l’énergie ATP-PC.",
         "Suspension à environ 90 % du max. Forme propre.", "Repos complet. Marche un peu.",
         "Longue pause. Relâche ta prise.")},
      {"hang-repeaters",
       c("Repeaters 7/3 (Endurance des doigts)", "Endurance des doigts",
         "Des intervalles rapides 7/3 développent l’endurance locale des avant-bras et le contrôle de la prise sous "
         "fatigue.",
         "Suspends-toi 7 secondes, repose-toi 3 secondes, 6 répétitions sur la même prise. Puis 3 minutes de repos et "
         "une nouvelle série.",
         "Le protocole repeaters vise l’endurance de force et la tolérance aux bouteilles. Les repos courts "
         "maintiennent un stress métabolique élevé.",
         "Garde la forme même quand ça brûle.", "Secoue vite les mains.", "Évacue les bouteilles sans refroidir.")},
      {"pull-strength",
       c("Weighted Pull-ups (Tractions lourdes)", "Tractions lourdes",
         "Des séries de tractions lourdes pour une réserve de tirage et la stabilité du tronc.",
         "Si tu fais 10 tractions strictes ou plus, ajoute 10 à 20 % de ton poids. Fais 2 à 4 séries de 4 à 6 "
         "répétitions avec 2 à 3 minutes de repos.",
         "Les tractions lourdes développent la force de tirage maximale (grands dorsaux, biceps, stabilisateurs des "
         "épaules). Peu de répétitions, grande qualité, repos assez long.",
         "4 à 6 tractions lourdes. Répétitions propres.", "Enlève la charge, détends les épaules.", "Repos.")},
      {"pull-emom",
       c("EMOM Pull-ups (Capacité / endurance)", "EMOM",
         "Chaque minute, fais le bloc de travail et repose-toi le reste du temps. Rythme régulier et volume maîtrisé.",
         "Chaque minute, fais le nombre prévu de tractions (par exemple 3 à 5) et repose-toi jusqu’à la minute "
         "suivante. Continue 10 à 20 minutes selon ton niveau.",
         "L’EMOM développe la capacité de travail et la résistance à la fatigue. Chaque série est sous-maximale, mais "
         "le volume total sollicite fortement les muscles tireurs et le tronc.",
         "Série de tractions, effort sous-maximal.", "Respire, secoue les mains.", "Repos.")},
      {"frenchies", c("Frenchies", "Isométrie",
                      "Tractions et maintiens isométriques à différents angles. Idéal pour le contrôle des omoplates "
                      "et la force de blocage.",
                      "Dans une série, bloque au-dessus de la barre, à 90 degrés et à 120 degrés. Repose-toi 4 à 5 "
                      "minutes entre les séries.",
                      "Les frenchies associent tirage concentrique et maintiens isométriques aux angles clés du coude. "
                      "Ils améliorent la force de blocage et l’endurance locale en dévers.",
                      "Traction et 3 à 4 blocages à différents angles.", "Long repos, détends les coudes.", "Repos.")},
      {"micro-repeaters",
       c("Micro-Repeaters 5/5 (Capacité aérobie)", "Capacité aérobie",
         "Développer l’endurance aérobie des avant-bras par de courtes suspensions de cinq secondes.",
         "Suspension 5 secondes, repos 5 secondes — 12 répétitions par série. Fais 4 séries avec des repos plus longs. "
         "Intensité sous-maximale.",
         "Ce protocole alterne des suspensions sous-maximales de 5 secondes et 5 secondes de repos. Il favorise la "
         "capillarisation et l’élimination du lactate. La faible charge protège les poulies des doigts.",
         "Suspension sous-max. Forme propre.", "Repos court, secoue les mains.", "Pause plus longue. Respire.")},
      {"asymetric-core", c("Gainage asymétrique (Tension diagonale)", "Tension diagonale",
                           "Développer la stabilité diagonale du tronc pour les dévers raides.",
                           "En suspension, alterne des levées de jambes asymétriques — 15 secondes de travail, 15 "
                           "secondes de repos. Alterne les côtés, 8 répétitions au total.",
                           "L’exercice consiste en levées de jambes asymétriques alternées en suspension. Il construit "
                           "la force fonctionnelle du tronc pour tenir la tension entre main et pied opposés. Il évite "
                           "aussi la surcharge unilatérale du rachis.",
                           "Levée de jambes en tension diagonale.", "Relâche, change de côté.", "Repos.")},
      {"density-hangs",
       c("Density Hangs (Santé des tendons)", "Santé des tendons",
         "Renforcer la structure des tendons et prévenir les blessures grâce à de longs repos.",
         "Suspends-toi 10 secondes en sous-maximal, puis repos complet de 50 secondes. Répète 10 fois. Faible charge "
         "et longs repos.",
         "Le protocole vise la régénération et l’épaississement du collagène des tendons des doigts, pas la fatigue "
         "musculaire. Idéal en prévention comme en rééducation après une blessure de poulie.",
         "Suspension sous-max. Reste détendu.", "Repos complet. Les tendons récupèrent.", "Repos.")},
      {"custom", c("Plan personnalisé", "Plan personnalisé",
                   "Règle tes propres durées de phases, nombre de tours et de séries selon ton bloc d’entraînement.",
                   "Choisis un objectif (force, endurance, capacité) et ajuste les temps de travail et de repos, les "
                   "tours et les séries. Garde des mouvements de qualité tout le bloc.",
                   "", "Travaille selon tes propres règles.", "Repos.", "Pause plus longue.")},
  };
}

// "pull-strength" states its repetitions twice, as "4-6 repeticiones" in the quick guide and as
// "4-6 dominadas pesadas" in the work cue, and the other languages do the same. Both places have
// to change together, or the cue contradicts the plan. The guide's range runs from 2 x 4 = 8 to 4
// x 6 = 24 pull-ups. The added load is relative to the climber: 10 to 20 percent of a body weight
// of 70 kg is 7 to 14 kg.
Table spanish() {
  // Two neighbouring numbers in "warmup" are equal but differ in unit: 5 seconds of preparation
  // and then 5 minutes of work, together 5 + 300 = 305 seconds. In "hang-max" the intensity
  // appears in two arguments, as the range 90 to 100 percent in the details and as about 90
  // percent in the work cue. The cue names the lower end of that range, so moving the range means
  // looking at the cue too. Both points hold for the other tables as well.
  return {
      {"warmup",
       c("Calentamiento (Warm-up)", "Calentamiento",
         "Una fase de trabajo larga para calentar todo el cuerpo, los hombros y los dedos antes de escalar más duro.",
         "Preparación corta de 5 segundos y luego 5 minutos de calentamiento suave: movilidad de hombros y muñecas, "
         "unas suspensiones fáciles sin cargar los antebrazos.",
         "El calentamiento busca elevar la temperatura muscular, aumentar el riego de los antebrazos y activar los "
         "hombros antes del trabajo de fuerza. Intensidad baja o moderada y sin fatiga.",
         "Calentamiento", "Movimiento suave", "")},
      {"hang-max",
       c("Max Hangs (Fuerza de dedos)", "Fuerza de dedos",
         "Suspensiones cortas de alta intensidad. Prioriza una técnica limpia y descanso suficiente entre "
         "repeticiones.",
         "Elige un canto que aguantes 10-12 segundos con buena forma. Cuélgate poco tiempo cerca del máximo y descansa "
         "3-5 minutos. Menos volumen, más calidad.",
         "Las max hangs trabajan la fuerza máxima de agarre. La intensidad suele ser del 90-100 % del máximo y cada "
         "suspensión termina justo antes del fallo. Los descansos largos reponen la energía ATP-PC.",
         "Cuélgate a un 90 % del máximo. Forma limpia.", "Descanso completo. Camina.",
         "Pausa larga. Suelta el agarre.")},
      {"hang-repeaters",
       c("Repeaters 7/3 (Resistencia de dedos)", "Resistencia de dedos",
         "Intervalos rápidos 7/3 que desarrollan la resistencia local del antebrazo y el control del agarre con "
         "fatiga.",
         "Cuélgate 7 segundos, descansa 3 segundos, 6 repeticiones en el mismo agarre. Luego descansa 3 minutos y "
         "empieza otra serie.",
         "El protocolo repeaters trabaja la resistencia de fuerza y la tolerancia al bombeo. Los descansos cortos "
         "mantienen alto el estrés metabólico.",
         "Mantén la forma aunque queme.", "Sacude las manos rápido.", "Suelta el bombeo, pero no te enfríes.")},
      {"pull-strength",
       c("Weighted Pull-ups (Dominadas lastradas)", "Dominadas lastradas",
         "Series de dominadas pesadas para ganar reserva de tracción y estabilidad del core.",
         "Si haces 10 o más dominadas estrictas, añade un 10-20 % de tu peso. Haz 2-4 series de 4-6 repeticiones con "
         "2-3 minutos de descanso.",
         "Las dominadas pesadas desarrollan la fuerza máxima de tracción (dorsales, bíceps, estabilizadores del "
         "hombro). Pocas repeticiones, mucha calidad y descanso suficiente.",
         "4-6 dominadas pesadas. Repeticiones limpias.", "Quita el lastre, suelta los hombros.", "Descanso.")},
      {"pull-emom",
       c("EMOM Pull-ups (Capacidad / resistencia)", "EMOM",
         "Cada minuto completa el bloque de trabajo y descansa el resto. Ritmo constante y volumen controlado.",
         "Cada minuto haz tu número previsto de dominadas (por ejemplo 3-5) y descansa hasta el siguiente minuto. "
         "Sigue 10-20 minutos según tu nivel.",
         "El EMOM desarrolla la capacidad de trabajo y la resistencia a la fatiga. Cada serie es submáxima, pero el "
         "volumen total carga mucho los músculos de tracción y el core.",
         "Serie de dominadas, esfuerzo submáximo.", "Respira, sacude las manos.", "Descanso.")},
      {"frenchies",
       c("Frenchies", "Isometría",
         "Combinación de dominadas y bloqueos isométricos en distintos ángulos. Ideal para el control escapular y la "
         "fuerza de bloqueo.",
         "En una serie, bloquea por encima de la barra, a 90 grados y a 120 grados. Descansa 4-5 minutos entre series.",
         "Los frenchies combinan tracción concéntrica con bloqueos isométricos en ángulos clave del codo. Mejoran la "
         "fuerza de bloqueo y la resistencia local en desplomes.",
         "Dominada y 3-4 bloqueos en distintos ángulos.", "Descanso largo, suelta los codos.", "Descanso.")},
      {"micro-repeaters",
       c("Micro-Repeaters 5/5 (Capacidad aeróbica)", "Capacidad aeróbica",
         "Desarrollo de la resistencia aeróbica del antebrazo con suspensiones cortas de cinco segundos.",
         "Cuélgate 5 segundos, descansa 5 segundos — 12 repeticiones por serie. Haz 4 series con descansos más largos. "
         "Intensidad submáxima.",
         "El protocolo alterna suspensiones submáximas de 5 segundos con 5 segundos de descanso. Favorece la "
         "capilarización y la eliminación del lactato. La carga baja protege las poleas de los dedos.",
         "Suspensión submáxima. Forma limpia.", "Descanso corto, sacude las manos.", "Pausa más larga. Respira.")},
      {"asymetric-core", c("Core Asimétrico (Tensión diagonal)", "Tensión diagonal",
                           "Desarrollo de la estabilidad diagonal del tronco para desplomes pronunciados.",
                           "Colgado, alterna elevaciones de piernas asimétricas — 15 segundos de trabajo, 15 de "
                           "descanso. Alterna lados, 8 repeticiones en total.",
                           "El ejercicio consiste en elevaciones de piernas asimétricas alternas en suspensión. "
                           "Construye la fuerza funcional del core para mantener la tensión entre mano y pie opuestos. "
                           "También evita sobrecargar la columna de un solo lado.",
                           "Elevación de piernas con tensión diagonal.", "Suelta, cambia de lado.", "Descanso.")},
      {"density-hangs",
       c("Density Hangs (Salud de tendones)", "Salud de tendones",
         "Fortalecer la estructura de los tendones y prevenir lesiones con descansos largos.",
         "Cuélgate de forma submáxima 10 segundos y descansa por completo 50 segundos. Repite 10 veces. Carga baja y "
         "descansos largos.",
         "El protocolo busca regenerar y engrosar el colágeno de los tendones de los dedos, no fatigar el músculo. "
         "Ideal para prevención y para la rehabilitación tras una lesión de polea.",
         "Suspensión submáxima. Mantente relajado.", "Descanso completo. Los tendones se recuperan.", "Descanso.")},
      {"custom", c("Plan personalizado", "Plan personalizado",
                   "Ajusta tus propias duraciones de fase, rondas y series según tu bloque de entrenamiento.",
                   "Elige un objetivo (fuerza, resistencia, capacidad) y ajusta los tiempos de trabajo y descanso, las "
                   "rondas y las series. Cuida la calidad del movimiento todo el bloque.",
                   "", "Trabaja con tus propias reglas.", "Descanso.", "Pausa más larga.")},
  };
}

}  // namespace

// Finds a text by language code first and by workout key second. The codes are compared exactly:
// Czech is "cs" and Ukrainian is "uk", while "EN" or "en_US" matches nothing, so a locale name has
// to be cut down to its lower-case language part before the lookup. Slovak has no entry either.
// With QHash::value() a missing code gives an empty table and a missing key gives a default-made
// copy, neither of them an error, so a caller has to test for the gap itself.
const QHash<QString, QHash<QString, PresetLocalizedCopy>>& presetCopiesByLanguage() {
  // Built by the first call and kept until the program ends; if several threads arrive together,
  // C++ lets one build it while the others wait. That first call runs all seven language functions
  // whichever language is wanted, and converts 7 x 10 x 8 = 560 literals. Being local to the
  // function, the table is also ready for a caller that runs while another source file's globals
  // are being set up. A new language needs its own function and a row here, without which its
  // texts cannot be reached.
  static const QHash<QString, QHash<QString, PresetLocalizedCopy>> tables{
      {QStringLiteral("en"), english()}, {QStringLiteral("cs"), czech()},     {QStringLiteral("pl"), polish()},
      {QStringLiteral("ru"), russian()}, {QStringLiteral("uk"), ukrainian()}, {QStringLiteral("fr"), french()},
      {QStringLiteral("es"), spanish()},
  };
  // Handing out a reference avoids a copy, and const keeps one caller from changing the texts for
  // the others. Since the tables are not altered after they are built, pointers and iterators into
  // them stay valid between calls. They end with the program's static objects, so the destructor
  // of a global that may run later must not rely on them.
  return tables;
}

}  // namespace dorv::training
