/*
 * Holds the English interface texts of the version badge and the update check with their
 * translations, and turns a source text into the effective language. The English text itself is
 * the key: tr passes it with the current language code to the shared lookup, which searches the
 * table built from the arrays here. translatedDefault sits on top of tr and translates a
 * configurable text only while it still equals its default. Placeholders in braces come back
 * unfilled, so the caller fills them after translation. Everything is constant data, and no call
 * here changes any state.
 */
#include "kit/appkit/Texts.h"

#include "kit/core/Language.h"

#include <iterator>
#include <string>

namespace korvex::appkit {

namespace {

using core::LanguageTexts;
using core::TextPair;

// The English source texts of the version badge and the update check.
constexpr const char* kBadge = "{product} {version} ({format}). Click for updates";
// Each constant is both the text shown in English and the key in all the arrays below. Rewording
// one here changes the key everywhere at once, but a default text spelled out elsewhere and passed
// to translatedDefault must then be reworded too, or it is shown untranslated.
constexpr const char* kCheckForUpdates = "Check for updates";
// This wording matches the interval of 86400000 ms, or 24 hours, that updateCheckerConfig sets; a
// different interval needs a different text in every language.
constexpr const char* kAutomatically = "Automatically, once a day";
constexpr const char* kAsksSite = "Asks {site} for the latest release.";
// This tells the user what leaves the machine, so it must agree with the address and headers that
// UpdateChecker::fetch builds for the maker's site. A further query field there calls for new
// wording here and in every translation.
constexpr const char* kRequestGoesTo = "The request goes to {site}, the maker's site, which sees your IP address and this product's name and version. Nothing else is sent, and the versions are compared here on your machine.";
constexpr const char* kLikeTheApp = "Like the app?";
constexpr const char* kClose = "Close";
constexpr const char* kCopyBuildStamp = "Copy build stamp";
constexpr const char* kCopied = "copied";
constexpr const char* kChecking = "Checking for updates";
constexpr const char* kCouldNotCheck = "Could not check (offline?)";
constexpr const char* kUpToDate = "Up to date";
// The "v" belongs to the text, so {version} has to be filled with a bare number: 1.4.0 gives
// "v1.4.0", while v1.4.0 would give "vv1.4.0".
constexpr const char* kUpdateAvailable = "Update available: v{version}, download";
constexpr const char* kLatestRelease = "Latest release: v{version}, download";
constexpr const char* kDownload = "Download";

// Like the arrays after it, this pairs all fifteen constants with a translation, in the order of
// their declaration. Placeholder names stay in English, because filling looks for them by name.
// The literals must be compiled as UTF-8, since tr decodes them so. The German texts use the
// formal "Sie".
constexpr TextPair k_de[] = {
    { kBadge, "{product} {version} ({format}). Klicken für Updates" },
    { kCheckForUpdates, "Nach Updates suchen" },
    { kAutomatically, "Automatisch, einmal am Tag" },
    { kAsksSite, "Fragt {site} nach der neuesten Version." },
    { kRequestGoesTo, "Die Anfrage geht an {site}, die Website des Herstellers; sie sieht Ihre IP-Adresse sowie Namen und Version dieses Produkts. Sonst wird nichts gesendet, und die Versionen werden hier auf Ihrem Rechner verglichen." },
    { kLikeTheApp, "Gefällt Ihnen die App?" },
    { kClose, "Schließen" },
    { kCopyBuildStamp, "Build-Stempel kopieren" },
    { kCopied, "kopiert" },
    { kChecking, "Suche nach Updates" },
    { kCouldNotCheck, "Prüfung fehlgeschlagen (offline?)" },
    { kUpToDate, "Aktuell" },
    { kUpdateAvailable, "Update verfügbar: v{version}, herunterladen" },
    { kLatestRelease, "Neueste Version: v{version}, herunterladen" },
    { kDownload, "Herunterladen" },
};

// Ukrainian addresses the user formally. The host name cannot be declined, so {site} is placed
// where it reads well without an ending.
constexpr TextPair k_uk[] = {
    { kBadge, "{product} {version} ({format}). Натисніть, щоб відкрити оновлення" },
    { kCheckForUpdates, "Перевірити оновлення" },
    { kAutomatically, "Автоматично, раз на день" },
    { kAsksSite, "Питає {site} про останню версію." },
    { kRequestGoesTo, "Запит іде на {site}, сайт розробника: він бачить вашу IP-адресу, назву й версію цього продукту. Більше нічого не надсилається, а версії порівнюються тут, на вашому комп'ютері." },
    { kLikeTheApp, "Застосунок до вподоби?" },
    { kClose, "Закрити" },
    { kCopyBuildStamp, "Скопіювати штамп збірки" },
    { kCopied, "скопійовано" },
    { kChecking, "Перевіряємо оновлення" },
    { kCouldNotCheck, "Не вдалося перевірити (немає мережі?)" },
    { kUpToDate, "Остання версія" },
    { kUpdateAvailable, "Є оновлення: v{version}, завантажити" },
    { kLatestRelease, "Останній реліз: v{version}, завантажити" },
    { kDownload, "Завантажити" },
};

// Russian keeps the formal address too, though the question about liking the app is deliberately
// short and colloquial in tone.
constexpr TextPair k_ru[] = {
    { kBadge, "{product} {version} ({format}). Нажмите, чтобы открыть обновления" },
    { kCheckForUpdates, "Проверить обновления" },
    { kAutomatically, "Автоматически, раз в день" },
    { kAsksSite, "Спрашивает у {site} последнюю версию." },
    { kRequestGoesTo, "Запрос уходит на {site}, сайт разработчика: он видит ваш IP-адрес, название и версию этого продукта. Больше ничего не отправляется, а версии сравниваются здесь, на вашем компьютере." },
    { kLikeTheApp, "Зашло приложение?" },
    { kClose, "Закрыть" },
    { kCopyBuildStamp, "Скопировать штамп сборки" },
    { kCopied, "скопировано" },
    { kChecking, "Проверяем обновления" },
    { kCouldNotCheck, "Не удалось проверить (нет сети?)" },
    { kUpToDate, "Последняя версия" },
    { kUpdateAvailable, "Есть обновление: v{version}, скачать" },
    { kLatestRelease, "Последний релиз: v{version}, скачать" },
    { kDownload, "Скачать" },
};

// Czech uses the informal "ty". In the sentence about asking the site, the noun "webu" before
// {site} carries the case ending that a host name cannot take.
constexpr TextPair k_cs[] = {
    { kBadge, "{product} {version} ({format}). Kliknutím otevřeš aktualizace" },
    { kCheckForUpdates, "Zkontrolovat aktualizace" },
    { kAutomatically, "Automaticky, jednou denně" },
    { kAsksSite, "Zeptá se webu {site} na nejnovější verzi." },
    { kRequestGoesTo, "Požadavek jde na {site}, web výrobce, který uvidí tvou IP adresu a název a verzi tohoto produktu. Nic dalšího se neposílá a verze se porovnávají tady, na tvém počítači." },
    { kLikeTheApp, "Líbí se ti aplikace?" },
    { kClose, "Zavřít" },
    { kCopyBuildStamp, "Kopírovat razítko sestavení" },
    { kCopied, "zkopírováno" },
    { kChecking, "Kontroluji aktualizace" },
    { kCouldNotCheck, "Nepodařilo se zkontrolovat (offline?)" },
    { kUpToDate, "Aktuální" },
    { kUpdateAvailable, "Je dostupná aktualizace: v{version}, stáhnout" },
    { kLatestRelease, "Nejnovější verze: v{version}, stáhnout" },
    { kDownload, "Stáhnout" },
};

// Spanish uses the formal "usted". Questions need the opening mark as well, even inside the
// parentheses of the failed check.
constexpr TextPair k_es[] = {
    { kBadge, "{product} {version} ({format}). Haga clic para ver las actualizaciones" },
    { kCheckForUpdates, "Buscar actualizaciones" },
    { kAutomatically, "Automáticamente, una vez al día" },
    { kAsksSite, "Pregunta a {site} por la última versión." },
    { kRequestGoesTo, "La solicitud va a {site}, el sitio del fabricante, que ve su dirección IP y el nombre y la versión de este producto. No se envía nada más, y las versiones se comparan aquí, en su equipo." },
    { kLikeTheApp, "¿Le gusta la aplicación?" },
    { kClose, "Cerrar" },
    { kCopyBuildStamp, "Copiar el sello de compilación" },
    { kCopied, "copiado" },
    { kChecking, "Buscando actualizaciones" },
    { kCouldNotCheck, "No se pudo comprobar (¿sin conexión?)" },
    { kUpToDate, "Actualizado" },
    { kUpdateAvailable, "Actualización disponible: v{version}, descargar" },
    { kLatestRelease, "Última versión: v{version}, descargar" },
    { kDownload, "Descargar" },
};

// French uses "vous" and puts a space before a colon or question mark, so those spaces are not
// typing slips.
constexpr TextPair k_fr[] = {
    { kBadge, "{product} {version} ({format}). Cliquez pour les mises à jour" },
    { kCheckForUpdates, "Rechercher des mises à jour" },
    { kAutomatically, "Automatiquement, une fois par jour" },
    { kAsksSite, "Demande à {site} la dernière version." },
    { kRequestGoesTo, "La requête va à {site}, le site de l'éditeur, qui voit votre adresse IP ainsi que le nom et la version de ce produit. Rien d'autre n'est envoyé, et les versions sont comparées ici, sur votre machine." },
    { kLikeTheApp, "L'appli vous plaît ?" },
    { kClose, "Fermer" },
    { kCopyBuildStamp, "Copier le tampon de build" },
    { kCopied, "copié" },
    { kChecking, "Recherche de mises à jour" },
    { kCouldNotCheck, "Vérification impossible (hors ligne ?)" },
    { kUpToDate, "À jour" },
    { kUpdateAvailable, "Mise à jour disponible : v{version}, télécharger" },
    { kLatestRelease, "Dernière version : v{version}, télécharger" },
    { kDownload, "Télécharger" },
};

// Italian uses the formal "Lei" in sentences and the infinitive for actions such as closing or
// copying.
constexpr TextPair k_it[] = {
    { kBadge, "{product} {version} ({format}). Clicchi per gli aggiornamenti" },
    { kCheckForUpdates, "Cercare aggiornamenti" },
    { kAutomatically, "Automaticamente, una volta al giorno" },
    { kAsksSite, "Chiede a {site} l'ultima versione." },
    { kRequestGoesTo, "La richiesta va a {site}, il sito del produttore, che vede il suo indirizzo IP e il nome e la versione di questo prodotto. Non viene inviato nient'altro, e le versioni vengono confrontate qui, sul suo computer." },
    { kLikeTheApp, "Le piace l'app?" },
    { kClose, "Chiudere" },
    { kCopyBuildStamp, "Copiare il timbro di build" },
    { kCopied, "copiato" },
    { kChecking, "Ricerca aggiornamenti in corso" },
    { kCouldNotCheck, "Verifica non riuscita (offline?)" },
    { kUpToDate, "Aggiornato" },
    { kUpdateAvailable, "Aggiornamento disponibile: v{version}, scaricare" },
    { kLatestRelease, "Ultima versione: v{version}, scaricare" },
    { kDownload, "Scaricare" },
};

// Polish is informal and uses the imperative for actions; "stronę" before {site} takes the case
// ending in place of the host name.
constexpr TextPair k_pl[] = {
    { kBadge, "{product} {version} ({format}). Kliknij, aby zobaczyć aktualizacje" },
    { kCheckForUpdates, "Sprawdź aktualizacje" },
    { kAutomatically, "Automatycznie, raz dziennie" },
    { kAsksSite, "Pyta stronę {site} o najnowszą wersję." },
    { kRequestGoesTo, "Zapytanie trafia do {site}, strony twórcy, która widzi twój adres IP oraz nazwę i wersję tego produktu. Nic więcej nie jest wysyłane, a wersje są porównywane tutaj, na twoim komputerze." },
    { kLikeTheApp, "Podoba ci się aplikacja?" },
    { kClose, "Zamknij" },
    { kCopyBuildStamp, "Kopiuj stempel kompilacji" },
    { kCopied, "skopiowano" },
    { kChecking, "Sprawdzam aktualizacje" },
    { kCouldNotCheck, "Nie udało się sprawdzić (offline?)" },
    { kUpToDate, "Aktualna wersja" },
    { kUpdateAvailable, "Dostępna aktualizacja: v{version}, pobierz" },
    { kLatestRelease, "Najnowsze wydanie: v{version}, pobierz" },
    { kDownload, "Pobierz" },
};

// Portuguese follows Brazilian usage, as in "baixar" for downloading, and treats {site} as
// masculine: "ao {site}", "o {site}".
constexpr TextPair k_pt[] = {
    { kBadge, "{product} {version} ({format}). Clique para ver as atualizações" },
    { kCheckForUpdates, "Procurar atualizações" },
    { kAutomatically, "Automaticamente, uma vez por dia" },
    { kAsksSite, "Pergunta ao {site} qual é a versão mais recente." },
    { kRequestGoesTo, "A solicitação vai para o {site}, o site do fabricante, que vê seu endereço IP e o nome e a versão deste produto. Nada mais é enviado, e as versões são comparadas aqui, no seu computador." },
    { kLikeTheApp, "Curtiu o app?" },
    { kClose, "Fechar" },
    { kCopyBuildStamp, "Copiar o carimbo da build" },
    { kCopied, "copiado" },
    { kChecking, "Procurando atualizações" },
    { kCouldNotCheck, "Não foi possível verificar (offline?)" },
    { kUpToDate, "Atualizado" },
    { kUpdateAvailable, "Atualização disponível: v{version}, baixar" },
    { kLatestRelease, "Versão mais recente: v{version}, baixar" },
    { kDownload, "Baixar" },
};

// Romanian is informal, and actions are in the imperative.
constexpr TextPair k_ro[] = {
    { kBadge, "{product} {version} ({format}). Dă clic pentru actualizări" },
    { kCheckForUpdates, "Caută actualizări" },
    { kAutomatically, "Automat, o dată pe zi" },
    { kAsksSite, "Întreabă {site} care e cea mai nouă versiune." },
    { kRequestGoesTo, "Cererea ajunge la {site}, site-ul producătorului, care îți vede adresa IP și numele și versiunea acestui produs. Nu se trimite nimic altceva, iar versiunile sunt comparate aici, pe calculatorul tău." },
    { kLikeTheApp, "Îți place aplicația?" },
    { kClose, "Închide" },
    { kCopyBuildStamp, "Copiază ștampila de build" },
    { kCopied, "copiat" },
    { kChecking, "Se caută actualizări" },
    { kCouldNotCheck, "Verificarea a eșuat (offline?)" },
    { kUpToDate, "La zi" },
    { kUpdateAvailable, "Actualizare disponibilă: v{version}, descarcă" },
    { kLatestRelease, "Cea mai nouă versiune: v{version}, descarcă" },
    { kDownload, "Descarcă" },
};

// Turkish is informal. Its case endings hang on "sitesine" and "adresine" after {site}, so they
// need not harmonise with the vowels of the host name.
constexpr TextPair k_tr[] = {
    { kBadge, "{product} {version} ({format}). Güncellemeler için tıkla" },
    { kCheckForUpdates, "Güncellemeleri denetle" },
    { kAutomatically, "Otomatik, günde bir kez" },
    { kAsksSite, "En son sürümü {site} sitesine sorar." },
    { kRequestGoesTo, "İstek üreticinin sitesi {site} adresine gider; site IP adresini ve bu ürünün adını ve sürümünü görür. Başka hiçbir şey gönderilmez, sürümler burada, senin bilgisayarında karşılaştırılır." },
    { kLikeTheApp, "Uygulamayı beğendin mi?" },
    { kClose, "Kapat" },
    { kCopyBuildStamp, "Derleme damgasını kopyala" },
    { kCopied, "kopyalandı" },
    { kChecking, "Güncellemeler denetleniyor" },
    { kCouldNotCheck, "Denetlenemedi (çevrimdışı mı?)" },
    { kUpToDate, "Güncel" },
    { kUpdateAvailable, "Güncelleme var: v{version}, indir" },
    { kLatestRelease, "En son sürüm: v{version}, indir" },
    { kDownload, "İndir" },
};

// One row for each language code. A new language needs its array above and a row here; without the
// row its array is never searched. std::size takes the count from the array, so adding a pair
// needs no second edit. English has no pairs because its texts are the keys, and a lookup that
// finds nothing gives back the source text. The second pointer and count are empty in every row.
constexpr LanguageTexts kTable[] = {
    { "en", nullptr, 0, nullptr, 0 },
    { "de", k_de, std::size(k_de), nullptr, 0 },
    { "uk", k_uk, std::size(k_uk), nullptr, 0 },
    { "ru", k_ru, std::size(k_ru), nullptr, 0 },
    { "cs", k_cs, std::size(k_cs), nullptr, 0 },
    { "es", k_es, std::size(k_es), nullptr, 0 },
    { "fr", k_fr, std::size(k_fr), nullptr, 0 },
    { "it", k_it, std::size(k_it), nullptr, 0 },
    { "pl", k_pl, std::size(k_pl), nullptr, 0 },
    { "pt", k_pt, std::size(k_pt), nullptr, 0 },
    { "ro", k_ro, std::size(k_ro), nullptr, 0 },
    { "tr", k_tr, std::size(k_tr), nullptr, 0 },
};

} // namespace

std::span<const core::LanguageTexts> textTable() noexcept
{
    // The span refers to static data, so it stays valid for the whole run and the caller owns
    // nothing.
    return kTable;
}

juce::String tr(const char* source)
{
    // The language is asked for on each call, so a changed language shows with the next call;
    // texts already fetched stay as they were.
    const std::string language = core::effectiveLanguage().toStdString();
    // The bytes must go through fromUTF8, because the plain juce::String constructor expects ASCII
    // and would garble a text such as "Schließen". It also copies them, so the result does not
    // depend on how long the source pointer lives.
    return juce::String::fromUTF8(core::lookUp(kTable, language, source));
}

juce::String translatedDefault(const juce::String& configured, const juce::String& defaultText)
{
    // The comparison is by content. With the default "Close" and German in effect, a configured
    // "Close" becomes "Schließen", while "Done" is returned untouched. A text set by hand to
    // exactly the default counts as the default and is translated.
    return configured == defaultText ? tr(defaultText.toRawUTF8()) : configured;
}

} // namespace korvex::appkit
