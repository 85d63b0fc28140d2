// The built-in word lists of the profanity filter, as written (lower case, before normalisation).
#include "core/moderation/profanity_word_lists.h"

namespace dorv::core::profanity_lists {

namespace {
// Entries here are meant to match a complete word, so inflected forms are written out one by one,
// as with "pica", "pice" and "picu". Short entries belong here and not among the stems: as a stem,
// "ass" would hit "class", "cum" would hit "document" and "rape" would hit "grape". The Cyrillic
// entries are not Latin-1 text, so reading this list through QLatin1String would garble them.
const char* const kWords[] = {
    "pica",    "pice",    "picu",     "pici",    "picou",   "suka",     "suki",    "sucka",  "svina",   "svine",
    "sviniar", "dement",  "negr",     "negri",   "negre",   "negrov",   "cigan",   "cigani", "cigana",  "ciganov",
    "ciganka", "ciganky", "retard",   "retardi", "sere",    "serem",    "seriem",  "ass",    "arse",    "dick",
    "cock",    "cum",     "pussy",    "twat",    "prick",   "fag",      "fags",    "faggot", "rape",    "rapist",
    "ебать",   "ебу",     "ёб",       "ebat",    "бля",     "blya",     "blja",    "сука",   "суки",    "сучка",
    "жопа",    "москаль", "кацап",    "русня",   "хохол",   "cipa",     "cipka",   "cipky",  "cipke",   "kunda",
    "kundy",   "dupa",    "dupy",     "dupie",   "szmata",  "szmaty",   "szmato",  "sraj",   "srac",    "pisser",
    "piss",    "pissed",  "dyke",     "paki",    "kike",    "coon",     "spic",    "pute",   "putes",   "niquer",
    "nique",   "niquez",  "chier",    "chie",    "chies",   "chiant",   "chiante", "foutre", "tapette", "puta",
    "putas",   "puto",    "putos",    "verga",   "culo",    "culos",    "cagar",   "cagado", "caga",    "cagon",
    "mamada",  "sudaca",  "gonorrea", "гнида",   "гниды",   "чмо",      "скотина", "шалава", "шалавы",  "дрочить",
    "дрочу",   "лайно",   "cul",      "nigger",  "niggers", "nigga",    "niggas",  "wank",   "wanker",  "wankers",
    "tranny",  "encule",  "enculer",  "enculee", "encules", "enculeur", "dziwka",  "dziwki", "dziwko",  "dziwek",
    "хуи",     "hui",     "хуё",      "huy",
};
// A stem matches anywhere inside a word, so one entry covers many forms: "kurv" is found in both
// "kurva" and "kurvy". "kurev" needs its own entry because the extra vowel breaks up "kurv".
// Before adding a stem, look for harmless words that contain it and put those in kAllowed.
const char* const kStems[] = {
    "kurv",    "kurev",    "jeb",      "chuj",     "curak",      "kokot",     "hovn",     "hovad",   "sracka",
    "srack",   "srat",     "zasran",   "posran",   "vyser",      "zmrd",      "mrdat",    "mrdal",   "mrdam",
    "mrdk",    "mrdn",     "sukat",    "sukal",    "picov",      "picus",     "picun",    "prdel",   "hajzl",
    "hajzel",  "devka",    "debil",    "idiot",    "kreten",     "kripl",     "blbec",    "trotl",   "buzerant",
    "buzik",   "buzna",    "teplous",  "ciganisk", "retardovan", "dementn",   "fuck",     "fvck",    "fck",
    "shit",    "bitch",    "cunt",     "asshole",  "dickhead",   "cocksuck",  "motherf",  "whore",   "slut",
    "bastard", "wanker",   "jerkoff",  "dumbass",  "jackass",    "moron",     "хуй",      "хуя",     "хую",
    "пизд",    "pizd",     "еблан",    "ебан",     "ебал",       "заеб",      "долбо",    "уёбок",   "уебок",
    "ублюд",   "сволоч",   "гандон",   "залуп",    "пидор",      "пидар",     "пидр",     "підар",   "мудак",
    "мудил",   "говн",     "гівн",     "govn",     "дерьмо",     "шлюх",      "срака",    "бляд",    "блят",
    "blyat",   "blyad",    "bljat",    "bljad",    "їбат",       "йобан",     "pierdol",  "pierdal", "kutas",
    "dupek",   "kretyn",   "kurwa",    "bollock",  "arsehole",   "dildo",     "blowjob",  "handjob", "jizz",
    "cumshot", "bullshit", "shithead", "merde",    "putain",     "connard",   "connas",   "salop",   "bordel",
    "couill",  "petass",   "salaud",   "batard",   "branleur",   "enfoir",    "trouduc",  "mierda",  "cabron",
    "pendej",  "gilipoll", "hijoput",  "maricon",  "chinga",     "joder",     "jodid",    "carajo",  "cojon",
    "follar",  "malparid", "imbecil",  "сучар",    "шалав",      "проститут", "мудозвон", "жополиз", "twat",
};
// These words contain a stem by accident: "jebel" contains "jeb", "scunthorpe" contains "cunt",
// and "duchovny" contains "hovn". The forms of "duchovny" are listed separately, since each ending
// makes a different word.
const char* const kAllowed[] = {
    "jebel",    "shitake",  "shiitake",   "scunthorpe", "celibat",   "sukati",   "duchovny", "duchovna",
    "duchovne", "duchovni", "duchovneho", "duchovnej",  "duchovnym", "duchovnu", "shown",    "aujourdhui",
};
// With the blanks removed, "f u c k" becomes "fuck", but neighbouring words also run together:
// "this hit" becomes "thishit", which contains the stem "shit". An entry here must therefore be
// unlikely to arise across a word boundary. The list has the full "hovno" and not the stem "hovn",
// which "duchovny" contains.
const char* const kStrong[] = {
    "kurva", "kurvy", "kurev", "fuck", "pizda", "hovno", "zmrd", "bitch",
};
}  // namespace

// Each span takes its length from its array, so a new entry needs no count to be updated. The
// arrays live as long as the program, so callers may keep the pointers and free nothing.
std::span<const char* const> words() { return kWords; }
std::span<const char* const> stems() { return kStems; }
std::span<const char* const> allowed() { return kAllowed; }
std::span<const char* const> strong() { return kStrong; }

}  // namespace dorv::core::profanity_lists
