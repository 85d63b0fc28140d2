#include "platform/backend/web/relay_page.h"

namespace dorv::platform::backend::web {

namespace {

QString esc(const QString& text) { return text.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#39;")); }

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

QByteArray page(const QString& body) {
  const QString html = QStringLiteral(
                           "<!DOCTYPE html><html lang=\"sk\"><head><meta charset=\"utf-8\">"
                           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                           "<title>Dorv – prihlásenie</title><style>") +
                       QString::fromLatin1(kStyle) + QStringLiteral("</style></head><body><main>") + body +
                       QStringLiteral("</main></body></html>");
  return html.toUtf8();
}

}  // namespace

QByteArray relayPageHtml(const QList<accounts::RelayIdentity>& identities, const QString& formNonce,
                         const QString& error, const QString& typedName, const QString& typedEmail, bool demoBanner) {
  QString body;
  if (demoBanner)
    body += QStringLiteral(
        "<p class=\"banner\" id=\"demo-banner\">Ukážkové účty: na tomto serveri sa ktokoľvek môže prihlásiť "
        "ako ktokoľvek iný. Nepoužívaj ho na nič, čo má zostať tvoje.</p>");
  body += QStringLiteral("<h1>Prihlásenie do Dorvu</h1><p>Vyber si miestny účet alebo si vytvor nový.</p>");
  if (!error.isEmpty())
    body += QStringLiteral("<p class=\"error\" id=\"error\">") + esc(error) + QStringLiteral("</p>");
  body += QStringLiteral(
              "<form method=\"post\" action=\"/desktop-login/\" id=\"relay\">"
              "<input type=\"hidden\" name=\"form\" value=\"") +
          esc(formNonce) + QStringLiteral("\">");
  for (const auto& identity : identities) {
    body += QStringLiteral("<button class=\"account\" type=\"submit\" name=\"account\" value=\"") +
            esc(identity.subject) + QStringLiteral("\" id=\"account-") + esc(identity.subject) + QStringLiteral("\">") +
            esc(identity.name) + QStringLiteral("<small>") + esc(identity.email) + QStringLiteral("</small></button>");
  }
  body += QStringLiteral(
              "<h2 style=\"font-size:17px;margin-top:20px\">Nový účet</h2>"
              "<label for=\"name\">Meno</label><input id=\"name\" name=\"name\" maxlength=\"100\" "
              "autocomplete=\"name\" value=\"") +
          esc(typedName) +
          QStringLiteral(
              "\"><label for=\"email\">E-mail</label>"
              "<input id=\"email\" name=\"email\" type=\"email\" maxlength=\"254\" autocomplete=\"email\" value=\"") +
          esc(typedEmail) +
          QStringLiteral(
              "\"><p class=\"note\">E-mail tu nikto neoveruje; účet existuje len v tomto počítači.</p>"
              "<button class=\"primary\" type=\"submit\" name=\"account\" value=\"new\" id=\"create\">"
              "Vytvoriť a prihlásiť</button>"
              "<button class=\"deny\" type=\"submit\" name=\"account\" value=\"deny\" id=\"deny\">Zrušiť</button>"
              "</form>");
  return page(body);
}

QByteArray relayErrorHtml(const QString& message) {
  return page(QStringLiteral("<h1>Prihlásenie do Dorvu</h1><p class=\"error\" id=\"error\">") + esc(message) +
              QStringLiteral("</p><p>Zatvor toto okno a skús sa prihlásiť z aplikácie znova.</p>"));
}

}  // namespace dorv::platform::backend::web
