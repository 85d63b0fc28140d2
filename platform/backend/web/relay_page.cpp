/*
 * Builds the relay's HTML as UTF-8 bytes, in one of the languages of a table compiled into the
 * code. A caller first narrows the browser's or program's wish to a code of that table with
 * relayLanguage; the page builders and relayMessage look the code up through languageFor and pick
 * their texts by index. Both kinds of page are put together as a body of markup, with outside
 * values passed through esc on their way in, and then wrapped by page, which adds the head and the
 * inline style. Nothing about a sign-in is remembered here: the form nonce, the typed values and
 * the error come from the caller, which also reads the posted choice.
 */
#include "platform/backend/web/relay_page.h"

#include <QRegularExpression>

#include <array>

namespace dorv::platform::backend::web {

namespace {

// The pages' texts: the fixed ones first, then one for each RelayMessage in its order.
enum Text { title, banner, heading, intro, newAccount, name, email, note, create, cancel, retry, firstMessage };
// The last RelayMessage fixes the size: title to retry are 11 texts, so firstMessage is 11, and
// answered is 11 as well, which makes 11 + 11 + 1 = 23. A message added after answered has to
// replace it in this expression, or its index would lie past the end of the arrays.
constexpr int kTexts = firstMessage + int(RelayMessage::answered) + 1;
// One row of the table. The strings carry no keys, so position alone gives them their meaning: a
// row follows the order of Text and then that of RelayMessage, and reordering either enum means
// reordering all the rows.
struct Language {
  // Two lower-case letters: languageFor and relayLanguage compare it exactly, and page writes it
  // into the lang attribute as it is.
  const char* code;
  // Too many strings in a row do not compile, but too few do: the places left over become null
  // pointers, which text() turns into empty strings. One string left out in the middle moves the
  // later ones of its row up by a place, so the wrong messages show.
  std::array<const char*, kTexts> texts;
};
// The program's languages, Slovak first (the page's language for any other).
const Language kLanguages[] = {
    {"sk",
     {"Dorv – prihlásenie",
      "Ukážkové účty: na tomto serveri sa ktokoľvek môže prihlásiť ako ktokoľvek iný. Nepoužívaj ho na nič, čo má "
      "zostať tvoje.",
      "Prihlásenie do Dorvu",
      "Vyber si miestny účet alebo si vytvor nový.",
      "Nový účet",
      "Meno",
      "E-mail",
      "E-mail tu nikto neoveruje; účet existuje len v tomto počítači.",
      "Vytvoriť a prihlásiť",
      "Zrušiť",
      "Zatvor toto okno a skús sa prihlásiť z aplikácie znova.",
      "Príliš veľká žiadosť.",
      "Prihlásenie je práve nedostupné. Skús to znova o chvíľu.",
      "Toto prihlásenie patrí inému používateľovi počítača.",
      "Neplatná žiadosť o prihlásenie.",
      "Táto žiadosť o prihlásenie neexistuje alebo jej platnosť vypršala.",
      "Práve prebieha priveľa prihlásení. Skús to znova o niekoľko minút.",
      "Platnosť tejto žiadosti o prihlásenie vypršala alebo už bola použitá.",
      "Platnosť tohto formulára vypršala alebo už bol odoslaný.",
      "Zadaj platný e-mail.",
      "Zadaj meno (najviac 100 znakov).",
      "Tento účet neexistuje.",
      "Na túto žiadosť o prihlásenie už bolo odpovedané."}},
    {"cs",
     {"Dorv – přihlášení",
      "Ukázkové účty: na tomto serveru se kdokoli může přihlásit jako kdokoli jiný. Nepoužívej ho na nic, co má zůstat "
      "tvoje.",
      "Přihlášení do Dorvu",
      "Vyber si místní účet nebo si vytvoř nový.",
      "Nový účet",
      "Jméno",
      "E-mail",
      "E-mail tu nikdo neověřuje; účet existuje jen v tomto počítači.",
      "Vytvořit a přihlásit",
      "Zrušit",
      "Zavři toto okno a zkus se přihlásit z aplikace znovu.",
      "Příliš velký požadavek.",
      "Přihlášení je právě nedostupné. Zkus to znovu za chvíli.",
      "Toto přihlášení patří jinému uživateli počítače.",
      "Neplatný požadavek na přihlášení.",
      "Tento požadavek na přihlášení neexistuje nebo jeho platnost vypršela.",
      "Právě probíhá příliš mnoho přihlášení. Zkus to znovu za několik minut.",
      "Platnost tohoto požadavku na přihlášení vypršela nebo už byl použit.",
      "Platnost tohoto formuláře vypršela nebo už byl odeslán.",
      "Zadej platný e-mail.",
      "Zadej jméno (nejvýše 100 znaků).",
      "Tento účet neexistuje.",
      "Na tento požadavek na přihlášení už bylo odpovězeno."}},
    {"en",
     {"Dorv – sign-in",
      "Demo accounts: on this server anyone can sign in as anyone else. Do not use it for anything that should stay "
      "yours.",
      "Sign in to Dorv",
      "Choose a local account or create a new one.",
      "New account",
      "Name",
      "E-mail",
      "Nobody checks the e-mail here; the account exists only on this computer.",
      "Create and sign in",
      "Cancel",
      "Close this window and try signing in from the app again.",
      "The request is too large.",
      "Sign-in is unavailable right now. Try again in a moment.",
      "This sign-in belongs to another user of the computer.",
      "Invalid sign-in request.",
      "This sign-in request does not exist or has expired.",
      "Too many sign-ins are in progress. Try again in a few minutes.",
      "This sign-in request has expired or was used already.",
      "This form has expired or was sent already.",
      "Enter a valid e-mail.",
      "Enter a name (at most 100 characters).",
      "This account does not exist.",
      "This sign-in request was answered already."}},
    {"uk",
     {"Dorv – вхід",
      "Демонстраційні облікові записи: на цьому сервері будь-хто може увійти як будь-хто інший. Не використовуй його "
      "для того, що має залишитися твоїм.",
      "Вхід до Dorv",
      "Обери локальний обліковий запис або створи новий.",
      "Новий обліковий запис",
      "Ім’я",
      "Ел. пошта",
      "Тут ніхто не перевіряє ел. пошту; обліковий запис існує лише на цьому комп’ютері.",
      "Створити й увійти",
      "Скасувати",
      "Закрий це вікно й спробуй увійти із застосунку знову.",
      "Запит завеликий.",
      "Вхід зараз недоступний. Спробуй ще раз за хвилину.",
      "Цей вхід належить іншому користувачеві комп’ютера.",
      "Недійсний запит на вхід.",
      "Цього запиту на вхід не існує або термін його дії минув.",
      "Зараз триває забагато входів. Спробуй ще раз за кілька хвилин.",
      "Термін дії цього запиту на вхід минув або його вже використано.",
      "Термін дії цієї форми минув або її вже надіслано.",
      "Введи дійсну ел. пошту.",
      "Введи ім’я (не більше 100 символів).",
      "Цього облікового запису не існує.",
      "На цей запит на вхід уже відповіли."}},
    {"pl",
     {"Dorv – logowanie",
      "Konta demonstracyjne: na tym serwerze każdy może zalogować się jako ktokolwiek inny. Nie używaj go do niczego, "
      "co ma pozostać twoje.",
      "Logowanie do Dorv",
      "Wybierz konto lokalne albo utwórz nowe.",
      "Nowe konto",
      "Imię",
      "E-mail",
      "Nikt tu nie sprawdza e-maila; konto istnieje tylko na tym komputerze.",
      "Utwórz i zaloguj",
      "Anuluj",
      "Zamknij to okno i spróbuj zalogować się z aplikacji ponownie.",
      "Żądanie jest zbyt duże.",
      "Logowanie jest teraz niedostępne. Spróbuj ponownie za chwilę.",
      "To logowanie należy do innego użytkownika komputera.",
      "Nieprawidłowe żądanie logowania.",
      "To żądanie logowania nie istnieje lub wygasło.",
      "Trwa zbyt wiele logowań. Spróbuj ponownie za kilka minut.",
      "To żądanie logowania wygasło lub zostało już użyte.",
      "Ten formularz wygasł lub został już wysłany.",
      "Podaj prawidłowy e-mail.",
      "Podaj imię (najwyżej 100 znaków).",
      "To konto nie istnieje.",
      "Na to żądanie logowania już odpowiedziano."}},
    {"ru",
     {"Dorv – вход",
      "Демонстрационные учётные записи: на этом сервере кто угодно может войти как кто угодно другой. Не используй его "
      "для того, что должно остаться твоим.",
      "Вход в Dorv",
      "Выбери локальную учётную запись или создай новую.",
      "Новая учётная запись",
      "Имя",
      "Эл. почта",
      "Здесь никто не проверяет эл. почту; учётная запись существует только на этом компьютере.",
      "Создать и войти",
      "Отмена",
      "Закрой это окно и попробуй войти из приложения снова.",
      "Слишком большой запрос.",
      "Вход сейчас недоступен. Попробуй снова через минуту.",
      "Этот вход принадлежит другому пользователю компьютера.",
      "Недействительный запрос на вход.",
      "Этого запроса на вход не существует или срок его действия истёк.",
      "Сейчас идёт слишком много входов. Попробуй снова через несколько минут.",
      "Срок действия этого запроса на вход истёк или он уже использован.",
      "Срок действия этой формы истёк или она уже отправлена.",
      "Введи действительную эл. почту.",
      "Введи имя (не более 100 символов).",
      "Этой учётной записи не существует.",
      "На этот запрос на вход уже ответили."}},
    {"fr",
     {"Dorv – connexion",
      "Comptes de démonstration : sur ce serveur, n’importe qui peut se connecter en tant que n’importe qui. Ne "
      "l’utilise pour rien qui doive rester à toi.",
      "Connexion à Dorv",
      "Choisis un compte local ou crée-en un nouveau.",
      "Nouveau compte",
      "Nom",
      "E-mail",
      "Personne ne vérifie l’e-mail ici ; le compte n’existe que sur cet ordinateur.",
      "Créer et se connecter",
      "Annuler",
      "Ferme cette fenêtre et réessaie de te connecter depuis l’application.",
      "La requête est trop volumineuse.",
      "La connexion est indisponible pour le moment. Réessaie dans un instant.",
      "Cette connexion appartient à un autre utilisateur de l’ordinateur.",
      "Demande de connexion non valide.",
      "Cette demande de connexion n’existe pas ou a expiré.",
      "Trop de connexions sont en cours. Réessaie dans quelques minutes.",
      "Cette demande de connexion a expiré ou a déjà été utilisée.",
      "Ce formulaire a expiré ou a déjà été envoyé.",
      "Saisis un e-mail valide.",
      "Saisis un nom (100 caractères au plus).",
      "Ce compte n’existe pas.",
      "Cette demande de connexion a déjà reçu une réponse."}},
    {"es",
     {"Dorv – inicio de sesión",
      "Cuentas de demostración: en este servidor cualquiera puede iniciar sesión como cualquier otra persona. No lo "
      "uses para nada que deba seguir siendo tuyo.",
      "Iniciar sesión en Dorv",
      "Elige una cuenta local o crea una nueva.",
      "Cuenta nueva",
      "Nombre",
      "Correo electrónico",
      "Aquí nadie verifica el correo; la cuenta solo existe en este ordenador.",
      "Crear e iniciar sesión",
      "Cancelar",
      "Cierra esta ventana y vuelve a intentar iniciar sesión desde la aplicación.",
      "La solicitud es demasiado grande.",
      "El inicio de sesión no está disponible ahora. Inténtalo de nuevo en un momento.",
      "Este inicio de sesión pertenece a otro usuario del ordenador.",
      "Solicitud de inicio de sesión no válida.",
      "Esta solicitud de inicio de sesión no existe o ha caducado.",
      "Hay demasiados inicios de sesión en curso. Inténtalo de nuevo en unos minutos.",
      "Esta solicitud de inicio de sesión ha caducado o ya se ha usado.",
      "Este formulario ha caducado o ya se ha enviado.",
      "Introduce un correo válido.",
      "Introduce un nombre (100 caracteres como máximo).",
      "Esta cuenta no existe.",
      "Esta solicitud de inicio de sesión ya se ha respondido."}},
};

// Finds the row by an exact comparison, so it expects a code already put in shape by
// relayLanguage: "EN" or "en-US" would end at the fallback. The reference points into the constant
// table and stays valid for as long as the program runs.
const Language& languageFor(const QString& code) {
  for (const Language& language : kLanguages)
    if (code == QLatin1String(language.code)) return language;
  // Also the answer for an empty code, the default argument of both page functions, so callers
  // need no check of their own.
  return kLanguages[0];
}

// The index is not checked against the array, so `which` must be a Text value or firstMessage plus
// a RelayMessage. The bytes are decoded as UTF-8, since nearly all the languages use letters
// outside ASCII. The result is plain text and still has to go through esc before it enters markup.
QString text(const Language& language, int which) { return QString::fromUtf8(language.texts[size_t(which)]); }

// toHtmlEscaped covers <, >, & and the double quote; the apostrophe is added so that a value also
// fits an attribute in single quotes. The order matters: replacing the apostrophe first would have
// the & of its entity escaped again. "O'Neil & Co" becomes "O&#39;Neil &amp; Co". Apply it once to
// each value, because a second pass would show the entities to the reader.
QString esc(const QString& text) { return text.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#39;")); }

// Sent inside the page because the Content-Security-Policy that the server puts on its HTML
// replies allows inline styles and nothing else: a linked stylesheet, a web font or an image would
// not load. Keep the text plain ASCII, as page reads it as Latin-1, and free of a closing style
// tag, as it is inserted unescaped.
const char kStyle[] = R"css(
body{font-family:system-ui,sans-serif;background:#f3f5f4;margin:0;display:flex;justify-content:center}
main{background:#fff;max-width:420px;width:100%;margin:40px 16px;padding:24px;border-radius:16px;
box-shadow:0 2px 12px rgba(0,0,0,.08)}
h1{font-size:22px;margin:0 0 4px}p{color:#555}
.account{display:block;width:100%;text-align:left;padding:12px;margin:6px 0;border:1px solid #ccd;
border-radius:10px;background:#fafbfc;font-size:15px;cursor:pointer}
.account small{display:block;color:#666}
label{display:block;margin-top:12px;font-size:14px}
input{width:100%;box-sizing:border-box;padding:10px;font-size:15px;border:1px solid #ccd;border-radius:8px}
.primary{margin-top:16px;width:100%;padding:12px;border:0;border-radius:10px;background:#1f7a4d;color:#fff;
font-size:16px;cursor:pointer}
.deny{margin-top:8px;width:100%;padding:10px;border:0;background:none;color:#555;cursor:pointer}
.error{background:#fde8e8;color:#8a1c1c;padding:10px;border-radius:8px}
.note{font-size:12px;color:#777}
.banner{background:#fff4d6;color:#6b4a00;padding:10px;border-radius:8px;font-weight:600}
)css";

// The frame shared by the form page and the error page. `body` is markup and goes in untouched, so
// whoever builds it must have escaped the values inside; only the title is escaped here.
QByteArray page(const Language& language, const QString& body) {
  const QString html = QStringLiteral("<!DOCTYPE html><html lang=\"") + QLatin1String(language.code) +
                       QStringLiteral(
                           "\"><head><meta charset=\"utf-8\">"
                           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                           "<title>") +
                       esc(text(language, title)) + QStringLiteral("</title><style>") + QString::fromLatin1(kStyle) +
                       QStringLiteral("</style></head><body><main>") + body + QStringLiteral("</main></body></html>");
  // The encoding has to agree with the charset named in the meta tag above and in the Content-Type
  // of the server's HTML replies.
  return html.toUtf8();
}

}  // namespace

// Gives plain, unescaped text, because relayPageHtml and relayErrorHtml escape the message they
// are handed.
QString relayMessage(RelayMessage message, const QString& language) {
  // The messages sit behind the fixed texts in enum order: enterEmail is number 8, so its text is
  // at 11 + 8 = 19.
  return text(languageFor(language), firstMessage + int(message));
}

// Turns a wish of any shape into a code that languageFor is sure to find. The server passes the
// program's own choice, a comma and the browser's list as one text, so the program's choice wins
// simply by standing first; when it is empty, the empty first part fails the pattern and the
// browser's list decides.
QString relayLanguage(const QString& wanted) {
  // A code, or a list such as "cs-CZ,cs;q=0.9,en;q=0.8" (taken in its order).
  static const QRegularExpression item(QStringLiteral("^\\s*([A-Za-z]{2})(?:[-_][A-Za-z0-9-]*)?\\s*(?:;.*)?$"));
  // The cut bounds the work on a header whose length the client chooses. Weights are not compared,
  // only the position counts: "de-DE,pl;q=0.5,en;q=0.9" gives "pl", since "de" is not in the table
  // and "pl" comes next.
  for (const QString& part : wanted.left(512).split(QLatin1Char(','))) {
    const QRegularExpressionMatch m = item.match(part);
    // A part that is no two-letter code, such as "*" or the three-letter "fil", is passed over and
    // does not end the search.
    if (!m.hasMatch()) continue;
    // The table's codes are lower case, so "EN-us" has to become "en" before the comparison. The
    // region is matched by the pattern but not captured.
    const QString code = m.captured(1).toLower();
    for (const Language& language : kLanguages)
      if (code == QLatin1String(language.code)) return code;
  }
  // Reached for an empty text too, so the result is never empty.
  return QLatin1String(kLanguages[0].code);
}

// Shows the choice of accounts as a single form. The server calls it for a fresh form, and again
// with the same nonce when a posted name, e-mail or account was refused; then `error` says why,
// and the typed values, where passed, fill the fields again. All string arguments are expected
// unescaped.
QByteArray relayPageHtml(const QList<accounts::RelayIdentity>& identities, const QString& formNonce,
                         const QString& error, const QString& typedName, const QString& typedEmail, bool demoBanner,
                         const QString& languageCode) {
  const Language& language = languageFor(languageCode);
  QString body;
  // Placed above the heading, so that the warning is read before an account is picked.
  if (demoBanner)
    body += QStringLiteral("<p class=\"banner\" id=\"demo-banner\">") + esc(text(language, banner)) +
            QStringLiteral("</p>");
  body += QStringLiteral("<h1>") + esc(text(language, heading)) + QStringLiteral("</h1><p>") +
          esc(text(language, intro)) + QStringLiteral("</p>");
  // The error is text for the person, not markup. The error page uses the same id, so a refusal is
  // found under "error" on either page.
  if (!error.isEmpty())
    body += QStringLiteral("<p class=\"error\" id=\"error\">") + esc(error) + QStringLiteral("</p>");
  // The action must stay a path that the server's isRelayPath accepts. The hidden field "form"
  // carries the nonce by which relayPost finds the pending sign-in; port and state are not in the
  // form, as the server keeps them with the nonce.
  body += QStringLiteral(
              "<form method=\"post\" action=\"/desktop-login/\" id=\"relay\">"
              "<input type=\"hidden\" name=\"form\" value=\"") +
          esc(formNonce) + QStringLiteral("\">");
  // No accounts at all is a normal case: the loop adds nothing and the fields for a new account
  // remain.
  for (const auto& identity : identities) {
    // Each account is a submit button named "account", and a browser sends the value of the
    // pressed button only. That gives relayPost the one value it insists on, as it refuses a form
    // where the key is missing or repeated. The subject comes back as the value and is looked up
    // again there.
    body += QStringLiteral("<button class=\"account\" type=\"submit\" name=\"account\" value=\"") +
            esc(identity.subject) + QStringLiteral("\" id=\"account-") + esc(identity.subject) + QStringLiteral("\">") +
            esc(identity.name) + QStringLiteral("<small>") + esc(identity.email) + QStringLiteral("</small></button>");
  }
  // The same form goes on with the fields for a new account, so name and e-mail are posted along
  // with an account button too; relayPost reads them only when the choice is "new". That word and
  // "deny" are compared before any lookup of a subject, so they must match relayPost's. The
  // maxlength values bind the browser alone; the posted values are judged when the identity is
  // created.
  body +=
      QStringLiteral("<h2 style=\"font-size:17px;margin-top:20px\">") + esc(text(language, newAccount)) +
      QStringLiteral("</h2><label for=\"name\">") + esc(text(language, name)) +
      QStringLiteral(
          "</label><input id=\"name\" name=\"name\" maxlength=\"100\" "
          "autocomplete=\"name\" value=\"") +
      esc(typedName) + QStringLiteral("\"><label for=\"email\">") + esc(text(language, email)) +
      QStringLiteral(
          "</label>"
          "<input id=\"email\" name=\"email\" type=\"email\" maxlength=\"254\" autocomplete=\"email\" value=\"") +
      esc(typedEmail) + QStringLiteral("\"><p class=\"note\">") + esc(text(language, note)) +
      QStringLiteral("</p><button class=\"primary\" type=\"submit\" name=\"account\" value=\"new\" id=\"create\">") +
      esc(text(language, create)) +
      QStringLiteral("</button><button class=\"deny\" type=\"submit\" name=\"account\" value=\"deny\" id=\"deny\">") +
      esc(text(language, cancel)) + QStringLiteral("</button></form>");
  return page(language, body);
}

// Ends a sign-in in this window: there is no form and no nonce, just the reason and the advice to
// start again from the app. Errors the person can correct go through relayPageHtml instead, which
// keeps the form. `message` is plain text and is escaped here.
QByteArray relayErrorHtml(const QString& message, const QString& languageCode) {
  const Language& language = languageFor(languageCode);
  return page(language, QStringLiteral("<h1>") + esc(text(language, heading)) +
                            QStringLiteral("</h1><p class=\"error\" id=\"error\">") + esc(message) +
                            QStringLiteral("</p><p>") + esc(text(language, retry)) + QStringLiteral("</p>"));
}

}  // namespace dorv::platform::backend::web
